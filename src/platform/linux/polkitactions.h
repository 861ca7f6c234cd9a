#pragma once
// What pkexec reads in the polkit actions before it starts a program.
#include <optional>
#include <string>

namespace platform::detail {

// Whether pkexec, asked to start program (its first argument firstArgument), keeps the user's
// display for it: an action in folder (the *.policy files) names the program exactly
// (org.freedesktop.policykit.exec.path, and exec.argv1 where the action has one) and carries a
// non-empty org.freedesktop.policykit.exec.allow_gui. When several actions name it, pkexec may
// pick any of them, so every one of them must allow the display. A file that cannot be read or
// parsed counts as no action, as it does for polkit.
bool ActionAllowsDisplay(const std::string& folder, const std::string& program,
                         const std::optional<std::string>& firstArgument);

}  // namespace platform::detail
