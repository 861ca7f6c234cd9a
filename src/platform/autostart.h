#pragma once
// Starting a program at the user's log-in through the XDG autostart mechanism: the entry
// $XDG_CONFIG_HOME/autostart/<Name>.desktop, which shadows an entry of the same name in the
// autostart folder of any $XDG_CONFIG_DIRS folder (default /etc/xdg). An entry that holds
// Hidden=true, or GNOME's X-GNOME-Autostart-enabled=false, is how the desktop's own settings
// switch a program off; it is honoured and never switched back on unless asked.
#include <string>

namespace platform {

enum class AutostartState {
  Absent,          // no entry starts it
  Enabled,         // an entry starts it at log-in
  DisabledByUser,  // the user's entry says not to (Hidden=true or X-GNOME-Autostart-enabled=false)
};

// The user's entry path: $XDG_CONFIG_HOME/autostart/<Name>.desktop.
std::string AutostartEntryPath(const std::string& Name);

AutostartState GetAutostart(const std::string& Name);

// Enabled: writes the user's entry (CreateShortcut: PathObj with the arguments of Param),
// creating the autostart folder. Disabled: removes the user's entry, or, when a machine-wide
// entry would then still start the program, writes a user entry with Hidden=true. Writes are
// atomic; false (nothing half-written) when the entry could not be written or removed.
bool SetAutostart(const std::string& Name, bool Enabled, const std::string& PathObj, const std::string& Desc,
                  const std::string& Param, const std::string& Icon = std::string());

}  // namespace platform
