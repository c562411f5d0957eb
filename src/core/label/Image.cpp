#include "core/label/Image.h"

#include <QFile>
#include <QIODevice>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>

#include "core/Failure.h"
#include "core/Rounding.h"
#include "core/formats/LittleEndian.h"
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

uint32_t Le16(const std::string& s, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}

uint32_t Le32(const std::string& s, size_t at) {
  return Le16(s, at) | Le16(s, at + 2) << 16;
}

// The header forms of the format, by their size: the OS/2 core header, the Windows info
// header with its versions 2 to 5, and the OS/2 version 2 header.
constexpr uint32_t kFileHeader = 14;
constexpr uint32_t kCoreHeader = 12, kInfoHeader = 40, kV2Header = 52, kV3Header = 56,
                   kOs2Header = 64, kV4Header = 108, kV5Header = 124;
constexpr uint32_t kRgb = 0, kBitFields = 3;  // compressions with rows of a fixed size
constexpr uint32_t kMaskBytes = 12;           // red, green and blue masks

struct BitmapLayout {
  std::string start;  // the first bytes of the file: both headers and what follows
  uint32_t headerSize = 0;
  int32_t width = 0, height = 0;
  bool bitFields = false;
  uint64_t pixelStart = 0;  // where the reader takes the pixel rows from
};

// A folder or a device exists under its name but is no picture file; a pipe would even keep
// the call waiting for a writer.
void RequireRegularFile(const std::string& path) {
  std::error_code error;
  const auto type = std::filesystem::status(path, error).type();
  if (type == std::filesystem::file_type::directory)
    throw Failure("the name is a folder, not a file");
  if (!error && type != std::filesystem::file_type::regular)
    throw Failure("the name is not a regular file");
}

// The bitmap reader fills in what a short file lacks and takes unknown header sizes for the
// core header; refuse such files instead of drawing made-up dots. Every header form must be
// whole, the palette must be in the file, and uncompressed rows must all be there.
BitmapLayout ReadLayout(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw Failure("the bitmap file cannot be opened");
  const uint64_t fileSize = static_cast<uint64_t>(in.tellg());
  BitmapLayout layout;
  std::string& s = layout.start;
  s.resize(static_cast<size_t>(std::min<uint64_t>(kFileHeader + kV5Header + kMaskBytes, fileSize)));
  in.seekg(0);
  in.read(s.data(), static_cast<std::streamsize>(s.size()));
  if (!in) throw Failure("the bitmap file cannot be read");
  if (s.substr(0, 2) != "BM") throw Failure("the file is not a Windows bitmap (BMP)");
  auto need = [&](uint64_t bytes) {
    if (fileSize < bytes) throw Failure("the bitmap file is truncated");
  };
  need(kFileHeader + 4);
  layout.headerSize = Le32(s, 14);
  switch (layout.headerSize) {
    case kCoreHeader:
    case kInfoHeader:
    case kV2Header:
    case kV3Header:
    case kOs2Header:
    case kV4Header:
    case kV5Header:
      break;
    default:
      throw Failure("the file is not a valid Windows bitmap (header size " +
                    std::to_string(layout.headerSize) + ")");
  }
  need(kFileHeader + layout.headerSize);

  const bool core = layout.headerSize == kCoreHeader;
  int64_t width = 0, height = 0;
  uint32_t bits = 0, compression = kRgb, colours = 0;
  if (core) {
    width = Le16(s, 18), height = Le16(s, 20), bits = Le16(s, 24);
    // The reader takes the two 16-bit sides as signed numbers.
    if (width > INT16_MAX || height > INT16_MAX)
      throw Failure("the bitmap file gives a side above 32767 pixels in its core header");
  } else {
    width = static_cast<int32_t>(Le32(s, 18)), height = static_cast<int32_t>(Le32(s, 22));
    bits = Le16(s, 28), compression = Le32(s, 30), colours = Le32(s, 46);
  }
  height = height < 0 ? -height : height;  // rows from the top
  if (width <= 0 || height <= 0 || height > INT32_MAX)
    throw Failure("the bitmap file gives no valid size");
  CheckBitmapSize(width, height);
  layout.width = static_cast<int32_t>(width), layout.height = static_cast<int32_t>(height);
  layout.bitFields = compression == kBitFields;

  // Palette images always carry their palette; the others at most one the reader skips.
  if (bits > 8)
    colours = 0;
  else if (colours == 0)
    colours = 1u << bits;
  if (colours > 256)
    throw Failure("the bitmap file gives a palette of " + std::to_string(colours) + " colours");
  const uint64_t masks = layout.headerSize == kInfoHeader && layout.bitFields ? kMaskBytes : 0;
  const uint64_t paletteEnd =
      kFileHeader + layout.headerSize + masks + uint64_t{colours} * (core ? 3 : 4);
  need(paletteEnd);
  const uint64_t offset = Le32(s, 10);
  if (offset >= fileSize) throw Failure("the bitmap file gives its pixel data outside the file");
  // An offset inside the headers or the palette is not followed: the rows come after them.
  layout.pixelStart = std::max(offset, paletteEnd);
  if (compression == kRgb || compression == kBitFields) {
    const uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    need(layout.pixelStart + stride * static_cast<uint64_t>(height));
  }
  return layout;
}

