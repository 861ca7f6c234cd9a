#pragma once
// Shortcuts. On Linux a shortcut is a desktop entry (a ".desktop" file) that menus, desktops and
// the autostart mechanism all read.
#include <string>
#include <utility>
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

// What a menu entry says beyond its command: the name and search words in every language a
// launcher may show, and the menu it goes to.
struct ShortcutTexts {
  std::string Name;  // empty: PathLink's name without ".desktop"
  std::vector<std::pair<std::string, std::string>> Names;  // language, name: "Name[language]="
  std::string Categories;                                   // "Utility;"
  std::string Keywords;                                     // "word;other words;"
  std::vector<std::pair<std::string, std::string>> LocalizedKeywords;
};
bool CreateShortcut(const std::string& PathObj, const std::string& PathLink, const std::string& Desc,
                    const std::string& Param, const std::string& Icon, const ShortcutTexts& Texts);

// The Exec value of a desktop entry that starts argv[0] with the other arguments: each argument
// that needs it is put in double quotes with ", `, $ and \ escaped, "%" is doubled, and then the
// string escapes of the format (\\, \n, \t, \r) are applied.
std::string DesktopExecValue(const std::vector<std::string>& argv);

// A value of a desktop entry's string key with the format's escapes (\\, \n, \t, \r).
std::string DesktopStringValue(const std::string& text);

}  // namespace platform
