#pragma once
// The current user's folders. Paths come without a trailing "/"; empty when none can be found.
#include <string>
#include <vector>

namespace platform {

// $HOME, else the home folder of the account.
std::string HomeFolder();

// $XDG_CONFIG_HOME when it is an absolute path, else HomeFolder() + "/.config".
// Holds the settings, the game list and the user's key store.
std::string ConfigHomeFolder();

// $XDG_STATE_HOME when it is an absolute path, else HomeFolder() + "/.local/state". Holds what
// Sorvane keeps on this computer only (the safety copies taken before restores).
std::string StateHomeFolder();

// $XDG_DATA_HOME, else HomeFolder() + "/.local/share"; $XDG_CACHE_HOME, else HomeFolder() + "/.cache".
std::string DataHomeFolder();
std::string CacheHomeFolder();

// $XDG_RUNTIME_DIR when it is an absolute path, else empty.
std::string RuntimeFolder();

// The first absolute folder of $XDG_CONFIG_DIRS, else "/etc/xdg". Holds the machine's key store.
std::string FirstConfigDirFolder();

// $TMPDIR when set and not empty, else "/tmp".
std::string TempFolder();

// XDG_DESKTOP_DIR of $XDG_CONFIG_HOME/user-dirs.dirs ("$HOME/..." or an absolute path), else
// HomeFolder() + "/Desktop".
std::string DesktopFolder();

// The folders a user keeps their own files in, which no program may take over: the XDG user
// folders (desktop, documents, downloads, music, pictures, public, templates, videos) as
// user-dirs.dirs sets them and, for each, its usual English name below HomeFolder(); and the XDG
// base folders ($XDG_CONFIG_HOME, $XDG_DATA_HOME, $XDG_STATE_HOME, $XDG_CACHE_HOME or their
// defaults). Paths as configured, links not resolved; duplicates possible.
std::vector<std::string> UserDataFolders();

}  // namespace platform
