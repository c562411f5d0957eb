#include "core/label/Image.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>

#include "core/Failure.h"
#include "core/FileWrite.h"
#include "core/Rounding.h"
#include "core/formats/Bmp.h"
#include "core/graphics/Render.h"
#include "core/label/LabelPicture.h"

namespace corvantile {

RgbImage::RgbImage(int32_t w, int32_t h) : width(w), height(h) {
  CheckBitmapSize(w, h);
  pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
}

RgbImage ToRgb(const MonoBitmap& bitmap) {
  RgbImage image(bitmap.width(), bitmap.height());
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x) {
      uint8_t v = bitmap.black(x, y) ? 0 : 255;
      uint8_t* p = image.at(x, y);
      p[0] = p[1] = p[2] = v;
    }
  return image;
}

MonoBitmap ToMono(const RgbImage& image) {
  MonoBitmap bitmap(image.width, image.height);
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x) {
      const uint8_t* p = image.at(x, y);
      if (NearerBlack(p[0], p[1], p[2])) bitmap.setBlack(x, y);
    }
  return bitmap;
}

namespace {

enum class TurnKind { None, Clockwise, CounterClockwise, Half, General };

// How a W × H picture turned by an angle is laid out. One plan serves the 24-bit and the
// one-bit turn, so that both give the same pixels.
struct TurnPlan {
  TurnKind kind = TurnKind::None;
  int32_t width = 0, height = 0;  // of the turned picture
  double minX = 0, minY = 0, cos = 1, sin = 0;
};

TurnPlan PlanTurn(int32_t w, int32_t h, double angle) {
  const double truncated = std::trunc(angle);
  if (truncated == -360 || truncated == 0 || truncated == 360 || truncated == 720)
    return {TurnKind::None, w, h};
  if (truncated == 90 || truncated == 270)
    return {angle == 90 ? TurnKind::Clockwise : TurnKind::CounterClockwise, h, w};
  if (truncated == 180) return {TurnKind::Half, w, h};
  const double theta = angle * std::numbers::pi / 180.0;
  const double c = std::cos(theta), s = std::sin(theta);
  const double corners[4][2] = {{0, 0}, {double(w), 0}, {double(w), double(h)}, {0, double(h)}};
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (int i = 0; i < 4; ++i) {
    double x = RoundHalfEven(corners[i][0] * c - corners[i][1] * s);
    double y = RoundHalfEven(corners[i][0] * s + corners[i][1] * c);
    if (i == 0 || x < minX) minX = x;
    if (i == 0 || x > maxX) maxX = x;
    if (i == 0 || y < minY) minY = y;
    if (i == 0 || y > maxY) maxY = y;
  }
  TurnPlan plan{
      TurnKind::General, RoundToInt32(maxX - minX), RoundToInt32(maxY - minY), minX, minY, c, s};
  CheckBitmapSize(plan.width, plan.height);
  return plan;
}

// Calls take(x, y, sx, sy) for every pixel (x, y) of the turned picture that has a source pixel
// (sx, sy) in the W × H one, row by row; the others keep the background.
template <class Take>
void ForEachTurnedPixel(const TurnPlan& plan, int32_t w, int32_t h, Take take) {
  for (int32_t y = 0; y < plan.height; ++y)
    for (int32_t x = 0; x < plan.width; ++x)
      switch (plan.kind) {
        case TurnKind::None:
          take(x, y, x, y);
          break;
        case TurnKind::Clockwise:
          take(x, y, y, h - 1 - x);
          break;
        case TurnKind::CounterClockwise:
          take(x, y, w - 1 - y, x);
          break;
        case TurnKind::Half:
          take(x, y, w - 1 - x, h - 1 - y);
          break;
        case TurnKind::General: {
          double X = plan.minX + x, Y = plan.minY + y;
          double sx = RoundHalfEven(X * plan.cos + Y * plan.sin);
          double sy = RoundHalfEven(-X * plan.sin + Y * plan.cos);
          if (sx >= 0 && sx <= w - 1 && sy >= 0 && sy <= h - 1)
            take(x, y, static_cast<int32_t>(sx), static_cast<int32_t>(sy));
          break;
        }
      }
}

}  // namespace

