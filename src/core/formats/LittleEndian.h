// Fixed-width little-endian fields, the byte order of every binary file this library writes.
// Each field takes a value of exactly its width: a number that may not fit is checked where it
// is made, so nothing here ever cuts a value.
#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace corvantile {

// The bytes of value, lowest first, over the ones at s[at]; s already holds them.
template <std::unsigned_integral Unsigned>
void StoreLittleEndian(std::string& s, size_t at, Unsigned value) {
  for (size_t i = 0; i < sizeof value; ++i)
    s[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Appends fields to a growing byte string; sizes and offsets known only later are stored over
// their placeholders with put16 and put32.
class LittleEndianWriter {
 public:
  void u8(uint8_t v) { s_.push_back(static_cast<char>(v)); }
  void u16(uint16_t v) { Append(v); }
  void u32(uint32_t v) { Append(v); }
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void f32(float v) { u32(std::bit_cast<uint32_t>(v)); }
  void f64(double v) { Append(std::bit_cast<uint64_t>(v)); }
  void raw(std::string_view b) { s_.append(b); }
  void zeros(size_t count) { s_.append(count, '\0'); }
  // Zeros up to the next multiple of the size.
  void pad(size_t multiple) { zeros((multiple - s_.size() % multiple) % multiple); }

  void put16(size_t at, uint16_t v) { StoreLittleEndian(s_, at, v); }
  void put32(size_t at, uint32_t v) { StoreLittleEndian(s_, at, v); }

  size_t size() const { return s_.size(); }
  const std::string& str() const { return s_; }
  std::string take() { return std::move(s_); }

 private:
  template <std::unsigned_integral Unsigned>
  void Append(Unsigned v) {
    const size_t at = s_.size();
    s_.resize(at + sizeof v);
    StoreLittleEndian(s_, at, v);
  }

  std::string s_;
};

}  // namespace corvantile
