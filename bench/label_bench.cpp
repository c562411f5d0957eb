// Costs of the label path a print job runs: composing text and barcodes, rendering the raster,
// building the printer scripts and encoding PDF417.
#include <benchmark/benchmark.h>

#include "core/Application.h"
#include "core/barcode/Pdf417.h"
#include "core/graphics/Render.h"
#include "core/label/BarcodePlacement.h"
#include "core/label/LabelPicture.h"
#include "core/label/Text.h"
#include "core/thermal/CitizenScript.h"
#include "core/thermal/EZScript.h"

namespace corvantile {
namespace {

Picture SampleLabel() {
  Picture picture;
  BeginLabelPicture(picture, 100, 60);
  TextBlock title{2, 2, 98, 12, u"Этикетка склада №42"};
  title.font = FontSpec{"Liberation Sans", PointsToDots(14), true};
  title.hAlign = HAlign::Centre;
  DrawTextBlock(picture, title);
  DrawBarcodeOnLabel(picture, BarcodeArgs{2, 14, 60, 40, 0, 2, u"4006381333931", 1, 1,
                                          u"Liberation Sans", 10, u"", 204});
  DrawBarcodeOnLabel(picture, BarcodeArgs{2, 42, 98, 58, 0, 8, u"LABEL-2026-000042", 0, 1,
                                          u"Liberation Sans", 9, u"", 204});
  return picture;
}

void BM_ComposeLabel(benchmark::State& state) {
  EnsureGuiApplication();
  for (auto _ : state)
    benchmark::DoNotOptimize(SampleLabel().recordCount());
}
BENCHMARK(BM_ComposeLabel);

void BM_EZScript(benchmark::State& state) {
  EnsureGuiApplication();
  Picture picture = SampleLabel();
  TThermalPrinterOptions options;
  options.PrinterType = "EZ4";
  options.LabelWidth = 100;
  options.LabelHeight = 60;
  for (auto _ : state)
    benchmark::DoNotOptimize(BuildEZScript(picture, static_cast<int32_t>(state.range(0)), options));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_EZScript)->Arg(1)->Arg(10)->Arg(100)->Complexity(benchmark::oN);

void BM_CitizenScript(benchmark::State& state) {
  EnsureGuiApplication();
  Picture picture = SampleLabel();
  for (auto _ : state)
    benchmark::DoNotOptimize(BuildCitizenScript(picture, 100));
}
BENCHMARK(BM_CitizenScript);

// A text block of N characters in a 28 x 18 mm box, laid out and rendered as a save renders it:
// one word broken over lines (range 1 = 1) or one unbroken line clipped by the box. Both grow
// linearly with N; the unbroken line costs little more than what the box shows.
void BM_LongText(benchmark::State& state) {
  EnsureGuiApplication();
  const auto length = static_cast<size_t>(state.range(0));
  const bool broken = state.range(1) != 0;
  std::u16string text;
  for (size_t i = 0; i < length; ++i)
    text.push_back(u"Wil.m"[i % 5]);
  for (auto _ : state) {
    Picture picture;
    BeginLabelPicture(picture, 30, 20);
    TextBlock block{1, 1, 29, 19, text};
    block.font = FontSpec{"DejaVu Sans", PointsToDots(10)};
    block.lineWrap = broken;
    block.wordBreak = broken;
    DrawTextBlock(picture, block);
    benchmark::DoNotOptimize(RenderMonoNearest(picture).width());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LongText)
    ->ArgsProduct({{10'000, 100'000, 1'000'000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_Pdf417Rows(benchmark::State& state) {
  std::string value(static_cast<size_t>(state.range(0)), 'A');
  Pdf417Settings settings;
  settings.Cols = 10;
  for (auto _ : state)
    benchmark::DoNotOptimize(EncodeRows(value, settings));
}
BENCHMARK(BM_Pdf417Rows)->Arg(20)->Arg(200)->Arg(1000);

}  // namespace
}  // namespace corvantile
