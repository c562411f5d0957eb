#include "PaintTesting.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <sstream>

#include "core/graphics/Render.h"
#include "core/label/BarcodePainter.h"
#include "core/label/LabelPicture.h"
#include "support/Process.h"

namespace corvantile::testing {

Picture PaintOnWhite(TCustomEAN& ean, int32_t width, int32_t height, const Rect& box) {
  Picture picture(width, height);
  AppendStep(picture, [&](Canvas& canvas) {
    canvas.fillRect(Rect{0, 0, width, height}, kWhite);
    PaintToCanvas(ean, canvas, box);
  });
  return picture;
}

QImage PrinterRaster(const Picture& picture) {
  return ToQtImage(ReduceExactWhite(RenderPicture(picture)));
}

QImage WithMargin(const QImage& image, int margin) {
  QImage out(image.width() + 2 * margin, image.height() + 2 * margin, QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter painter(&out);
  painter.drawImage(margin, margin, image);
  painter.end();
  return out;
}

std::vector<Decoded> DecodeWithZXing(const QImage& image, const std::string& format) {
  TempDir dir;
  const std::string path = dir.file("label.png");
  if (!image.save(QString::fromStdString(path), "PNG")) {
    ADD_FAILURE() << "cannot save " << path;
    return {};
  }
  return DecodeFileWithZXing(path, format);
}

std::vector<Decoded> DecodeFileWithZXing(const std::string& path, const std::string& format) {
  // Without -noscale this decoder version trips an assertion when the downscaled pass finds a
  // symbol the full-size pass found already.
  std::vector<std::string> argv = {kZXingReader, "-noscale"};
  if (!format.empty()) argv.insert(argv.end(), {"-format", format});
  argv.push_back(path);
  ProcessResult run = RunCapture(argv);
  std::vector<Decoded> found;
  if (run.status != 0) {
    ADD_FAILURE() << kZXingReader << " exited with " << run.status << ": " << run.err;
    return found;
  }
  std::istringstream lines(run.out);
  std::string line;
  auto value = [&](const std::string& key) { return line.substr(key.size()); };
  while (std::getline(lines, line)) {
    if (line.rfind("Text:", 0) == 0) {
      std::string text = value("Text:");
      text.erase(0, text.find('"') + 1);
      // A line feed in the text goes on to the next line, up to the closing quote.
      for (std::string more; text.empty() || text.back() != '"';) {
        if (!std::getline(lines, more)) break;
        text += "\n" + more;
      }
      if (!text.empty() && text.back() == '"') text.pop_back();
      found.push_back({{}, text, {}});
    } else if (!found.empty() && line.rfind("Format:", 0) == 0) {
      std::string f = value("Format:");
      found.back().format = f.substr(f.find_first_not_of(' '));
    } else if (!found.empty() && line.rfind("Identifier:", 0) == 0) {
      std::string f = value("Identifier:");
      found.back().identifier = f.substr(f.find_first_not_of(' '));
    } else if (!found.empty() && line.rfind("Bytes:", 0) == 0) {
      std::istringstream hex(value("Bytes:"));
      for (unsigned byte = 0; hex >> std::hex >> byte;)
        found.back().bytes.push_back(static_cast<char>(byte));
    } else if (!found.empty() && line.rfind("HasECI:", 0) == 0) {
      found.back().hasEci = value("HasECI:").find("true") != std::string::npos;
    }
  }
  return found;
}

std::string RowBits(const QImage& image, int y) {
  std::string bits;
  for (int x = 0; x < image.width(); ++x)
    bits += qGray(image.pixel(x, y)) < 128 ? '1' : '0';
  return bits;
}

std::string ColumnBits(const QImage& image, int x) {
  std::string bits;
  for (int y = 0; y < image.height(); ++y)
    bits += qGray(image.pixel(x, y)) < 128 ? '1' : '0';
  return bits;
}

int BlackIn(const QImage& image, const QRect& area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      n += image.valid(x, y) && qGray(image.pixel(x, y)) < 128;
  return n;
}

}  // namespace corvantile::testing
