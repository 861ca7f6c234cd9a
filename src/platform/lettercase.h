#pragma once
// Whether a folder tells names apart by letter case. On FAT, exFAT, SMB shares and folders with
// the casefold flag (ext4, f2fs) "Save.dat" and "save.dat" are one file: writing both keeps one.
#include <string>

namespace platform {

// Whether names that differ only in letter case name one entry in folder or, where folder does
// not exist yet, in its nearest existing parent (where it will be made). Known file systems are
// told by their type, casefold folders by their flag; others (FUSE gives no type) by looking a
// name up with its letters' case swapped. False with the reason in error when nothing could be
// looked at.
bool IgnoresLetterCase(const std::string& folder, bool& ignores, std::string& error);

}  // namespace platform
