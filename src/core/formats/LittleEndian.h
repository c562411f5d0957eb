// Fixed-width little-endian fields, the byte order of every binary file this library writes or
// reads. Each field takes a value of exactly its width: a number that may not fit is checked
// where it is made, so nothing here ever cuts a value.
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

// The value whose bytes, lowest first, are the ones at s[at]; s holds them.
template <std::unsigned_integral Unsigned>
Unsigned LoadLittleEndian(std::string_view s, size_t at) {
  Unsigned value = 0;
  for (size_t i = 0; i < sizeof value; ++i)
    value = static_cast<Unsigned>(value | static_cast<Unsigned>(static_cast<uint8_t>(s[at + i]))
                                              << (8 * i));
  return value;
}

// Takes fields one after another from bytes. A field the bytes left cannot hold is never read:
// the reader calls endsEarly, which throws the caller's own failure.
class LittleEndianReader {
 public:
  using EndsEarly = void (*)();
  LittleEndianReader(std::string_view bytes, EndsEarly endsEarly)
      : s_(bytes), endsEarly_(endsEarly) {}

  uint8_t u8() { return Take<uint8_t>(); }
  uint16_t u16() { return Take<uint16_t>(); }
  uint32_t u32() { return Take<uint32_t>(); }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  double f64() { return std::bit_cast<double>(Take<uint64_t>()); }
  std::string_view raw(size_t count) {
    need(count);
    std::string_view b = s_.substr(at_, count);
    at_ += count;
    return b;
  }

  size_t left() const { return s_.size() - at_; }
  // Calls endsEarly when fewer than count bytes are left.
  void need(size_t count) const {
    if (count > left()) endsEarly_();
  }

 private:
  template <std::unsigned_integral Unsigned>
  Unsigned Take() {
    need(sizeof(Unsigned));
    const Unsigned v = LoadLittleEndian<Unsigned>(s_, at_);
    at_ += sizeof(Unsigned);
    return v;
  }

  std::string_view s_;
  size_t at_ = 0;
  EndsEarly endsEarly_;
};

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