// The bitmap reader does not know the version 2 and 3 headers; it reads the same file through
// this device as one with the 40-byte header: the extra fields cut out, and the colour masks
// of a bit-field bitmap kept where they follow that header.
class PlainHeaderFile final : public QIODevice {
 public:
  PlainHeaderFile(const std::string& path, const BitmapLayout& layout)
      : file_(QString::fromStdString(path)) {
    std::string head =
        layout.start.substr(0, kFileHeader + kInfoHeader + (layout.bitFields ? kMaskBytes : 0));
    resumeAt_ = kFileHeader + layout.headerSize;
    StoreLittleEndian(head, 14, kInfoHeader);
    StoreLittleEndian(head, 10,
                      static_cast<uint32_t>(layout.pixelStart -
                                            (static_cast<uint64_t>(resumeAt_) - head.size())));
    head_ = QByteArray(head.data(), static_cast<qsizetype>(head.size()));
  }

  bool open(OpenMode mode) override {
    return file_.open(QIODevice::ReadOnly) && QIODevice::open(mode | QIODevice::Unbuffered);
  }
  bool isSequential() const override { return false; }
  qint64 size() const override {
    return head_.size() + std::max<qint64>(0, file_.size() - resumeAt_);
  }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    const qint64 at = pos();
    qint64 done = 0;
    if (at < head_.size()) {
      done = std::min(maxSize, head_.size() - at);
      std::memcpy(data, head_.constData() + at, static_cast<size_t>(done));
    }
    if (done < maxSize && file_.seek(resumeAt_ + at + done - head_.size())) {
      const qint64 got = file_.read(data + done, maxSize - done);
      if (got < 0) return done > 0 ? done : -1;
      done += got;
    }
    return done;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QFile file_;
  QByteArray head_;
  qint64 resumeAt_ = 0;
};

// The image reader refuses by itself anything above a fixed amount of memory (reckoned at 32
// bits a pixel, far below the pixel cap). The cap, checked before, is to be the only limit:
// the reader's is raised to it for one read and put back after.
class ReaderAllocationLimit {
 public:
  ReaderAllocationLimit() : previous_(QImageReader::allocationLimit()) {
    constexpr int kCapMegabytes = static_cast<int>(kMaxBitmapPixels * 4 / (1024 * 1024)) + 1;
    if (previous_ != 0 && previous_ < kCapMegabytes) {
      QImageReader::setAllocationLimit(kCapMegabytes);
      raised_ = true;
    }
  }
  ~ReaderAllocationLimit() {
    if (raised_) QImageReader::setAllocationLimit(previous_);
  }
  ReaderAllocationLimit(const ReaderAllocationLimit&) = delete;
  ReaderAllocationLimit& operator=(const ReaderAllocationLimit&) = delete;

