// The members of ILabelImage, ILabelImage2 and ILabelImage3 in interface order: the one place a
// member is written. Its row gives the interface it belongs to, the DISPID, name, kind,
// parameters and clearing rule; the function it calls is the label object's function of the same
// name (get_ or put_ in front for a property, see FunctionName). Each later interface derives from
// the one before, so its rows follow that one's and its function table continues that one's.
// corvantile_make_interface (InterfaceMain.cpp) makes the interfaces' declarations in the
// public header, the COM object's forwarders, the label object's declarations and the function
// list of dispatch from the rows; the operation frame takes its clearing rule from them, and the
// type library description and the interface reference for users are made from them. Each row
// carries what the reference says of it, so a member cannot change without its description in
// sight.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/Messages.h"
#include "core/thermal/ThermalPrinterTypes.h"
#include "corvantile/com.h"

namespace corvantile {

enum class MemberKind : uint8_t { Method, PropertyGet, PropertyPut };
// The interfaces of the class, oldest first: ILabelImage as it was published, ILabelImage2 with
// the two-dimensional symbols, and ILabelImage3 with the saving of further file forms. Each
// derives from the one before and carries the members added since. The class's default
// interface is the newest. A published interface never changes: new members go to a new one.
enum class Interface : uint8_t { ILabelImage, ILabelImage2, ILabelImage3 };
inline constexpr Interface kInterfaces[] = {Interface::ILabelImage, Interface::ILabelImage2,
                                            Interface::ILabelImage3};
inline constexpr Interface kDefaultInterface = Interface::ILabelImage3;

constexpr std::string_view InterfaceName(Interface i) {
  switch (i) {
    case Interface::ILabelImage:
      return "ILabelImage";
    case Interface::ILabelImage2:
      return "ILabelImage2";
    case Interface::ILabelImage3:
      return "ILabelImage3";
  }
  return "?";
}
// The interface an interface derives from: the one before it, IDispatch for the first.
constexpr std::string_view BaseName(Interface i) {
  return i == Interface::ILabelImage
             ? "IDispatch"
             : InterfaceName(static_cast<Interface>(static_cast<uint8_t>(i) - 1));
}

enum class ParamType : uint8_t { Long, String, Variant };

// A value type as the type library writes it.
constexpr std::string_view IdlTypeName(ParamType type) {
  switch (type) {
    case ParamType::Long:
      return "long";
    case ParamType::String:
      return "BSTR";
    case ParamType::Variant:
      return "VARIANT";
  }
  return "?";
}

// A value type as the reference names it.
constexpr std::string_view TypeWord(ParamType type) {
  switch (type) {
    case ParamType::Long:
      return "long";
    case ParamType::String:
      return "string";
    case ParamType::Variant:
      return "variant";
  }
  return "?";
}

struct Param {
  std::string_view name;
  ParamType type;
  std::string_view unit;  // for the reference: the unit or form of the value
};

// A description an operation writes into the error state, always with ErrorType 1.
struct RecordedError {
  std::string_view text;      // word for word as recorded; empty when no fixed text leads
  std::string_view followed;  // what follows the text directly; empty when it stands alone
  std::string_view when;
};

// The reference text of one member, in our own words.
struct MemberDoc {
  std::string_view summary;           // what it does, in two or three sentences
  std::string_view value = {};        // a property's value: its unit or meaning
  std::string_view substitutes = {};  // values clamped or replaced; empty when none
  std::span<const RecordedError> records = {};
  std::string_view fails = {};     // when the call itself fails with an automation error
  std::string_view clearing = {};  // a note where "clears first: yes/no" says too little
};

struct Member {
  DISPID dispid;
  std::string_view name;
  MemberKind kind;
  bool clears;                        // clears the error state as its first step
  std::span<const Param> params;      // methods only
  ParamType value = ParamType::Long;  // the value of a property get or put
  MemberDoc doc = {};
  Interface owner = Interface::ILabelImage;  // the interface that declares it
};

namespace params {
using P = Param;
constexpr ParamType L = ParamType::Long, S = ParamType::String, V = ParamType::Variant;
inline constexpr std::string_view kMm = "mm";
inline constexpr std::string_view kPoints = "points";
inline constexpr std::string_view kFace = "font face name";
inline constexpr std::string_view kStyle = "style words";
inline constexpr std::string_view kCharSet = "character-set code";
inline constexpr std::string_view kFlag = "flag, on only when 1";
inline constexpr std::string_view kFile = "file name";
inline constexpr std::string_view kKeyword = "destination keyword";
inline constexpr std::string_view kWhere = "port number, printer name or file name";
inline constexpr std::array<P, 2> kSize{{{"Width", L, kMm}, {"Height", L, kMm}}};
inline constexpr std::array<P, 14> kDrawText{{{"Left", L, kMm},
                                              {"Top", L, kMm},
                                              {"Right", L, kMm},
                                              {"Bottom", L, kMm},
                                              {"Text", S, "text, line breaks start new lines"},
                                              {"FontName", S, kFace},
                                              {"FontSize", L, kPoints},
                                              {"FontStyle", S, kStyle},
                                              {"FontCharSet", L, kCharSet},
                                              {"Rotation", L, "degrees, counter-clockwise"},
                                              {"HAlign", L, "alignment code 1-4"},
                                              {"VAlign", L, "alignment code 1-3"},
                                              {"WordWrap", L, kFlag},
                                              {"WordBreak", L, kFlag}}};
inline constexpr std::array<P, 6> kDrawImage{{{"FileName", S, "file name of a BMP image"},
                                              {"Left", L, kMm},
                                              {"Top", L, kMm},
                                              {"Right", L, kMm},
                                              {"Bottom", L, kMm},
                                              {"Rotation", L, "degrees, clockwise"}}};
inline constexpr std::array<P, 5> kShape{{{"Left", L, kMm},
                                          {"Top", L, kMm},
                                          {"Right", L, kMm},
                                          {"Bottom", L, kMm},
                                          {"LineSize", L, "dots, 8 to the mm"}}};
inline constexpr std::array<P, 13> kDrawBarcode{{{"Left", L, kMm},
                                                 {"Top", L, kMm},
                                                 {"Right", L, kMm},
                                                 {"Bottom", L, kMm},
                                                 {"Rotation", L, "degrees, counter-clockwise"},
                                                 {"BarCodeType", L, "barcode type number"},
                                                 {"BarCodeValue", S, "text to encode"},
                                                 {"StartStopLines", L, kFlag},
                                                 {"ShowText", L, kFlag},
                                                 {"FontName", S, kFace},
                                                 {"FontSize", L, kPoints},
                                                 {"FontStyle", S, kStyle},
                                                 {"FontCharSet", L, kCharSet}}};
inline constexpr std::array<P, 11> kDrawPdf417{
    {{"Left", L, kMm},
     {"Top", L, kMm},
     {"Right", L, kMm},
     {"Bottom", L, kMm},
     {"Rotation", L, "degrees, counter-clockwise"},
     {"Value", S, "text to encode"},
     {"Mode", L, "0 text, 1 bytes, 2 hex digits, 3 digits, 4 automatic compaction"},
     {"Cols", L, "data columns 1-30, 0 automatic"},
     {"Rows", L, "rows 3-90, 0 automatic"},
     {"SecurityLevel", L, "0 automatic, 1-9 error correction levels 0-8"},
     {"Truncated", L, kFlag}}};
inline constexpr std::array<P, 8> kDraw2DBarcode{
    {{"Left", L, kMm},
     {"Top", L, kMm},
     {"Right", L, kMm},
     {"Bottom", L, kMm},
     {"Rotation", L, "degrees, counter-clockwise"},
     {"Symbology", L, "symbology code 1-5"},
     {"Value", S, "text, or GS1 element strings in brackets"},
     {"Options", S, "key=value pairs separated by ;"}}};
inline constexpr std::array<P, 1> kFileName{{{"FileName", S, kFile}}};
inline constexpr std::array<P, 2> kSaveAs{
    {{"FileName", S, kFile}, {"Format", S, "PNG, SVG, PDF, BMP, PCX, WMF or EMF"}}};
inline constexpr std::array<P, 3> kPrint{{{"CopyCount", L, "number of copies"},
                                          {"DestinationType", V, kKeyword},
                                          {"Destination", V, kWhere}}};
inline constexpr std::array<P, 6> kSetup{{{"Darkness", L, "darkness step"},
                                          {"LabelGap", L, kMm},
                                          {"PrintSpeed", L, "speed step"},
                                          {"PrinterType", L, "printer type code"},
                                          {"ForwardPaper", L, kMm},
                                          {"BackupPaper", L, kMm}}};
inline constexpr std::array<P, 3> kFeed{
    {{"Value", L, kMm}, {"DestinationType", V, kKeyword}, {"Destination", V, kWhere}}};
inline constexpr std::array<P, 2> kDestination{
    {{"DestinationType", V, kKeyword}, {"Destination", V, kWhere}}};
inline constexpr std::array<P, 2> kPosition{{{"Left", L, kMm}, {"Top", L, kMm}}};
inline constexpr std::array<P, 3> kCustomPage{
    {{"PageWidth", L, kMm}, {"PageHeight", L, kMm}, {"Orientation", L, "orientation code"}}};
inline constexpr std::array<P, 7> kWinDrawText{{{"Left", L, kMm},
                                                {"Top", L, kMm},
                                                {"Text", S, "text, one line"},
                                                {"FontName", S, kFace},
                                                {"FontSize", L, kPoints},
                                                {"FontStyle", S, kStyle},
                                                {"FontCharSet", L, kCharSet}}};
inline constexpr std::array<P, 2> kPageSize{
    {{"PaperSize", L, "paper code 1-8"}, {"Orientation", L, "orientation code"}}};
}  // namespace params

// Reference texts made at compile time from the constants the code itself uses, so that the
// reference cannot state another rule than the one the setters follow.
namespace prose {
struct Text {
  char data[512]{};
  std::size_t size = 0;
  constexpr Text& operator<<(std::string_view s) {
    for (char c : s)
      data[size++] = c;
    return *this;
  }
  constexpr Text& operator<<(int32_t v) {
    char digits[12]{};
    std::size_t n = 0;
    const bool negative = v < 0;
    int64_t rest = negative ? -int64_t{v} : int64_t{v};
    do {
      digits[n++] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    } while (rest != 0);
    if (negative) data[size++] = '-';
    while (n > 0)
      data[size++] = digits[--n];
    return *this;
  }
  constexpr std::string_view view() const { return {data, size}; }
};
// "0-7 becomes 5", "1 or 2 becomes 2": the range and what replaces a value outside it.
constexpr Text& Range(Text& t, const SettingRange& r) {
  if (r.high == r.low + 1) return t << r.low << " or " << r.high;
  return t << r.low << "-" << r.high;
}
inline constexpr Text kSetupRules = [] {
  Text t;
  t << "As the properties: Darkness outside ";
  Range(t, kDarknessRange) << " becomes " << kDarknessRange.fallback << ", LabelGap outside ";
  Range(t, kLabelGapRange) << " becomes " << kLabelGapRange.fallback << ", PrintSpeed other than ";
  Range(t, kPrintSpeedRange) << " becomes " << kPrintSpeedRange.fallback
                             << ", PrinterType other than 2 or 3 becomes 1 (EZ2), paper offsets "
                                "of a magnitude outside ";
  Range(t, kPaperOffsetRange) << " become " << kPaperOffsetRange.fallback << ".";
  return t;
}();
// "A value outside 0-7 stores 5.": what the setter keeps and what it stores for the rest.
constexpr Text StoresRule(std::string_view lead, const SettingRange& r) {
  Text t;
  t << lead;
  Range(t, r) << " stores " << r.fallback << ".";
  return t;
}
inline constexpr Text kDarknessRule = StoresRule("A value outside ", kDarknessRange);
inline constexpr Text kLabelGapRule = StoresRule("A value outside ", kLabelGapRange);
inline constexpr Text kPrintSpeedRule = StoresRule("A value other than ", kPrintSpeedRange);
inline constexpr Text kPaperOffsetRule =
    StoresRule("A value of a magnitude outside ", kPaperOffsetRange);
inline constexpr Text kErrorTypeSummary = [] {
  Text t;
  t << "0 when no failure is recorded, 1 when an operation recorded one, 2 when the object was "
       "created on a system without installed printers. Type 2 comes with the description \""
    << messages::kNoPrintersText
    << "\", and the first operation that clears the error state removes it.";
  return t;
}();
inline constexpr Text kSetupDialogSummary = [] {
  Text t;
  t << "Opens the modal thermal printer setup dialog for printer type, port LPT1 to LPT5, "
       "darkness, gap, speed and paper offsets; \""
    << messages::kSaveButton << "\" keeps the changes for this object and \""
    << messages::kCancelButton
    << "\" drops them. Without a display it closes at once, as if cancelled.";
  return t;
}();
inline constexpr Text kAboutSummary = [] {
  Text t;
  t << "Shows the modal about box \"" << messages::kAboutCaption
    << "\" with the version, and returns when it is closed. A box that cannot be shown is not "
       "reported; without a display it is written to standard error.";
  return t;
}();
}  // namespace prose

// The descriptions the operations record, shared where operations share a writer.
namespace records {
using R = RecordedError;
inline constexpr std::string_view kMessage = "the failure's message";
inline constexpr std::string_view kPortText =
    "the port name, then \". \", then the system's text for the error";
inline constexpr std::string_view kPrinterText =
    "the printer name, then \". \", then the reason CUPS gives";
inline constexpr std::array<R, 1> kDrawText{
    {{messages::kTextFailed, kMessage,
      "the text cannot be laid out or drawn, for example when a box corner or a box side is "
      "out of range"}}};
inline constexpr std::array<R, 2> kDrawImage{
    {{messages::kImageBadName, "the file name as given",
      "the name is blank, no file exists under it or it names a folder; nothing is drawn"},
     {messages::kImageFailed, kMessage,
      "the file is not a readable BMP image, or the image cannot be drawn"}}};
inline constexpr std::array<R, 1> kDrawBarcode{
    {{messages::kBarcodeFailed, kMessage,
      "a corner is out of range or an encoder cannot convert the value"}}};
inline constexpr std::array<R, 2> kDraw2D{
    {{messages::kBarcodeFailed, "the reason in words, as LastBarcodeError gives it",
      "the symbology cannot take the value or an option, or the box is too small for one dot a "
      "module; the refusal mark is drawn"},
     {messages::kBarcodeFailed, kMessage, "a corner is out of range"}}};
inline constexpr std::array<R, 2> kSaveLabel{
    {{messages::kSaveNoName, {}, "the name is blank; nothing is written"},
     {messages::kSaveFailed, kMessage,
      "the file cannot be written (no such folder, no permission, disk full, a FIFO whose "
      "reader takes nothing for 30 s)"}}};
inline constexpr std::array<R, 3> kSaveLabelAs{
    {kSaveLabel[0],
     {messages::kSaveFailed,
      "\"unknown format (PNG, SVG, PDF, BMP, PCX, WMF or EMF): \" and the Format given",
      "Format names none of the forms; nothing is written"},
     kSaveLabel[1]}};
inline constexpr std::array<R, 1> kPreview{
    {{{},
      "the thermal printer's own description, as for EZPrintLabel",
      "printing from the window failed; the window also shows it in a message box"}}};
// The destination-type text and the writers of ports and raw jobs; every job may log.
inline constexpr std::array<R, 7> kSend{
    {{messages::kBadDestinationType, {}, "the destination type is not an accepted keyword"},
     {messages::kPortOpenFailed, kPortText,
      "the port's device cannot be opened, or a network printer is not reached within 5 s, "
      "its name lookup included; the job is not logged"},
     {messages::kPortWriteFailed, kPortText,
      "the device refuses the data or takes none for 2 s plus 1 s per byte; a network printer "
      "also once it takes nothing for 30 s"},
     {messages::kPrinterOpenFailed, kPrinterText,
      "the CUPS printer does not exist or the server cannot be reached; the job is not logged"},
     {messages::kPrinterWriteFailed, kPrinterText, "CUPS refuses the raw job"},
     {messages::kException, kMessage,
      "the job log cannot be written (the job still goes out), or writing to the port failed "
      "unexpectedly"},
     {{}, "the failure's message alone", "sending a raw job failed unexpectedly"}}};
// Printing adds the width check before and the script files to the destinations.
inline constexpr std::array<R, 9> kPrint = [] {
  std::array<R, 9> all{
      {{messages::kEZ2TooWide,
        {},
        "the printer type is EZ2 and the label is wider than 58 mm; nothing is built or sent"},
       {messages::kScriptFileFailed,
        {},
        "a FILE_APPEND or FILE_REWRITE script file cannot be created, opened or written, or "
        "its reader (a FIFO's) takes nothing for 30 s"}}};
  for (std::size_t i = 0; i < kSend.size(); ++i)
    all[2 + i] = kSend[i];
  return all;
}();
inline constexpr std::array<R, 1> kNewDocument{
    {{messages::kNewDocumentFailed, kMessage, "the document cannot be emptied"}}};
inline constexpr std::array<R, 1> kAddLabel{
    {{messages::kAddLabelFailed, kMessage, "the label cannot be placed"}}};
inline constexpr std::array<R, 1> kWinDrawText{
    {{messages::kDocumentTextFailed, kMessage, "the text cannot be placed"}}};
inline constexpr std::array<R, 1> kLoad{
    {{messages::kLoadFailed, kMessage,
      "the file cannot be opened or read, or is not an intact page document; the open "
      "document stays as it was"}}};
inline constexpr std::array<R, 1> kSave{
    {{messages::kSaveDocumentFailed, kMessage,
      "the file cannot be written (or a FIFO's reader takes nothing for 30 s); an earlier "
      "file of that name is kept"}}};
inline constexpr std::array<R, 1> kPageSize{
    {{{}, "the failure's message alone", "the page size cannot be set"}}};
}  // namespace records

namespace detail {
constexpr Member M(DISPID id, std::string_view name, bool clears, std::span<const Param> p,
                   const MemberDoc& doc) {
  return Member{id, name, MemberKind::Method, clears, p, ParamType::Long, doc};
}
constexpr Member Get(DISPID id, std::string_view name, ParamType v, const MemberDoc& doc) {
  return Member{id, name, MemberKind::PropertyGet, false, {}, v, doc};
}
constexpr Member Put(DISPID id, std::string_view name, ParamType v, const MemberDoc& doc) {
  return Member{id, name, MemberKind::PropertyPut, false, {}, v, doc};
}
// A row of a later interface.
constexpr Member In(Interface owner, Member m) {
  m.owner = owner;
  return m;
}

inline constexpr std::string_view kCoordinatesFail =
    "when a coordinate lies outside -268,435,456 to 268,435,455 mm (its dots do not fit 32 "
    "bits); the label keeps its content";
inline constexpr std::string_view kLineSize =
    "A negative LineSize draws 1 dot wide, as does 0 (the thinnest line).";
inline constexpr std::string_view kDestinationFails =
    "when DestinationType is a null variant, which has no text";
inline constexpr std::string_view kPaperOffsetFails =
    "for -2147483648, whose magnitude does not fit (integer overflow); the stored value stays";
}  // namespace detail

inline constexpr std::array<Member, 59> kMembers = [] {
  using namespace detail;
  using namespace params;
  namespace r = records;
  constexpr Interface I2 = Interface::ILabelImage2, I3 = Interface::ILabelImage3;
  return std::array<Member, 59>{{
      M(1, "BeginLabel", true, kSize,
        {.summary = "Starts a new, white label of Width x Height mm and makes it the current "
                    "label; everything drawn before is discarded. The size is also kept as the "
                    "thermal printer's label size, which printing checks.",
         .substitutes = "A Width of 0 or less becomes 30, a Height of 0 or less becomes 20.",
         .fails = "when a size exceeds 268,435,455 mm; the printer then already holds the new "
                  "size and the label is empty"}),
      M(4, "DrawText", false, kDrawText,
        {.summary = "Draws a block of black text into the box (Left, Top)-(Right, Bottom) over "
                    "what the label shows, clipped to the box and turned counter-clockwise by "
                    "Rotation. WordBreak = 1 wraps long lines at word boundaries, and WordWrap "
                    "= 1 also lets a word be split. The font is FontSize points at 96 per inch, "
                    "so 10 points are 13 dots high.",
         .substitutes = "HAlign 1 left, 2 right, 3 centre, 4 justified; any other value first "
                        "shows a message box with the value, then aligns left. VAlign 1 top, 2 "
                        "bottom, 3 centre, any other top. Rotation is reduced modulo 360 with "
                        "its sign kept (450 is 90). An unknown FontCharSet becomes 204.",
         .records = r::kDrawText,
         .clearing = "an earlier failure stays readable after it"}),
      M(5, "DrawImage", true, kDrawImage,
        {.summary = "Loads a BMP file, reduces it to black and white by the nearer colour, turns "
                    "it clockwise by Rotation degrees and stretches it to fill (Left, Top)-"
                    "(Right, Bottom) exactly, without keeping the aspect ratio. 90, 180 and 270 "
                    "are exact turns and -360, 0, 360 and 720 none; any other angle, -90 "
                    "included, enlarges the picture to hold it, with white corners.",
         .records = r::kDrawImage}),
      M(6, "DrawRectangle", false, kShape,
        {.summary = "Draws the outline of the rectangle with corners (Left, Top) and (Right, "
                    "Bottom) in black, LineSize dots wide; its inside keeps what was there. The "
                    "corners may come in any order, and what lies off the label is cut off.",
         .substitutes = kLineSize,
         .fails = kCoordinatesFail,
         .clearing = "an earlier failure stays readable after it"}),
      M(8, "DrawBarcode", true, kDrawBarcode,
        {.summary = "Draws one barcode of the symbology BarCodeType into (Left, Top)-(Right, "
                    "Bottom), every module the same whole number of dots, turned "
                    "counter-clockwise in quarter turns, with its text below when ShowText = 1 "
                    "and without filling the background. A value the symbology refuses draws a "
                    "hatched refusal mark instead and records nothing; LastBarcodeError gives "
                    "the reason.",
         .substitutes = "A BarCodeType outside 1-29 selects EAN 13. Rotation is truncated to a "
                        "multiple of 90, so 45 draws upright. Characters below code 33 around "
                        "BarCodeValue are removed. An unknown FontCharSet becomes 204.",
         .records = r::kDrawBarcode}),
      M(13, "DrawLine", true, kShape,
        {.summary = "Draws a straight black line from (Left, Top) to (Right, Bottom), LineSize "
                    "dots wide, so 8 is a line 1 mm wide.",
         .substitutes = kLineSize,
         .fails = kCoordinatesFail}),
      M(14, "DrawEllipse", true, kShape,
        {.summary = "Draws the outline of the ellipse inscribed in the rectangle (Left, Top)-"
                    "(Right, Bottom), LineSize dots wide; its inside keeps what was there.",
         .substitutes = kLineSize,
         .fails = kCoordinatesFail}),
      M(3, "SaveLabelToFile", true, kFileName,
        {.summary = "Writes the label to FileName in the form its extension picks: .wmf a "
                    "placeable Windows metafile, .bmp an 8-bit and .pcx a 1-bit black-and-white "
                    "image of one pixel per dot. Any other name is written as an enhanced "
                    "metafile with its extension made EMF (label.txt becomes label.EMF, label "
                    "becomes label.EMF). An existing file is replaced.",
         .substitutes = "A shortened extension picks the form it begins: .W and .WM the "
                        "metafile, .B and .BM the bitmap, .P and .PC the PCX image, and a name "
                        "ending in a bare dot the metafile.",
         .records = r::kSaveLabel}),
      M(7, "PreviewLabel", true, {},
        {.summary = "Shows the label in a modal preview window with zoom, saving as WMF or EMF, "
                    "the thermal setup dialog and printing to the current port, and returns "
                    "when the window is closed. Without a display the window closes at once.",
         .records = r::kPreview,
         .fails = "when the window cannot be built"}),
      Get(9, "Width", L,
          {.summary = "The label's width in millimetres: its width in dots divided by 8, "
                      "rounded to the nearest whole number, ties to even.",
           .value = kMm}),
      Get(10, "Height", L,
          {.summary = "The label's height in millimetres: its height in dots divided by 8, "
                      "rounded to the nearest whole number, ties to even.",
           .value = kMm}),
      M(2, "EZPrintLabel", true, kPrint,
        {.summary = "Prints CopyCount copies of the label: renders it as a one-bit image at 8 "
                    "dots per mm, builds the script of the current printer type (EZ2, EZ4 or "
                    "CITIZEN521) and sends it to the destination that DestinationType and "
                    "Destination name. With PORT the port becomes the stored port for later "
                    "jobs; when logging is on, each job adds a line to the job log.",
         .substitutes = "A CopyCount of 0 or less becomes 0: the script carries no image "
                        "(EZ) or the quantity 0000 (Citizen).",
         .records = r::kPrint,
         .fails = kDestinationFails}),
      M(11, "EZSetupDialog", true, {}, {.summary = prose::kSetupDialogSummary.view()}),
      M(12, "EZSetupOptions", true, kSetup,
        {.summary = "Sets six thermal settings in one call, in the order Darkness, LabelGap, "
                    "PrintSpeed, PrinterType, ForwardPaper, BackupPaper, each by the rule of "
                    "its property. It records no error of its own.",
         .substitutes = prose::kSetupRules.view(),
         .fails = "when ForwardPaper or BackupPaper is -2147483648; the settings before it "
                  "are already applied"}),
      M(37, "DoForwardPaper", true, kFeed,
        {.summary = "Feeds the paper Value mm forward: sends ESC \"f\" and Value as two digits "
                    "to the destination, the same for every printer type. Only the PORT and "
                    "RAW destinations are accepted.",
         .substitutes = "A Value outside 1-29 sends nothing and records nothing.",
         .records = r::kSend,
         .fails = kDestinationFails}),
      M(38, "DoBackupPaper", true, kFeed,
        {.summary = "Feeds the paper Value mm back: sends ESC \"R\" and Value as two digits to "
                    "the destination, the same for every printer type. Only the PORT and RAW "
                    "destinations are accepted.",
         .substitutes = "A Value outside 1-29 sends nothing and records nothing.",
         .records = r::kSend,
         .fails = kDestinationFails}),
      M(201, "DoCuttingPaper", true, kDestination,
        {.summary = "Sends the cut command to the destination: ESC \"C\" for EZ2 and EZ4, STX "
                    "\"V1\" CR LF STX \"o\" for CITIZEN521. Only the PORT and RAW destinations "
                    "are accepted.",
         .records = r::kSend,
         .fails = kDestinationFails}),
      M(202, "DoFormFeed", true, kDestination,
        {.summary = "Sends a form feed to the destination: the byte FF (0x0C) for EZ2 and EZ4, "
                    "STX \"F\" for CITIZEN521. Only the PORT and RAW destinations are accepted.",
         .records = r::kSend,
         .fails = kDestinationFails}),
      M(17, "WinPrint", true, {},
        {.summary = "Opens the print dialog for the page document (printer and page range) and "
                    "prints the chosen pages with a progress window; it returns when printing "
                    "is done or cancelled.",
         .fails = "when the chosen printer cannot be used or the print job cannot be started"}),
      M(18, "WinPreview", true, {},
        {.summary = "Makes page 1 current and shows the page preview window without waiting; a "
                    "window already shown comes to the front. The window zooms, turns pages, "
                    "sets the paper, loads, saves and prints the document."}),
      M(19, "WinBeginNewDocument", true, {},
        {.summary = "Empties the page document: every page and every placed label goes, and one "
                    "blank page remains as the current page. Paper and orientation stay.",
         .records = r::kNewDocument}),
      M(20, "WinNewPage", true, {},
        {.summary = "Appends a blank page of the document's paper and orientation and makes it "
                    "the current page."}),
      M(22, "WinAddCurrentLabel", true, kPosition,
        {.summary = "Places a copy of the label at its true size on the current page, its "
                    "top-left corner (Left, Top) mm from the paper's top-left corner. Later "
                    "drawing changes no page, and nothing checks that the label lies on the "
                    "page.",
         .records = r::kAddLabel}),
      M(23, "WinSetCustomPageSize", true, kCustomPage,
        {.summary = "Gives every page, and every page added later, the paper Custom with sides "
                    "of PageWidth and PageHeight mm, then sets the orientation. Portrait puts "
                    "the shorter side across and landscape the longer one, so the numbers give "
                    "only the lengths of the sides.",
         .substitutes = "Orientation 1 is portrait; every other value, 2 included, is "
                        "landscape.",
         .records = r::kPageSize}),
      M(21, "WinDeleteCurrentPage", true, {},
        {.summary = "Deletes the current page without asking; the page after it takes its "
                    "number, or the page before it when it was the last. Deleting the only page "
                    "leaves one blank page."}),
      M(24, "WinBeginUpdate", true, {},
        {.summary = "Opens one level of the update bracket: the page preview is not redrawn "
                    "until the matching WinEndUpdate. Brackets nest."}),
      M(25, "WinEndUpdate", true, {},
        {.summary = "Closes one level of the update bracket; closing the outermost level redraws "
                    "the page preview once. With no bracket open it does nothing."}),
      M(16, "WinLoadFromFile", true, kFileName,
        {.summary = "Replaces the page document with the one stored in FileName, a Quendrik "
                    "document (.mxd); page 1 becomes current. The name is trimmed of blanks and "
                    "control characters, and a damaged file leaves the open document untouched.",
         .records = r::kLoad}),
      M(26, "WinSaveToFile", true, kFileName,
        {.summary = "Writes the whole page document, with paper, orientation, pages, labels "
                    "and texts, to FileName as a Quendrik document. The name is trimmed and "
                    "gets no extension added; the file is replaced only once the new one is "
                    "complete.",
         .records = r::kSave}),
      M(27, "WinDrawText", true, kWinDrawText,
        {.summary = "Writes Text as one line on the current page, its top-left corner (Left, "
                    "Top) mm from the paper's top-left corner, in the font given.",
         .substitutes = "An unknown FontCharSet becomes 204.",
         .records = r::kWinDrawText}),
      Get(28, "WinPageHeight", L,
          {.summary = "The current page's height in millimetres, rounded to the nearest whole "
                      "number with ties to even; 0 without a page printer.",
           .value = kMm}),
      Get(29, "WinPageWidth", L,
          {.summary = "The current page's width in millimetres, rounded to the nearest whole "
                      "number with ties to even; 0 without a page printer.",
           .value = kMm}),
      M(15, "WinSetPageSize", true, kPageSize,
        {.summary = "Sets a named paper for every page and for the printer, then the "
                    "orientation: 1 A3, 2 A4, 3 A5, 4 A6, 5 B5, 6 C5, 7 Legal, 8 Letter. "
                    "Landscape exchanges width and height.",
         .substitutes = "A PaperSize outside 1-8 becomes 2 (A4). Orientation 2 is landscape; "
                        "every other value is portrait.",
         .records = r::kPageSize}),
      Get(31, "Darkness", L,
          {.summary = "The print darkness step the next jobs use; 5 on a new object.",
           .value = "darkness step 0-7"}),
      Put(31, "Darkness", L,
          {.summary = "Sets the print darkness step for the next jobs.",
           .value = "darkness step 0-7",
           .substitutes = prose::kDarknessRule.view()}),
      Get(32, "LabelGap", L,
          {.summary = "The gap between two labels on the roll; 2 mm on a new object.",
           .value = kMm}),
      Put(32, "LabelGap", L,
          {.summary = "Sets the gap between two labels on the roll for the next jobs.",
           .value = kMm,
           .substitutes = prose::kLabelGapRule.view()}),
      Get(33, "PrintSpeed", L,
          {.summary = "The print speed step the next jobs use; 2 on a new object.",
           .value = "speed step 1 or 2"}),
      Put(33, "PrintSpeed", L,
          {.summary = "Sets the print speed step for the next jobs.",
           .value = "speed step 1 or 2",
           .substitutes = prose::kPrintSpeedRule.view()}),
      Get(34, "PrinterType", L,
          {.summary = "The printer model whose command language the jobs use: 1 EZ2 (and BZB2), "
                      "2 EZ4, 3 Citizen CLP-521; 1 on a new object.",
           .value = "printer type code"}),
      Put(34, "PrinterType", L,
          {.summary = "Chooses the printer model for the next jobs. Labels for EZ2 may be at "
                      "most 58 mm wide.",
           .value = "printer type code",
           .substitutes = "Any value other than 2 or 3 stores 1 (EZ2)."}),
      Get(35, "ForwardPaper", L,
          {.summary = "How far the paper is fed forward after each printed label; negative "
                      "values feed it back. 0 on a new object.",
           .value = kMm}),
      Put(35, "ForwardPaper", L,
          {.summary = "Sets how far the paper is fed forward after each printed label; a "
                      "negative value feeds it back.",
           .value = kMm,
           .substitutes = prose::kPaperOffsetRule.view(),
           .fails = kPaperOffsetFails}),
      Get(36, "BackupPaper", L,
          {.summary = "How far the paper is fed back before each printed label; negative values "
                      "feed it forward. 0 on a new object.",
           .value = kMm}),
      Put(36, "BackupPaper", L,
          {.summary = "Sets how far the paper is fed back before each printed label; a negative "
                      "value feeds it forward.",
           .value = kMm,
           .substitutes = prose::kPaperOffsetRule.view(),
           .fails = kPaperOffsetFails}),
      Get(30, "Port", L,
          {.summary = "The number of the parallel port the jobs go to: the stored port name "
                      "after its first three characters, so LPT1 gives 1; 1 on a new object. A "
                      "PORT job stores its own port name here.",
           .value = "port number n of LPTn",
           .fails = "when the name after its first three characters is not a whole number, as "
                    "after a PORT job with an empty or non-numeric Destination"}),
      Put(30, "Port", L,
          {.summary = "Sets the port name to LPT followed by the number; the name maps to a "
                      "device as the port mapping describes.",
           .value = "port number n of LPTn",
           .substitutes = "0 or less stores LPT1."}),
      Get(203, "ErrorDescription", V,
          {.summary = "The description of the failure last recorded, as a string variant; an "
                      "empty string (still of string type) when there is none. Reading it "
                      "changes nothing.",
           .value = "text"}),
      Get(204, "ErrorType", L,
          {.summary = prose::kErrorTypeSummary.view(), .value = "error type 0, 1 or 2"}),
      M(205, "ErrorClear", false, {},
        {.summary = "Empties the error state: ErrorType becomes 0 and ErrorDescription an empty "
                    "string.",
         .clearing = "its work is the clearing"}),
      M(39, "About", false, {}, {.summary = prose::kAboutSummary.view()}),
      Get(206, "EnableLog", L,
          {.summary = "1 when every job writes a line to the job log LogFile, else 0; 0 on a new "
                      "object.",
           .value = kFlag}),
      Put(206, "EnableLog", L,
          {.summary = "Switches the job log on; once on, it stays on for the life of the "
                      "object. Each job then appends one line to LogFile, as the job log under "
                      "destinations describes.",
           .value = kFlag,
           .substitutes = "Any value other than 0 stores 1; 0 changes nothing."}),
      Get(207, "LogFile", V,
          {.summary = "The file name of the job log, as a string variant; empty on a new object.",
           .value = kFile}),
      Put(207, "LogFile", V,
          {.summary = "Sets the file name of the job log, as given: neither trimmed nor checked. "
                      "A log that cannot be written is recorded by the job, which still goes out.",
           .value = kFile,
           .fails = "for a null variant, which has no text; the stored name stays"}),
      In(I2, M(208, "DrawPDF417", false, kDrawPdf417,
               {.summary = "Draws one PDF417 symbol into (Left, Top)-(Right, Bottom), turned "
                           "counter-clockwise in quarter turns, with whole dots a module and a "
                           "quiet zone of 2 modules inside the box. Value is kept as given and "
                           "encoded as Draw2DBarcode encodes it; Mode 0-4, Cols 1-30, Rows 3-90 "
                           "(0 automatic), SecurityLevel (n is level n - 1) and Truncated are "
                           "described under two-dimensional symbols. A symbol that cannot be "
                           "made draws the refusal mark, records the reason and leaves it in "
                           "LastBarcodeError; a drawn one empties LastBarcodeError.",
                .records = r::kDraw2D,
                .clearing = "an earlier failure stays readable after a drawn symbol"})),
      In(I2, M(209, "Draw2DBarcode", false, kDraw2DBarcode,
               {.summary = "Draws one two-dimensional symbol into (Left, Top)-(Right, Bottom): "
                           "Symbology 1 QR Code, 2 Data Matrix (ECC 200), 3 GS1 Data Matrix, 4 "
                           "GS1 QR Code, 5 Aztec, with square modules of whole dots centred in "
                           "the box, turned counter-clockwise in quarter turns. Options are "
                           "key=value pairs separated by \";\" (ecc, version, size, layers, "
                           "quietzone; their values and defaults are described under "
                           "two-dimensional symbols, as are the value's bytes and ECI), empty "
                           "for the defaults. A value or an option the "
                           "symbology cannot take draws the refusal mark, records the reason and "
                           "leaves it in LastBarcodeError; a drawn symbol empties "
                           "LastBarcodeError.",
                .records = r::kDraw2D,
                .clearing = "an earlier failure stays readable after a drawn symbol"})),
      In(I2, Get(210, "LastBarcodeError", S,
                 {.summary = "Why the last barcode member (DrawBarcode, DrawPDF417 or "
                             "Draw2DBarcode) drew no symbol: the refusal's reason in words, or "
                             "the message of a failure the member recorded; empty after a drawn "
                             "symbol, after an empty DrawBarcode value (which draws nothing) and "
                             "on a new object. A DrawBarcode refusal the barcode engine gives no "
                             "reason for (an ABC Codabar value without its framing letters) "
                             "leaves it empty as well. No other member changes it.",
                  .value = "text, empty when the last symbol was drawn"})),
      In(I3, M(211, "SaveLabelAs", true, kSaveAs,
               {.summary = "Writes the label to FileName, exactly as named, in the form Format "
                           "names (in any case): PNG the one-bit image of one pixel per dot, "
                           "with its resolution of 8 dots per mm in the file, pixel for pixel "
                           "the image the BMP form holds; SVG the picture as vectors of the "
                           "label's size in mm, its text in its fonts and its images embedded; "
                           "PDF one page of the label's size in mm, in vectors with its fonts "
                           "embedded, to print at true size; BMP, PCX, WMF and EMF the forms "
                           "SaveLabelToFile writes. An existing file is replaced only once the "
                           "new one is complete.",
                .records = r::kSaveLabelAs})),
  }};
}();

// Every row carries its reference text, every parameter and every property value a unit.
consteval bool EveryMemberDescribed() {
  for (const Member& m : kMembers) {
    if (m.doc.summary.empty()) return false;
    if (m.kind != MemberKind::Method && m.doc.value.empty()) return false;
    for (const Param& p : m.params)
      if (p.unit.empty()) return false;
    for (const RecordedError& e : m.doc.records)
      if ((e.text.empty() && e.followed.empty()) || e.when.empty()) return false;
  }
  return true;
}
static_assert(EveryMemberDescribed(), "a member of the interfaces lacks its reference text");

// The function of the interface a row stands for, and the function of the label object
// (TLabelImage) that its forwarder calls.
inline std::string FunctionName(const Member& m) {
  switch (m.kind) {
    case MemberKind::PropertyGet:
      return "get_" + std::string(m.name);
    case MemberKind::PropertyPut:
      return "put_" + std::string(m.name);
    case MemberKind::Method:
      break;
  }
  return std::string(m.name);
}

// Rows that share a DISPID are the get and the put of one property, each once and of one value
// type; a name belongs to one DISPID. Properties carry no parameter list and clear nothing.
consteval bool MembersAreDistinct() {
  for (std::size_t i = 0; i < kMembers.size(); ++i) {
    const Member& a = kMembers[i];
    if (a.kind != MemberKind::Method && (a.clears || !a.params.empty())) return false;
    for (std::size_t j = i + 1; j < kMembers.size(); ++j) {
      const Member& b = kMembers[j];
      if ((a.dispid == b.dispid) != (a.name == b.name)) return false;
      if (a.dispid != b.dispid) continue;
      if (a.kind == b.kind || a.kind == MemberKind::Method || b.kind == MemberKind::Method ||
          a.value != b.value)
        return false;
    }
  }
  return true;
}
static_assert(MembersAreDistinct(), "two rows of the member table stand for the same function");

// A derived interface's function table continues its base's: the rows of each interface follow
// those of the one before, and its members take DISPIDs above every earlier interface's.
consteval bool InterfacesFollowEachOther() {
  for (std::size_t i = 1; i < kMembers.size(); ++i)
    if (kMembers[i].owner < kMembers[i - 1].owner) return false;
  for (const Member& a : kMembers)
    for (const Member& b : kMembers)
      if (a.owner < b.owner && a.dispid >= b.dispid) return false;
  return kMembers.front().owner == Interface::ILabelImage &&
         kMembers.back().owner == kDefaultInterface;
}
static_assert(InterfacesFollowEachOther(),
              "the rows of each interface must follow those of the one it derives from");

// The rows an interface declares itself, in its order.
constexpr std::span<const Member> MembersOf(Interface owner) {
  std::size_t first = 0;
  while (first < kMembers.size() && kMembers[first].owner != owner)
    ++first;
  std::size_t last = first;
  while (last < kMembers.size() && kMembers[last].owner == owner)
    ++last;
  return std::span<const Member>(kMembers).subspan(first, last - first);
}

// Whether the named member clears the error state first (properties never do). Evaluated at
// compile time, so a misspelt name does not build.
consteval bool ClearsFirst(std::string_view name) {
  for (const Member& m : kMembers)
    if (m.name == name) return m.clears;
  throw "unknown member";
}

}  // namespace corvantile
