#pragma once
// The command line of SorvaneSetup. It runs as root, so nothing else on its command line may
// reach Qt (whose own options, such as -platformpluginpath, load code from a folder they name).
#include <string>
#include <vector>

// The arguments SorvaneSetup understands, in their order, and nothing else: "/update" and
// "/uninstall" in any letter case, the language switch with its word ("--lang CODE",
// "-l CODE", "--LANG CODE", "--lang=CODE"), the word being a short language code, and what
// Sorvane adds for an update: "/package=" an absolute path and "/signature=" hex digits.
std::vector<std::string> SetupArguments(const std::vector<std::string>& args);

// Whether every argument is one of the installer's own switches ("/update", "/uninstall", the
// language switch): what an update descriptor may ask the installer to be started with.
bool OnlySetupArguments(const std::vector<std::string>& args);
