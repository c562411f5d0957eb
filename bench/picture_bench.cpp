// Composing a label costs in proportion to its elements: each append shares what came before.
#include <benchmark/benchmark.h>

#include "core/graphics/Render.h"
#include "core/label/LabelPicture.h"
#include "windows/Ui.h"

namespace corvantile {
namespace {

void BM_ComposeShapes(benchmark::State& state) {
  const int64_t elements = state.range(0);
  for (auto _ : state) {
    Picture picture;
    BeginLabelPicture(picture, 100, 60);
    for (int64_t i = 0; i < elements; ++i)
      DrawLineShape(picture, {0, static_cast<int32_t>(i % 60), 100, 0, 1});
    benchmark::DoNotOptimize(picture.recordCount());
  }
  state.SetComplexityN(elements);
}
BENCHMARK(BM_ComposeShapes)->RangeMultiplier(4)->Range(16, 16384)->Complexity(benchmark::oN);

void BM_RenderLabel(benchmark::State& state) {
  ui::EnsureApplication();
  Picture picture;
  BeginLabelPicture(picture, 100, 60);
  for (int i = 0; i < 50; ++i)
    DrawRectangleShape(picture, {i % 90, i % 50, i % 90 + 10, i % 50 + 10, 2});
  for (auto _ : state)
    benchmark::DoNotOptimize(RenderMonoExactWhite(picture));
}
BENCHMARK(BM_RenderLabel);

}  // namespace
}  // namespace corvantile
