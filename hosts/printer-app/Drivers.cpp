/*
 * Connects the label drivers to PAPPL. DriverCallback describes a printer and installs the
 * callbacks; a raster job then runs through StartJob, StartPage, WriteLine for its rows, EndPage
 * and EndJob, with a JobPages in the job's data pointer as their shared state. EndPage hands the
 * finished bitmap to SendLabelPage, which turns it into a printer script using JobOptions and
 * writes it to the device. PrintRaw bypasses all that for files already in the printer's language.
 * Both sending paths report to the watch in Delivery, and failures go through FailJob.
 */
#include "Drivers.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Delivery.h"
#include "LabelPages.h"
#include "core/Failure.h"

namespace corvantile::printerapp {
namespace {

// The label sizes every driver lists (those its family takes), in millimetres.
struct LabelSize {
  int32_t width, length;
};
constexpr LabelSize kCommonSizes[] = {{30, 20}, {40, 25}, {43, 25},  {58, 30},   {58, 40},
                                      {58, 60}, {75, 50}, {100, 50}, {100, 100}, {100, 150}};
constexpr LabelSize kDefaultSize{58, 40};

// The vendor settings: the library's thermal settings IPP has no attribute for.
constexpr const char* kLabelGap = "label-gap";
// This offset and the next are signed: DriverCallback offers them from minus to plus the same
// limit.
constexpr const char* kForwardPaper = "forward-paper";
constexpr const char* kBackupPaper = "backup-paper";

// Names that live as long as the process: PAPPL keeps the pointers of the media lists.
const char* Kept(std::string text) {
  // Each string has its own allocation because short strings keep their characters inside the
  // object: in a plain vector of strings, growth would move them and leave PAPPL with dangling
  // pointers. Equal texts share one entry, so repeated calls do not make the list grow.
  static std::vector<std::unique_ptr<std::string>> names;
  static std::mutex guard;
  std::lock_guard lock(guard);
  for (const auto& name : names)
    if (*name == text) return name->c_str();
  names.push_back(std::make_unique<std::string>(std::move(text)));
  return names.back()->c_str();
}

// 58 by 40 gives "om_58x40mm_58x40mm", the self-describing form of name that IPP uses for media.
std::string MediaName(int32_t width, int32_t length) {
  char name[64];
  std::snprintf(name, sizeof name, "om_%dx%dmm_%dx%dmm", width, length, width, length);
  return name;
}

void SetMedia(pappl_media_col_t& media, LabelSize size) {
  // Clearing first leaves the margins at 0, in line with the borderless driver data.
  media = {};
  std::snprintf(media.size_name, sizeof media.size_name, "%s",
                MediaName(size.width, size.length).c_str());
  // PAPPL counts media in hundredths of a millimetre: 58 mm is 5800.
  media.size_width = size.width * 100;
  media.size_length = size.length * 100;
  std::snprintf(media.source, sizeof media.source, "main-roll");
  std::snprintf(media.type, sizeof media.type, "labels");
  media.tracking = PAPPL_MEDIA_TRACKING_GAP;
}

// A job's pages and what the job asked for.
struct JobPages {
  // Borrowed; JobPages does not delete it.
  const LabelDriver* driver = nullptr;
  // Holds a value from StartPage until EndPage. While it is empty, WriteLine and EndPage return
  // false.
  std::optional<PageBits> page;
  bool grey = false;  // rows of 8-bit grey, reduced here
  // One grey row reduced to a bit a pixel, the leftmost pixel in the top bit; reused from row to
  // row.
  std::vector<uint8_t> row;
};

using Attributes = std::unique_ptr<ipp_t, decltype(&ippDelete)>;

// An integer of the printer's attributes as they are set now.
std::optional<int32_t> PrinterInteger(const Attributes& printer, const std::string& name) {
  // Without printer attributes, or when the attribute is missing or not an integer, there is no
  // value and the caller's fallback applies.
  ipp_attribute_t* attribute =
      printer ? ippFindAttribute(printer.get(), name.c_str(), IPP_TAG_INTEGER) : nullptr;
  if (attribute == nullptr) return std::nullopt;
  return ippGetInteger(attribute, 0);
}

// A vendor setting of the job: the job's own value, else the printer's default.
int32_t VendorInteger(const Attributes& printer, const pappl_pr_options_t* options,
                      const char* name, int32_t fallback) {
  // The job's text counts only if all of it is a number that fits 32 bits. "3" is taken; "3mm" or
  // an empty text is passed over, and the printer's "-default" attribute decides.
  if (const char* value = cupsGetOption(name, options->num_vendor, options->vendor)) {
    char* end = nullptr;
    long number = std::strtol(value, &end, 10);
    if (*value != '\0' && end != nullptr && *end == '\0' && number >= INT32_MIN &&
        number <= INT32_MAX)
      return static_cast<int32_t>(number);
  }
  return PrinterInteger(printer, std::string(name) + "-default").value_or(fallback);
}

}  // namespace

// Gathers the thermal settings from three places: the media size, speed and relative darkness from
// the job's options, the configured darkness from the printer, and the vendor settings from the
// job first and the printer second. job may be null; then there are no printer attributes and the
// fallbacks apply.
TThermalPrinterOptions JobOptions(pappl_job_t* job, const LabelDriver& driver,
                                  const pappl_pr_options_t* options) {
  TThermalPrinterOptions thermal;
  thermal.PrinterType = std::string(driver.familyName);
  thermal.LabelWidth = WholeMillimetres(options->media.size_width);
  thermal.LabelHeight = WholeMillimetres(options->media.size_length);
  // The printer's settings as they are now: the job's options carry only the vendor values the
  // job sent, and the darkness the driver began with.
  const Attributes printer(
      job != nullptr ? papplPrinterGetDriverAttributes(papplJobGetPrinter(job)) : nullptr,
      ippDelete);
  // The darkness set on the printer and the job's own adjustment to it are separate numbers;
  // DarknessLevel combines them into one level.
  const int32_t configured =
      PrinterInteger(printer, "printer-darkness-configured").value_or(options->darkness_configured);
  thermal.Darkness = DarknessLevel(configured, options->print_darkness);
  thermal.PrintSpeed = SpeedLevel(options->print_speed);
  thermal.LabelGap =
      kLabelGapRange.Apply(VendorInteger(printer, options, kLabelGap, kLabelGapRange.fallback));
  // Continuous stock has no gap: the pitch is the label's height.
  if (options->media.tracking == PAPPL_MEDIA_TRACKING_CONTINUOUS ||
      std::string_view(options->media.type) == "continuous")
    thermal.LabelGap = 0;
  thermal.ForwardPaper =
      kPaperOffsetRange.ApplyToMagnitude(VendorInteger(printer, options, kForwardPaper, 0));
  thermal.BackupPaper =
      kPaperOffsetRange.ApplyToMagnitude(VendorInteger(printer, options, kBackupPaper, 0));
  return thermal;
}

// Returns false only when the job has failed, with the reason already set by FailJob. A cancelled
// job returns true.
bool SendLabelPage(pappl_job_t* job, const pappl_pr_options_t* options, pappl_device_t* device,
                   const LabelDriver& driver, const MonoBitmap& page) {
  const TThermalPrinterOptions thermal = JobOptions(job, driver, options);
  PageScript script;
  try {
    // The copies are part of the script, so the page is sent once. A count of 0 is raised to 1.
    script = LabelScript(page, std::max(options->copies, 1), thermal);
  } catch (const std::exception& failure) {
    return FailJob(job, PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, failure.what());
  }
  // A page can be turned down by an exception or by a refusal text; both end the job with the same
  // reason.
  if (!script.refusal.empty())
    return FailJob(job, PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, script.refusal);
  // From here until the matching call with false, the timer may cut the connection if no progress
  // is reported.
  JobWriting(job, true);
  bool sent = script.pieces.bytes().forEachPiece([&](std::string_view piece) {
    // Long pieces go in parts, so that a cancel stops the job between them.
    for (size_t at = 0; at < piece.size(); at += 65536) {
      if (papplJobIsCanceled(job)) return false;
      // A piece of 150000 bytes goes out as 65536, 65536 and 18928, each reported as progress.
      size_t part = std::min<size_t>(65536, piece.size() - at);
      if (papplDeviceWrite(device, piece.data() + at, part) < 0) return false;
      JobProgressed(job);
    }
    return true;
  });
  if (sent) papplDeviceFlush(device);
  JobWriting(job, false);  // what is left to wait for, AwaitDelivery bounds itself
  // Tested before sent, because a cancel also stops the sending loop; otherwise a cancelled job
  // would be reported as a printer failure.
  if (papplJobIsCanceled(job)) return true;
  std::string reason;
  if (sent && !AwaitDelivery(job, reason))
    return FailJob(job, PAPPL_JREASON_ERRORS_DETECTED, reason);
  if (!sent)
    return FailJob(job, PAPPL_JREASON_ERRORS_DETECTED,
                   "The printer did not take the label (" +
                       std::string(papplPrinterGetDeviceURI(papplJobGetPrinter(job))) +
                       "): the connection failed or it took no data for " +
                       std::to_string(DeviceTimeout()) + " s");
  // PAPPL adds this number to the count so far, so each page sent adds one, whatever its copies.
  papplJobSetImpressionsCompleted(job, 1);
  return true;
}

// Records the reason in the log, the job's message and its state reasons. It returns false so that
// a callback can fail with a single return statement.
bool FailJob(pappl_job_t* job, pappl_jreason_t reason, const std::string& message) {
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", message.c_str());
  papplJobSetMessage(job, "%s", message.c_str());
  papplJobSetReasons(job, reason, PAPPL_JREASON_NONE);
  return false;
}

namespace {

// Valid only between StartJob and EndJob; outside them the data pointer is null and must not be
// dereferenced.
JobPages& PagesOf(pappl_job_t* job) {
  return *static_cast<JobPages*>(papplJobGetData(job));
}

// Runs once per raster job. The unique_ptr frees the pages if the driver is unknown; after release
// the job's data pointer is the sole owner until EndJob takes it back.
bool StartJob(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*) {
  auto pages = std::make_unique<JobPages>();
  pages->driver = FindLabelDriver(papplPrinterGetDriverName(papplJobGetPrinter(job)));
  if (pages->driver == nullptr)
    return FailJob(job, PAPPL_JREASON_ABORTED_BY_SYSTEM, "Unknown driver");
  papplJobSetData(job, pages.release());
  JobStarted(job);
  return true;
}

bool StartPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*, unsigned) {
  JobPages& pages = PagesOf(job);
  const auto& header = options->header;
  // PAPPL's page is the medium's; a metre of label either way is more than any family takes.
  if (header.cupsWidth == 0 || header.cupsHeight == 0 || header.cupsWidth > 8000 ||
      header.cupsHeight > 8000)
    return FailJob(job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, "Page of an impossible size");
  // One bit goes straight into the page and eight bits are dithered in WriteLine; no other depth
  // has a path there.
  if (header.cupsBitsPerPixel != 1 && header.cupsBitsPerPixel != 8)
    return FailJob(
        job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR,
        "Pages of " + std::to_string(header.cupsBitsPerPixel) + " bits a pixel are not printed");
  try {
    // Replaces any earlier page. The constructor may throw for a size it does not take, and the
    // exception must not escape into PAPPL, which is C.
    pages.page.emplace(static_cast<int32_t>(header.cupsWidth),
                       static_cast<int32_t>(header.cupsHeight));
  } catch (const std::exception& failure) {
    return FailJob(job, PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, failure.what());
  }
  pages.grey = header.cupsBitsPerPixel == 8;
  papplLogJob(job, PAPPL_LOGLEVEL_DEBUG, "Page of %ux%u dots, %u bits a pixel, colour space %d",
              header.cupsWidth, header.cupsHeight, header.cupsBitsPerPixel,
              static_cast<int>(header.cupsColorSpace));
  // Rounds up to whole bytes: 464 dots take 58 bytes, 465 take 59.
  pages.row.assign((header.cupsWidth + 7) / 8, 0);
  return true;
}

bool WriteLine(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*, unsigned y,
               const unsigned char* line) {
  JobPages& pages = PagesOf(job);
  // Without a page there is nowhere to put the row.
  if (!pages.page) return false;
  const unsigned width = options->header.cupsWidth;
  if (!pages.grey) {
    pages.page->SetRow(static_cast<int32_t>(y), line, (width + 7) / 8);
    return true;
  }
  // Grey rows, white 255 (sGray) or black 255 (device black), through the job's dither array.
  const bool blackIsHigh = options->header.cupsColorSpace == CUPS_CSPACE_K;
  // The loop below only sets bits, so those of the previous row have to go first.
  std::fill(pages.row.begin(), pages.row.end(), 0);
  // The dither array is a 16 by 16 tile repeated across the page; & 15 picks the position in it.
  const unsigned char* threshold = options->dither[y & 15];
  for (unsigned x = 0; x < width; ++x) {
    // Brings both colour spaces to one scale where 255 is full black. An sGray value of 200
    // becomes ink 55 and prints where the threshold is below 55; white becomes 0 and never prints.
    unsigned ink = blackIsHigh ? line[x] : 255u - line[x];
    // Pixel 10 is in byte 1, bit 0x80 >> 2, which is 0x20.
    if (ink > threshold[x & 15]) pages.row[x / 8] |= static_cast<uint8_t>(0x80 >> (x & 7));
  }
  pages.page->SetRow(static_cast<int32_t>(y), pages.row.data(), pages.row.size());
  return true;
}

bool EndPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned) {
  JobPages& pages = PagesOf(job);
  if (!pages.page) return false;
  // Takes the page out of the job's state before sending, so a late row finds none to write to.
  // The local object keeps the bits alive until SendLabelPage returns.
  const PageBits page = std::move(*pages.page);
  pages.page.reset();
  return SendLabelPage(job, options, device, *pages.driver, page.Bits());
}

