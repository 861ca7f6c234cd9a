/*
 * Reads and changes whether a program starts at login, using desktop entries in the user's
 * autostart folder and in the machine-wide ones. A readable user entry decides alone; the
 * machine-wide entries count only when there is none. SetAutostart therefore has two ways to
 * switch off: delete the user's entry, or, where a machine-wide entry would then take over, put a
 * hidden one in its place.
 */
#include "platform/autostart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/durablefile.h"
#include "platform/environment.h"
#include "platform/rawfiles.h"
#include "platform/shortcut.h"
#include "platform/specialfolders.h"

namespace platform {

namespace {

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The entry's keys of the group [Desktop Entry]; false when the file cannot be read.
bool ReadEntry(const std::string& path, bool& hidden) {
  std::ifstream in(path);
  if (!in) return false;
  hidden = false;
  bool inGroup = false;
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      inGroup = line == "[Desktop Entry]";
      continue;
    }
    const auto eq = line.find('=');
    if (!inGroup || eq == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
    // Either key is enough, and nothing sets hidden back: Hidden=true followed by Hidden=false
    // still counts as hidden. The comparison is exact, so True does not match.
    if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
      hidden = true;
  }
  return true;
}

// The machine-wide entries of that name, most important first.
std::vector<std::string> SystemEntries(const std::string& Name) {
  std::string dirs = GetEnv("XDG_CONFIG_DIRS").value_or("");
  if (dirs.empty()) dirs = "/etc/xdg";
  std::vector<std::string> entries;
  std::stringstream list(dirs);
  std::string dir;
  // Keeps the order of the list and skips relative folders: /a:b:/c with the name app gives
  // /a/autostart/app.desktop, then /c/autostart/app.desktop.
  while (std::getline(list, dir, ':'))
    if (!dir.empty() && dir[0] == '/') entries.push_back(dir + "/autostart/" + Name + ".desktop");
  return entries;
}

// Whether a machine-wide entry would start the program when the user has none.
bool SystemStartsIt(const std::string& Name) {
  for (const std::string& path : SystemEntries(Name)) {
    bool hidden = false;
    if (ReadEntry(path, hidden)) return !hidden;  // the first one found is the one that counts
  }
  return false;
}

bool WriteHiddenEntry(const std::string& path, const std::string& Name) {
  const std::string entry = "[Desktop Entry]\nType=Application\nName=" + DesktopStringValue(Name) + "\nHidden=true\n";
  const std::string folder = path.substr(0, path.find_last_of('/'));
  // The temporary file lies in the target folder because CommitFile renames it into place, and a
  // rename cannot cross file systems. mkstemp replaces the X's inside temp itself, so temp names
  // the real file afterwards. It creates the file with mode 0600, hence the fchmod.
  std::string temp = folder + "/." + Name + ".XXXXXX", error;
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  const bool ok = WriteAll(fd, entry.data(), std::int64_t(entry.size()), error) && ::fchmod(fd, 0644) == 0;
  ::close(fd);
  if (!ok || !CommitFile(temp, path, error)) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

// Makes each missing level from the top down. For /home/a/.config it visits /home, /home/a and
// then, once find gives npos, the whole path, after which the loop ends.
bool MakeFolders(const std::string& folder) {
  std::string error;
  for (std::size_t slash = 1; slash != std::string::npos;) {
    slash = folder.find('/', slash + 1);
    const std::string part = folder.substr(0, slash);
    struct stat st {};
    if (::stat(part.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return false;
      continue;
    }
    // EEXIST is no failure, since another program may make the folder between the stat and the
    // mkdir.
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace

std::string AutostartEntryPath(const std::string& Name) {
  const std::string folder = GetSpecialFolder(SpecialFolder::StartupPrograms);
  return folder.empty() ? std::string() : folder + "/" + Name + ".desktop";
}

AutostartState GetAutostart(const std::string& Name) {
  bool hidden = false;
  const std::string user = AutostartEntryPath(Name);
  if (!user.empty() && ReadEntry(user, hidden))
    return hidden ? AutostartState::DisabledByUser : AutostartState::Enabled;
  return SystemStartsIt(Name) ? AutostartState::Enabled : AutostartState::Absent;
}

bool SetAutostart(const std::string& Name, bool Enabled, const std::string& PathObj, const std::string& Desc,
                  const std::string& Param, const std::string& Icon) {
  const std::string path = AutostartEntryPath(Name);
  if (path.empty()) return false;
  // Switching off needs a file only when a machine-wide entry would start the program; otherwise
  // the user's entry is just removed and no folders are made.
  const bool write = Enabled || SystemStartsIt(Name);
  if (write && !MakeFolders(path.substr(0, path.find_last_of('/')))) return false;
  if (Enabled) return CreateShortcut(PathObj, path, Desc, Param, Icon);
  if (write) return WriteHiddenEntry(path, Name);
  // An entry that was never there is already switched off.
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

}  // namespace platform
