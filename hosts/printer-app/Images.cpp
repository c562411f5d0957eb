/*
 * Decodes the job's file into one image, has PlaceImage reduce it to a bitmap of the label's size,
 * and passes that to SendLabelPage as the job's only page. Driver, image, print options and bitmap
 * are obtained in that order, and a failure at one of them returns through FailJob before
 * JobStarted. JobStarted and JobEnded therefore bracket nothing but the sending.
 */
#include "Images.h"

#include <QImageReader>
#include <memory>
#include <string>

#include "Delivery.h"
#include "Drivers.h"
#include "LabelPages.h"

namespace corvantile::printerapp {
namespace {

struct OptionsDeleter {
  void operator()(pappl_pr_options_t* options) const { papplJobDeletePrintOptions(options); }
};

// orientation-requested as quarter turns counter-clockwise; none and portrait keep the image.
int QuarterTurns(ipp_orient_t orientation) {
  switch (orientation) {
    case IPP_ORIENT_LANDSCAPE:
      return 1;
    case IPP_ORIENT_REVERSE_PORTRAIT:
      return 2;
    case IPP_ORIENT_REVERSE_LANDSCAPE:
      return 3;
    default:
      return 0;
  }
}

// The default takes plain auto and whatever else has no case here: too large an image is shrunk, a
// small one is not enlarged.
Scaling ScalingOf(pappl_scaling_t scaling) {
  switch (scaling) {
    case PAPPL_SCALING_AUTO_FIT:
      return Scaling::AutoFit;
    case PAPPL_SCALING_FILL:
      return Scaling::Fill;
    case PAPPL_SCALING_FIT:
      return Scaling::Fit;
    case PAPPL_SCALING_NONE:
      return Scaling::None;
    default:
      return Scaling::Auto;
  }
}

// No image beyond this many pixels is read (a 100 x 150 mm label is 0.96 million dots).
constexpr int kMaxImageMegabytes = 256;

}  // namespace

bool PrintImageFile(pappl_job_t* job, pappl_device_t* device, void*) {
  const LabelDriver* driver = FindLabelDriver(papplPrinterGetDriverName(papplJobGetPrinter(job)));
  if (driver == nullptr) return FailJob(job, PAPPL_JREASON_ABORTED_BY_SYSTEM, "Unknown driver");
  QImageReader reader(QString::fromLocal8Bit(papplJobGetFilename(job)));
  // Must precede read(), which checks the limit as it allocates. Qt counts decoded megabytes: at 4
  // bytes a pixel, 256 allow about 67 million pixels.
  reader.setAllocationLimit(kMaxImageMegabytes);
  QImage image = reader.read();
  if (image.isNull())
    return FailJob(job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR,
                   "Cannot read the image: " + reader.errorString().toStdString());
  std::unique_ptr<pappl_pr_options_t, OptionsDeleter> options(
      papplJobCreatePrintOptions(job, 1, false));
  if (!options) return FailJob(job, PAPPL_JREASON_ABORTED_BY_SYSTEM, "No print options");
  papplJobSetImpressions(job, 1);
  const TThermalPrinterOptions thermal = JobOptions(job, *driver, options.get());
  // With content left on auto, a JPEG is dithered and a PNG is cut at half; an explicit content
  // choice overrides the format.
  const bool photo = options->print_content_optimize == PAPPL_CONTENT_PHOTO ||
                     (options->print_content_optimize == PAPPL_CONTENT_AUTO &&
                      std::string(papplJobGetFormat(job)) == "image/jpeg");
  MonoBitmap label;
  try {
    // Millimetres become dots here: a 100 x 150 label is 800 x 1200.
    label =
        PlaceImage(image, thermal.LabelWidth * 8, thermal.LabelHeight * 8,
                   QuarterTurns(options->orientation_requested), ScalingOf(options->print_scaling),
                   photo ? PhotoThresholds() : BiLevelThresholds());
  } catch (const std::exception& failure) {
    return FailJob(job, PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, failure.what());
  }
  JobStarted(job);
  const bool sent = SendLabelPage(job, options.get(), device, *driver, label);
  JobEnded(job);
  return sent;
}

}  // namespace corvantile::printerapp