bool EndJob(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*) {
  // Takes ownership back from the job, so the pages are freed on return. The data pointer is then
  // cleared so that it does not dangle.
  std::unique_ptr<JobPages> pages(static_cast<JobPages*>(papplJobGetData(job)));
  papplJobSetData(job, nullptr);
  JobEnded(job);
  return true;
}

// A document in the printer's own language goes out as it came.
bool PrintRaw(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t* device) {
  int fd = open(papplJobGetFilename(job), O_RDONLY);
  if (fd < 0) return FailJob(job, PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, "Cannot read the job");
  // This path does not use StartJob and EndJob, so it tells the watch of the start and end itself.
  // Starting only after the file has opened means that the early return leaves no entry behind.
  JobStarted(job);
  JobWriting(job, true);
  char buffer[65536];
  ssize_t bytes;
  bool sent = true;
  while (sent && (bytes = read(fd, buffer, sizeof buffer)) > 0) {
    // A cancel and a failed write both end the loop with sent false; the test further down tells
    // them apart, so that a cancelled job is not reported as failed.
    sent = !papplJobIsCanceled(job) && papplDeviceWrite(device, buffer, size_t(bytes)) >= 0;
    JobProgressed(job);
  }
  close(fd);
  if (sent) papplDeviceFlush(device);
  JobWriting(job, false);
  std::string reason;
  if (sent && !papplJobIsCanceled(job) && !AwaitDelivery(job, reason)) sent = false;
  // Comes before both returns, so the watch forgets the job whether or not it was sent.
  JobEnded(job);
  if (!sent && !papplJobIsCanceled(job))
    return FailJob(job, PAPPL_JREASON_ERRORS_DETECTED,
                   reason.empty() ? "The printer did not take the job" : reason);
  // The contents are not examined for pages, so the whole document counts as one impression.
  papplJobSetImpressions(job, 1);
  papplJobSetImpressionsCompleted(job, 1);
  return true;
}

