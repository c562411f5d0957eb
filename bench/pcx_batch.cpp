// The batch side of the whole-process comparison with `zint --batch`: one label a line of the
// input, each a Code 128 symbol with its text on a label sized to it as the zint comparison
// sizes it (Symbols.cpp), saved as OUTDIR/0001.pcx, OUTDIR/0002.pcx, ... (the names zint gives
// with -o OUTDIR/~~~~.pcx). Through the core directly: a batch program of our own links the
// label library as a zint batch runs libzint, with no automation between.
//   pcx_batch INPUT OUTDIR
//   pcx_batch --zint-args      zint's options for the same symbol and scale
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "Symbols.h"
#include "core/Application.h"
#include "core/label/Export.h"

namespace {

constexpr std::string_view kSymbol = "Code128";

std::string FileName(const std::string& folder, int number) {
  char name[16];
  std::snprintf(name, sizeof name, "/%04d.pcx", number);
  return folder + name;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace corvantile;
  using namespace corvantile::bench;
  const std::string first = argc > 1 ? argv[1] : "";
  if (argc == 2 && first == "--zint-args") {
    std::printf("-b %d --scale=%g\n", Symbol(kSymbol).zintSymbology, kDotsPerModule / 2.0);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: pcx_batch INPUT OUTDIR | pcx_batch --zint-args\n");
    return 2;
  }
  std::ifstream input(argv[1]);
  if (!input) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  try {
    EnsureGuiApplication();
    SymbolCase symbol = Symbol(kSymbol);
    int number = 0;
    for (std::string line; std::getline(input, line);) {
      symbol.value = line;
      Picture picture;
      PaintSymbolLabel(picture, symbol, LabelFor(symbol));
      SaveLabelPicture(picture, FileName(argv[2], ++number));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pcx_batch: %s\n", e.what());
    return 1;
  }
  return 0;
}
