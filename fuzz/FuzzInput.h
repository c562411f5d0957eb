// Reading a fuzzer's bytes as the settings and values a target needs: every read is defined for
// any input, and an exhausted input reads as zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace corvantile::fuzz {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t u16() { return static_cast<uint16_t>(byte() | byte() << 8); }
  uint32_t u32() { return static_cast<uint32_t>(u16()) | static_cast<uint32_t>(u16()) << 16; }
  bool flag() { return (byte() & 1) != 0; }
  // A value in [low, high].
  int32_t range(int32_t low, int32_t high) {
    uint32_t span = static_cast<uint32_t>(high - low) + 1;
    return low + static_cast<int32_t>(span == 0 ? u32() : u32() % span);
  }
  // Up to `limit` bytes, the length taken from the input.
  std::string bytes(size_t limit) {
    size_t n = std::min<size_t>(u16() % (limit + 1), size_ - at_);
    std::string out(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return out;
  }
  std::string rest() {
    std::string out(reinterpret_cast<const char*>(data_ + at_), size_ - at_);
    at_ = size_;
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// A broken invariant: says which and aborts, so the fuzzer keeps the input.
[[noreturn]] inline void Broken(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::corvantile::fuzz::Broken(#condition))

}  // namespace corvantile::fuzz
