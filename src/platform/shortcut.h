#pragma once
// Shortcuts. On Linux a shortcut is a desktop entry (a ".desktop" file) that menus, desktops and
// the autostart mechanism all read.
#include <string>
#include <vector>

namespace platform {

// Writes the desktop entry PathLink (any file there is replaced, atomically) that starts PathObj
// with the arguments of Param (split as a Windows command line, see SplitCommandLine):
//   [Desktop Entry]  Type=Application  Name=<PathLink's name without ".desktop">
//   Comment=Desc (unless it repeats the name)  Exec=<PathObj and the arguments, quoted by the Desktop Entry
//   rules> Icon=Icon (when given)  Terminal=false
// The entry is made executable when it lies on a desktop folder, where GNOME and KDE want that
// before they start it; elsewhere it is an ordinary readable file. The folder must exist.
// Returns false when the file could not be written (nothing is left behind then).
bool CreateShortcut(const std::string& PathObj, const std::string& PathLink, const std::string& Desc,
                    const std::string& Param, const std::string& Icon = std::string());

// The Exec value of a desktop entry that starts argv[0] with the other arguments: each argument
// that needs it is put in double quotes with ", `, $ and \ escaped, "%" is doubled, and then the
// string escapes of the format (\\, \n, \t, \r) are applied.
std::string DesktopExecValue(const std::vector<std::string>& argv);

// A value of a desktop entry's string key with the format's escapes (\\, \n, \t, \r).
std::string DesktopStringValue(const std::string& text);

}  // namespace platform
