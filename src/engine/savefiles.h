#pragma once
// The files of a save folder that a backup packs, and what a restore must therefore replace.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "engine/savefolderrules.h"
#include "engine/zip/zipwriter.h"

// Every file below saveFolder, named relative to it with "/" by the exact bytes of its name: in
// each folder its own files first (by name), then its subfolders one by one (by name), each
// searched the same way. Files are taken whatever their attributes, hidden ones included;
// subfolders whose name starts with "." (hidden on Linux) are not entered. Links are followed: a
// link to a file is packed with the file's contents under the link's name, a link to a folder is
// entered like a folder, except where it leads back to a folder on the way down to it (the same
// device and inode), which would loop, or leads to a folder that links may not lead to (links),
// whose relative names are added to refusedLinks. Dangling links and special files (fifos,
// sockets, devices) are left out, as reading them could hang or fail. No entries for folders. A
// missing or empty folder gives an empty list; a folder below it that cannot be listed (no
// permission) raises EFileError, so that a backup never silently leaves part of the saves out.
QList<ZipSource> ListSaveFiles(const QString& saveFolder, const LinkRules& links = LinkRules(),
                               QStringList* refusedLinks = nullptr);

// How a backup treats an entry below a save folder.
enum class SaveEntryKind {
  File,          // packed
  Folder,        // entered
  LinkedFolder,  // a link to a folder, entered through the link
  LeftOut,       // never packed: hidden folders, special files, dangling or looping links
  RefusedLink,   // a link to a folder that links may not lead to: never packed, never written through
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
