// A host through the client helper: the object by its ProgID from the classes root, members by
// name. Prints the label's width and the library the classes root named.
#include <corvantile/Client.h>

#include <cstdio>

int main() {
  using corvantile::host::Error;
  using corvantile::host::Object;
  try {
    Object label = Object::Create("Corvantile.LabelImage");
    label.Call("BeginLabel", {58, 40});
    std::printf("%d\n%s\n", label.Get("Width").ToInt32(), label.library().path().c_str());
    try {
      label.Call("NoSuchMember");
      std::fprintf(stderr, "an unknown member was called\n");
      return 1;
    } catch (const Error& e) {
      // The error crosses the client library's boundary with its type and code.
      if (e.code() != DISP_E_UNKNOWNNAME) {
        std::fprintf(stderr, "unexpected error: %s\n", e.what());
        return 1;
      }
    }
  } catch (const Error& e) {
    std::fprintf(stderr, "%s (0x%08X)\n", e.what(), static_cast<unsigned>(e.code()));
    return 1;
  }
  return 0;
}
