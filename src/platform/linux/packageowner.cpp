#include "platform/packageowner.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/specialfolders.h"

namespace platform {

namespace {

// A whole Debian desktop's lists hold some tens of MiB; past these the scan gives up rather than
// keep the caller waiting.
constexpr std::size_t cMaxScannedLists = 20000;
constexpr std::uintmax_t cMaxScannedBytes = 128u << 20;

std::string RealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), &free);
  return resolved ? std::string(resolved.get()) : std::string();
}

std::string LastComponent(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The package a list file's name stands for: "name.list" or "name:arch.list".
std::string PackageOfList(const std::string& fileName) {
  std::string name = fileName.substr(0, fileName.size() - 5);
  return name.substr(0, name.find(':'));
}

class FileMatcher {
 public:
  FileMatcher(const std::string& path, std::string root) : root_(std::move(root)) {
    real_ = RealPath(path);
    names_ = {path};
    if (!real_.empty() && real_ != path) names_.push_back(real_);
    // The same file as dpkg --root names it: without the root in front.
    for (std::size_t i = 0, n = names_.size(); i < n && !root_.empty(); ++i)
      if (names_[i].size() > root_.size() && names_[i].compare(0, root_.size(), root_) == 0 &&
          names_[i][root_.size()] == '/')
        names_.push_back(names_[i].substr(root_.size()));
    baseName_ = LastComponent(real_.empty() ? path : real_);
  }

  bool Matches(const std::string& line) const {
    if (std::find(names_.begin(), names_.end(), line) != names_.end()) return true;
    // A listed path that reaches the file through a link, e.g. /opt leading elsewhere.
    return !real_.empty() && !line.empty() && line[0] == '/' && LastComponent(line) == baseName_ &&
           RealPath(root_ + line) == real_;
  }

 private:
  std::string root_, real_, baseName_;
  std::vector<std::string> names_;
};

// Whether the list file names the file; bytesRead grows by what was read.
bool ListNames(const std::string& listPath, const FileMatcher& file, std::uintmax_t& bytesRead) {
  std::ifstream in(listPath, std::ios::binary);
  std::string line;
  while (bytesRead < cMaxScannedBytes && std::getline(in, line)) {
    bytesRead += line.size() + 1;
    if (file.Matches(line)) return true;
  }
  return false;
}

struct CloseDir {
  void operator()(DIR* dir) const { closedir(dir); }
};

std::vector<std::string> ListFiles(const std::string& folder) {
  std::vector<std::string> names;
  const std::unique_ptr<DIR, CloseDir> dir(opendir(folder.c_str()));
  if (!dir) return names;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".list") == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());  // the same answer on every run when two lists agree
  return names;
}

}  // namespace

std::string DpkgInfoFolder() { return SystemRoot() + "/var/lib/dpkg/info"; }

std::string OwningPackage(const std::string& path, const std::string& preferred) {
  if (path.empty()) return {};
  const std::string folder = DpkgInfoFolder();
  const FileMatcher file(path, SystemRoot());
  std::vector<std::string> lists = ListFiles(folder);
  // The preferred package's lists go first, so that usually no other list is read.
  std::stable_partition(lists.begin(), lists.end(),
                        [&](const std::string& name) { return PackageOfList(name) == preferred; });
  std::uintmax_t bytesRead = 0;
  std::size_t scanned = 0;
  for (const std::string& name : lists) {
    if (bytesRead >= cMaxScannedBytes || ++scanned > cMaxScannedLists) break;
    if (ListNames(folder + "/" + name, file, bytesRead)) return PackageOfList(name);
  }
  return {};
}

}  // namespace platform
