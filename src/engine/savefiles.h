#pragma once
// The files of a save folder that a backup packs.
#include <QList>
#include <QString>

#include "engine/zip/zipwriter.h"

// Every file below saveFolder, named relative to it with "/": in each folder its own files first
// (by name), then its subfolders one by one (by name), each searched the same way. Files are
// taken whatever their attributes, hidden ones included; subfolders whose name starts with "."
// (hidden on Linux) are not entered, and symbolic links to folders are never followed, so a link
// cycle cannot loop. A symbolic link to a file is followed (the file's contents are packed under
// the link's name); dangling links and special files (fifos, sockets, devices) are left out, as
// reading them could hang or fail. No entries for folders. A missing or empty folder gives an
// empty list; a folder below it that cannot be listed (no permission) raises EFileError, so that a
// backup never silently leaves part of the saves out.
QList<ZipSource> ListSaveFiles(const QString& saveFolder);
