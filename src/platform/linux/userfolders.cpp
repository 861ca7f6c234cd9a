/*
 * Works out where the user's folders are: the environment decides first, then a usual place below
 * the home folder, which itself falls back to the account's password entry. Desktop, documents and
 * their like come from user-dirs.dirs in the configuration folder, so those lookups go through
 * ConfigHomeFolder and HomeFolder. Nothing is cached or checked for existence here. Where neither
 * a setting nor a home is found, the folders that depend on them come back empty, and callers must
 * expect that.
 */
#include "platform/userfolders.h"

#include <pwd.h>
#include <unistd.h>

#include <sstream>
#include <utility>
#include <vector>

#include "platform/boundedread.h"
#include "platform/environment.h"

namespace platform {

namespace {
// A lone "/" stays, so the root folder never turns into an empty string, which stands for "no
// folder" here.
std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool IsAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

// user-dirs.dirs holds shell assignments such as XDG_DESKTOP_DIR="$HOME/Escritorio"; only the
// forms that file is meant to hold are understood: "$HOME/..." and absolute paths.
std::string ReadUserDir(const std::string& variable) {
  // A real file holds a few hundred bytes; whatever else lies there is not read.
  constexpr std::size_t kMaxUserDirsFile = 64 * 1024;
  const auto text = ReadBoundedFile(ConfigHomeFolder() + "/user-dirs.dirs", kMaxUserDirsFile);
  if (!text) return {};
  std::istringstream in(*text);
  std::string line, found;
  const std::string prefix = variable + "=\"";
  while (std::getline(in, line)) {
    if (line.size() > 4096) continue;  // no real entry is that long
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    // The last quote on the line closes the value, so escaped quotes inside it survive. With only
    // the opening quote, end is one less than the prefix length and the line is skipped.
    const std::size_t end = line.rfind('"');
    if (end < prefix.size()) continue;
    std::string value;
    for (std::size_t i = prefix.size(); i < end; ++i) {
      if (line[i] == '\\' && i + 1 < end) ++i;  // shell escapes such as \" or \$
      value += line[i];
    }
    // The character after $HOME must be a slash or the end, so $HOMEWORK/x is not taken for the
    // home folder. The loop goes on after a match: as in a shell, the last usable assignment wins.
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
      found = HomeFolder() + value.substr(5);
    else if (IsAbsolute(value))
      found = value;
  }
  return StripTrailingSlashes(found);
}
}  // namespace

std::string HomeFolder() {
  if (auto home = GetEnv("HOME"); home && !home->empty()) return StripTrailingSlashes(*home);
  std::vector<char> buffer(16384);
  passwd pwd{};
  passwd* result = nullptr;
  // A user without an entry gives 0 with a null result, so both are tested. The strings in pwd lie
  // in buffer and have to be copied before it goes.
  if (getpwuid_r(getuid(), &pwd, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir)
    return StripTrailingSlashes(result->pw_dir);
  return {};
}

std::string ConfigHomeFolder() {
  // A relative value is invalid and must be ignored.
  if (auto dir = GetEnv("XDG_CONFIG_HOME"); dir && IsAbsolute(*dir)) return StripTrailingSlashes(*dir);
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/.config";
}

std::string StateHomeFolder() {
  if (auto dir = GetEnv("XDG_STATE_HOME"); dir && IsAbsolute(*dir)) return StripTrailingSlashes(*dir);
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/.local/state";
}

namespace {
std::string BaseFolder(const char* variable, const char* usual) {
  if (auto dir = GetEnv(variable); dir && IsAbsolute(*dir)) return StripTrailingSlashes(*dir);
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + usual;
}
}  // namespace

std::string DataHomeFolder() { return BaseFolder("XDG_DATA_HOME", "/.local/share"); }

std::string CacheHomeFolder() { return BaseFolder("XDG_CACHE_HOME", "/.cache"); }

// No usual place stands in for this one: without an absolute XDG_RUNTIME_DIR the result is empty.
std::string RuntimeFolder() {
  if (auto dir = GetEnv("XDG_RUNTIME_DIR"); dir && IsAbsolute(*dir)) return StripTrailingSlashes(*dir);
  return {};
}

std::string FirstConfigDirFolder() {
  if (auto dirs = GetEnv("XDG_CONFIG_DIRS")) {
    std::size_t start = 0;
    // Runs up to and including the size, so an empty last entry is still looked at; after it,
    // start is past the size and the loop ends. For "rel::/etc/a/" the first two entries are
    // passed over and "/etc/a" is returned.
    while (start <= dirs->size()) {
      std::size_t end = dirs->find(':', start);
      if (end == std::string::npos) end = dirs->size();
      const std::string dir = dirs->substr(start, end - start);
      if (IsAbsolute(dir)) return StripTrailingSlashes(dir);
      start = end + 1;
    }
  }
  return "/etc/xdg";
}

std::string TempFolder() {
  if (auto dir = GetEnv("TMPDIR"); dir && !dir->empty()) return StripTrailingSlashes(*dir);
  return "/tmp";
}

std::string DesktopFolder() {
  std::string dir = ReadUserDir("XDG_DESKTOP_DIR");
  if (!dir.empty()) return dir;
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/Desktop";
}

// The configured and the usual place of each user folder both go in, so an unchanged setup lists
// /home/a/Desktop twice. A folder configured as plain $HOME puts the home folder itself in the
// list. The base folders below add one path each: the variable's, or else the usual one.
std::vector<std::string> UserDataFolders() {
  std::vector<std::string> folders;
  const std::string home = HomeFolder();
  const std::pair<const char*, const char*> userDirs[] = {
      {"XDG_DESKTOP_DIR", "Desktop"},     {"XDG_DOCUMENTS_DIR", "Documents"},
      {"XDG_DOWNLOAD_DIR", "Downloads"},  {"XDG_MUSIC_DIR", "Music"},
      {"XDG_PICTURES_DIR", "Pictures"},   {"XDG_PUBLICSHARE_DIR", "Public"},
      {"XDG_TEMPLATES_DIR", "Templates"}, {"XDG_VIDEOS_DIR", "Videos"},
  };
  for (const auto& [variable, usual] : userDirs) {
    if (const std::string dir = ReadUserDir(variable); !dir.empty()) folders.push_back(dir);
    if (!home.empty()) folders.push_back(home + '/' + usual);
  }
  const std::pair<const char*, const char*> baseDirs[] = {
      {"XDG_CONFIG_HOME", "/.config"},
      {"XDG_DATA_HOME", "/.local/share"},
      {"XDG_STATE_HOME", "/.local/state"},
      {"XDG_CACHE_HOME", "/.cache"},
  };
  for (const auto& [variable, usual] : baseDirs) {
    if (auto dir = GetEnv(variable); dir && IsAbsolute(*dir))
      folders.push_back(StripTrailingSlashes(*dir));
    else if (!home.empty())
      folders.push_back(home + usual);
  }
  return folders;
}

}  // namespace platform
