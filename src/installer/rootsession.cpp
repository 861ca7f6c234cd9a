/*
 * Copies the asking user's X cookie into a file of root's own, then switches the process to root's
 * environment with the path of that copy. If the cookie cannot be found, read or written, cookie_
 * stays empty and the switch happens all the same. The object must outlive the use of the display,
 * since its end deletes the copy.
 */
#include "installer/rootsession.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/asuser.h"

namespace {

// Cookies hold a few entries of some tens of bytes each.
constexpr std::size_t kMaxCookieFile = 16 * 1024;

std::string SessionValue(const platform::UserAccount& user, const std::string& name) {
  // Comparing the "=" too keeps DISPLAY from matching DISPLAYS=1.
  for (const std::string& variable : user.Session)
    if (variable.compare(0, name.size() + 1, name + "=") == 0) return variable.substr(name.size() + 1);
  return {};
}

}  // namespace

RootSession::RootSession(const platform::UserAccount& user) {
  std::string source = SessionValue(user, "XAUTHORITY");
  if (source.empty() && !SessionValue(user, "DISPLAY").empty() && !user.Home.empty())
    source = user.Home + "/.Xauthority";
  if (!source.empty()) {
    const auto data = platform::ReadFileAsUser(user, source, kMaxCookieFile);
    char folder[] = "/tmp/SorvaneSetup-display-XXXXXX";  // 0700, root's
    if (data && ::mkdtemp(folder)) {
      folder_ = folder;
      const std::string cookie = folder_ + "/Xauthority";
      const int fd = ::open(cookie.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd >= 0) {
        // A partly written cookie is not used.
        if (::write(fd, data->data(), data->size()) == ssize_t(data->size())) cookie_ = cookie;
        ::close(fd);
      }
    }
  }
  platform::UseRootEnvironment(user, cookie_);
}

RootSession::~RootSession() {
  if (folder_.empty()) return;
  ::unlink((folder_ + "/Xauthority").c_str());
  ::rmdir(folder_.c_str());
}
