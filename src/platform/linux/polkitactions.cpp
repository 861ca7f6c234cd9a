/*
 * Scans a folder's policy files and tells whether the actions that name a program all grant it the
 * display. ActionAllowsDisplay walks the folder, ReadSmallFile loads a file whole, and ReadActions
 * turns its XML into one annotation map per action, which is then matched against the program and
 * its first argument. A matching action without the grant settles the answer as false, whatever
 * the other files say.
 */
#include "platform/linux/polkitactions.h"

#include <dirent.h>
#include <expat.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

namespace platform::detail {

namespace {

// No action file comes near this; a larger one is not read.
constexpr std::streamsize kMaxPolicyFile = 4 << 20;

using Annotations = std::map<std::string, std::string>;

// The annotations of every <action> of a policy file (polkit's format, parsed by expat as polkit
// itself does). Empty when the file is no well-formed XML.
std::vector<Annotations> ReadActions(const std::string& text) {
  struct State {
    std::vector<Annotations> actions;
    int actionDepth = -1;  // the depth of the open <action>, -1 outside one
    // The number of open elements. With the root at 0, an action directly below it sits at 1 and
    // its annotate children at 2.
    int depth = 0;
    bool inAnnotate = false;
    std::string key, value;
  } state;

  std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate("UTF-8"),
                                                                      &XML_ParserFree);
  if (!parser) return {};
  XML_SetUserData(parser.get(), &state);
  XML_SetElementHandler(
      parser.get(),
      [](void* data, const XML_Char* name, const XML_Char** attributes) {
        auto& s = *static_cast<State*>(data);
        const std::string element = name;
        if (element == "action" && s.actionDepth < 0) {
          s.actionDepth = s.depth;
          s.actions.emplace_back();
        } else if (element == "annotate" && s.actionDepth >= 0 && s.depth == s.actionDepth + 1) {
          s.inAnnotate = true;
          s.key.clear();
          s.value.clear();
          for (const XML_Char** a = attributes; a[0]; a += 2)
            if (std::string(a[0]) == "key") s.key = a[1];
        }
        // Raised after the tests here and lowered before those in the end handler, so both
        // handlers see the same depth for the same element.
        ++s.depth;
      },
      [](void* data, const XML_Char*) {
        auto& s = *static_cast<State*>(data);
        --s.depth;
        // The depth test passes over elements nested inside the annotate: with the action at 1,
        // only a close at 2 ends it.
        if (s.inAnnotate && s.depth == s.actionDepth + 1) {
          s.inAnnotate = false;
          // A repeated key keeps its last value; an annotate without a key is dropped.
          if (!s.key.empty()) s.actions.back()[s.key] = s.value;
        } else if (s.depth == s.actionDepth) {
          s.actionDepth = -1;
        }
      });
  // Expat may deliver one text in several pieces, hence the append.
  XML_SetCharacterDataHandler(parser.get(), [](void* data, const XML_Char* text, int length) {
    auto& s = *static_cast<State*>(data);
    if (s.inAnnotate) s.value.append(text, std::size_t(length));
  });
  // The size cap in ReadSmallFile keeps the length within an int. On a parse error the actions
  // gathered so far are dropped too.
  if (XML_Parse(parser.get(), text.data(), int(text.size()), XML_TRUE) != XML_STATUS_OK) return {};
  return std::move(state.actions);
}

std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text;
  // One byte more than the limit, so that a file of exactly 4194304 bytes passes and a longer one
  // shows itself in the count.
  text.resize(std::size_t(kMaxPolicyFile) + 1);
  in.read(text.data(), kMaxPolicyFile + 1);
  const std::streamsize got = in.gcount();
  if (got > kMaxPolicyFile) return {};
  text.resize(std::size_t(got));
  return text;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

bool ActionAllowsDisplay(const std::string& folder, const std::string& program,
                         const std::optional<std::string>& firstArgument) {
  const auto close = [](DIR* d) { ::closedir(d); };
  std::unique_ptr<DIR, decltype(close)> dir(::opendir(folder.c_str()), close);
  if (!dir) return false;
  bool named = false;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (!EndsWith(name, ".policy")) continue;
    const std::string path = folder + "/" + name;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    for (const Annotations& action : ReadActions(ReadSmallFile(path))) {
      const auto exec = action.find("org.freedesktop.policykit.exec.path");
      if (exec == action.end() || exec->second != program) continue;
      const auto argv1 = action.find("org.freedesktop.policykit.exec.argv1");
      // An empty optional equals no string, so an action with argv1 never matches a program
      // started without arguments.
      if (argv1 != action.end() && argv1->second != firstArgument) continue;
      const auto gui = action.find("org.freedesktop.policykit.exec.allow_gui");
      if (gui == action.end() || gui->second.empty()) return false;
      named = true;
    }
  }
  return named;
}

}  // namespace platform::detail
