// A one-label process as a host runs it: the label object by its ProgID through the client
// library (the classes root names the server library, which is loaded with dlopen), one line of
// text and a Code 128 barcode with its text, saved as a bitmap. Every host (quendrik, Python,
// C++ programs) reaches the library this way, so this is what one label costs a caller.
//   one_label OUT.bmp
#include <corvantile/Client.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  using corvantile::host::Error;
  using corvantile::host::Object;
  if (argc != 2) {
    std::fprintf(stderr, "usage: one_label OUT.bmp\n");
    return 2;
  }
  try {
    Object label = Object::Create();
    label.Call("BeginLabel", {58, 30});
    label.Call("DrawText", {2, 2, 56, 9, "Склад №42 — отгрузка", "Liberation Sans", 12, "", 204, 0,
                            1, 1, 0, 0});
    label.Call("DrawBarcode",
               {2, 10, 56, 28, 0, 8, "LABEL-2026-000042", 1, 1, "Liberation Sans", 10, "", 204});
    label.Call("SaveLabelToFile", {std::string(argv[1])});
    if (label.Get("ErrorType").ToInt32() != 0) {
      std::fprintf(stderr, "one_label: %s\n", label.Get("ErrorDescription").ToUtf8().c_str());
      return 1;
    }
  } catch (const Error& e) {
    std::fprintf(stderr, "one_label: %s\n", e.what());
    return 1;
  }
  return 0;
}
