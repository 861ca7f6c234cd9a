#include "platform/folderlisting.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

std::vector<std::string> ListPlainFiles(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* e = readdir(dir)) {
    bool plain = e->d_type == DT_REG;
    if (e->d_type == DT_UNKNOWN) {  // some file systems do not fill the type in
      struct stat st;
      plain = fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    }
    if (plain) names.emplace_back(e->d_name);
  }
  closedir(dir);
  return names;
}

}  // namespace platform
