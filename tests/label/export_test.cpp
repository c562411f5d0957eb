#include "core/label/Export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <QRegularExpression>
#include <filesystem>
#include <functional>
#include <optional>

#include "support/Process.h"
#include "support/SessionTesting.h"

namespace corvantile {
namespace {

using testing::Description;
using testing::ReadFile;
using testing::Render;
using testing::RunCapture;
using testing::TempDir;
using testing::TestLabel;
using L = testing::TestLabel;

uint32_t U32(const std::string& s, size_t at) {
  return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8 |
         static_cast<uint8_t>(s[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}
int U16(const std::string& s, size_t at) {
  return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8;
}
int32_t I32(const std::string& s, size_t at) {
  return static_cast<int32_t>(U32(s, at));
}

// A sample label with every kind of element.
void Compose(TestLabel& label) {
  label.DrawRectangle({1, 1, 29, 19, 3});
  label.DrawEllipse({3, 3, 14, 17, 2});
  label.DrawLine({16, 4, 28, 4, 8});
  label.DrawText({15, 8, 29, 18, u"Текст", u"DejaVu Sans", 14, u"bold", 204, 0, 1, 1, 0, 0});
}

QImage Decode(const std::string& bytes) {
  QImage image;
  image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
  return image;
}

// Share of our black dots the other raster also has black nearby (within one dot).
double InkAgreement(const QImage& ours, const QImage& theirs) {
  int ink = 0, matched = 0;
  for (int y = 0; y < ours.height(); ++y)
    for (int x = 0; x < ours.width(); ++x) {
      if (qGray(ours.pixel(x, y)) >= 128) continue;
      ++ink;
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dx = -1; dx <= 1 && !found; ++dx) {
          int tx = x + dx, ty = y + dy;
          found = tx >= 0 && ty >= 0 && tx < theirs.width() && ty < theirs.height() &&
                  qGray(theirs.pixel(tx, ty)) < 160;
        }
      matched += found;
    }
  return ink == 0 ? 0 : double(matched) / ink;
}

// The reader fits the extent of everything a Windows metafile draws into its picture; the label's
// place in it is that of the label's white ground, the first rectangle drawn (one dot larger
// than the label). Origin and scale of the label's dots in the reader's units:
struct Ground {
  double x = 0, y = 0, sx = 1, sy = 1;
};
std::optional<Ground> FindGround(const QString& svg, int width, int height) {
  QRegularExpressionMatch m =
      QRegularExpression(
          R"re(<rect x="([-0-9.]+)" y="([-0-9.]+)" width="([0-9.]+)" height="([0-9.]+)")re")
          .match(svg);
  if (!m.hasMatch()) return std::nullopt;
  return Ground{m.captured(1).toDouble(), m.captured(2).toDouble(),
                m.captured(3).toDouble() / (width + 1), m.captured(4).toDouble() / (height + 1)};
}

// The reader's SVG byte for byte (its texts are single-byte Windows-1251).
QString ReadSvg(const std::string& path) {
  return QString::fromLatin1(ReadFile(path));
}

// A Windows metafile as an independent reader draws it, one pixel a dot of the label.
QImage WmfRaster(const std::string& wmf, const TempDir& dir, int width, int height) {
  auto svg = RunCapture({"/usr/bin/wmf2svg", "--inline", "-o", dir.file("r.svg"), wmf});
  EXPECT_EQ(svg.status, 0) << svg.err;
  QString text = ReadSvg(dir.file("r.svg"));
  std::optional<Ground> ground = FindGround(text, width, height);
  if (!ground) {
    ADD_FAILURE() << "no ground in " << text.left(400).toStdString();
    return QImage();
  }
  const QString root =
      QString(R"(<svg width="%1" height="%2" viewBox="%3 %4 %5 %6" preserveAspectRatio="none" )"
              R"(xmlns:xlink="http://www.w3.org/1999/xlink")")
          .arg(width)
          .arg(height)
          .arg(ground->x)
          .arg(ground->y)
          .arg(width * ground->sx)
          .arg(height * ground->sy);
  text.replace(QRegularExpression(R"re(<svg width="[0-9]+" height="[0-9]+")re"), root);
  // The reader writes the text's own single-byte code without saying so, and scales its images a
  // second time.
  text.replace(R"(standalone="no")", R"(encoding="windows-1251" standalone="no")");
  text.replace(QRegularExpression(R"re((<image[^>]*)\s+transform="matrix\([^)]*\)")re"), "\\1");
  dir.write("r2.svg", text.toLatin1().toStdString());
  auto png = RunCapture(
      {"/usr/bin/rsvg-convert", "-b", "white", "-o", dir.file("r.png"), dir.file("r2.svg")});
  EXPECT_EQ(png.status, 0) << png.err;
  return QImage(QString::fromStdString(dir.file("r.png")));
}

TEST(ExportNames, ExtensionPicksTheForm) {
  using F = LabelFileForm;
  struct Case {
    const char* name;
    F form;
  } cases[] = {
      {"a.wmf", F::Wmf},
      {"a.WMF", F::Wmf},
      {"a.Wm", F::Wmf},
      {"a.W", F::Wmf},
      {"a.", F::Wmf},
      {"a.bmp", F::Bmp},
      {"a.B", F::Bmp},
      {"a.bM", F::Bmp},
      {"a.pcx", F::Pcx},
      {"a.P", F::Pcx},
      {"a.pc", F::Pcx},
      {"a.emf", F::Emf},
      {"a.txt", F::Emf},
      {"a", F::Emf},
      {"a.Em", F::Emf},
      {"a.MF", F::Emf},
      {"dir.bmp/a", F::Emf},
      {"a.wmf.txt", F::Emf},
      // The extension is looked for in ".WMF@.BMP@.EMF@.PCX": the separator counts too.
      {"a.wmf@", F::Wmf},
      {"a.BMP@", F::Bmp},
      {"a.pcx@", F::Emf},
      {"a.@", F::Emf},
      {"a.emf@", F::Emf},
  };
  for (auto c : cases)
    EXPECT_EQ(FormForName(c.name), c.form) << c.name;
  EXPECT_EQ(EmfFileName("label.txt"), "label.EMF");
  EXPECT_EQ(EmfFileName("label"), "label.EMF");
  EXPECT_EQ(EmfFileName("label.emf"), "label.emf");
  EXPECT_EQ(EmfFileName("label.Em"), "label.EMF");
  EXPECT_EQ(EmfFileName("out.v2/label"), "out.v2/label.EMF");
  EXPECT_EQ(EmfFileName("out.v2/label.x"), "out.v2/label.EMF");
}

// The label preview saves metafiles only: WMF for the WMF extension exactly, any other name an
// enhanced metafile written under that very name.
TEST(ExportNames, PreviewSavesMetafilesUnderTheChosenName) {
  using F = LabelFileForm;
  struct Case {
    const char* name;
    F form;
  } cases[] = {
      {"a.wmf", F::Wmf}, {"a.WMF", F::Wmf},   {"a.wMf", F::Wmf},       {"a.Wm", F::Emf},
      {"a.", F::Emf},    {"a.bmp", F::Emf},   {"a.pcx", F::Emf},       {"a.wmf@", F::Emf},
      {"a", F::Emf},     {"a.wmf.x", F::Emf}, {"d.wmf/a.emf", F::Emf},
  };
  TestLabel label;
  Compose(label);
  for (auto c : cases) {
    EXPECT_EQ(MetafileFormForName(c.name), c.form) << c.name;
    TempDir dir;
    std::filesystem::create_directory(dir.file("d.wmf"));
    const std::string path = dir.file(c.name);
    SaveLabelMetafile(label.LabelPicture(), path);
    const std::string bytes = ReadFile(path);
    ASSERT_GE(bytes.size(), 44u) << c.name;
    if (c.form == F::Wmf)
      EXPECT_EQ(U32(bytes, 0), 0x9AC6CDD7u) << c.name;  // the placeable header's key
    else
      EXPECT_EQ(bytes.substr(40, 4), " EMF") << c.name;
  }
}

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override { Compose(label); }
  std::string Save(const std::string& name) {
    label.SaveLabelToFile(Utf8ToUtf16(dir.file(name)));
    EXPECT_EQ(label.Errors().ErrorType, 0) << Utf16ToUtf8(Description(label));
    return dir.file(name);
  }
  TempDir dir;
  TestLabel label;
};

TEST_F(ExportTest, BitmapIsEightBitBlackAndWhite) {
  std::string path = Save("label.bmp");
  std::string bmp = ReadFile(path);
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(U32(bmp, 2), bmp.size());
  EXPECT_EQ(I32(bmp, 18), 240);
  EXPECT_EQ(I32(bmp, 22), 160);
  EXPECT_EQ(U16(bmp, 28), 8);
  auto pnm = RunCapture({"/usr/bin/bmptopnm", path});
  ASSERT_EQ(pnm.status, 0) << pnm.err;
  QImage theirs = Decode(pnm.out);
  QImage ours = Render(label);
  ASSERT_EQ(theirs.size(), ours.size());
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 240; ++x)
      ASSERT_EQ(qGray(theirs.pixel(x, y)) < 128, ours.pixel(x, y) == qRgb(0, 0, 0))
          << x << "," << y;
}

TEST_F(ExportTest, PcxIsOneBitAndReadsBack) {
  std::string path = Save("label.pcx");
  std::string pcx = ReadFile(path);
  EXPECT_EQ(pcx[0], 10);
  EXPECT_EQ(pcx[1], 5);
  EXPECT_EQ(pcx[3], 1);
  EXPECT_EQ(pcx[65], 1);
  EXPECT_EQ(U16(pcx, 8), 239);
  EXPECT_EQ(U16(pcx, 10), 159);
  auto ppm = RunCapture({"/usr/bin/pcxtoppm", path});
  ASSERT_EQ(ppm.status, 0) << ppm.err;
  QImage theirs = Decode(ppm.out);
  QImage ours = Render(label);
  ASSERT_EQ(theirs.size(), ours.size());
  EXPECT_EQ(InkAgreement(ours, theirs), 1.0);
  EXPECT_EQ(InkAgreement(theirs, ours), 1.0);
}

TEST_F(ExportTest, EnhancedMetafileKeepsRecordsAndItsFrame) {
  std::string path = Save("label.txt");
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  std::string emfPath = dir.file("label.EMF");
  std::string emf = ReadFile(emfPath);
  ASSERT_GE(emf.size(), 108u);
  EXPECT_EQ(U32(emf, 0), 1u);            // EMR_HEADER
  EXPECT_EQ(U32(emf, 40), 0x464D4520u);  // " EMF"
  EXPECT_EQ(U32(emf, 48), emf.size());   // nBytes
  EXPECT_EQ(I32(emf, 24 + 8), 6350);     // frame right: 240 dots at 96 per inch, 0.01 mm
  EXPECT_EQ(I32(emf, 24 + 12), 4233);
  auto svg = RunCapture({"/usr/bin/emf2svg-conv", "-i", emfPath, "-o", dir.file("e.svg")});
  ASSERT_EQ(svg.status, 0) << svg.err;
  std::string text = ReadFile(dir.file("e.svg"));
  EXPECT_NE(text.find("Текст"), std::string::npos) << "text stays text";
  EXPECT_NE(text.find("<ellipse"), std::string::npos);
  auto png = RunCapture(
      {"/usr/bin/rsvg-convert", "-b", "white", "-o", dir.file("e.png"), dir.file("e.svg")});
  ASSERT_EQ(png.status, 0) << png.err;
  QImage theirs(QString::fromStdString(dir.file("e.png")));
  // Shapes agree closely; the reader draws thin pens for all widths, so look where ours has ink.
  EXPECT_GT(InkAgreement(theirs, Render(label)), 0.9);
}

TEST_F(ExportTest, PlaceableWindowsMetafile) {
  std::string path = Save("label.Wm");
  std::string wmf = ReadFile(path);
  ASSERT_GE(wmf.size(), 40u);
  EXPECT_EQ(U32(wmf, 0), 0x9AC6CDD7u);
  EXPECT_EQ(U16(wmf, 4), 0);
  EXPECT_EQ(U16(wmf, 6), 0);
  EXPECT_EQ(U16(wmf, 8), 0);
  EXPECT_EQ(U16(wmf, 10), 240);
  EXPECT_EQ(U16(wmf, 12), 160);
  EXPECT_EQ(U16(wmf, 14), 96);
  int checksum = 0;
  for (size_t i = 0; i < 20; i += 2)
    checksum ^= U16(wmf, i);
  EXPECT_EQ(U16(wmf, 20), checksum);
  EXPECT_EQ(U32(wmf, 22 + 6) * 2, wmf.size() - 22);  // size in words
  auto svg = RunCapture({"/usr/bin/wmf2svg", "-o", dir.file("w.svg"), path});
  ASSERT_EQ(svg.status, 0) << svg.err;
  std::string text = ReadFile(dir.file("w.svg"));
  for (const char* element : {"<rect", "<ellipse", "<line", "<text"})
    EXPECT_NE(text.find(element), std::string::npos) << element;
}

TEST_F(ExportTest, SavingLeavesThePictureAndReplacesFiles) {
  size_t records = label.LabelPicture().recordCount();
  QImage before = Render(label);
  std::string path = dir.write("label.bmp", "old content");
  Save("label.bmp");
  EXPECT_NE(ReadFile(path), "old content");
  EXPECT_EQ(label.LabelPicture().recordCount(), records);
  EXPECT_EQ(Render(label), before);
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().string().find(".XXXXXX"), std::string::npos);
}

