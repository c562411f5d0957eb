#include <gtest/gtest.h>

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLibraryInfo>
#include <QString>
#include <QStringView>
#include <string>
#include <thread>
#include <vector>

#include "core/graphics/Render.h"
#include "core/label/FontCache.h"

namespace corvantile {
namespace {

FontSpec Font(std::string face, int32_t height, bool bold = false, bool italic = false,
              bool underline = false, bool strikeOut = false) {
  return FontSpec{std::move(face), height, bold, italic, underline, strikeOut, 204};
}

// Faces that exist, one Qt substitutes and one it falls back from; sizes from below one dot
// (ToQtFont takes them as one) to the largest the barcode painter measures at.
std::vector<FontSpec> Fonts() {
  return {Font("Liberation Sans", 13),
          Font("Liberation Sans", 13, true),
          Font("Liberation Sans", 13, false, true),
          Font("Liberation Sans", 13, true, true, true, true),
          Font("DejaVu Serif", 16, false, true),
          Font("Liberation Mono", 9),
          Font("Arial", 21, true),
          Font("No Such Face Anywhere", 12),
          Font("Liberation Sans", 1),
          Font("Liberation Sans", 0),
          Font("Liberation Sans", -7),
          Font("Liberation Sans", 2000),
          Font("Liberation Sans", 8192)};
}

// Latin and Cyrillic, texts that are starts of others, the empty text, and one longer than any
// text the cache remembers; at 8192 dots that one is also measured in parts (TextAdvance).
std::vector<std::u16string> Texts() {
  std::u16string longText;
  while (longText.size() <= 3 * kLongestMeasuredText)
    longText += u"Склад 42 LABEL ";
  return {u"",
          u"W",
          u"Hello, World",
          u"Hello, World!",
          u"Склад",
          u"Склад №42 — отгрузка",
          u"Получатель: ООО «Северный ветер»",
          u"4006381333931",
          u" \t ",
          longText};
}

QString ToQString(const std::u16string& text) {
  return QString::fromStdU16String(text);
}

// Every metric and advance the cache gives for the fonts and texts, against Qt objects made
// afresh for each question.
void ExpectAsFreshQt(const std::vector<FontSpec>& fonts, const std::vector<std::u16string>& texts) {
  for (const FontSpec& named : fonts) {
    SCOPED_TRACE(named.face + " " + std::to_string(named.height) + (named.bold ? " bold" : "") +
                 (named.italic ? " italic" : ""));
    const MeasuredFont whole(named);
    const MeasuredFontF fractional(named);
    const QFontMetrics qtWhole(ToQtFont(named));
    const QFontMetricsF qtFractional(ToQtFont(named));
    EXPECT_EQ(whole.metrics().height(), qtWhole.height());
    EXPECT_EQ(whole.metrics().ascent(), qtWhole.ascent());
    EXPECT_EQ(whole.metrics().descent(), qtWhole.descent());
    EXPECT_EQ(whole.metrics().maxWidth(), qtWhole.maxWidth());
    EXPECT_EQ(fractional.metrics().height(), qtFractional.height());
    EXPECT_EQ(fractional.metrics().ascent(), qtFractional.ascent());
    EXPECT_EQ(fractional.metrics().maxWidth(), qtFractional.maxWidth());
    for (const std::u16string& text : texts) {
      SCOPED_TRACE(text.size() > 40 ? "the long text"
                                    : QString::fromStdU16String(text).toStdString());
      const QString q = ToQString(text);
      EXPECT_EQ(whole.advance(text), QFontMetrics(ToQtFont(named)).horizontalAdvance(q));
      EXPECT_EQ(fractional.advance(text), TextAdvance(QFontMetricsF(ToQtFont(named)), q));
    }
  }
}

TEST(FontCache, MetricsAndAdvancesAreQtsAskedAgainAndAgain) {
  // The first round remembers, the second answers from what was remembered.
  ExpectAsFreshQt(Fonts(), Texts());
  ExpectAsFreshQt(Fonts(), Texts());
}

TEST(FontCache, FontsDifferingInOnePropertyAreApart) {
  // Fonts that differ in one property only, measured one after the other: each advance is its
  // own font's.
  const std::u16string text = u"Склад №42 — WWW iii";
  const QString q = ToQString(text);
  for (int32_t height = 10; height < 14; ++height)
    for (int style = 0; style < 4; ++style) {
      const FontSpec named = Font("DejaVu Sans", height, (style & 1) != 0, (style & 2) != 0);
      EXPECT_EQ(MeasuredFont(named).advance(text),
                QFontMetrics(ToQtFont(named)).horizontalAdvance(q));
      EXPECT_EQ(MeasuredFontF(named).advance(text), TextAdvance(QFontMetricsF(ToQtFont(named)), q));
    }
}

TEST(FontCache, AfterTheOldestAreForgotten) {
  const std::vector<FontSpec> fonts = Fonts();
  const std::vector<std::u16string> texts = Texts();
  ExpectAsFreshQt(fonts, texts);
  // A handle kept across its font being forgotten stays right.
  const MeasuredFont kept(fonts.front());
  const MeasuredFontF keptF(fonts.front());
  // More fonts than a thread keeps, and more advances than it keeps in each.
  for (size_t i = 0; i < kMeasuredFonts + 8; ++i) {
    const FontSpec named = Font("Liberation Serif", static_cast<int32_t>(20 + i));
    MeasuredFont(named).advance(u"x");
    MeasuredFontF(named).advance(u"x");
  }
  const MeasuredFont one(Font("Liberation Sans", 11));
  const MeasuredFontF oneF(Font("Liberation Sans", 11));
  for (size_t i = 0; i < kMeasuredAdvances + 100; ++i) {
    const std::u16string text = QString::number(i).toStdU16String();
    one.advance(text);
    oneF.advance(text);
  }
  ExpectAsFreshQt(fonts, texts);
  for (const std::u16string& text : texts) {
    const QString q = ToQString(text);
    EXPECT_EQ(kept.advance(text), QFontMetrics(ToQtFont(fonts.front())).horizontalAdvance(q));
    EXPECT_EQ(keptF.advance(text), TextAdvance(QFontMetricsF(ToQtFont(fonts.front())), q));
  }
  // The numbers measured last, and the first of them, forgotten since, again.
  for (int i : {0, 1, static_cast<int>(kMeasuredAdvances) + 99}) {
    const QString q = QString::number(i);
    EXPECT_EQ(one.advance(q.toStdU16String()),
              QFontMetrics(ToQtFont(Font("Liberation Sans", 11))).horizontalAdvance(q));
  }
}

TEST(FontCache, EveryThreadMeasuresInItsOwnFonts) {
  // Threads at once, each its own Qt objects to compare with; what one thread remembered is
  // never another's.
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([] {
      ExpectAsFreshQt(Fonts(), Texts());
      ExpectAsFreshQt(Fonts(), Texts());
    });
  for (std::thread& thread : threads)
    thread.join();
  ExpectAsFreshQt(Fonts(), Texts());
}

TEST(FontCache, AnApplicationFontChangesWhatIsMeasured) {
  // A font file Qt's own development package installs, whose family is no system font: before it
  // is added its name falls back to another face.
  const QString file =
      QLibraryInfo::path(QLibraryInfo::DocumentationPath) + "/global/template/style/icomoon.ttf";
  if (!QFile::exists(file)) GTEST_SKIP() << "no " << file.toStdString();
  const std::vector<FontSpec> fonts = {Font("icomoon", 40), Font("icomoon", 13, true)};
  const std::vector<std::u16string> texts = {u"Hello", u"\ue900\ue901 Склад"};
  auto qtHeight = [&] { return QFontMetricsF(ToQtFont(fonts.front())).height(); };
  ExpectAsFreshQt(fonts, texts);
  const double fallbackHeight = qtHeight();

  const int id = QFontDatabase::addApplicationFont(file);
  ASSERT_NE(id, -1);
  ASSERT_NE(qtHeight(), fallbackHeight) << "the added font does not change the metrics";
  ExpectAsFreshQt(fonts, texts);

  ASSERT_TRUE(QFontDatabase::removeApplicationFont(id));
  ASSERT_EQ(qtHeight(), fallbackHeight);
  ExpectAsFreshQt(fonts, texts);
}

}  // namespace
}  // namespace corvantile