// These printers have no light, sound or display: they make themselves known by feeding one
// blank label.
void Identify(pappl_printer_t* printer, pappl_identify_actions_t, const char*) {
  const LabelDriver* driver = FindLabelDriver(papplPrinterGetDriverName(printer));
  if (driver == nullptr) return;
  // Null means that the device cannot be had at the moment; the request is then dropped without an
  // error.
  pappl_device_t* device = papplPrinterOpenDevice(printer);
  if (device == nullptr) return;
  // The feed command depends on the printer's family. It is a view without a promised terminator,
  // so its size goes along.
  std::string_view feed = FamilyOf(*driver).paper.formFeed;
  papplDeviceWrite(device, feed.data(), feed.size());
  papplDeviceFlush(device);
  papplPrinterCloseDevice(printer);
}

bool Status(pappl_printer_t* printer) {
  // Direct thermal labels: the stock is the one supply, its level unknown to the printer.
  pappl_supply_t supply{};
  supply.color = PAPPL_SUPPLY_COLOR_NO_COLOR;
  std::snprintf(supply.description, sizeof supply.description, "Labels");
  supply.is_consumed = true;
  supply.level = -1;
  supply.type = PAPPL_SUPPLY_TYPE_OTHER;
  papplPrinterSetSupplies(printer, 1, &supply);
  return true;
}

