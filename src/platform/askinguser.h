#pragma once
// The account on whose behalf an elevated program runs. pkexec and sudo start the program as
// root and say who asked (PKEXEC_UID, SUDO_UID); what belongs to a user (the user's key store,
// desktop, autostart entries, a program started at the end) must go to that account, owned by
// it, and not to root.
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct UserAccount {
  unsigned Uid = 0;
  unsigned Gid = 0;
  std::string Name;  // empty when the account database has no entry
  std::string Home;
};

// The asking account when the process runs as root on behalf of another one: PKEXEC_UID, else
// SUDO_UID (a number other than 0). Its home is $HOME when that folder belongs to it (sudo may
// keep the caller's HOME), else the home of the account database. No value otherwise.
std::optional<UserAccount> AskingUser();

// Points this process's per-user folders at the account: HOME becomes its home, and
// XDG_CONFIG_HOME is kept only when it is a folder of that account.
void UseFoldersOf(const UserAccount& user);

// Starts Path with Args, detached (it outlives this process and leaves no zombie), in the home
// folder of the account that runs it. With As it runs as that account (its groups, its
// XDG_RUNTIME_DIR); otherwise as this process. Returns whether the program was started.
bool StartProgram(const std::string& Path, const std::vector<std::string>& Args,
                  const UserAccount* As = nullptr);

}  // namespace platform
