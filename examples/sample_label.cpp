// Composes a sample label through the label object's C++ interface and writes what it renders
// to a PNG file, with no printer attached.
#include <QDir>
#include <QFile>
#include <QImage>
#include <cstdio>
#include <string>

#include "automation/ErrorInfo.h"
#include "automation/LabelImage.h"
#include "core/Codec.h"
#include "core/graphics/Render.h"
#include "windows/WinPrinter.h"

namespace {

bool Check(HRESULT hr, const char* what) {
  if (SUCCEEDED(hr)) return true;
  auto error = corvantile::LastPublishedError();
  std::fprintf(stderr, "%s failed (0x%08X): %s\n", what, static_cast<unsigned>(hr),
               error ? corvantile::Utf16ToUtf8(error->description).c_str() : "");
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("out");
  corvantile::TLabelImage label;
  bool ok = Check(label.BeginLabel(58, 40), "BeginLabel") &&
            Check(label.DrawRectangle(1, 1, 57, 39, 8), "DrawRectangle") &&
            Check(label.DrawLine(4, 20, 54, 20, 16), "DrawLine") &&
            Check(label.DrawEllipse(10, 4, 48, 16, 3), "DrawEllipse") &&
            Check(label.DrawEllipse(24, 24, 34, 36, 0), "DrawEllipse") &&
            Check(label.EZSetupOptions(7, 3, 1, 2, 5, 0), "EZSetupOptions");
  if (!ok) return 1;
  int32_t width = 0, height = 0;
  label.get_Width(&width);
  label.get_Height(&height);

  QDir().mkpath(outDir);
  QString file = QDir(outDir).filePath("sample_label.png");
  QImage image = corvantile::RenderPicture(label.LabelPicture());
  if (!image.save(file, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", file.toUtf8().constData());
    return 1;
  }
  // The page document the example script saved, printed into a PDF file through the same
  // printing core a printer gets.
  corvantile::TErrorInfo pageErrors;
  corvantile::PageComposer composer(pageErrors, corvantile::DefaultPrinter());
  corvantile::TWinPrinter pages(composer);
  QString document = QDir(outDir).filePath("sample.mxd");
  if (QFile::exists(document)) {
    composer.LoadFromFile(document.toStdU16String());
  } else {
    composer.AddLabel(20, 30, label.LabelPicture());
  }
  corvantile::PrintRequest request;
  request.outputFile = QDir(outDir).filePath("sample-pages.pdf");
  if (pageErrors.ErrorType != 0 || !pages.PrintPages(request)) {
    std::fprintf(stderr, "printing the page document failed: %s\n",
                 corvantile::Cp1251ToUtf8(pageErrors.Description).c_str());
    return 1;
  }
  std::printf("page document of %d pages printed to %s\n", composer.Document().pageCount(),
              request.outputFile.toUtf8().constData());

  const auto& options = label.ThermalPrinter().Options();
  std::printf("label %d x %d mm (%d x %d dots) written to %s\n", width, height,
              label.LabelPicture().width(), label.LabelPicture().height(),
              file.toUtf8().constData());
  std::printf("thermal settings: type %s, darkness %d, gap %d mm, speed %d, forward %d mm\n",
              options.PrinterType.c_str(), options.Darkness, options.LabelGap, options.PrintSpeed,
              options.ForwardPaper);
  return 0;
}