void CopyThresholds(pappl_dither_t& dither, const Thresholds& thresholds) {
  // Row first, then column, the same order in which WriteLine reads the thresholds.
  for (size_t y = 0; y < 16; ++y)
    for (size_t x = 0; x < 16; ++x)
      dither[y][x] = thresholds[y][x];
}

// Publishes a setting as a pair: "label-gap" becomes "label-gap-default" and
// "label-gap-supported". VendorInteger builds the first of these names again to read the value
// back.
void AddRange(ipp_t* attributes, const char* name, int low, int high, int fallback) {
  ippAddInteger(attributes, IPP_TAG_PRINTER, IPP_TAG_INTEGER,
                (std::string(name) + "-default").c_str(), fallback);
  ippAddRange(attributes, IPP_TAG_PRINTER, (std::string(name) + "-supported").c_str(), low, high);
}

// Static, because DriverList hands out a pointer to it; sized by the driver table, so a new driver
// needs no change here.
pappl_pr_driver_t kDriverList[std::size(kLabelDrivers)];

}  // namespace

pappl_pr_driver_t* DriverList() {
  // PAPPL reads the names as C strings, so the texts in the driver table must end in a NUL right
  // after the view.
  for (size_t i = 0; i < std::size(kLabelDrivers); ++i)
    kDriverList[i] = {kLabelDrivers[i].name.data(), kLabelDrivers[i].makeAndModel.data(), nullptr,
                      nullptr};
  return kDriverList;
}

