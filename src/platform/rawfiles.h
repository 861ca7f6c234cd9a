#pragma once
// Files and folders addressed by the exact bytes of their paths. Linux file names are bytes, not
// text: a save folder may hold names that are not valid UTF-8, and these calls reach them as
// they are. Failures come back as false (or -1) with the system's own reason in error.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class NodeType { Missing, File, Folder, Link, Other };

struct NodeInfo {
  NodeType type = NodeType::Missing;
  std::uint64_t device = 0, inode = 0;
  std::uint32_t mode = 0;  // permission bits (07777)
  std::int64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int32_t modifiedNanoseconds = 0;
};

// The system's text for an errno value.
std::string ErrorText(int error);

// What is at path: follow false looks at a link itself, true at what it points to (a dangling
// link is then Missing). A path that does not exist is Missing and returns true.
bool Inspect(const std::string& path, bool follow, NodeInfo& info, std::string& error);
// The same for a file already open.
bool InspectOpen(int fd, NodeInfo& info, std::string& error);

// Every name in folder except "." and "..", sorted by their bytes.
bool ListNames(const std::string& folder, std::vector<std::string>& names, std::string& error);

// Opens an existing file for reading (following links); -1 on failure.
int OpenForReading(const std::string& path, std::string& error);
// Creates a new file (never opens an existing one or a link) for writing; -1 on failure.
int CreateNewFile(const std::string& path, std::uint32_t mode, std::string& error);
bool WriteAll(int fd, const char* data, std::int64_t size, std::string& error);
// Writes all of size bytes at offset without moving the file's position, so that threads can
// fill different parts of one file at once.
bool WriteAt(int fd, std::int64_t offset, const char* data, std::int64_t size, std::string& error);
// Reads up to size bytes from offset (fewer only at the end of the file) without moving the
// file's position, so that threads can share one descriptor; -1 on failure.
std::int64_t ReadAt(int fd, std::int64_t offset, char* into, std::int64_t size, std::string& error);
bool SetTimes(int fd, std::int64_t seconds, std::int32_t nanoseconds, std::string& error);
bool SetMode(int fd, std::uint32_t mode, std::string& error);
bool SetPathMode(const std::string& path, std::uint32_t mode, std::string& error);
// Flushes the file's data to the disk and closes it; the fd is closed in every case.
bool SyncAndClose(int fd, std::string& error);
bool Close(int fd, std::string& error);

bool MakeFolder(const std::string& path, std::string& error);
// Creates a new folder with a unique name from prefix (prefix followed by six characters).
bool MakeUniqueFolder(const std::string& prefix, std::string& created, std::string& error);
// Renames from onto to; refuses when to exists, so nothing is ever replaced by accident.
bool MoveEntry(const std::string& from, const std::string& to, std::string& error);
bool RemoveFile(const std::string& path, std::string& error);
bool RemoveEmptyFolder(const std::string& path, std::string& error);
// Removes path and, for a folder, everything below it, at any depth (nothing is reached by a
// whole path); links are removed, never followed. A missing path is not an error. A mount point
// below it is neither entered nor removed: everything else goes, and false names it, so that
// the folders on its way stay. A path that is itself a mount point is left as it is (false).
bool RemoveTree(const std::string& path, std::string& error);
// The absolute path without links, "." or ".." (the target's path for a link).
bool ResolvePath(const std::string& path, std::string& resolved, std::string& error);
// Flushes everything written to the file system that holds path to the disk.
bool SyncFileSystem(const std::string& path, std::string& error);
// Flushes a folder's entries (renames and new names in it) to the disk.
bool SyncFolder(const std::string& path, std::string& error);

// An exclusive lock on an open file, held until it is closed, without waiting; false when another
// open file description holds one. Locks are advisory and local to this computer.
bool TryLock(int fd);

}  // namespace platform
