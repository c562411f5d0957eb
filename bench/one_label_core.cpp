// The label of one_label drawn through the core directly, with no client, server library or
// automation in between: what the one-label process costs without the host's path.
//   one_label_core OUT.bmp
#include <cstdio>
#include <exception>

#include "core/Application.h"
#include "core/label/BarcodePlacement.h"
#include "core/label/Export.h"
#include "core/label/LabelPicture.h"
#include "core/label/Text.h"

int main(int argc, char** argv) {
  using namespace corvantile;
  if (argc != 2) {
    std::fprintf(stderr, "usage: one_label_core OUT.bmp\n");
    return 2;
  }
  try {
    EnsureGuiApplication();
    Picture label;
    BeginLabelPicture(label, 58, 30);
    TextBlock text{2, 2, 56, 9, u"Склад №42 — отгрузка"};
    text.font = FontSpec{"Liberation Sans", PointsToDots(12)};
    DrawTextBlock(label, text);
    DrawBarcodeOnLabel(label, BarcodeArgs{2, 10, 56, 28, 0, 8, u"LABEL-2026-000042", 1, 1,
                                          u"Liberation Sans", 10, u"", 204});
    SaveLabelPicture(label, argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "one_label_core: %s\n", e.what());
    return 1;
  }
  return 0;
}
