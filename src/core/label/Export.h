// Saving the label as an image file: the extension picks a Windows metafile, a bitmap, a PCX
// image or (for every other name) an enhanced metafile. The label preview saves metafiles only,
// by a stricter rule of the same extensions.
#pragma once

#include <optional>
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
// The forms SaveLabelAs writes under any name, by the names it takes for them.
enum class LabelSaveForm { Png, Svg, Pdf, Bmp, Pcx, Wmf, Emf };
struct LabelSaveFormName {
  LabelSaveForm form;
  std::string_view name;
};
inline constexpr LabelSaveFormName kLabelSaveForms[] = {
    {LabelSaveForm::Png, "PNG"}, {LabelSaveForm::Svg, "SVG"}, {LabelSaveForm::Pdf, "PDF"},
    {LabelSaveForm::Bmp, "BMP"}, {LabelSaveForm::Pcx, "PCX"}, {LabelSaveForm::Wmf, "WMF"},
    {LabelSaveForm::Emf, "EMF"}};
// The form a name stands for, in any case; nothing for any other text (blanks included).
std::optional<LabelSaveForm> SaveFormNamed(std::string_view name);
// Writes the picture in the form given under exactly the name given; Failure with the reason
// otherwise, the file replaced whole.
void SaveLabelPicture(const Picture& picture, const std::string& name, LabelSaveForm form);

// Writes the picture as the metafile MetafileFormForName picks, under exactly the name given;
// Failure with the reason otherwise, the file replaced whole.
void SaveLabelMetafile(const Picture& picture, const std::string& name);

// The whole bytes of the label in the newer file forms, for a caller to write (each throws a
// Failure, as the other encoders do, when the picture cannot be written in its form):
//   PNG  the one-bit raster the bitmap export writes (RenderMonoNearest), one pixel a dot, with
//        8000 pixels a metre in its pHYs chunk; a RangeFailure for a label without dots, a
//        ResourceFailure for one beyond the bitmap cap.
//   SVG  vectors in dots (the viewBox) at the label's size in millimetres, text as text with its
//        font, bitmaps as embedded PNG images; a RangeFailure for a label without dots.
//   PDF  one page of exactly the label's size, no margins, drawn by the renderer as vectors with
//        embedded fonts; a RangeFailure for a label without dots.
std::string EncodeLabelPng(const Picture& picture);
std::string EncodeLabelSvg(const Picture& picture);
std::string EncodeLabelPdf(const Picture& picture);

}  // namespace corvantile
