/*
 * Reads a regular file whole into memory, or gives nullopt when it cannot be opened or read, is
 * not a regular file, or exceeds the limit.
 */
#include "platform/boundedread.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

std::optional<std::string> ReadBoundedFile(const std::string& path, std::size_t limit) {
  const int fd = ::openat(AT_FDCWD, path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::string> out;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    std::string data;
    char buffer[8192];
    bool ok = true;
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ok = false;
        break;
      }
      if (n == 0) break;
      // The data is never cut short to fit: with a limit of 10, a file of 10 bytes is returned and
      // one of 11 gives nullopt.
      if (data.size() + std::size_t(n) > limit) {  // one byte past the limit is enough to know
        ok = false;
        break;
      }
      data.append(buffer, std::size_t(n));
    }
    if (ok) out = std::move(data);
  }
  ::close(fd);
  return out;
}

}  // namespace platform
