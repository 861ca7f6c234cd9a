#pragma once
// The current user's folders. Paths come without a trailing "/"; empty when none can be found.
#include <string>

namespace platform {

// $HOME, else the home folder of the account.
std::string HomeFolder();

// $XDG_CONFIG_HOME when it is an absolute path, else HomeFolder() + "/.config".
// Holds the settings, the game list and the user's key store.
std::string ConfigHomeFolder();

// $XDG_STATE_HOME when it is an absolute path, else HomeFolder() + "/.local/state". Holds what
// Sorvane keeps on this computer only (the safety copies taken before restores).
std::string StateHomeFolder();

// The first absolute folder of $XDG_CONFIG_DIRS, else "/etc/xdg". Holds the machine's key store.
std::string FirstConfigDirFolder();

// $TMPDIR when set and not empty, else "/tmp".
std::string TempFolder();

// XDG_DESKTOP_DIR of $XDG_CONFIG_HOME/user-dirs.dirs ("$HOME/..." or an absolute path), else
// HomeFolder() + "/Desktop".
std::string DesktopFolder();

}  // namespace platform
