#include "platform/askinguser.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/environment.h"
#include "platform/linux/startdetached.h"
#include "platform/userfolders.h"

namespace platform {

namespace {

std::optional<unsigned> ReadUid(const char* variable) {
  const auto value = GetEnv(variable);
  if (!value || value->empty() || value->size() > 9) return std::nullopt;
  unsigned uid = 0;
  for (char c : *value) {
    if (c < '0' || c > '9') return std::nullopt;
    uid = uid * 10 + static_cast<unsigned>(c - '0');
  }
  if (uid == 0) return std::nullopt;
  return uid;
}

bool OwnedFolder(const std::string& path, unsigned uid) {
  struct stat st {};
  return !path.empty() && path[0] == '/' && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         st.st_uid == uid;
}

}  // namespace

std::optional<UserAccount> AskingUser() {
  if (::geteuid() != 0) return std::nullopt;
  auto uid = ReadUid("PKEXEC_UID");
  if (!uid) uid = ReadUid("SUDO_UID");
  if (!uid) return std::nullopt;
  UserAccount user;
  user.Uid = *uid;
  user.Gid = *uid;
  if (!GetEnv("PKEXEC_UID"))
    if (auto gid = ReadUid("SUDO_GID")) user.Gid = *gid;
  std::vector<char> buffer(16384);
  passwd pwd{};
  passwd* found = nullptr;
  if (::getpwuid_r(user.Uid, &pwd, buffer.data(), buffer.size(), &found) == 0 && found) {
    user.Gid = found->pw_gid;
    user.Name = found->pw_name ? found->pw_name : "";
    user.Home = found->pw_dir ? found->pw_dir : "";
  }
  const auto home = GetEnv("HOME");
  if (home && OwnedFolder(*home, user.Uid)) user.Home = *home;
  while (user.Home.size() > 1 && user.Home.back() == '/') user.Home.pop_back();
  return user;
}

void UseFoldersOf(const UserAccount& user) {
  ::setenv("HOME", user.Home.c_str(), 1);
  const auto config = GetEnv("XDG_CONFIG_HOME");
  if (config && !OwnedFolder(*config, user.Uid)) ::unsetenv("XDG_CONFIG_HOME");
}

bool StartProgram(const std::string& Path, const std::vector<std::string>& Args, const UserAccount* As) {
  std::vector<std::string> argv{Path};
  argv.insert(argv.end(), Args.begin(), Args.end());
  return detail::StartDetached(argv, As, As ? std::string() : HomeFolder());
}

}  // namespace platform
