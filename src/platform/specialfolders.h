#pragma once
// The shell folders the installer puts its files and shortcuts in.
#include <string>

namespace platform {

// The numbers are those of the Windows shell, so a value means the same folder on every system.
enum class SpecialFolder {
  StartupPrograms = 7,   // programs started at the user's log-in: $XDG_CONFIG_HOME/autostart
  UserDesktop = 16,      // the user's desktop: XDG_DESKTOP_DIR, else ~/Desktop
  Programs = 23,         // the menu entries of all users: /usr/share/applications
  AllUsersDesktop = 25,  // no such folder on Linux: always empty
  ProgramFiles = 38,     // programs installed by the administrator: /opt
};

// The folder's path without a trailing "/"; empty when there is none. The machine-wide folders
// (ProgramFiles, Programs) lie below $SORVANE_SYSTEM_ROOT when that variable holds an absolute
// path, so that tests and staged installations never write into the real system.
std::string GetSpecialFolder(SpecialFolder Folder);

// The prefix of the machine-wide folders: $SORVANE_SYSTEM_ROOT without its trailing "/", or "".
std::string SystemRoot();

}  // namespace platform
