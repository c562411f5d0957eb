// Saving the label as an image file: the extension picks a Windows metafile, a bitmap, a PCX
// image or (for every other name) an enhanced metafile. The label preview saves metafiles only,
// by a stricter rule of the same extensions.
#pragma once

#include <string>
#include <string_view>

#include "core/graphics/Picture.h"

namespace corvantile {

enum class LabelFileForm { Wmf, Bmp, Pcx, Emf };

// Each form's extension, upper-case, in the order the names are searched.
struct LabelFileExtension {
  LabelFileForm form;
  std::string_view extension;
};
inline constexpr LabelFileExtension kLabelFileExtensions[] = {{LabelFileForm::Wmf, ".WMF"},
                                                              {LabelFileForm::Bmp, ".BMP"},
                                                              {LabelFileForm::Emf, ".EMF"},
                                                              {LabelFileForm::Pcx, ".PCX"}};

// The extension from the last "." of the file-name part, dot included; empty when there is none.
std::string_view ExtensionOf(std::string_view name);
// The form whose entry in the extensions joined by "@" (".WMF@.BMP@.EMF@.PCX") the upper-cased
// extension first occurs at, so shortened extensions (".W", ".Bm", a bare ".") pick the form
// they begin; an enhanced metafile when it occurs nowhere.
LabelFileForm FormForName(std::string_view name);
// The name an enhanced metafile is written under: the extension becomes EMF.
std::string EmfFileName(std::string_view name);
// The label preview's rule: a Windows metafile when the upper-cased extension is the WMF one
// exactly, an enhanced metafile otherwise.
LabelFileForm MetafileFormForName(std::string_view name);

// Writes the picture in the form the name picks; Failure with the reason otherwise. The file is
// replaced whole: a failed save keeps what was there.
void SaveLabelPicture(const Picture& picture, const std::string& name);
// Writes the picture as the metafile MetafileFormForName picks, under exactly the name given;
// Failure with the reason otherwise, the file replaced whole.
void SaveLabelMetafile(const Picture& picture, const std::string& name);

}  // namespace corvantile
