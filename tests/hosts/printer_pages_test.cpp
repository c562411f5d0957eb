// The printer application's page rules without PAPPL: the settings' mapping to IPP's ranges and
// how an image is turned, fitted and reduced onto the label.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

#include "LabelPages.h"

namespace corvantile::printerapp {
namespace {

QImage Grey(int width, int height, const std::vector<std::string>& rows = {}) {
  QImage image(width, height, QImage::Format_Grayscale8);
  image.fill(255);
  for (int y = 0; y < static_cast<int>(rows.size()); ++y)
    for (int x = 0; x < static_cast<int>(rows[y].size()); ++x)
      if (rows[y][x] == '#') image.scanLine(y)[x] = 0;
  return image;
}

std::vector<std::string> Dots(const MonoBitmap& bits) {
  std::vector<std::string> rows;
  for (int y = 0; y < bits.height(); ++y) {
    rows.emplace_back();
    for (int x = 0; x < bits.width(); ++x)
      rows.back() += bits.black(x, y) ? '#' : '.';
  }
  return rows;
}

TEST(PrinterSettings, DarknessLevelsSurviveTheirPercentAndJobsShiftThem) {
  for (int level = 0; level <= 7; ++level)
    EXPECT_EQ(DarknessLevel(DarknessPercent(level), 0), level);
  EXPECT_EQ(DarknessPercent(5), 71);  // the library's default darkness
  EXPECT_EQ(DarknessLevel(71, 29), 7);
  EXPECT_EQ(DarknessLevel(71, -71), 0);
  EXPECT_EQ(DarknessLevel(71, 100), 7);  // clamped
  EXPECT_EQ(DarknessLevel(0, -100), 0);
}

TEST(PrinterSettings, SpeedIsTheNearerOfTheTwoAndNoneIsTheDefault) {
  const std::pair<int, int> cases[] = {{0, 2},    {-5, 2},   {5080, 1},  {6349, 1},
                                       {6350, 2}, {7620, 2}, {20000, 2}, {1, 1}};
  for (auto [ipp, level] : cases)
    EXPECT_EQ(SpeedLevel(ipp), level) << ipp;
}

TEST(PrinterSettings, PaperOffsetsKeepTheirSignAndTakeZeroForOtherMagnitudes) {
  // A job's forward-paper and backup-paper go through the rule of the thermal settings.
  const std::pair<int32_t, int32_t> cases[] = {{5, 5},     {-5, -5},       {29, 29},
                                               {-29, -29}, {30, 0},        {-30, 0},
                                               {0, 0},     {INT32_MAX, 0}, {INT32_MIN, 0}};
  for (auto [value, kept] : cases)
    EXPECT_EQ(kPaperOffsetRange.ApplyToMagnitude(value), kept) << value;
}

TEST(PrinterSettings, MediaSizesInHundredthsBecomeWholeMillimetres) {
  EXPECT_EQ(WholeMillimetres(5800), 58);
  EXPECT_EQ(WholeMillimetres(5849), 58);
  EXPECT_EQ(WholeMillimetres(5850), 59);
  EXPECT_EQ(WholeMillimetres(3810), 38);  // 1.5 inch
}

TEST(PlaceImage, AnImageOfTheLabelsSizeKeepsEveryDot) {
  const std::vector<std::string> rows = {"#..#", ".##.", "#..."};
  EXPECT_EQ(Dots(PlaceImage(Grey(4, 3, rows), 4, 3, 0, Scaling::Auto, BiLevelThresholds())), rows);
}

TEST(PlaceImage, TurnsAreCounterClockwise) {
  const QImage image = Grey(3, 2, {"#..", "..."});
  using Rows = std::vector<std::string>;
  EXPECT_EQ(Dots(PlaceImage(image, 2, 3, 1, Scaling::None, BiLevelThresholds())),
            (Rows{"..", "..", "#."}));
  EXPECT_EQ(Dots(PlaceImage(image, 3, 2, 2, Scaling::None, BiLevelThresholds())),
            (Rows{"...", "..#"}));
  EXPECT_EQ(Dots(PlaceImage(image, 2, 3, 3, Scaling::None, BiLevelThresholds())),
            (Rows{".#", "..", ".."}));
}

TEST(PlaceImage, ScalingRules) {
  using Rows = std::vector<std::string>;
  const QImage black = Grey(2, 2, {"##", "##"});
  // Fit: as large as fits, centred; smaller images are centred unscaled by auto.
  EXPECT_EQ(Dots(PlaceImage(black, 8, 4, 0, Scaling::Fit, BiLevelThresholds())),
            (Rows(4, "..####..")));
  EXPECT_EQ(Dots(PlaceImage(black, 6, 2, 0, Scaling::Auto, BiLevelThresholds())),
            (Rows(2, "..##..")));
  // Fill: covers the label, the rest cut off; none: centred and cut.
  EXPECT_EQ(Dots(PlaceImage(black, 6, 2, 0, Scaling::Fill, BiLevelThresholds())),
            (Rows(2, "######")));
  const QImage wide = Grey(6, 1, {"#....#"});
  EXPECT_EQ(Dots(PlaceImage(wide, 4, 1, 0, Scaling::None, BiLevelThresholds())), (Rows{"...."}));
  // Auto shrinks an image larger than the label to fit it.
  const QImage big = Grey(8, 8, std::vector<std::string>(8, "########"));
  EXPECT_EQ(Dots(PlaceImage(big, 4, 2, 0, Scaling::Auto, BiLevelThresholds())), (Rows(2, ".##.")));
}

TEST(PlaceImage, ThresholdsSplitGreyAtHalfAndPhotosDither) {
  QImage grey(16, 16, QImage::Format_Grayscale8);
  grey.fill(127);
  EXPECT_EQ(Dots(PlaceImage(grey, 16, 16, 0, Scaling::None, BiLevelThresholds())),
            std::vector<std::string>(16, std::string(16, '#')));
  grey.fill(128);
  EXPECT_EQ(Dots(PlaceImage(grey, 16, 16, 0, Scaling::None, BiLevelThresholds())),
            std::vector<std::string>(16, std::string(16, '.')));
  // Mid-grey through the ordered dither: half the dots, every threshold used once.
  const Thresholds bayer = PhotoThresholds();
  std::vector<bool> seen(256);
  for (const auto& row : bayer)
    for (uint8_t value : row)
      seen[value] = true;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 256);
  const MonoBitmap dithered = PlaceImage(grey, 16, 16, 0, Scaling::None, bayer);
  int black = 0;
  for (const std::string& row : Dots(dithered))
    black += static_cast<int>(std::count(row.begin(), row.end(), '#'));
  EXPECT_EQ(black, 127);
}

}  // namespace
}  // namespace corvantile::printerapp
