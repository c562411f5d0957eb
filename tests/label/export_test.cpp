#include "label/Export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <filesystem>

#include "support/LabelTesting.h"
#include "support/Process.h"

namespace corvantile {
namespace {

using testing::Description;
using testing::Read;
using testing::ReadFile;
using testing::Render;
using testing::RunCapture;
using testing::TempDir;
using L = TLabelImage;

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
void Compose(TLabelImage& label) {
  ASSERT_EQ(label.DrawRectangle(1, 1, 29, 19, 3), S_OK);
  ASSERT_EQ(label.DrawEllipse(3, 3, 14, 17, 2), S_OK);
  ASSERT_EQ(label.DrawLine(16, 4, 28, 4, 8), S_OK);
  ASSERT_EQ(
      label.DrawText(15, 8, 29, 18, u"Текст", u"DejaVu Sans", 14, u"bold", 204, 0, 1, 1, 0, 0),
      S_OK);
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

TEST(ExportNames, ExtensionPicksTheForm) {
  using F = LabelFileForm;
  struct Case {
    const char* name;
    F form;
  } cases[] = {
      {"a.wmf", F::Wmf},     {"a.WMF", F::Wmf},     {"a.Wm", F::Wmf}, {"a.W", F::Wmf},
      {"a.", F::Wmf},        {"a.bmp", F::Bmp},     {"a.B", F::Bmp},  {"a.bM", F::Bmp},
      {"a.pcx", F::Pcx},     {"a.P", F::Pcx},       {"a.pc", F::Pcx}, {"a.emf", F::Emf},
      {"a.txt", F::Emf},     {"a", F::Emf},         {"a.Em", F::Emf}, {"a.MF", F::Emf},
      {"dir.bmp/a", F::Emf}, {"a.wmf.txt", F::Emf},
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

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override { Compose(label); }
  std::string Save(const std::string& name) {
    EXPECT_EQ(label.SaveLabelToFile(Utf8ToUtf16(dir.file(name))), S_OK);
    EXPECT_EQ(Read(label, &L::get_ErrorType), 0) << Utf16ToUtf8(Description(label));
    return dir.file(name);
  }
  TempDir dir;
  TLabelImage label;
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
  ASSERT_EQ(label.SaveLabelToFile(u"  \t "), S_OK);
  EXPECT_EQ(Read(label, &L::get_ErrorType), 1);
  EXPECT_EQ(Description(label),
            Utf8ToUtf16("ошибка сохранения этикетки в файл, не задано имя файла"));
  const std::u16string prefix = Utf8ToUtf16("ошибка сохранения этикетки в файл : ");
  ASSERT_EQ(label.SaveLabelToFile(Utf8ToUtf16(dir.file("no/folder/x.bmp"))), S_OK);
  EXPECT_EQ(Description(label).substr(0, prefix.size()), prefix);
  EXPECT_NE(Description(label).find(u"No such file or directory"), std::u16string::npos);
  // A failed save keeps the earlier file.
  std::string path = dir.write("far.wmf", "earlier");
  ASSERT_EQ(label.DrawLine(0, 0, 5000, 0, 1), S_OK);  // beyond the metafile's 16-bit range
  ASSERT_EQ(label.SaveLabelToFile(Utf8ToUtf16(path)), S_OK);
  EXPECT_EQ(Read(label, &L::get_ErrorType), 1);
  EXPECT_EQ(Description(label).substr(0, prefix.size()), prefix);
  EXPECT_EQ(ReadFile(path), "earlier");
}

}  // namespace
}  // namespace corvantile
