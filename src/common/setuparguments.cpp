#include "common/setuparguments.h"

#include <algorithm>

namespace {

bool SameIgnoringCase(const std::string& a, const char* b) {
  const std::string other(b);
  return a.size() == other.size() &&
         std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? char(x + 32) : x) == (y >= 'A' && y <= 'Z' ? char(y + 32) : y);
         });
}

// "es", "ca_ES", "en_US.UTF-8", "ca@valencia": what LANG may hold, and nothing that looks like
// an option or a path.
bool LanguageWord(const std::string& word) {
  if (word.empty() || word.size() > 32 || word[0] == '-' || word[0] == '.') return false;
  return std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == '@';
  });
}

bool LanguageSwitch(const std::string& arg) { return arg == "--lang" || arg == "-l" || arg == "--LANG"; }

bool PackageArgument(const std::string& arg) {
  if (arg.rfind("/package=/", 0) == 0) return arg.size() > 10;
  if (arg.rfind("/signature=", 0) != 0 || arg.size() == 11) return false;
  return std::all_of(arg.begin() + 11, arg.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

std::vector<std::string> Kept(const std::vector<std::string>& args, bool withPackage) {
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (SameIgnoringCase(arg, "/update") || SameIgnoringCase(arg, "/uninstall")) {
      kept.push_back(arg);
    } else if (LanguageSwitch(arg) && i + 1 < args.size()) {
      if (LanguageWord(args[i + 1])) {
        kept.push_back(arg);
        kept.push_back(args[i + 1]);
      }
      ++i;  // the word goes with its switch, kept or not
    } else if ((arg.rfind("--lang=", 0) == 0 || arg.rfind("--LANG=", 0) == 0) && LanguageWord(arg.substr(7))) {
      kept.push_back(arg);
    } else if (withPackage && PackageArgument(arg)) {
      kept.push_back(arg);
    }
  }
  return kept;
}

}  // namespace

std::vector<std::string> SetupArguments(const std::vector<std::string>& args) { return Kept(args, true); }

bool OnlySetupArguments(const std::vector<std::string>& args) { return Kept(args, false) == args; }
