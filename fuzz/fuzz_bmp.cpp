// The bitmap loader on any bytes, then drawing the picture turned by an angle from the input.
// Invariants: only the library's own failures escape; a header giving more pixels than the cap
// is refused as exhausted resources; a bitmap that loads has the size its header gives (width
// and the height's magnitude, 16-bit fields in a core header); a turn by 90, 180 or 270 degrees
// keeps its dots, and a label with the image renders.
//
// The size is read from the header before anything is decoded: a few compressed bytes can ask
// for hundreds of millions of pixels, seconds of decoding each that teach nothing a small image
// does not. Such inputs are skipped; those above the cap still go in, as the loader refuses them
// from the header alone. For the same reason a bitmap is drawn only when its turned bounding box
// stays within that budget: a long thin one turned by a few degrees fills a box of many millions.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>

#include "FuzzInput.h"
#include "core/Application.h"
#include "core/Failure.h"
#include "core/formats/Bmp.h"
#include "core/graphics/Render.h"
#include "core/label/Image.h"
#include "core/label/LabelPicture.h"

using namespace corvantile;

namespace {

uint32_t Le(const std::string& s, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i)
    v = v << 8 | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
  return v;
}

// The sides the header gives (the height's magnitude), or nothing when there is no header yet.
struct Sides {
  int64_t width = 0, height = 0;
};

std::optional<Sides> HeaderSides(const std::string& file) {
  if (file.size() < 26) return std::nullopt;
  if (Le(file, 14, 4) == 12) return Sides{Le(file, 18, 2), Le(file, 20, 2)};
  const int64_t height = static_cast<int32_t>(Le(file, 22, 4));
  return Sides{static_cast<int32_t>(Le(file, 18, 4)), height < 0 ? -height : height};
}

// What a run may decode or turn: pixels enough for every header form, palette and compression.
constexpr int64_t kDecodedPixels = 4'000'000;

size_t Ink(const MonoBitmap& b) {
  size_t n = 0;
  for (int32_t y = 0; y < b.height(); ++y)
    for (int32_t x = 0; x < b.width(); ++x)
      n += b.black(x, y) ? 1 : 0;
  return n;
}

const std::string& Path() {
  static const std::string path = "/tmp/corvantile-fuzz-bmp-" + std::to_string(getpid()) + ".bmp";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QUENDRIK_UI", "headless", 1);
  EnsureGuiApplication();
  std::atexit([] { unlink(Path().c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const int32_t angle = in.range(-400, 400);
  const std::string file = in.rest();
  {
    std::ofstream out(Path(), std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
  }
  const std::optional<Sides> sides = HeaderSides(file);
  const bool aboveCap = sides && sides->width > 0 && sides->height > 0 &&
                        sides->width > kMaxBitmapPixels / sides->height;
  if (sides && !aboveCap && sides->width * sides->height > kDecodedPixels) return 0;
  MonoBitmap bitmap;
  try {
    bitmap = LoadBitmapFile(Path());
  } catch (const ResourceFailure&) {
    FUZZ_CHECK(aboveCap);
    return 0;
  } catch (const Failure&) {
    return 0;
  }
  // Loaded, so the header is there and says the size.
  FUZZ_CHECK(sides && !aboveCap);
  FUZZ_CHECK(bitmap.width() == sides->width);
  FUZZ_CHECK(bitmap.height() == sides->height);

  // The turns done by transposition (others, -90 among them, map pixels through the rotation).
  if (angle == 90 || angle == 180 || angle == 270 || angle == 0 || angle == 360) {
    MonoBitmap turned = bitmap;
    RotateMonoBitmap(turned, angle);
    const bool across = (angle / 90) % 2 != 0;
    FUZZ_CHECK(turned.width() == (across ? bitmap.height() : bitmap.width()));
    FUZZ_CHECK(turned.height() == (across ? bitmap.width() : bitmap.height()));
    FUZZ_CHECK(Ink(turned) == Ink(bitmap));
  }
  // Turned by most angles, a long thin bitmap has a bounding box of far more pixels than itself.
  const double radians = angle * std::numbers::pi / 180;
  const double c = std::abs(std::cos(radians)), s = std::abs(std::sin(radians));
  if ((bitmap.width() * c + bitmap.height() * s) * (bitmap.width() * s + bitmap.height() * c) >
      kDecodedPixels)
    return 0;
  Picture picture;
  BeginLabelPicture(picture, 40, 30);
  try {
    DrawImageFile(picture, Path(), ImagePlacement{2, 2, 38, 28, angle});
  } catch (const Failure&) {
    return 0;
  }
  ReduceNearest(RenderPicture(picture));
  return 0;
}
