/*
 * Writes desktop entries, the small text files that menus and desktops start programs from.
 * CreateShortcut builds the whole text in memory: the target and its split parameters become an
 * argument list, DesktopExecValue turns that into the Exec line, and DesktopStringValue escapes
 * names, comment and keywords. The text then goes to a hidden temporary file beside the link, and
 * CommitFile gets it only after the write and the mode change have worked. A failure comes back as
 * a plain false, without its reason.
 */
#include "platform/shortcut.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/durablefile.h"
#include "platform/elevation.h"
#include "platform/rawfiles.h"
#include "platform/specialfolders.h"

namespace platform {

namespace {

constexpr char kReserved[] = " \t\n\"'\\><~|&;$*?#()`";

// A backslash goes before the four characters that stay special inside double quotes, while "%" is
// doubled with or without quotes: 50% becomes 50%%, and a$b becomes "a\$b", quotes included. An
// empty argument turns into a pair of quotes, or it would vanish from the line.
std::string QuoteArgument(const std::string& arg) {
  std::string out;
  const bool quote = arg.empty() || arg.find_first_of(kReserved) != std::string::npos;
  if (quote) out += '"';
  for (char c : arg) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
    if (c == '%') out += '%';  // a lone "%" would start a field code
  }
  if (quote) out += '"';
  return out;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Takes off one extension at most, and never the whole name: Tool.lnk.desktop gives Tool.lnk, and
// a file called just .desktop keeps its name.
std::string NameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  for (const std::string ext : {".desktop", ".lnk"}) {
    if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0) {
      name.resize(name.size() - ext.size());
      break;
    }
  }
  return name;
}

// Compares resolved paths, so links and trailing slashes make no difference. A folder that does
// not exist resolves to null and equals nothing.
bool SameFolder(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  char* ra = ::realpath(a.c_str(), nullptr);
  char* rb = ::realpath(b.c_str(), nullptr);
  const bool same = ra && rb && std::string(ra) == rb;
  std::free(ra);
  std::free(rb);
  return same;
}

}  // namespace

std::string DesktopStringValue(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Two layers, in this order: a reader undoes the string escapes first and the quoting second. One
// backslash in an argument is therefore four in the file.
std::string DesktopExecValue(const std::vector<std::string>& argv) {
  std::string line;
  for (const auto& arg : argv) {
    if (!line.empty()) line += ' ';
    line += QuoteArgument(arg);
  }
  return DesktopStringValue(line);
}

bool CreateShortcut(const std::string& PathObj, const std::string& PathLink, const std::string& Desc,
                    const std::string& Param, const std::string& Icon) {
  return CreateShortcut(PathObj, PathLink, Desc, Param, Icon, ShortcutTexts{});
}

bool CreateShortcut(const std::string& PathObj, const std::string& PathLink, const std::string& Desc,
                    const std::string& Param, const std::string& Icon, const ShortcutTexts& Texts) {
  std::vector<std::string> argv{PathObj};
  for (auto& a : SplitCommandLine(Param)) argv.push_back(std::move(a));
  const std::string name = Texts.Name.empty() ? NameOf(PathLink) : Texts.Name;
  std::string entry = "[Desktop Entry]\nType=Application\n";
  entry += "Name=" + DesktopStringValue(name) + "\n";
  for (const auto& [language, text] : Texts.Names)
    if (!text.empty()) entry += "Name[" + language + "]=" + DesktopStringValue(text) + "\n";
  // A comment that only repeats the name says nothing (and validators warn about it).
  if (!Desc.empty() && Desc != name) entry += "Comment=" + DesktopStringValue(Desc) + "\n";
  entry += "Exec=" + DesktopExecValue(argv) + "\n";
  // Once the program is gone, menus, desktops and the log-in start pass the entry over.
  entry += "TryExec=" + DesktopStringValue(PathObj) + "\n";
  if (!Icon.empty()) entry += "Icon=" + DesktopStringValue(Icon) + "\n";
  entry += "Terminal=false\n";
  if (!Texts.Categories.empty()) entry += "Categories=" + Texts.Categories + "\n";
  if (!Texts.Keywords.empty()) entry += "Keywords=" + DesktopStringValue(Texts.Keywords) + "\n";
  for (const auto& [language, text] : Texts.LocalizedKeywords)
    if (!text.empty()) entry += "Keywords[" + language + "]=" + DesktopStringValue(text) + "\n";

  const std::string folder = FolderOf(PathLink);
  const bool onDesktop = SameFolder(folder, GetSpecialFolder(SpecialFolder::UserDesktop)) ||
                         SameFolder(folder, GetSpecialFolder(SpecialFolder::AllUsersDesktop));
  // A name that starts with "." and does not end in ".desktop" is never read as an entry.
  std::string temp = folder + "/." + NameOf(PathLink) + ".XXXXXX";
  // mkstemp writes the chosen name into temp itself, which the commit and the clean-up then use.
  // It creates the file for its owner alone, hence the fchmod below.
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  std::string error;
  const bool ok = WriteAll(fd, entry.data(), std::int64_t(entry.size()), error) &&
                  ::fchmod(fd, onDesktop ? 0755 : 0644) == 0;
  ::close(fd);
  if (!ok || !CommitFile(temp, PathLink, error)) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace platform
