#pragma once
// The files of a save folder that a backup packs, and what a restore must therefore replace.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "engine/savefolderrules.h"
#include "engine/zip/zipwriter.h"

// What a backup leaves out of a save folder that the player should hear about, named relative
// to it.
struct LeftOutEntries {
  QStringList refusedLinks;  // links to folders that links may not lead to
  QStringList systemLinks;   // links into /proc, /sys, /dev or another pseudo file system
  QStringList mountPoints;   // other file systems (and bind mounts) mounted below it
};

// Every file below saveFolder, named relative to it with "/" by the exact bytes of its name: in
// each folder its own files first (by name), then its subfolders one by one (by name), each
// searched the same way. Files are taken whatever their attributes, hidden ones included;
// subfolders whose name starts with "." (hidden on Linux) are not entered. Links are followed: a
// link to a file is packed with the file's contents under the link's name, a link to a folder is
// entered like a folder, except where it leads back to a folder on the way down to it (the same
// device and inode), which would loop, or leads to a folder that links may not lead to (links).
// A link to a folder on another file system is entered like any other: links judges where it
// leads. A link into the system's own files (/proc, /sys, /dev, pseudo file systems) is never
// followed, whatever it leads to. The walk never crosses into another mount below saveFolder
// (a mounted file system or a bind mount, met as a folder rather than through a link): what is
// mounted there is not the game's, and a restore could neither replace nor move it. Dangling
// links and special files (fifos, sockets, devices) are left out, as reading them could hang or
// fail. No entries for folders. A missing or empty folder gives an empty list; a folder below it
// that cannot be listed (no permission) raises EFileError, so that a backup never silently leaves
// part of the saves out.
QList<ZipSource> ListSaveFiles(const QString& saveFolder, const LinkRules& links = LinkRules(),
                               LeftOutEntries* leftOut = nullptr);

// How a backup treats an entry below a save folder.
enum class SaveEntryKind {
  File,          // packed
  Folder,        // entered
  LinkedFolder,  // a link to a folder, entered through the link
  LeftOut,       // never packed: hidden folders, special files, dangling or looping links
  RefusedLink,   // a link to a folder that links may not lead to: never packed, never written through
  SystemLink,    // a link into the system's own files: never followed, packed or written through
  MountPoint,    // the root of another mount: never entered, packed, moved, replaced or written into
};

// Walks saveFolder (the exact bytes of its path) by the rules of ListSaveFiles and calls visit for
// every entry with its relative name and its path. Folders are entered after their visit; linked
// folders only when enterLinks. Hidden folders named like a restore's own work folders
// (".sorvane-restore-...") directly in saveFolder are not visited at all. Throws EFileError for a
// folder that cannot be listed.
void WalkSaveFolder(
    const QByteArray& saveFolder, bool enterLinks,
    const std::function<void(SaveEntryKind, const QByteArray& relative, const QByteArray& path)>& visit,
    const LinkRules& links = LinkRules());

// The prefix of the hidden work folders a restore makes beside (or inside) a save folder.
inline constexpr char kRestoreWorkPrefix[] = ".sorvane-restore-";
