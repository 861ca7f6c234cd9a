#pragma once
// The account on whose behalf an elevated program runs. pkexec and sudo start the program as
// root and say who asked (PKEXEC_UID, SUDO_UID); what belongs to a user (the user's key store,
// desktop, autostart entries, a program started at the end) must go to that account, owned by
// it, and not to root.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct UserAccount {
  unsigned Uid = 0;
  unsigned Gid = 0;
  std::string Name;  // empty when the account database has no entry
  std::string Home;
  std::string Shell;  // the login shell of the account database; empty when unknown
  // The asking session's display and language as "NAME=value" (DISPLAY, WAYLAND_DISPLAY,
  // XAUTHORITY, LANG, LANGUAGE, LC_ALL, LC_MESSAGES), taken when the process started. Only these
  // travel on: to root's own environment (the display and the language) and to a program
  // started for the account.
  std::vector<std::string> Session;
};

// The asking account when the process runs as root on behalf of another one: PKEXEC_UID, else
// SUDO_UID (a number other than 0). Its home is $HOME when that folder belongs to it (sudo may
// keep the caller's HOME), else the home of the account database. No value otherwise. After
// UseRootEnvironment, the account given there.
std::optional<UserAccount> AskingUser();

// Points this process's per-user folders at the account: HOME becomes its home, and
// XDG_CONFIG_HOME is kept only when it is a folder of that account. Only for a process that
// already has the account's rights (the child of DoAsUser): root itself keeps its own folders.
void UseFoldersOf(const UserAccount& user);

// Root's own environment for a process that works for user, made from nothing: a fixed PATH,
// root's HOME, USER, LOGNAME and SHELL, the display and language of user.Session (XAUTHORITY
// naming xauthority, root's private copy of the user's cookie, and left out when that is empty),
// and the variables that say who asked (PKEXEC_UID, SUDO_UID, SUDO_GID, SUDO_USER) taken from
// callerEnvironment. Nothing else the caller had survives: no XDG_*, QT_*, DBUS_*, GTK_*, LD_*,
// TMPDIR or SORVANE_* variable steers root.
std::vector<std::string> RootEnvironmentFor(
    const UserAccount& user, const std::vector<std::pair<std::string, std::string>>& callerEnvironment,
    const std::string& xauthority);

// Replaces this process's environment with RootEnvironmentFor(user, the current one,
// xauthority); AskingUser() answers user from then on.
void UseRootEnvironment(const UserAccount& user, const std::string& xauthority);

// Starts Path with Args, detached (it outlives this process and leaves no zombie), in the home
// folder of the account that runs it. With As it runs as that account (its groups, its
// XDG_RUNTIME_DIR); otherwise as this process. Returns whether the program was started.
bool StartProgram(const std::string& Path, const std::vector<std::string>& Args,
                  const UserAccount* As = nullptr);

}  // namespace platform
