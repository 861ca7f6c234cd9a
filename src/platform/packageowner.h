#pragma once
// Which installed Debian package a file belongs to, read from dpkg's own records. A program that
// the package manager installed must be updated and removed through it, never overwritten.
#include <string>

namespace platform {

// dpkg's folder of file lists: /var/lib/dpkg/info, below SystemRoot() when that is set.
std::string DpkgInfoFolder();

// The name of the installed package whose file list (<package>[:<arch>].list) names the file at
// path, or "" when none does or the lists cannot be read. The file's real path (links resolved)
// is compared with every line, and so is each listed path of the same file name once resolved,
// so that a linked /opt still matches. With a system root, listed paths lie below it as they
// would for dpkg --root. The lists of `preferred` are read first; the others only if those do not
// name the file, and then no more than a bounded number of files and bytes.
std::string OwningPackage(const std::string& path, const std::string& preferred = "sorvane");

}  // namespace platform
