/*
 * Starts a program with root rights: directly when this process already has them, otherwise
 * through pkexec. DefaultElevationMethod gathers what this process's surroundings offer, and
 * RunAsAdmin turns that, the path and the split parameters into one argument list for
 * StartDetached. No shell is involved, so SplitCommandLine alone decides where arguments begin and
 * end.
 */
#include "platform/elevation.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>

#include "platform/environment.h"
#include "platform/linux/polkitactions.h"
#include "platform/linux/startdetached.h"
#include "platform/specialfolders.h"

namespace platform {

bool IsElevated() { return ::geteuid() == 0; }

std::vector<std::string> SplitCommandLine(const std::string& CommandLine) {
  std::vector<std::string> args;
  const std::string& s = CommandLine;
  const size_t n = s.size();
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  size_t i = 0;
  while (i < n && blank(s[i])) ++i;
  while (i < n) {
    std::string arg;
    bool quoted = false;
    size_t backslashes = 0;
    for (; i < n; ++i) {
      const char c = s[i];
      if (blank(c) && !quoted) break;
      if (c == '\\') {
        arg += c;
        ++backslashes;
        continue;
      }
      if (c != '"') {
        arg += c;
        backslashes = 0;
        continue;
      }
      // A quote: the backslashes before it are halved.
      arg.resize(arg.size() - backslashes / 2);
      // Backslashes matter only in front of a quote; C:\dir keeps its own. Three of them and a
      // quote become one backslash and a literal quote, while two and a quote become one backslash
      // and a quote that opens or closes a group.
      if (backslashes % 2 == 1) {
        arg.back() = '"';  // the odd backslash escapes the quote
        backslashes = 0;
        continue;
      }
      backslashes = 0;
      // Count the quote run; the opening quote of a quoted group counts as part of it.
      int count = quoted ? 2 : 1;
      // Every third quote of a run is a literal one. In "a""b" the quote after a counts as 2 and
      // the next as 3, which gives a"b. A lone pair "" adds no character but still yields an empty
      // argument.
      while (i + 1 < n && s[i + 1] == '"') {
        ++i;
        if (++count == 3) {
          arg += '"';
          count = 0;
        }
      }
      quoted = (count == 1);
    }
    args.push_back(arg);
    while (i < n && blank(s[i])) ++i;
  }
  return args;
}

namespace {

// Where pkexec runs env from: a fixed path, never one looked up in a PATH.
const char kEnvProgram[] = "/usr/bin/env";

std::vector<std::string> DisplayEnvironment() {
  std::vector<std::string> display;
  const auto shown = GetEnv("DISPLAY");
  if (shown) display.push_back("DISPLAY=" + *shown);
  if (const auto cookie = GetEnv("XAUTHORITY")) {
    display.push_back("XAUTHORITY=" + *cookie);
  } else if (shown) {
    const auto home = GetEnv("HOME");
    // Without XAUTHORITY, X clients look for this file in the home folder, which under pkexec is
    // root's, so the user's own file has to be named outright.
    if (home && !home->empty() && (*home)[0] == '/' && ::access((*home + "/.Xauthority").c_str(), F_OK) == 0)
      display.push_back("XAUTHORITY=" + *home + "/.Xauthority");
  }
  return display;
}

}  // namespace

ElevationMethod DefaultElevationMethod() {
  ElevationMethod method;
  method.AlreadyElevated = IsElevated();
  method.Display = DisplayEnvironment();
  method.ActionsFolder = SystemRoot() + "/usr/share/polkit-1/actions";
  std::string path = "/usr/bin";
  // /usr/bin comes last, so a pkexec found earlier in PATH wins. When none is found Elevator stays
  // empty, and RunAsAdmin returns false unless already elevated.
  if (const char* env = std::getenv("PATH"); env && *env) path = std::string(env) + ":/usr/bin";
  std::stringstream folders(path);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (folder.empty() || folder[0] != '/') continue;  // a relative PATH entry is not trusted
    const std::string candidate = folder + "/pkexec";
    if (::access(candidate.c_str(), X_OK) == 0) {
      method.Elevator = candidate;
      break;
    }
  }
  return method;
}

bool RunAsAdmin(const std::string& Path, const std::string& Params) {
  return RunAsAdmin(Path, Params, DefaultElevationMethod());
}

bool RunAsAdmin(const std::string& Path, const std::string& Params, const ElevationMethod& Method) {
  if (Path.empty()) return false;
  std::vector<std::string> args = SplitCommandLine(Params);
  std::vector<std::string> argv;
  if (Method.AlreadyElevated) {
    argv.push_back(Path);
  } else if (!Method.Elevator.empty()) {
    argv.push_back(Method.Elevator);
    const std::optional<std::string> first = args.empty() ? std::nullopt : std::optional(args.front());
    if (!Method.Display.empty() && !detail::ActionAllowsDisplay(Method.ActionsFolder, Path, first)) {
      // env takes leading arguments that contain = as variables, so such a path would be set
      // rather than run. The finished list reads, for example, pkexec /usr/bin/env DISPLAY=:0
      // /opt/tool, followed by the parameters.
      if (Path[0] != '/' || Path.find('=') != std::string::npos) return false;
      argv.push_back(kEnvProgram);
      argv.insert(argv.end(), Method.Display.begin(), Method.Display.end());
    }
    argv.push_back(Path);
  } else {
    return false;
  }
  for (auto& a : args) argv.push_back(std::move(a));
  return detail::StartDetached(argv, nullptr, std::string(),
                               Method.AlreadyElevated ? std::chrono::milliseconds(0) : Method.OutcomeWait);
}

}  // namespace platform
