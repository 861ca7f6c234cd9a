/*
 * Defines C library calls such as open, rename and unlink in the program itself, so that callers
 * reach these versions first. A wrapper hands its path to Check, then forwards the call to the
 * next definition of the same name, looked up once and kept in a static. Check compares the
 * resolved path with the one folder string that Allow sets, and while that is empty calls pass
 * through. Because the check comes before the real call, a stray path aborts the process before
 * that call touches the disk.
 */
#include "writeguard.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace writeguard {
namespace {

// The static is built on first use, so a call intercepted during early start-up already finds a
// constructed, empty string.
std::string& Allowed() {
  static std::string folder;
  return folder;
}

// "." and ".." and repeated "/" resolved by text: the kernel would resolve ".." the same way
// unless a link lies on the path, and the extractor never creates links.
std::string Normal(const std::string& path) {
  // For example, "/t/out/../x//y/." pushes t and out, drops out at "..", then pushes x and y,
  // giving "/t/x/y". A ".." at the root has nothing to drop, and an empty path gives "/".
  std::vector<std::string> parts;
  std::size_t s = 0;
  while (s <= path.size()) {
    std::size_t e = path.find('/', s);
    if (e == std::string::npos) e = path.size();
    const std::string part = path.substr(s, e - s);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    s = e + 1;
  }
  std::string out;
  for (const auto& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

std::string FolderOfFd(int dirfd) {
  char buf[4096];
  std::string link = dirfd == AT_FDCWD ? "/proc/self/cwd" : "/proc/self/fd/" + std::to_string(dirfd);
  // readlink writes no terminating zero, so the string is built from the returned length.
  const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, std::size_t(n)) : std::string("/?");
}

void Check(int dirfd, const char* path, const char* call) {
  const std::string& allowed = Allowed();
  // A null path names nothing to compare, so it goes on to the real call.
  if (allowed.empty() || !path) return;
  const std::string full = Normal(path[0] == '/' ? std::string(path) : FolderOfFd(dirfd) + "/" + path);
  // The added "/" keeps siblings out: with "/t/out" allowed, "/t/out/a" matches on its first 7
  // characters, while "/t/outer" does not.
  if (full == allowed || full.compare(0, allowed.size() + 1, allowed + "/") == 0) return;
  std::fprintf(stderr, "writeguard: %s writes outside %s: %s\n", call, allowed.c_str(), full.c_str());
  std::abort();
}

// O_RDONLY is 0 on Linux, so a plain read has none of these bits; O_CREAT counts even without
// write access, since it can make a file.
bool Writes(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0; }

template <typename F>
F Real(const char* name) {
  // RTLD_NEXT skips the wrapper's own definition; a default lookup could find the wrapper again
  // and recurse without end.
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

// Empty is stored as it is, because Normal would turn it into "/" and leave the guard armed.
void Allow(const std::string& folder) { Allowed() = folder.empty() ? folder : Normal(folder); }

}  // namespace writeguard

using writeguard::Check;
using writeguard::Real;
using writeguard::Writes;

// The mode argument is read only when the flags say the caller passed one. The bare __O_TMPFILE
// bit is tested because O_TMPFILE also contains O_DIRECTORY, which would match ordinary folder
// opens.
#define SORVANE_OPEN_WRAPPER(name)                                  \
  extern "C" int name(const char* path, int flags, ...) {           \
    mode_t mode = 0;                                                \
    if (flags & (O_CREAT | __O_TMPFILE)) {                          \
      va_list ap;                                                   \
      va_start(ap, flags);                                          \
      mode = mode_t(va_arg(ap, int));                               \
      va_end(ap);                                                   \
    }                                                               \
    if (Writes(flags)) Check(AT_FDCWD, path, #name);                \
    static auto real = Real<int (*)(const char*, int, ...)>(#name); \
    return real(path, flags, mode);                                 \
  }
SORVANE_OPEN_WRAPPER(open)
SORVANE_OPEN_WRAPPER(open64)

#define SORVANE_OPENAT_WRAPPER(name)                                     \
  extern "C" int name(int dirfd, const char* path, int flags, ...) {     \
    mode_t mode = 0;                                                     \
    if (flags & (O_CREAT | __O_TMPFILE)) {                               \
      va_list ap;                                                        \
      va_start(ap, flags);                                               \
      mode = mode_t(va_arg(ap, int));                                    \
      va_end(ap);                                                        \
    }                                                                    \
    if (Writes(flags)) Check(dirfd, path, #name);                        \
    static auto real = Real<int (*)(int, const char*, int, ...)>(#name); \
    return real(dirfd, path, flags, mode);                               \
  }
SORVANE_OPENAT_WRAPPER(openat)
SORVANE_OPENAT_WRAPPER(openat64)

extern "C" int mkdir(const char* path, mode_t mode) {
  Check(AT_FDCWD, path, "mkdir");
  static auto real = Real<int (*)(const char*, mode_t)>("mkdir");
  return real(path, mode);
}

extern "C" int rename(const char* from, const char* to) {
  // Both names are checked, since a rename removes one and creates or replaces the other.
  Check(AT_FDCWD, from, "rename");
  Check(AT_FDCWD, to, "rename");
  static auto real = Real<int (*)(const char*, const char*)>("rename");
  return real(from, to);
}

extern "C" int renameat2(int fromfd, const char* from, int tofd, const char* to, unsigned flags) {
  // Each relative name is resolved against its own descriptor.
  Check(fromfd, from, "renameat2");
  Check(tofd, to, "renameat2");
  static auto real = Real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  return real(fromfd, from, tofd, to, flags);
}

extern "C" int unlink(const char* path) {
  Check(AT_FDCWD, path, "unlink");
  static auto real = Real<int (*)(const char*)>("unlink");
  return real(path);
}

extern "C" int rmdir(const char* path) {
  Check(AT_FDCWD, path, "rmdir");
  static auto real = Real<int (*)(const char*)>("rmdir");
  return real(path);
}

extern "C" int symlink(const char* target, const char* path) {
  // The target is only text stored in the link, so just the place where the link appears is
  // checked.
  Check(AT_FDCWD, path, "symlink");
  static auto real = Real<int (*)(const char*, const char*)>("symlink");
  return real(target, path);
}

extern "C" int link(const char* from, const char* to) {
  Check(AT_FDCWD, to, "link");
  static auto real = Real<int (*)(const char*, const char*)>("link");
  return real(from, to);
}

extern "C" int chmod(const char* path, mode_t mode) {
  Check(AT_FDCWD, path, "chmod");
  static auto real = Real<int (*)(const char*, mode_t)>("chmod");
  return real(path, mode);
}

extern "C" int utimensat(int dirfd, const char* path, const struct timespec times[2], int flags) {
  Check(dirfd, path, "utimensat");
  static auto real = Real<int (*)(int, const char*, const struct timespec*, int)>("utimensat");
  return real(dirfd, path, times, flags);
}
