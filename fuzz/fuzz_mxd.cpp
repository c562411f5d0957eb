// The page-document loader with a hostile file: the input is the whole file. Invariants: a bad
// file is refused with a Failure and nothing else escapes; a document that loads holds only what
// the placement rule lets through, saves to bytes that load again and save to the very same
// bytes; and every page paints, on the preview's scale at 50 per cent (an A4 page is about
// 400 x 560 pixels) and on a printer's at 1200 dpi (its top-left corner).
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "FuzzInput.h"
#include "core/Failure.h"
#include "core/pages/PageDocument.h"
#include "windows/PagePrinting.h"
#include "windows/Ui.h"

using namespace corvantile;

namespace {

constexpr double kPreviewPixelsPerMm = 96 / kMmPerInch * 0.5;
constexpr double kPrinterPixelsPerMm = 1200 / kMmPerInch;

void CheckRule(const PageDocument& document) {
  for (int n = 1; n <= document.pageCount(); ++n)
    for (const PageObject& object : document.page(n).objects) {
      if (const auto* p = std::get_if<PlacedPicture>(&object))
        FUZZ_CHECK(PlacementAccepted(*p, document.storedPicture(p->store)));
      else
        FUZZ_CHECK(PlacementAccepted(std::get<PlacedText>(object)));
    }
}

void PaintEveryPage(const PageDocument& document) {
  static QImage image(400, 562, QImage::Format_RGB32);
  for (int n = 1; n <= document.pageCount(); ++n)
    for (double s : {kPreviewPixelsPerMm, kPrinterPixelsPerMm}) {
      image.fill(Qt::white);
      QPainter painter(&image);
      PaintPage(painter, document, n, s);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QUENDRIK_UI", "headless", 1);
  ui::EnsureApplication();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  PageDocument document;
  try {
    document = PageDocument::load(bytes);
  } catch (const Failure&) {
    return 0;
  }
  CheckRule(document);
  const std::string saved = document.save();
  std::string again;
  try {
    again = PageDocument::load(saved).save();
  } catch (const Failure& e) {
    std::fprintf(stderr, "%s\n", e.what());
    fuzz::Broken("a saved document loads again");
  }
  FUZZ_CHECK(again == saved);
  PaintEveryPage(document);
  return 0;
}