void RotateBitmap(RgbImage& bitmap, Color background, double angle) {
  const int32_t w = bitmap.width, h = bitmap.height;
  const TurnPlan plan = PlanTurn(w, h, angle);
  if (plan.kind == TurnKind::None) return;
  if (plan.kind == TurnKind::Half) {  // the pixels in reverse order: done in place
    const size_t count = bitmap.pixels.size() / 3;
    uint8_t* p = bitmap.pixels.data();
    for (size_t i = 0, j = count; i + 1 < j; ++i, --j)
      std::swap_ranges(p + i * 3, p + i * 3 + 3, p + (j - 1) * 3);
    return;
  }
  // The source stays as it is until the turned picture replaces it: two pictures, not three.
  const RgbImage& source = bitmap;
  RgbImage turned(plan.width, plan.height);
  if (plan.kind == TurnKind::General)
    for (size_t i = 0; i < turned.pixels.size(); i += 3)
      turned.pixels[i] = background.r, turned.pixels[i + 1] = background.g,
      turned.pixels[i + 2] = background.b;
  // One table of source row starts, so each target row is filled without searching.
  std::vector<const uint8_t*> rows(static_cast<size_t>(h));
  for (int32_t y = 0; y < h; ++y)
    rows[static_cast<size_t>(y)] = source.at(0, y);
  ForEachTurnedPixel(plan, w, h, [&](int32_t x, int32_t y, int32_t sx, int32_t sy) {
    const uint8_t* from = rows[static_cast<size_t>(sy)] + static_cast<size_t>(sx) * 3;
    uint8_t* to = turned.at(x, y);
    to[0] = from[0], to[1] = from[1], to[2] = from[2];
  });
  bitmap = std::move(turned);
}

void RotateMonoBitmap(MonoBitmap& bitmap, double angle) {
  const int32_t w = bitmap.width(), h = bitmap.height();
  const TurnPlan plan = PlanTurn(w, h, angle);
  if (plan.kind == TurnKind::None) return;
  const MonoBitmap& source = bitmap;
  MonoBitmap turned(plan.width, plan.height);  // white
  ForEachTurnedPixel(plan, w, h, [&](int32_t x, int32_t y, int32_t sx, int32_t sy) {
    if (source.black(sx, sy)) turned.setBlack(x, y);
  });
  bitmap = std::move(turned);
}

namespace {

// A bitmap file as it was when read: the same file unchanged has the same device, inode, size,
// modification and change times (the last of which no one can set back).
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{}, changed{};
  bool operator==(const FileIdentity& o) const {
    return device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
  }
};

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// The bitmaps last drawn from files on this thread, turned as they were drawn: a batch puts the
// same logo on every label, decoded once, and the renderer keeps its stretched dots for the same
// bitmap. A file that changed, or changed while it was read, is read again.
class DecodedBitmaps {
 public:
  std::shared_ptr<const MonoBitmap> Get(const std::string& path, int32_t rotation) {
    const std::optional<FileIdentity> before = IdentityOf(path);
    if (before)
      for (const Entry& entry : entries_)
        if (entry.path == path && entry.rotation == rotation && entry.file == *before)
          return entry.bitmap;
    MonoBitmap bitmap = LoadBitmapFile(path);
    // The one-bit turn gives the pixels the 24-bit one would, at an eighth of a byte a pixel.
    if (rotation != 0) RotateMonoBitmap(bitmap, rotation);
    auto image = std::make_shared<const MonoBitmap>(std::move(bitmap));
    const size_t bytes = image->stride() * static_cast<size_t>(image->height());
    if (before && IdentityOf(path) == before && bytes <= kMaxBytes) {
      // Bounds, not a policy: the oldest goes first.
      while (!entries_.empty() && (entries_.size() >= kMaxEntries || bytes_ + bytes > kMaxBytes)) {
        bytes_ -= entries_.front().bytes;
        entries_.erase(entries_.begin());
      }
      entries_.push_back(Entry{path, rotation, *before, image, bytes});
      bytes_ += bytes;
    }
    return image;
  }

 private:
  static constexpr size_t kMaxEntries = 8;
  static constexpr size_t kMaxBytes = size_t{16} << 20;
  struct Entry {
    std::string path;
    int32_t rotation;
    FileIdentity file;
    std::shared_ptr<const MonoBitmap> bitmap;
    size_t bytes;
  };
  std::vector<Entry> entries_;
  size_t bytes_ = 0;
};

}  // namespace

void DrawImageFile(Picture& picture, const std::string& path, const ImagePlacement& placement) {
  // A picture a batch saved there is the one to draw, and the one to know the file by.
  CommitFileBatchIfPending(path);
  thread_local DecodedBitmaps decoded;
  std::shared_ptr<const MonoBitmap> image = decoded.Get(path, placement.rotation);
  Rect target{MillimetresToDots(placement.left), MillimetresToDots(placement.top),
              MillimetresToDots(placement.right), MillimetresToDots(placement.bottom)};
  AppendStep(picture, [&](Canvas& canvas) { canvas.bitmap(target, image); });
}

}  // namespace corvantile
