#pragma once
// SorvaneSetup as root for another user (pkexec, sudo, sudo -E) starts from an environment of its
// own: nothing the user set (XDG_CONFIG_DIRS, QT_QPA_PLATFORM, QT_QPA_PLATFORMTHEME, HOME,
// SORVANE_SYSTEM_ROOT...) reaches root's Qt, Xlib or the steps. The user's display stays, and so
// does its cookie, read by the user's own process into a file only root can reach: Xlib as root
// would otherwise open the user's XAUTHORITY file itself, which may be a FIFO or a link to
// /dev/zero.
#include <string>

#include "platform/askinguser.h"

class RootSession {
 public:
  // Call before anything reads the environment (before the application object).
  explicit RootSession(const platform::UserAccount& user);
  ~RootSession();  // the copy of the cookie goes
  RootSession(const RootSession&) = delete;
  RootSession& operator=(const RootSession&) = delete;

 private:
  std::string folder_, cookie_;
};
