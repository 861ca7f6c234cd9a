#include "platform/executable.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform {

std::string ExecutablePath() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
    if (buffer.size() >= 1 << 20) return {};  // no path is that long
    buffer.resize(buffer.size() * 2);
  }
}

std::string RunningExecutableFile() { return "/proc/self/exe"; }

namespace {

class Fd {
 public:
  explicit Fd(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  bool Ok() const { return fd_ >= 0; }
  bool ReadAt(std::uint64_t at, void* into, std::size_t size) const {
    auto* p = static_cast<char*>(into);
    while (size > 0) {
      const ssize_t n = ::pread(fd_, p, size, off_t(at));
      if (n <= 0) return false;
      p += n;
      at += std::uint64_t(n);
      size -= std::size_t(n);
    }
    return true;
  }

 private:
  int fd_;
};

// A program has a few dozen sections; a table far larger than this is no program of ours.
constexpr std::uint64_t kMaxTableEntries = 1 << 16;

// The end of an ELF file's own contents: headers, segments' file images and sections that
// occupy bytes in the file. Empty when a table cannot be read or makes no sense.
template <typename Ehdr, typename Phdr, typename Shdr>
std::optional<std::uint64_t> ImageEnd(const Fd& file) {
  Ehdr eh;
  if (!file.ReadAt(0, &eh, sizeof eh)) return std::nullopt;
  std::uint64_t end = sizeof eh;
  const auto reach = [&end](std::uint64_t offset, std::uint64_t size) {
    if (offset > UINT64_MAX - size) return false;
    end = std::max(end, offset + size);
    return true;
  };

  std::uint64_t sections = eh.e_shnum;
  std::uint64_t segments = eh.e_phnum;
  if (eh.e_shoff != 0) {
    if (eh.e_shentsize != sizeof(Shdr)) return std::nullopt;
    // Counts too large for the header live in the first section header.
    Shdr first;
    if (!file.ReadAt(eh.e_shoff, &first, sizeof first)) return std::nullopt;
    if (sections == 0) sections = first.sh_size;
    if (segments == PN_XNUM) segments = first.sh_info;
  }
  if (sections > kMaxTableEntries || segments > kMaxTableEntries) return std::nullopt;

  if (segments > 0) {
    if (eh.e_phentsize != sizeof(Phdr) || !reach(eh.e_phoff, segments * sizeof(Phdr))) return std::nullopt;
    std::vector<Phdr> table(segments);
    if (!file.ReadAt(eh.e_phoff, table.data(), segments * sizeof(Phdr))) return std::nullopt;
    for (const Phdr& p : table)
      if (!reach(p.p_offset, p.p_filesz)) return std::nullopt;
  }
  if (sections > 0) {
    if (!reach(eh.e_shoff, sections * sizeof(Shdr))) return std::nullopt;
    std::vector<Shdr> table(sections);
    if (!file.ReadAt(eh.e_shoff, table.data(), sections * sizeof(Shdr))) return std::nullopt;
    for (const Shdr& s : table)
      if (s.sh_type != SHT_NOBITS && !reach(s.sh_offset, s.sh_size)) return std::nullopt;
  }
  return end;
}

}  // namespace

std::optional<std::uint64_t> ExecutableImageSize(const std::string& path) {
  const Fd file(path);
  if (!file.Ok()) return std::nullopt;
  unsigned char ident[EI_NIDENT];
  if (!file.ReadAt(0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0) return std::nullopt;
  // Only files of this machine's byte order: their fields read as they are.
  const unsigned char order = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
  if (ident[EI_DATA] != order) return std::nullopt;
  switch (ident[EI_CLASS]) {
    case ELFCLASS64:
      return ImageEnd<Elf64_Ehdr, Elf64_Phdr, Elf64_Shdr>(file);
    case ELFCLASS32:
      return ImageEnd<Elf32_Ehdr, Elf32_Phdr, Elf32_Shdr>(file);
  }
  return std::nullopt;
}

}  // namespace platform
