// A host linked to the server itself: the class factory through DllGetClassObject, the label
// through its dual interface. Prints the label's width.
#include <corvantile/ComPtr.h>
#include <corvantile/LabelImage.h>

#include <cstdio>

int main() {
  corvantile::ComPtr<IClassFactory> factory;
  corvantile::ComPtr<ILabelImage> label;
  int32_t width = 0;
  HRESULT hr = DllGetClassObject(CLSID_LabelImage, IID_IClassFactory, factory.putVoid());
  if (SUCCEEDED(hr)) hr = factory->CreateInstance(nullptr, IID_ILabelImage, label.putVoid());
  if (SUCCEEDED(hr)) hr = label->BeginLabel(58, 40);
  if (SUCCEEDED(hr)) hr = label->get_Width(&width);
  if (FAILED(hr)) {
    std::fprintf(stderr, "failed with 0x%08X\n", static_cast<unsigned>(hr));
    return 1;
  }
  std::printf("%d\n", width);
  return 0;
}
