/*
 * Chooses a file form from a name, encodes the picture in it and hands the finished bytes to
 * WriteFileReplacing. Saving by name alone goes through FormForName, which accepts shortened
 * extensions, and then through the overload that takes a form; only its enhanced metafile branch
 * alters the name. SaveLabelMetafile applies the stricter MetafileFormForName and keeps the name
 * as given.
 */
#include "core/label/Export.h"

#include "core/Codec.h"
#include "core/FileWrite.h"
#include "core/formats/ImageFiles.h"
#include "core/formats/Pcx.h"
#include "core/graphics/Render.h"

namespace corvantile {
namespace {

std::string_view ExtensionOfForm(LabelFileForm form) {
  for (const auto& e : kLabelFileExtensions)
    if (e.form == form) return e.extension;
  return {};
}

}  // namespace

std::string_view ExtensionOf(std::string_view name) {
  size_t slash = name.rfind('/');
  size_t fileStart = slash == std::string_view::npos ? 0 : slash + 1;
  size_t dot = name.rfind('.');
  // A dot in a directory is no extension: in "v1.2/label" the last dot lies before the file name,
  // so the result is empty.
  if (dot == std::string_view::npos || dot < fileStart) return {};
  return name.substr(dot);
}

LabelFileForm FormForName(std::string_view name) {
  std::string ext = UpperAscii(ExtensionOf(name));
  // An empty text would be found at 0 below, making a name without an extension a Windows
  // metafile.
  if (ext.empty()) return LabelFileForm::Emf;
  static const std::string searched = [] {
    std::string text;
    for (const auto& e : kLabelFileExtensions)
      text += (text.empty() ? "" : "@") + std::string(e.extension);
    return text;
  }();
  // Every "." in the joined text opens an entry, so an extension, which starts with one, can only
  // match at an entry's start: ".B" is found at 5, ".P" at 15. ".JPG" gives npos, which no entry's
  // position equals.
  const size_t at = searched.find(ext);
  size_t entry = 0;
  for (const auto& e : kLabelFileExtensions) {
    if (at == entry) return e.form;
    entry += e.extension.size() + 1;
  }
  return LabelFileForm::Emf;
}

std::string EmfFileName(std::string_view name) {
  const std::string_view emf = ExtensionOfForm(LabelFileForm::Emf);
  std::string_view ext = ExtensionOf(name);
  if (ext.empty()) return std::string(name) + std::string(emf);
  // "label.emf" keeps its own spelling, while "label.jpg" becomes "label.EMF".
  if (UpperAscii(ext) == emf) return std::string(name);
  return std::string(name.substr(0, name.size() - ext.size())) + std::string(emf);
}

LabelFileForm MetafileFormForName(std::string_view name) {
  // The whole extension is compared, so "label.w" is an enhanced metafile here though FormForName
  // takes it for a Windows one.
  return UpperAscii(ExtensionOf(name)) == ExtensionOfForm(LabelFileForm::Wmf) ? LabelFileForm::Wmf
                                                                              : LabelFileForm::Emf;
}

void SaveLabelPicture(const Picture& picture, const std::string& name) {
  switch (FormForName(name)) {
    case LabelFileForm::Wmf:
      return SaveLabelPicture(picture, name, LabelSaveForm::Wmf);
    case LabelFileForm::Bmp:
      return SaveLabelPicture(picture, name, LabelSaveForm::Bmp);
    case LabelFileForm::Pcx:
      return SaveLabelPicture(picture, name, LabelSaveForm::Pcx);
    case LabelFileForm::Emf:
      return SaveLabelPicture(picture, EmfFileName(name), LabelSaveForm::Emf);
  }
}

std::optional<LabelSaveForm> SaveFormNamed(std::string_view name) {
  const std::string upper = UpperAscii(name);
  for (const auto& [form, formName] : kLabelSaveForms)
    if (upper == formName) return form;
  return std::nullopt;
}

void SaveLabelPicture(const Picture& picture, const std::string& name, LabelSaveForm form) {
  // There is no default: a form without a case would write nothing and report nothing. Each
  // encoder finishes before WriteFileReplacing is entered, so a throw from it leaves the old file
  // alone.
  switch (form) {
    case LabelSaveForm::Png:
      WriteFileReplacing(name, EncodeLabelPng(picture));
      return;
    case LabelSaveForm::Svg:
      WriteFileReplacing(name, EncodeLabelSvg(picture));
      return;
    case LabelSaveForm::Pdf:
      WriteFileReplacing(name, EncodeLabelPdf(picture));
      return;
    case LabelSaveForm::Bmp:
      WriteFileReplacing(name, EncodeBmp8(RenderMonoNearest(picture)));
      return;
    case LabelSaveForm::Pcx:
      WriteFileReplacing(name, EncodePcx(RenderMonoNearest(picture)));
      return;
    case LabelSaveForm::Wmf:
      WriteFileReplacing(name, EncodeWmf(picture));
      return;
    case LabelSaveForm::Emf:
      WriteFileReplacing(name, EncodeEmf(picture));
      return;
  }
}

void SaveLabelMetafile(const Picture& picture, const std::string& name) {
  if (MetafileFormForName(name) == LabelFileForm::Wmf)
    WriteFileReplacing(name, EncodeWmf(picture));
  else
    WriteFileReplacing(name, EncodeEmf(picture));
}

}  // namespace corvantile