 private:
  int previous_;
  bool raised_ = false;
};

// Palette images are reduced in their own format, each colour decided once and one-bit rows
// taken whole, so that no 32-bit copy of a large picture is made.
MonoBitmap ReduceRead(const QImage& image) {
  const QImage::Format format = image.format();
  const bool mono = format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
  if (!mono && format != QImage::Format_Indexed8) return ReduceNearest(image);
  const QList<QRgb> table = image.colorTable();
  std::array<bool, 256> black{};
  for (qsizetype i = 0; i < 256; ++i) {
    // Indexes beyond the table get the colours the reader's own conversion gives them.
    QRgb c = i < table.size()  ? table[i]
             : mono            ? (i == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255))
             : table.isEmpty() ? qRgb(int(i), int(i), int(i))
                               : qRgb(0, 0, 0);
    black[static_cast<size_t>(i)] = NearerBlack(qRed(c), qGreen(c), qBlue(c));
  }
  MonoBitmap result(image.width(), image.height());
  const size_t stride = result.stride();
  const int trailing = image.width() % 8;
  for (int32_t y = 0; y < result.height(); ++y) {
    const uchar* from = image.constScanLine(y);
    uint8_t* to = result.row(y);
    if (format == QImage::Format_Mono) {  // the same bit order as ours
      for (size_t i = 0; i < stride; ++i)
        to[i] = static_cast<uint8_t>(black[1] ? (black[0] ? 0xFF : from[i])
                                              : (black[0] ? ~from[i] : 0));
      if (trailing != 0) to[stride - 1] &= static_cast<uint8_t>(0xFF << (8 - trailing));
      continue;
    }
    for (int32_t x = 0; x < result.width(); ++x) {
      const size_t index =
          format == QImage::Format_MonoLSB ? (from[x >> 3] >> (x & 7)) & 1 : from[x];
      if (black[index]) result.setBlack(x, y);
    }
  }
  return result;
}

}  // namespace

MonoBitmap LoadBitmapFile(const std::string& path) {
  RequireRegularFile(path);
  const BitmapLayout layout = ReadLayout(path);
  std::unique_ptr<QIODevice> device;
  if (layout.headerSize == kV2Header || layout.headerSize == kV3Header)
    device = std::make_unique<PlainHeaderFile>(path, layout);
  else
    device = std::make_unique<QFile>(QString::fromStdString(path));
  if (!device->open(QIODevice::ReadOnly)) throw Failure("the bitmap file cannot be opened");
  QImageReader reader(device.get(), "bmp");
  reader.setDecideFormatFromContent(false);
  if (!reader.canRead()) throw Failure("the file is not a Windows bitmap (BMP)");
  QImage image;
  {
    ReaderAllocationLimit limit;
    if (!reader.read(&image))
      throw Failure("the bitmap cannot be read: " + reader.errorString().toStdString());
  }
  if (image.width() != layout.width || image.height() != layout.height)
    throw Failure("the bitmap cannot be read: it came out at another size than it gives");
  return ReduceRead(image);
}

void DrawImageFile(Picture& picture, const std::string& path, const ImagePlacement& placement) {
  MonoBitmap bitmap = LoadBitmapFile(path);
  // The one-bit turn gives the pixels the 24-bit one would, at an eighth of a byte a pixel.
  if (placement.rotation != 0) RotateMonoBitmap(bitmap, placement.rotation);
  Rect target{MillimetresToDots(placement.left), MillimetresToDots(placement.top),
              MillimetresToDots(placement.right), MillimetresToDots(placement.bottom)};
  auto image = std::make_shared<const MonoBitmap>(std::move(bitmap));
  AppendStep(picture, [&](Canvas& canvas) { canvas.bitmap(target, image); });
}

}  // namespace corvantile
