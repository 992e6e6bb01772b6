#pragma once
// A byte vector for volume-sized buffers (the loaded MFT, the full scan's
// found records): new bytes are left uninitialised, since they are about to
// be read into, and large blocks ask the system for huge pages. Loading an
// MFT of hundreds of megabytes otherwise costs a zeroing pass and one page
// fault per 4 KiB.

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace tovane {

// Allocates `bytes` with huge pages where the system offers them; frees
// what it returned.
void* AllocateLargeBlock(size_t bytes);
void FreeLargeBlock(void* block, size_t bytes);

template <typename T>
struct UninitializedAllocator {
  using value_type = T;
  UninitializedAllocator() = default;
  template <typename U>
  UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    void* block = AllocateLargeBlock(n * sizeof(T));
    if (!block) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* p, size_t n) noexcept { FreeLargeBlock(p, n * sizeof(T)); }
  // Default-initialisation: no zeroing of the new elements.
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  friend bool operator==(const UninitializedAllocator&, const UninitializedAllocator&) { return true; }
};

using ByteVector = std::vector<uint8_t, UninitializedAllocator<uint8_t>>;

}  // namespace tovane
