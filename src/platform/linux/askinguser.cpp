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

// Values that name something and cannot lead anywhere: no "/", no control characters, short.
bool PlainName(const std::string& value) {
  if (value.empty() || value.size() > 128) return false;
  for (char c : value)
    if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  return true;
}

// A local X display, ":0" or ":1.0": a host name before the colon would reach over the network.
bool LocalDisplay(const std::string& value) {
  if (value.size() < 2 || value.size() > 16 || value[0] != ':') return false;
  for (std::size_t i = 1; i < value.size(); ++i)
    if ((value[i] < '0' || value[i] > '9') && value[i] != '.') return false;
  return true;
}

std::vector<std::string> SessionOf() {
  std::vector<std::string> session;
  if (const auto display = GetEnv("DISPLAY"); display && LocalDisplay(*display))
    session.push_back("DISPLAY=" + *display);
  if (const auto wayland = GetEnv("WAYLAND_DISPLAY"); wayland && PlainName(*wayland))
    session.push_back("WAYLAND_DISPLAY=" + *wayland);
  if (const auto cookie = GetEnv("XAUTHORITY"); cookie && cookie->size() > 1 && (*cookie)[0] == '/' &&
                                                cookie->size() < 4096 &&
                                                cookie->find('\n') == std::string::npos)
    session.push_back("XAUTHORITY=" + *cookie);
  for (const char* name : {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"}) {
    const auto value = GetEnv(name);
    // LANGUAGE lists languages with ":" between them; none holds a "/".
    if (value && PlainName(*value)) session.push_back(std::string(name) + "=" + *value);
  }
  return session;
}

std::optional<UserAccount>& Remembered() {
  static std::optional<UserAccount> user;
  return user;
}

bool OwnedFolder(const std::string& path, unsigned uid) {
  struct stat st {};
  return !path.empty() && path[0] == '/' && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         st.st_uid == uid;
}

}  // namespace

std::optional<UserAccount> AskingUser() {
  if (::geteuid() != 0) return std::nullopt;
  if (Remembered()) return Remembered();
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
    user.Shell = found->pw_shell ? found->pw_shell : "";
  }
  user.Session = SessionOf();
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

std::vector<std::string> RootEnvironmentFor(
    const UserAccount& user, const std::vector<std::pair<std::string, std::string>>& callerEnvironment,
    const std::string& xauthority) {
  std::string home = "/root";
  std::vector<char> buffer(16384);
  passwd pwd{};
  passwd* found = nullptr;
  if (::getpwuid_r(0, &pwd, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    home = found->pw_dir;
  std::vector<std::string> env{"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "HOME=" + home, "USER=root",
                               "LOGNAME=root", "SHELL=/bin/sh"};
  for (const std::string& variable : user.Session) {
    if (variable.compare(0, 11, "XAUTHORITY=") == 0) continue;  // the user's file is never root's to read
    env.push_back(variable);
  }
  if (!xauthority.empty()) env.push_back("XAUTHORITY=" + xauthority);
  for (const auto& [name, value] : callerEnvironment)
    if (name == "PKEXEC_UID" || name == "SUDO_UID" || name == "SUDO_GID" || name == "SUDO_USER")
      env.push_back(name + "=" + value);
  return env;
}

void UseRootEnvironment(const UserAccount& user, const std::string& xauthority) {
  const std::vector<std::string> env = RootEnvironmentFor(user, ListEnv(), xauthority);
  ::clearenv();
  for (const std::string& variable : env) {
    const std::size_t eq = variable.find('=');
    ::setenv(variable.substr(0, eq).c_str(), variable.substr(eq + 1).c_str(), 1);
  }
  Remembered() = user;
}

bool StartProgram(const std::string& Path, const std::vector<std::string>& Args, const UserAccount* As) {
  std::vector<std::string> argv{Path};
  argv.insert(argv.end(), Args.begin(), Args.end());
  return detail::StartDetached(argv, As, As ? std::string() : HomeFolder());
}

}  // namespace platform
