/*
 * Maps each kind of special folder to a path, or to an empty string where there is none, as for
 * the shared desktop. The user's own folders come from the user folder lookups, the shared ones
 * sit below SystemRoot.
 */
#include "platform/specialfolders.h"

#include "platform/environment.h"
#include "platform/userfolders.h"

namespace platform {

// Trailing slashes go because callers append "/opt" and the like: "/srv/x/" gives "/srv/x", and
// "/" gives an empty prefix.
std::string SystemRoot() {
  auto root = GetEnv("SORVANE_SYSTEM_ROOT");
  if (!root || root->empty() || (*root)[0] != '/') return {};
  std::string r = *root;
  while (!r.empty() && r.back() == '/') r.pop_back();
  return r;
}

std::string GetSpecialFolder(SpecialFolder Folder) {
  switch (Folder) {
    case SpecialFolder::StartupPrograms: {
      const std::string config = ConfigHomeFolder();
      return config.empty() ? std::string() : config + "/autostart";
    }
    case SpecialFolder::UserDesktop:
      return DesktopFolder();
    case SpecialFolder::Programs:
      return SystemRoot() + "/usr/share/applications";
    case SpecialFolder::ProgramFiles:
      return SystemRoot() + "/opt";
    case SpecialFolder::AllUsersDesktop:
      break;
  }
  return {};
}

}  // namespace platform