int DriverCount() {
  return static_cast<int>(std::size(kLabelDrivers));
}

// Fills in what PAPPL needs to know of one driver. An unknown or null name returns false before
// data or attributes are touched.
bool DriverCallback(pappl_system_t*, const char* driverName, const char*, const char*,
                    pappl_pr_driver_data_t* data, ipp_t** attributes, void*) {
  const LabelDriver* driver = FindLabelDriver(driverName != nullptr ? driverName : "");
  if (driver == nullptr) return false;
  data->rstartjob_cb = StartJob;
  data->rstartpage_cb = StartPage;
  data->rwriteline_cb = WriteLine;
  data->rendpage_cb = EndPage;
  data->rendjob_cb = EndJob;
  data->printfile_cb = PrintRaw;
  data->identify_cb = Identify;
  data->status_cb = Status;
  // Only the pointer is stored, so the format text must outlive the printer and end in a NUL.
  data->format = driver->format.data();
  std::snprintf(data->make_and_model, sizeof data->make_and_model, "%s",
                driver->makeAndModel.data());
  data->ppm = 10;
  data->kind = PAPPL_KIND_LABEL;
  data->has_supplies = true;
  data->orient_default = IPP_ORIENT_PORTRAIT;
  data->color_supported = PAPPL_COLOR_MODE_MONOCHROME;
  data->color_default = PAPPL_COLOR_MODE_MONOCHROME;
  data->content_default = PAPPL_CONTENT_AUTO;
  data->quality_default = IPP_QUALITY_NORMAL;
  data->scaling_default = PAPPL_SCALING_AUTO;
  data->raster_types =
      PAPPL_PWG_RASTER_TYPE_BLACK_1 | PAPPL_PWG_RASTER_TYPE_BLACK_8 | PAPPL_PWG_RASTER_TYPE_SGRAY_8;
  data->force_raster_type = PAPPL_PWG_RASTER_TYPE_BLACK_1;
  data->duplex = PAPPL_DUPLEX_NONE;
  data->sides_supported = PAPPL_SIDES_ONE_SIDED;
  data->sides_default = PAPPL_SIDES_ONE_SIDED;
  data->num_resolution = 1;
  data->x_resolution[0] = data->y_resolution[0] = kDotsPerInch;
  data->x_default = data->y_default = kDotsPerInch;
  // With no margins, the page PAPPL renders covers the whole label.
  data->borderless = true;
  data->left_right = data->bottom_top = 0;
  CopyThresholds(data->gdither, BiLevelThresholds());
  CopyThresholds(data->pdither, PhotoThresholds());

  // Lists the common sizes that lie within the driver's limits on both sides. With the two custom
  // entries below, the list has at most 12 names.
  int count = 0;
  for (LabelSize size : kCommonSizes)
    if (size.width >= driver->narrowestMm && size.width <= driver->widestMm &&
        size.length >= driver->shortestMm && size.length <= driver->longestMm)
      data->media[count++] = Kept(MediaName(size.width, size.length));
  // This pair is not a size to choose but the bounds for custom sizes: the smallest and the
  // largest label the driver takes.
  data->media[count++] = Kept("custom_min_" + std::to_string(driver->narrowestMm) + "x" +
                              std::to_string(driver->shortestMm) + "mm");
  data->media[count++] = Kept("custom_max_" + std::to_string(driver->widestMm) + "x" +
                              std::to_string(driver->longestMm) + "mm");
  data->num_media = count;
  data->num_source = 1;
  data->source[0] = "main-roll";
  // A new printer starts with 58 by 40 mm labels loaded, and the default is a copy of the same
  // medium.
  SetMedia(data->media_ready[0], kDefaultSize);
  data->media_default = data->media_ready[0];
  // The second type is always filled in but counts only when num_type is 2. It has to agree with
  // tracking_supported below, since both announce continuous stock.
  data->num_type = driver->saysGaps ? 2 : 1;
  data->type[0] = "labels";
  data->type[1] = "continuous";
  data->tracking_supported = driver->saysGaps
                                 ? PAPPL_MEDIA_TRACKING_GAP | PAPPL_MEDIA_TRACKING_CONTINUOUS
                                 : PAPPL_MEDIA_TRACKING_GAP;
  data->mode_configured = PAPPL_LABEL_MODE_TEAR_OFF;
  data->mode_supported = PAPPL_LABEL_MODE_TEAR_OFF;
  // The two entries are the ends of a range, the lower speed first.
  data->speed_supported[0] = kSpeedOf[1];
  data->speed_supported[1] = kSpeedOf[2];
  data->speed_default = kSpeedOf[kPrintSpeedRange.fallback];
  // The configured darkness is a percentage, and a job's own darkness is an adjustment to it, so
  // the default adjustment is 0.
  data->darkness_configured = DarknessPercent(kDarknessRange.fallback);
  data->darkness_default = 0;
  // A number of levels, not the highest one: levels 0 to high make high + 1.
  data->darkness_supported = kDarknessRange.high + 1;
  data->identify_supported = PAPPL_IDENTIFY_ACTIONS_SOUND;
  data->identify_default = PAPPL_IDENTIFY_ACTIONS_SOUND;

  // Each vendor name needs its AddRange call below. A setting added to one place only would be
  // either announced without limits or not taken from jobs.
  data->num_vendor = 0;
  data->vendor[data->num_vendor++] = kLabelGap;
  data->vendor[data->num_vendor++] = kForwardPaper;
  data->vendor[data->num_vendor++] = kBackupPaper;
  *attributes = ippNew();
  AddRange(*attributes, kLabelGap, kLabelGapRange.low, kLabelGapRange.high,
           kLabelGapRange.fallback);
  // The lower limit is the negated upper one, so the paper can be shifted either way; 0 leaves it
  // where it is.
  AddRange(*attributes, kForwardPaper, -kPaperOffsetRange.high, kPaperOffsetRange.high, 0);
  AddRange(*attributes, kBackupPaper, -kPaperOffsetRange.high, kPaperOffsetRange.high, 0);
  ippAddString(*attributes, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "print-rendering-intent-default",
               nullptr, "auto");
  ippAddString(*attributes, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "print-rendering-intent-supported",
               nullptr, "auto");
  // What IPP Everywhere asks every printer to say, though none of it applies to one-sided
  // labels: no preferred attributes, the overrides' minimum, and the back side of duplex
  // rasters as is.
  ippAddBoolean(*attributes, IPP_TAG_PRINTER, "preferred-attributes-supported", 0);
  static const char* const kOverrides[] = {"document-number", "pages"};
  ippAddStrings(*attributes, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "overrides-supported", 2, nullptr,
                kOverrides);
  ippAddString(*attributes, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "pwg-raster-document-sheet-back",
               nullptr, "normal");
  return true;
}

// Chooses a driver by looking for a model name anywhere in the device ID. The first match wins, so
// the order of the tests matters if an ID holds more than one of them. The results must be names
// that FindLabelDriver knows; null means that no driver fits.
const char* AutoAddCallback(const char*, const char*, const char* deviceId, void*) {
  if (deviceId == nullptr) return nullptr;
  std::string_view id = deviceId;
  if (id.find("CLP-521") != std::string_view::npos) return "citizen521";
  if (id.find("EZ2") != std::string_view::npos) return "ez2";
  if (id.find("EZ4") != std::string_view::npos) return "ez4";
  return nullptr;
}

}  // namespace corvantile::printerapp
