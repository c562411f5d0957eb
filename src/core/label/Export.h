// Saving the label as an image file: the extension picks a Windows metafile, a bitmap, a PCX
// image or (for every other name) an enhanced metafile.
#pragma once

#include <string>
#include <string_view>

#include "core/graphics/Picture.h"

namespace corvantile {

enum class LabelFileForm { Wmf, Bmp, Pcx, Emf };

// The extension from the last "." of the file-name part, dot included; empty when there is none.
std::string_view ExtensionOf(std::string_view name);
// The form whose entry in ".WMF@.BMP@.EMF@.PCX" the upper-cased extension first occurs at, so
// shortened extensions (".W", ".Bm", a bare ".") pick the form they begin.
LabelFileForm FormForName(std::string_view name);
// The name an enhanced metafile is written under: the extension becomes EMF.
std::string EmfFileName(std::string_view name);

// Writes the picture in the form the name picks; Failure with the reason otherwise. The file is
// replaced whole: a failed save keeps what was there.
void SaveLabelPicture(const Picture& picture, const std::string& name);

}  // namespace corvantile
