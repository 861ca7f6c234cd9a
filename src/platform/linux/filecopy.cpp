#include "platform/filecopy.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/durablefile.h"

namespace platform {

namespace {

std::string Message(FileCopyError::Kind kind, const std::string& path) {
  switch (kind) {
    case FileCopyError::Kind::Open:
      return "Unable to open file \"" + path + "\"";
    case FileCopyError::Kind::Create:
      return "Unable to create file \"" + path + "\"";
    case FileCopyError::Kind::Write:
      break;
  }
  return "Unable to write to file \"" + path + "\"";
}

int OpenSource(const std::string& path) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) return fd;
  }
  return -1;
}

// Closes a descriptor and removes a temporary file unless told the file was committed.
struct TempFile {
  int fd = -1;
  std::string path;
  bool keep = false;
  ~TempFile() {
    if (fd >= 0) ::close(fd);
    if (!keep && !path.empty()) ::unlink(path.c_str());
  }
};

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

}  // namespace

FileCopyError::FileCopyError(Kind kind, const std::string& path, int error)
    : std::runtime_error(Message(kind, path)), kind_(kind), path_(path), errno_(error) {}

void CopyFile(const std::string& Source, const std::string& Destination, bool PreserveTime) {
  using K = FileCopyError::Kind;
  const int in = OpenSource(Source);
  if (in < 0) throw FileCopyError(K::Open, Source);
  TempFile source{in, {}, true};
  struct stat st {};
  if (::fstat(in, &st) != 0) throw FileCopyError(K::Open, Source);
  if (!S_ISREG(st.st_mode)) throw FileCopyError(K::Open, Source, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);

  const auto slash = Destination.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : Destination.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? Destination : Destination.substr(slash + 1);
  TempFile out;
  out.path = (slash == std::string::npos ? std::string() : folder) + "." + name + ".XXXXXX";
  out.fd = ::mkostemp(out.path.data(), O_CLOEXEC);
  if (out.fd < 0) {
    out.path.clear();
    throw FileCopyError(K::Create, Destination);
  }

  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw FileCopyError(K::Open, Source);
    if (got == 0) break;
    ssize_t done = 0;
    while (done < got) {
      const ssize_t n = ::write(out.fd, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw FileCopyError(K::Write, Destination, n == 0 ? ENOSPC : errno);
      done += n;
    }
  }
  if (::fchmod(out.fd, st.st_mode & 0777) != 0) throw FileCopyError(K::Write, Destination);
  if (PreserveTime) {
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(out.fd, times) != 0) throw FileCopyError(K::Write, Destination);
  }
  std::string error;
  if (!CommitFile(out.path, Destination, error)) throw FileCopyError(K::Create, Destination);
  out.keep = true;
}

bool MatchesMask(const std::string& Name, const std::string& Mask) {
  std::size_t start = 0;
  bool any = false;
  while (start <= Mask.size()) {
    std::size_t end = Mask.find(';', start);
    if (end == std::string::npos) end = Mask.size();
    const std::string mask = Trim(Mask.substr(start, end - start));
    start = end + 1;
    if (mask.empty()) continue;
    any = true;
    if (::fnmatch(mask.c_str(), Name.c_str(), FNM_CASEFOLD) == 0) return true;
    // Windows reads "name.*" as "name with any extension or none".
    if (mask.size() >= 2 && mask.compare(mask.size() - 2, 2, ".*") == 0 &&
        ::fnmatch(mask.substr(0, mask.size() - 2).c_str(), Name.c_str(), FNM_CASEFOLD) == 0)
      return true;
  }
  return !any;
}

void CopyFiles(const std::string& SourceDir, const std::string& Mask, const std::string& Destination,
               bool PreserveTime, bool ExceptionOnError) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(SourceDir.c_str())) {
    while (dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      struct stat st {};
      if (::stat((SourceDir + "/" + name).c_str(), &st) == 0 && !S_ISREG(st.st_mode)) continue;
      if (MatchesMask(name, Mask)) names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    try {
      CopyFile(SourceDir + "/" + name, Destination + "/" + name, PreserveTime);
    } catch (const FileCopyError&) {
      if (ExceptionOnError) throw;
    }
  }
}

}  // namespace platform
