// The two-dimensional symbols on a label, every argument taken from the input: the symbology (0
// for PDF417 through DrawPdf417OnLabel), the turn, the corners, the PDF417 settings, the options
// and the value as UTF-16 code units. Invariants: only the label's own failures escape; a drawn
// symbol adds filled upright rectangles inside the box and nothing else; a refused one adds one
// hatched rectangle and gives a reason; the label renders.
#include <algorithm>
#include <string>

#include "FuzzInput.h"
#include "core/Application.h"
#include "core/Codec.h"
#include "core/Failure.h"
#include "core/graphics/Render.h"
#include "core/label/LabelPicture.h"
#include "core/label/Symbols2D.h"

using namespace corvantile;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QUENDRIK_UI", "headless", 1);
  EnsureGuiApplication();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const int symbology = in.range(-1, 6);
  const int rotation = in.range(-720, 720);
  Pdf417Args pdf417;
  pdf417.left = in.range(-5, 60);
  pdf417.top = in.range(-5, 30);
  pdf417.right = in.range(-5, 60);
  pdf417.bottom = in.range(-5, 30);
  pdf417.rotation = rotation;
  pdf417.mode = in.range(-1, 5);
  pdf417.cols = in.range(-1, 35);
  pdf417.rows = in.range(-1, 95);
  pdf417.securityLevel = in.range(-1, 10);
  pdf417.truncated = in.range(0, 2);
  const std::u16string options = Utf8ToUtf16(in.bytes(80));
  const std::string units = in.bytes(6000);
  std::u16string value;
  for (size_t i = 0; i + 1 < units.size(); i += 2)
    value.push_back(static_cast<char16_t>(static_cast<uint8_t>(units[i]) |
                                          static_cast<uint8_t>(units[i + 1]) << 8));

  Picture picture;
  BeginLabelPicture(picture, 50, 25);  // 400 x 200 dots
  const size_t before = picture.recordCount();
  std::string reason;
  try {
    if (symbology == 0) {
      pdf417.value = value;
      reason = DrawPdf417OnLabel(picture, pdf417);
    } else {
      reason = Draw2DBarcodeOnLabel(picture, {.left = pdf417.left,
                                              .top = pdf417.top,
                                              .right = pdf417.right,
                                              .bottom = pdf417.bottom,
                                              .rotation = rotation,
                                              .symbology = symbology,
                                              .value = value,
                                              .options = options});
    }
  } catch (const Failure&) {
    return 0;
  }

  const Rect box =
      Rect{pdf417.left * 8, pdf417.top * 8, pdf417.right * 8, pdf417.bottom * 8}.normalized();
  size_t index = 0, rectangles = 0, marks = 0, others = 0;
  const auto rectangle = [&](const record::RectPolygon& p) {
    const Rect f = p.rect();
    FUZZ_CHECK(f.left >= box.left && f.top >= box.top && f.right <= box.right &&
               f.bottom <= box.bottom && f.right > f.left && f.bottom > f.top);
    ++rectangles;
  };
  picture.forEachRecord([&](const Record& r) {
    if (index++ < before) return;
    if (const auto* p = std::get_if<record::RectPolygon>(&r)) {
      rectangle(*p);
    } else if (const auto* runs = std::get_if<record::ModuleRuns>(&r)) {
      runs->forEachPolygon(rectangle);
    } else if (std::holds_alternative<record::HatchRect>(r)) {
      ++marks;
    } else {
      ++others;
    }
  });
  FUZZ_CHECK(others == 0);
  if (reason.empty())
    FUZZ_CHECK(marks == 0);
  else
    FUZZ_CHECK(marks == 1 && rectangles == 0);
  ReduceExactWhite(RenderPicture(picture));
  return 0;
}
