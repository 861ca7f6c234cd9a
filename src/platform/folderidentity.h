#pragma once
// Which folder a path names, as the kernel sees it. Two paths name the same folder when their
// identities (device and inode) are equal, whatever the strings: a link, a bind mount or another
// letter case on a file system that ignores case all lead to one folder.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

struct FolderIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FolderIdentity&) const = default;
};

// What was already found, by path, for many questions about folders that share their parents.
// Good for one pass over a list (folders may change afterwards); one thread at a time.
struct IdentityCache {
  std::unordered_map<std::string, std::vector<FolderIdentity>> chains;
  std::unordered_map<std::string, std::pair<std::string, std::uint64_t>> steps;  // folder, device
};

// A path resolved the way the kernel walks it: made absolute against the current folder, each
// link followed and each ".." taken from the folder actually reached (so "link/.." is the link
// target's parent, not the folder holding the link). On a file system that may ignore letter case
// each name is written as its folder lists it, so that "CLOUD" and "Cloud" come out alike.
// Existing: the part that exists (never empty; "/" at least). Missing: the names below it that do
// not exist yet; a ".." among them takes back the name before it, as it will once they are made.
struct ResolvedFolderPath {
  std::string existing;
  std::vector<std::string> missing;
  std::string Joined() const;
};
ResolvedFolderPath ResolveFolderPath(const std::string& Path, IdentityCache* Cache = nullptr);

// The identity of Existing (as ResolveFolderPath gives it) and of every folder above it up to the
// root. Existing holds no link, so the folder before its last "/" is the one ".." leads to (at the
// root of a mount, the mount point's parent). Empty when Existing cannot be looked at.
std::vector<FolderIdentity> IdentityChain(const std::string& Existing, IdentityCache* Cache = nullptr);

}  // namespace platform
