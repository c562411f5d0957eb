// A one-bit bitmap: rows of packed bits, most significant bit first, a set bit is a black dot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvantile {

class MonoBitmap {
 public:
  MonoBitmap() = default;
  MonoBitmap(int32_t width, int32_t height)
      : width_(width),
        height_(height),
        stride_((static_cast<size_t>(width) + 7) / 8),
        bits_(stride_ * static_cast<size_t>(height)) {}

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  size_t stride() const { return stride_; }

  bool black(int32_t x, int32_t y) const { return (row(y)[x >> 3] >> (7 - (x & 7))) & 1; }
  void setBlack(int32_t x, int32_t y) { row(y)[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7)); }

  const uint8_t* row(int32_t y) const { return bits_.data() + static_cast<size_t>(y) * stride_; }
  uint8_t* row(int32_t y) { return bits_.data() + static_cast<size_t>(y) * stride_; }

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  size_t stride_ = 0;
  std::vector<uint8_t> bits_;
};

}  // namespace corvantile
