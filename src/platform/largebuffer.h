#pragma once
// Memory for whole files while they are compressed or extracted.
#include <cstddef>

namespace platform {

// A block of memory taken straight from the system and given back when destroyed. Large blocks
// ask for huge pages where the system offers them: touching tens of megabytes then costs a few
// page faults instead of tens of thousands. Contents start undefined. Throws std::bad_alloc.
class LargeBuffer {
 public:
  LargeBuffer() = default;
  explicit LargeBuffer(std::size_t capacity) { Ensure(capacity); }
  ~LargeBuffer();
  LargeBuffer(LargeBuffer&& other) noexcept;
  LargeBuffer& operator=(LargeBuffer&& other) noexcept;
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;

  char* Data() const { return data_; }
  std::size_t Capacity() const { return capacity_; }
  // Makes room for at least capacity bytes; the contents are lost when the block has to grow.
  void Ensure(std::size_t capacity);

 private:
  void Release();
  char* data_ = nullptr;
  std::size_t capacity_ = 0;
  void* base_ = nullptr;  // the mapping, which may start before data_ so that data_ is huge-page aligned
  std::size_t mapped_ = 0;
};

}  // namespace platform
