#include "core/formats/Bmp.h"

#include <QFile>
#include <QIODevice>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>

#include "core/Failure.h"
#include "core/FileWrite.h"
#include "core/formats/Fit.h"
#include "core/formats/Gdi.h"
#include "core/formats/LittleEndian.h"
#include "core/graphics/Render.h"

namespace corvantile {
namespace {

using formats::Fit;

constexpr std::string_view kBmpFormat = "a Windows bitmap";

// BITMAPFILEHEADER: the type, the file size, two reserved words and the offset of the rows.
constexpr std::string_view kFileType = "BM";
constexpr uint32_t kFileHeaderSize = 14;

constexpr uint16_t kBitCount = 8;
// A full table of 256 colours: readers that guess a greyscale image from a short table would
// misread the two indices.
constexpr uint32_t kTableColors = 256;
constexpr uint32_t kUsedColors = 2;
constexpr uint32_t kRowsOffset =
    kFileHeaderSize + formats::kBitmapInfoHeaderSize + kTableColors * formats::kRgbQuadSize;

}  // namespace

std::string EncodeBmp8(const MonoBitmap& image) {
  const size_t stride = ((static_cast<size_t>(image.width()) + 3) / 4) * 4;
  const size_t bits = stride * static_cast<size_t>(image.height());
  LittleEndianWriter b;
  b.raw(kFileType);
  b.u32(Fit<uint32_t>(kRowsOffset + bits, "file size", kBmpFormat));
  b.u16(0);
  b.u16(0);
  b.u32(kRowsOffset);
  formats::WriteBitmapInfoHeader(
      b, formats::BitmapInfoHeader{.width = image.width(),
                                   .height = image.height(),  // bottom-up
                                   .bitCount = kBitCount,
                                   .sizeImage = Fit<uint32_t>(bits, "image size", kBmpFormat),
                                   .colorsUsed = kTableColors,
                                   .colorsImportant = kUsedColors});
  b.u32(formats::kRgbQuadBlack);  // 0
  b.u32(formats::kRgbQuadWhite);  // 1
  b.zeros((kTableColors - kUsedColors) * formats::kRgbQuadSize);
  std::string row(stride, '\0');
  for (int32_t y = image.height() - 1; y >= 0; --y) {
    for (int32_t x = 0; x < image.width(); ++x)
      row[x] = image.black(x, y) ? 0 : 1;
    b.raw(row);
  }
  return b.take();
}

namespace {

uint32_t Le16(std::string_view s, size_t at) {
  return LoadLittleEndian<uint16_t>(s, at);
}

uint32_t Le32(std::string_view s, size_t at) {
  return LoadLittleEndian<uint32_t>(s, at);
}

// The header forms of the format, by their size: the OS/2 core header, the Windows info
// header with its versions 2 to 5, and the OS/2 version 2 header.
constexpr uint32_t kCoreHeader = 12, kInfoHeader = formats::kBitmapInfoHeaderSize, kV2Header = 52,
                   kV3Header = 56, kOs2Header = 64, kV4Header = 108, kV5Header = 124;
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
  s.resize(
      static_cast<size_t>(std::min<uint64_t>(kFileHeaderSize + kV5Header + kMaskBytes, fileSize)));
  in.seekg(0);
  in.read(s.data(), static_cast<std::streamsize>(s.size()));
  if (!in) throw Failure("the bitmap file cannot be read");
  if (!s.starts_with(kFileType)) throw Failure("the file is not a Windows bitmap (BMP)");
  auto need = [&](uint64_t bytes) {
    if (fileSize < bytes) throw Failure("the bitmap file is truncated");
  };
  need(kFileHeaderSize + 4);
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
  need(kFileHeaderSize + layout.headerSize);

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
      kFileHeaderSize + layout.headerSize + masks + uint64_t{colours} * (core ? 3 : 4);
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
        layout.start.substr(0, kFileHeaderSize + kInfoHeader + (layout.bitFields ? kMaskBytes : 0));
    resumeAt_ = kFileHeaderSize + layout.headerSize;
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
  // A picture a batch saved there is the one to draw.
  CommitFileBatchIfPending(path);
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

}  // namespace corvantile
