/*
 * Chooses a form from the name, encodes the picture in memory and writes the result in one
 * replacing step; metafiles take the picture itself, BMP and PCX a one-bit rendering.
 */
#include "core/label/Export.h"

#include "core/Codec.h"
#include "core/FileWrite.h"
#include "core/formats/ImageFiles.h"
#include "core/formats/Pcx.h"
#include "core/graphics/Render.h"

namespace corvantile {

std::string_view ExtensionOf(std::string_view name) {
  size_t slash = name.rfind('/');
  size_t fileStart = slash == std::string_view::npos ? 0 : slash + 1;
  size_t dot = name.rfind('.');
  // A dot in a folder name does not count: "a.b/c" has no extension.
  if (dot == std::string_view::npos || dot < fileStart) return {};
  return name.substr(dot);
}

LabelFileForm FormForName(std::string_view name) {
  std::string ext = UpperAscii(ExtensionOf(name));
  // An empty string would be found at position 0 and pick WMF.
  if (ext.empty()) return LabelFileForm::Emf;
  // The cases are start positions: ".bm" is found at 5, while ".EMF" at 10 and unknown extensions
  // take the default.
  switch (std::string_view(".WMF@.BMP@.EMF@.PCX").find(ext)) {
    case 0:
      return LabelFileForm::Wmf;
    case 5:
      return LabelFileForm::Bmp;
    case 15:
      return LabelFileForm::Pcx;
    default:
      return LabelFileForm::Emf;
  }
}

std::string EmfFileName(std::string_view name) {
  std::string_view ext = ExtensionOf(name);
  if (ext.empty()) return std::string(name) + ".EMF";
  if (UpperAscii(ext) == ".EMF") return std::string(name);
  // The added 1 keeps the dot: "a.jpg" is cut to 5 - 4 + 1 = 2 characters, giving "a.EMF".
  return std::string(name.substr(0, name.size() - ext.size() + 1)) + "EMF";
}

void SaveLabelPicture(const Picture& picture, const std::string& name) {
  switch (FormForName(name)) {
    case LabelFileForm::Wmf:
      WriteFileReplacing(name, EncodeWmf(picture));
      return;
    case LabelFileForm::Bmp:
      WriteFileReplacing(name, EncodeBmp8(RenderMonoNearest(picture)));
      return;
    case LabelFileForm::Pcx:
      WriteFileReplacing(name, EncodePcx(RenderMonoNearest(picture)));
      return;
    case LabelFileForm::Emf:
      WriteFileReplacing(EmfFileName(name), EncodeEmf(picture));
      return;
  }
}

}  // namespace corvantile