TEST_F(ExportTest, Failures) {
  label.SaveLabelToFile(u"  \t ");
  EXPECT_EQ(label.Errors().ErrorType, 1);
  EXPECT_EQ(Description(label),
            Utf8ToUtf16("ошибка сохранения этикетки в файл, не задано имя файла"));
  const std::u16string prefix = Utf8ToUtf16("ошибка сохранения этикетки в файл : ");
  label.SaveLabelToFile(Utf8ToUtf16(dir.file("no/folder/x.bmp")));
  EXPECT_EQ(Description(label).substr(0, prefix.size()), prefix);
  EXPECT_NE(Description(label).find(u"No such file or directory"), std::u16string::npos);
  // A failed save keeps the earlier file.
  std::string path = dir.write("far.wmf", "earlier");
  label.Errors().Clear();      // as the interface's BeginLabel and SaveLabelToFile do first
  label.BeginLabel(5000, 20);  // 40000 dots: beyond the metafile's 16 bits
  label.SaveLabelToFile(Utf8ToUtf16(path));
  EXPECT_EQ(label.Errors().ErrorType, 1);
  EXPECT_EQ(Description(label).substr(0, prefix.size()), prefix);
  EXPECT_EQ(ReadFile(path), "earlier");
}

// A checkerboard of single pixels, 2000 x 16, as a bitmap file.
std::string Checkerboard(const TempDir& dir) {
  QImage image(2000, 16, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixel(x, y, (x + y) % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
  std::string path = dir.file("checker.bmp");
  EXPECT_TRUE(image.save(QString::fromStdString(path), "BMP"));
  return path;
}

// The smallest rectangle holding every pixel the test picks.
template <class Pick>
QRect Bounds(const QImage& image, Pick pick) {
  QRect bounds;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (pick(image.pixel(x, y))) bounds |= QRect(x, y, 1, 1);
  return bounds;
}

// Elements of a 30 x 20 mm label reaching far beyond the metafile's 16-bit coordinates: the
// label is saved, and what shows on it comes back from an independent reader as the renderer
// draws it. Cut lines keep their direction, which clamped end points would not.
TEST(ExportWmfClipping, WhatShowsOnTheLabelIsKept) {
  TempDir dir;
  const std::string checker = Checkerboard(dir);
  enum class Compare { Ink, Area };
  struct Case {
    const char* what;
    std::function<void(TestLabel&)> draw;
    Compare compare = Compare::Ink;
  } cases[] = {
      {"slanted line out to 5000 mm",
       [](L& l) {
         l.DrawLine({1, 2, 5000, 300, 2});
       }},
      {"line in from both sides",
       [](L& l) {
         l.DrawLine({-5000, -992, 5000, 1008, 2});
       }},
      {"pen wider than 16 bits",
       [](L& l) {
         l.DrawLine({10, -2000, 12, -2000, 40000});
       }},
      {"rectangle",
       [](L& l) {
         l.DrawRectangle({2, 3, 6000, 15, 3});
       }},
      {"long ellipse",
       [](L& l) {
         l.DrawEllipse({4, 4, 8004, 16, 2});
       }},
      {"tall ellipse",
       [](L& l) {
         l.DrawEllipse({10, -5000, 20, 10, 2});
       }},
      {"barcode bars",
       [](L& l) {
         l.DrawBarcode(
             {-5000, 2, 28, 18, 0, 2, u"4006381333931", 0, 0, u"DejaVu Sans", 8, u"", 204});
       }},
      {"stretched bitmap",
       [&](L& l) {
         l.DrawImage(Utf8ToUtf16(checker), {2, 2, 5002, 18, 0});
       }},
      // The reader fills hatched brushes with a pale tint: compare the area it covers.
      {"refusal hatch",
       [](L& l) {
         l.DrawBarcode({2, 2, 6, 5000, 0, 2, u"4006381333931", 0, 0, u"DejaVu Sans", 8, u"", 204});
       },
       Compare::Area},
  };
  for (const auto& c : cases) {
    TestLabel label;
    c.draw(label);
    const std::string path = dir.file("far.wmf");
    label.SaveLabelToFile(Utf8ToUtf16(path));
    if (label.Errors().ErrorType != 0) {
      ADD_FAILURE() << c.what << ": " << Utf16ToUtf8(Description(label));
      continue;
    }
    const QImage ours = Render(label);
    const QImage theirs = WmfRaster(path, dir, ours.width(), ours.height());
    ASSERT_EQ(theirs.size(), ours.size()) << c.what;
    const QRect ink = Bounds(ours, [](QRgb p) { return qGray(p) < 128; });
    ASSERT_FALSE(ink.isEmpty()) << c.what << " shows on the label";
    if (c.compare == Compare::Ink) {
      EXPECT_GE(InkAgreement(ours, theirs), 0.99) << c.what;
      EXPECT_GE(InkAgreement(theirs, ours), 0.99) << c.what;
    } else {
      const QRect tinted = Bounds(theirs, [](QRgb p) { return qGray(p) < 250; });
      EXPECT_LE((tinted.topLeft() - ink.topLeft()).manhattanLength(), 2) << c.what;
      EXPECT_LE((tinted.bottomRight() - ink.bottomRight()).manhattanLength(), 2) << c.what;
    }
  }
}

// A text box reaching beyond the range: a run on the label keeps its place (the reader puts it
// where it puts the same run from a box within range), one that cannot reach the label is left
// out.
TEST(ExportWmfClipping, TextRunsOnTheLabelKeepTheirPlace) {
  TempDir dir;
  // The origins of the runs the reader draws, in dots of the label, and its text.
  auto places = [&](TestLabel& label, QString& svgText) {
    std::vector<std::pair<double, double>> found;
    const std::string path = dir.file("text.wmf");
    label.SaveLabelToFile(Utf8ToUtf16(path));
    EXPECT_EQ(label.Errors().ErrorType, 0) << Utf16ToUtf8(Description(label));
    auto svg = RunCapture({"/usr/bin/wmf2svg", "-o", dir.file("t.svg"), path});
    EXPECT_EQ(svg.status, 0) << svg.err;
    svgText = ReadSvg(dir.file("t.svg"));
    std::optional<Ground> g = FindGround(svgText, 240, 160);
    EXPECT_TRUE(g.has_value()) << svgText.toStdString();
    if (!g) return found;
    const QRegularExpression run(R"re(<text[^>]*matrix\([-0-9. ]+ ([-0-9.]+) ([-0-9.]+)\)"\s*>)re");
    for (QRegularExpressionMatchIterator i = run.globalMatch(svgText); i.hasNext();) {
      QRegularExpressionMatch m = i.next();
      found.emplace_back((m.captured(1).toDouble() - g->x) / g->sx,
                         (m.captured(2).toDouble() - g->y) / g->sy);
    }
    return found;
  };
  TestLabel far, near;
  far.DrawText({2, 2, 5000, 19, u"Текст", u"DejaVu Sans", 14, u"", 204, 0, 1, 1, 0, 0});
  far.DrawText({2, 2, 5000, 19, u"Прочь", u"DejaVu Sans", 14, u"", 204, 0, 2, 2, 0, 0});
  near.DrawText({2, 2, 28, 19, u"Текст", u"DejaVu Sans", 14, u"", 204, 0, 1, 1, 0, 0});
  std::vector<record::Text> runs;
  far.LabelPicture().forEachRecord([&](const Record& r) {
    if (auto* t = std::get_if<record::Text>(&r)) runs.push_back(*t);
  });
  ASSERT_EQ(runs.size(), 2u);
  ASSERT_GT(runs[0].clip.right, 32767);
  ASSERT_GT(runs[1].x, 32767) << "the right-aligned run starts beyond the range";
  QString farText, nearText;
  const auto farPlaces = places(far, farText), nearPlaces = places(near, nearText);
  ASSERT_EQ(farPlaces.size(), 1u) << farText.toStdString();
  ASSERT_EQ(nearPlaces.size(), 1u) << nearText.toStdString();
  EXPECT_NEAR(farPlaces[0].first, nearPlaces[0].first, 1.0);
  EXPECT_NEAR(farPlaces[0].second, nearPlaces[0].second, 1.0);
  EXPECT_TRUE(farText.contains(QString::fromLatin1(ToCp1251(u"Текст"))));
  EXPECT_FALSE(farText.contains(QString::fromLatin1(ToCp1251(u"Прочь"))));
}

// What a metafile holds where wrapped numbers would show: the frame of an enhanced metafile, the
// reference points of its text and the widths of its bitmaps; the font heights and text lengths
// of a Windows metafile.
std::string WrittenNumbers(const std::string& file) {
  std::string text;
  if (file.size() >= 108 && U32(file, 0) == 1) {
    text = "frame " + std::to_string(I32(file, 32)) + " x " + std::to_string(I32(file, 36)) + ", ";
    for (size_t at = 0; at + 8 <= file.size() && U32(file, at + 4) >= 8; at += U32(file, at + 4)) {
      if (U32(file, at) == 84 && at + 40 <= file.size())  // EMR_EXTTEXTOUTW
        text += "text at " + std::to_string(I32(file, at + 36)) + ", ";
      if (U32(file, at) == 81 && at + 80 <= file.size())  // EMR_STRETCHDIBITS
        text += "bitmap " + std::to_string(I32(file, at + 72)) + " wide, ";
    }
  } else if (file.size() >= 40 && U32(file, 0) == 0x9AC6CDD7u) {
    for (size_t at = 40; at + 8 <= file.size() && U32(file, at) >= 3; at += 2 * U32(file, at)) {
      const auto i16 = [&](size_t word) {
        return std::to_string(int16_t(U16(file, at + 6 + 2 * word)));
      };
      if (U16(file, at + 4) == 0x02FB)
        text += "font height " + i16(0) + ", ";  // CREATEFONTINDIRECT
      if (U16(file, at + 4) == 0x0A32) text += "text length " + i16(2) + ", ";  // EXTTEXTOUT
    }
  }
  return text + std::to_string(file.size()) + " bytes";
}

// A number a file's fixed-width field cannot hold ends the save with a message naming the field,
// instead of a wrapped number in the file; the earlier file stays.
TEST(ExportFieldRanges, ValuesBeyondAFieldFailTheSave) {
  TempDir dir;
  QImage small(8, 8, QImage::Format_RGB32);
  small.fill(Qt::black);
  const std::string image = dir.file("small.bmp");
  ASSERT_TRUE(small.save(QString::fromStdString(image), "BMP"));
  const std::u16string prefix = Utf8ToUtf16("ошибка сохранения этикетки в файл : ");
  struct Case {
    const char* what;
    const char* name;
    std::function<void(TestLabel&)> draw;
    const char* field;
  } cases[] = {
      {"a label 20 km wide", "wide.emf", [](L& l) { l.BeginLabel(20'000'000, 20); },
       "frame right edge"},
      {"a label 20 km high", "high.emf", [](L& l) { l.BeginLabel(30, 20'000'000); },
       "frame bottom edge"},
      {"text far off the label, turned back", "far.emf",
       [](L& l) {
         l.DrawText({268'435'450, 2, 268'435'455, 18, u"WWWWWWWWWWWWWWWW", u"DejaVu Sans", 20, u"",
                     204, 180, 3, 1, 0, 0});
       },
       "text position"},
      {"a bitmap 400000 km wide", "image.emf",
       [&](L& l) {
         l.DrawImage(Utf8ToUtf16(image), {-200'000'000, 2, 200'000'000, 10, 0});
       },
       "bitmap destination width"},
      {"a label 5000 mm wide", "long.wmf", [](L& l) { l.BeginLabel(5000, 20); }, "label width"},
      {"a font 40000 dots high", "font.wmf",
       [](L& l) {
         l.DrawText({1, 1, 29, 19, u"A", u"DejaVu Sans", 30000, u"", 204, 0, 1, 2, 0, 0});
       },
       "font height"},
      {"a run of 40000 characters", "run.wmf",
       [](L& l) {
         l.DrawText({1, 1, 29, 19, std::u16string(40000, u'i'), u"DejaVu Sans", 8, u"", 204, 0, 1,
                     1, 0, 0});
       },
       "text length"},
      {"a run across the label from beyond the range", "across.wmf",
       [](L& l) {
         l.DrawText({2, 2, 28, 18, std::u16string(5000, u'W'), u"DejaVu Sans", 14, u"", 204, 180, 3,
                     3, 0, 0});
       },
       "text position"},
  };
  for (const auto& c : cases) {
    TestLabel label;
    c.draw(label);
    ASSERT_NE(label.Errors().ErrorType, 1) << c.what << ": " << Utf16ToUtf8(Description(label));
    const std::string path = dir.write(c.name, "earlier");
    label.SaveLabelToFile(Utf8ToUtf16(path));
    const std::string written = ReadFile(path);
    EXPECT_EQ(written, "earlier") << c.what << " was written: " << WrittenNumbers(written);
    EXPECT_EQ(label.Errors().ErrorType, 1) << c.what;
    const std::string description = Utf16ToUtf8(Description(label));
    EXPECT_EQ(Utf8ToUtf16(description).substr(0, prefix.size()), prefix) << c.what;
    EXPECT_NE(description.find(std::string(c.field) + " "), std::string::npos)
        << c.what << ": " << description;
    EXPECT_NE(description.find("does not fit"), std::string::npos) << description;
  }
}

}  // namespace
}  // namespace corvantile
