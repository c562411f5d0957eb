#include "automation/Reference.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

#include "automation/ErrorInfo.h"
#include "automation/MemberTable.h"
#include "automation/TypeLibrary.h"
#include "core/Codec.h"
#include "core/barcode/Matrix2D.h"
#include "core/barcode/Pdf417.h"
#include "core/barcode/Pdf417ReedSolomon.h"
#include "core/barcode/Validation.h"

namespace corvantile::reference {
namespace {

// The document model both renderers share, so the two files cannot say different things.
struct Span {
  enum Kind { Plain, Literal } kind;
  std::string text;
};
using Inline = std::vector<Span>;

Inline Text(std::string_view text) {
  return {{Span::Plain, std::string(text)}};
}
Inline Lit(std::string_view text) {
  return {{Span::Literal, std::string(text)}};
}
Inline operator+(Inline a, const Inline& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Block {
  enum Kind { Section, Subsection, Paragraph, Labelled, Bullets, Numbered, Table, Code } kind;
  Inline text;                // section and subsection titles, paragraphs, labels
  std::vector<Inline> items;  // labelled, bullets and numbered items
  std::vector<std::string> header;
  std::vector<std::vector<Inline>> rows;
  std::vector<std::string> lines;  // code
  bool inManPage = true;           // the Markdown index table has no place in the man page
  bool compact = false;            // man page: the other cells of a row without their headings
};

class Document {
 public:
  void section(std::string_view title) { blocks_.push_back({Block::Section, Text(title)}); }
  void subsection(Inline title) { blocks_.push_back({Block::Subsection, std::move(title)}); }
  void paragraph(Inline text) { blocks_.push_back({Block::Paragraph, std::move(text)}); }
  void labelled(std::string_view label, std::vector<Inline> items) {
    blocks_.push_back({Block::Labelled, Text(label), std::move(items)});
  }
  void bullets(std::vector<Inline> items) {
    blocks_.push_back({Block::Bullets, {}, std::move(items)});
  }
  void numbered(std::vector<Inline> items) {
    blocks_.push_back({Block::Numbered, {}, std::move(items)});
  }
  struct TableOptions {
    bool inManPage = true;
    bool compact = false;
  };
  void table(std::vector<std::string> header, std::vector<std::vector<Inline>> rows,
             TableOptions options) {
    Block b{Block::Table};
    b.header = std::move(header);
    b.rows = std::move(rows);
    b.inManPage = options.inManPage;
    b.compact = options.compact;
    blocks_.push_back(std::move(b));
  }
  void code(std::vector<std::string> lines) {
    Block b{Block::Code};
    b.lines = std::move(lines);
    blocks_.push_back(std::move(b));
  }
  const std::vector<Block>& blocks() const { return blocks_; }

 private:
  std::vector<Block> blocks_;
};

std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

std::string KindName(MemberKind kind) {
  switch (kind) {
    case MemberKind::Method:
      return "method";
    case MemberKind::PropertyGet:
      return "property get";
    case MemberKind::PropertyPut:
      return "property put";
  }
  return "?";
}

std::string TypeName(ParamType type) {
  return std::string(TypeWord(type));
}

std::string IdlType(ParamType type) {
  return std::string(IdlTypeName(type));
}

std::string Joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i)
    text += (i ? std::string(separator) : "") + parts[i];
  return text;
}

std::string ClearsText(const Member& m) {
  std::string text = m.clears ? "yes" : "no";
  if (!m.doc.clearing.empty()) text += ": " + std::string(m.doc.clearing);
  return text;
}

// --- what the document says --------------------------------------------------------------

// The man page indents its synopsis by 7 of 80 columns.
constexpr size_t kSynopsisWidth = 72;

std::vector<std::string> SynopsisLines() {
  std::vector<std::string> lines = {"#include <corvantile/LabelImage.h>"};
  for (Interface owner : kInterfaces) {
    lines.push_back("");
    lines.push_back("interface " + std::string(InterfaceName(owner)) + " : " +
                    std::string(BaseName(owner)) + " {");
    for (const Member& m : MembersOf(owner)) {
      std::string head = "  [" +
                         std::string(m.kind == MemberKind::PropertyGet   ? "propget, "
                                     : m.kind == MemberKind::PropertyPut ? "propput, "
                                                                         : "") +
                         "id(" + std::to_string(m.dispid) + ")] ";
      if (m.kind == MemberKind::PropertyGet) {
        lines.push_back(head + IdlType(m.value) + " " + std::string(m.name) + ";");
        continue;
      }
      if (m.kind == MemberKind::PropertyPut) {
        lines.push_back(head + std::string(m.name) + "(" + IdlType(m.value) + ");");
        continue;
      }
      std::string line = head + std::string(m.name) + "(";
      const size_t indent = line.size();
      for (size_t i = 0; i < m.params.size(); ++i) {
        std::string part = IdlType(m.params[i].type) + " " + std::string(m.params[i].name) +
                           (i + 1 < m.params.size() ? "," : ");");
        if (i > 0 && line.size() + 1 + part.size() > kSynopsisWidth) {
          lines.push_back(line);
          line = std::string(indent, ' ') + part;
        } else {
          line += (i > 0 ? " " : "") + part;
        }
      }
      if (m.params.empty()) line += ");";
      lines.push_back(line);
    }
    lines.push_back("};");
  }
  return lines;
}

void Description(Document& doc) {
  doc.section("DESCRIPTION");
  doc.paragraph(Text("libcorvantile.so is an in-process automation server for thermal label "
                     "printing. A host loads it, creates objects of its one class LabelImage "
                     "(ProgID ") +
                Lit(Utf16ToUtf8(kProgId)) +
                Text(", type library " + std::string(kLibraryName) + " " + kLibraryVersion +
                     ") and drives them through its default dual interface ILabelImage3, which "
                     "derives from ILabelImage2 and adds saving as PNG, SVG and PDF, as "
                     "ILabelImage2 derives from ILabelImage and adds the two-dimensional symbols "
                     "(an object answers for all three, so hosts written for an earlier one work "
                     "unchanged): "
                     "early-bound through its function table, or late-bound by name through "
                     "GetIDsOfNames and Invoke, as the quendrik(1) script host and the Python "
                     "module corvantile do. Each object holds one label, the settings of one "
                     "thermal printer and, when printers are installed, one page document."));
  doc.paragraph(Text(
      "Coordinates and sizes are whole millimetres from the top-left corner of the label (or "
      "of the paper, for page documents), x to the right and y downwards. The label itself is "
      "kept in printer dots at 8 dots per millimetre (203.2 dots per inch). Line widths are "
      "dots, font sizes points, angles degrees: text and barcodes turn counter-clockwise, "
      "images clockwise. An integer flag is on only when it equals 1. Strings are UTF-16 at "
      "the interface; DrawBarcode values, printer scripts and the job log leave the library as "
      "Windows-1251."));
  doc.paragraph(
      Text("Every object keeps an error state: ErrorType (0 none, 1 an operation failed, 2 no "
           "printer was installed when the object was created) and ErrorDescription. Most "
           "operations clear it as their first step; each member below says whether it does. A "
           "failure an operation anticipates is recorded there with ErrorType 1 and a Russian "
           "description, and the call still returns S_OK (0). Any other failure fails the call "
           "with E_UNEXPECTED or the failure's own code, and a late-bound caller receives "
           "DISP_E_EXCEPTION carrying the failure's message with the source ") +
      Lit(Utf16ToUtf8(kProgId)) +
      Text("; such a failure adds nothing to the error state. Read ErrorType and "
           "ErrorDescription after the operation you want to check."));
  doc.paragraph(
      Text("The Win... operations lay labels onto the pages of a page document for ordinary "
           "printers. They need the page printer, which an object gets only when at least one "
           "printer is installed at its creation; without it every Win... operation only clears "
           "the error state and succeeds, and WinPageWidth and WinPageHeight return 0."));
  std::vector<std::string> words, sets;
  for (std::string_view w : kStyleWords)
    words.emplace_back(w);
  for (int c : kCharSets)
    sets.push_back(std::to_string(c));
  doc.paragraph(Text("Fonts: FontStyle is trimmed and upper-cased, and each of the words " +
                     Joined(words, ", ") +
                     " that occurs anywhere in it turns its style on, in any order and with "
                     "any separators; an empty string is the regular style. FontCharSet is "
                     "one of the Windows character-set codes " +
                     Joined(sets, ", ") + "; any other value selects " +
                     std::to_string(kDefaultCharSet) + " (Cyrillic)."));
  doc.paragraph(
      Text("PreviewLabel, EZSetupDialog, About and WinPrint open modal windows and return when "
           "they close; WinPreview shows its window without waiting. Without a display, or with "
           "QUENDRIK_UI=headless, modal windows close at once as if cancelled and message boxes "
           "are written to standard error, so a batch host never hangs."));
}

Inline RecordText(const RecordedError& e) {
  Inline text =
      e.text.empty() ? Text("No fixed text: " + std::string(e.followed)) : Lit(Quoted(e.text));
  if (!e.text.empty() && !e.followed.empty())
    text = text + Text(" followed by " + std::string(e.followed));
  return text + Text(", when " + std::string(e.when) + ".");
}

std::string Sentence(std::string_view text) {
  std::string s(text);
  if (!s.empty() && s.back() != '.') s += '.';
  return s;
}

void Members(Document& doc) {
  doc.section("MEMBERS");
  doc.paragraph(
      Text("The " + std::to_string(kMembers.size()) + " members in interface order: the " +
           std::to_string(MembersOf(Interface::ILabelImage).size()) + " of ILabelImage, then the " +
           std::to_string(MembersOf(Interface::ILabelImage2).size()) +
           " that ILabelImage2 adds, then the " +
           std::to_string(MembersOf(Interface::ILabelImage3).size()) +
           " that ILabelImage3 adds. This is the order of ILabelImage3's function table after "
           "the seven members of IDispatch, whose first parts are ILabelImage's and "
           "ILabelImage2's tables. A property "
           "that can be read and written has a get and a put member with the same DISPID; the "
           "put's one parameter has no name. Every member returns an HRESULT; a property get "
           "returns its value through the out-parameter."));
  std::vector<std::vector<Inline>> index;
  for (size_t i = 0; i < kMembers.size(); ++i) {
    const Member& m = kMembers[i];
    index.push_back({Text(std::to_string(i + 1)), Text(std::to_string(m.dispid)), Lit(m.name),
                     Text(KindName(m.kind)), Text(m.clears ? "yes" : "no"),
                     Text(InterfaceName(m.owner))});
  }
  doc.table({"Order", "DISPID", "Member", "Kind", "Clears first", "Interface"}, std::move(index),
            {.inManPage = false});

  for (const Member& m : kMembers) {
    doc.subsection(Lit(m.name) +
                   Text(" — DISPID " + std::to_string(m.dispid) + ", " + KindName(m.kind)));
    doc.paragraph(Text(m.doc.summary));
    if (m.kind == MemberKind::Method && m.params.empty()) {
      doc.labelled("Parameters", {Text("none")});
    } else if (m.kind == MemberKind::Method) {
      std::vector<std::vector<Inline>> params;
      for (const Param& p : m.params)
        params.push_back({Lit(p.name), Text(TypeName(p.type)), Text(p.unit)});
      doc.table({"Parameter", "Type", "Unit"}, std::move(params), {.compact = true});
    } else {
      doc.labelled(m.kind == MemberKind::PropertyGet ? "Value (out)" : "Value (in, unnamed)",
                   {Text(TypeName(m.value) + ", " + std::string(m.doc.value))});
    }
    doc.labelled("Interface", {Text(InterfaceName(m.owner))});
    doc.labelled("Clears the error state first", {Text(ClearsText(m))});
    if (!m.doc.substitutes.empty()) doc.labelled("Substitutes", {Text(m.doc.substitutes)});
    std::vector<Inline> records;
    for (const RecordedError& e : m.doc.records)
      records.push_back(RecordText(e));
    if (records.empty()) records.push_back(Text("nothing"));
    doc.labelled("Records (ErrorType 1)", std::move(records));
    if (!m.doc.fails.empty())
      doc.labelled("Fails the call", {Text(Sentence("Yes, " + std::string(m.doc.fails)))});
  }
}

void Destinations(Document& doc) {
  doc.section("DESTINATIONS");
  doc.paragraph(
      Text("EZPrintLabel and the four paper-motion members DoForwardPaper, DoBackupPaper, "
           "DoCuttingPaper and DoFormFeed take two variants. DestinationType is a keyword, "
           "compared after trimming blanks and control characters and upper-casing ASCII letters; "
           "Destination is converted to text and trimmed (a number gives its decimal text, a null "
           "or empty variant an empty text). Any other destination type records ") +
      Lit(Quoted(records::kSend[0].text)) + Text(" and sends nothing."));
  std::vector<std::vector<Inline>> rows;
  for (const DestinationKeyword& d : kDestinations)
    rows.push_back({Lit(d.keyword), Text(d.destination), Text(d.print ? "yes" : "no"),
                    Text(d.paper ? "yes" : "no")});
  doc.table({"DestinationType", "Destination", "EZPrintLabel", "Paper motion"}, std::move(rows),
            {});

  doc.subsection(Text("Port mapping"));
  doc.paragraph(
      Text("A port name such as LPT1 becomes a device path by the first rule that "
           "gives one:"));
  doc.numbered({Text("the environment variable QUENDRIK_PORT_<NAME>, for example "
                     "QUENDRIK_PORT_LPT1=/dev/usb/lp0;"),
                Text("the key <NAME> in the group [Ports] of the settings file "
                     "$XDG_CONFIG_HOME/Morvexant/Quendrik.conf, for example LPT2=/dev/lp1;"),
                Text("for LPTn, /dev/usb/lp(n-1) when it exists, else /dev/lp(n-1).")});
  doc.paragraph(
      Text("The device must exist; it is never created. It may be a printer device, a FIFO, a "
           "plain file (each job is appended to it), or ") +
      Lit("socket://HOST[:PORT]") +
      Text(" for a network printer that takes raw data over TCP: HOST is an IPv4 address, an "
           "IPv6 address in brackets or a host name, and PORT is 9100 unless given. A port is "
           "opened write-only and held exclusively for one job; a write gives up after 2 "
           "seconds plus 1 second per byte, and a network printer must have taken every byte "
           "by then."));

  doc.subsection(Text("Job log"));
  doc.paragraph(
      Text("Once EnableLog is 1, every job whose destination could be opened, the "
           "paper-motion commands included, appends one line to LogFile: ") +
      Lit(Quoted("Job started : ")) + Text(", the date, ") + Lit(Quoted("-")) +
      Text(", the time, ") + Lit(Quoted(" printer type : ")) +
      Text(", the printer type, the destination part, ") + Lit(Quoted(", size in bytes : ")) +
      Text(" and the size of the job in bytes, ended by CR LF. The destination part is ") +
      Lit(Quoted(", destination : parallel port ")) + Text(" and the port name, ") +
      Lit(Quoted(", destination : RAW ")) + Text(" and the printer name, or ") +
      Lit(Quoted(", destination : file ")) +
      Text(" and the file name. Date and time follow the locale's short date and long time "
           "formats."));
}

std::string LengthsText(const AcceptedForm& form) {
  if (form.ownCheck) return "checked by the encoder itself";
  std::vector<std::string> parts;
  if (form.anyLength) {
    parts.push_back("any length");
  } else if (form.evenLength) {
    parts.push_back("any even length");
  } else {
    std::vector<std::string> lengths;
    const std::vector<int>& l = form.lengths;
    // A run of more than two lengths reads as a range.
    for (size_t i = 0; i < l.size();) {
      size_t j = i;
      while (j + 1 < l.size() && l[j + 1] == l[j] + 1)
        ++j;
      if (j - i >= 2) {
        lengths.push_back(std::to_string(l[i]) + " to " + std::to_string(l[j]));
        i = j + 1;
      } else {
        lengths.push_back(std::to_string(l[i]));
        ++i;
      }
    }
    if (!lengths.empty()) parts.push_back(Joined(lengths, ", ") + " characters");
  }
  // Lengths that need a space at the same position are said once.
  for (size_t i = 0; i < form.spaced.size();) {
    std::vector<std::string> same;
    size_t j = i;
    for (; j < form.spaced.size() && form.spaced[j].second == form.spaced[i].second; ++j)
      same.push_back(std::to_string(form.spaced[j].first));
    parts.push_back(Joined(same, " or ") + " with a space at position " +
                    std::to_string(form.spaced[i].second));
    i = j;
  }
  std::string text = Joined(parts, "; ");
  auto oneOf = [](const std::string& chars) {
    return (chars.size() == 1 ? "" : "one of ") + DescribeCharacters(chars);
  };
  if (!form.firstChars.empty()) text += "; the first character " + oneOf(form.firstChars);
  if (!form.lastChars.empty()) text += "; the last character " + oneOf(form.lastChars);
  if (form.dashesIgnored) text += "; dashes are left out before the count";
  return text;
}

void BarcodeTypes(Document& doc) {
  doc.section("BARCODE TYPES");
  doc.paragraph(
      Text("DrawBarcode's BarCodeType n from 1 to " + std::to_string(kSelectableBarCodeTypes) +
           " selects symbology n - 1 of the library's catalogue; every other number draws EAN 13. "
           "The last " +
           std::to_string(kBarCodeTypeCount - kSelectableBarCodeTypes) +
           " symbologies of the catalogue are drawn only through the library's own barcode "
           "component. A value first has its check characters completed, replacing any given in "
           "their place, and is then validated; a refused value draws a hatched mark instead of "
           "bars and is not recorded, and LastBarcodeError gives the reason. Lengths count the "
           "completed value; a space at a position separates an add-on. The example is the "
           "catalogue's, followed by its completed form where completion changes it."));
  std::vector<std::vector<Inline>> rows;
  for (const CatalogueEntry& e : Catalogue()) {
    const int ordinal = e.type;
    const std::string number =
        ordinal < kSelectableBarCodeTypes ? std::to_string(ordinal + 1) : "-";
    const std::string completed = CompleteCheckDigit(e.type, e.info.Example);
    Inline example = e.info.Example.empty() ? Text("none") : Lit(e.info.Example);
    if (!e.info.Example.empty() && completed != e.info.Example)
      example = example + Text(", completed ") + Lit(completed);
    rows.push_back({Text(number), Text(std::to_string(ordinal)), Lit(e.info.Name),
                    Text(e.info.Description),
                    Text(e.checksChars ? DescribeCharacters(e.info.Chars) : "any bytes"),
                    Text(LengthsText(ProbeAcceptedForm(e.type))), example});
  }
  doc.table({"BarCodeType", "Ordinal", "Name", "Symbology", "Characters", "Accepted", "Example"},
            std::move(rows), {});
}

// The levels SecurityLevel 0 chooses, as ranges of the codeword count.
std::string AutomaticLevels() {
  std::vector<std::string> parts;
  int from = 1;
  for (int n = 1; n <= kPdf417MaxCodewords; ++n) {
    const int level = Pdf417AutoLevel(n);
    const bool last = n == kPdf417MaxCodewords || Pdf417AutoLevel(n + 1) != level;
    if (!last) continue;
    // A range whose level leaves no room for its error correction is no choice at all.
    const int most = std::min(n, kPdf417MaxCodewords - Pdf417EcCount(level));
    if (from <= most)
      parts.push_back("level " + std::to_string(level) + " for " + std::to_string(from) + " to " +
                      std::to_string(most));
    from = n + 1;
  }
  return Joined(parts, ", ");
}

void TwoDimensionalSymbols(Document& doc) {
  doc.section("TWO-DIMENSIONAL SYMBOLS");
  doc.paragraph(Text(
      "Draw2DBarcode and DrawPDF417 take the value as given: spaces and control characters at "
      "either end are kept. A value whose every character is in ISO 8859-1 is encoded as those "
      "bytes without an ECI, every reader's default; any other value is encoded as UTF-8 under "
      "ECI 26, which readers turn back into the same characters. An unpaired surrogate is "
      "refused. An empty value draws nothing once the settings are accepted. Modules are whole "
      "printer dots, centred in the box with the quiet zone inside it; a refused symbol draws the "
      "hatched mark and LastBarcodeError gives the reason."));
  doc.subsection(Text("Draw2DBarcode"));
  std::vector<std::vector<Inline>> kinds;
  for (int n = 1; const Matrix2DKind* kind = FindMatrix2DKind(n); ++n)
    kinds.push_back({Text(std::to_string(n)), Text(std::string(kind->name)),
                     Text(std::to_string(kind->quietZone) + " modules")});
  doc.table({"Symbology", "Symbol", "Default quiet zone"}, std::move(kinds), {.compact = true});
  doc.paragraph(
      Text("The GS1 symbologies take element strings with the application identifiers in "
           "brackets, ") +
      Lit("(01)09506000134352(17)261231") + Text(" or ") + Lit("[01]09506000134352[17]261231") +
      Text(", checked as the GS1 rules have them. Data that contains \"(\" needs the square "
           "bracket form. Options are key=value pairs separated by \";\"; keys and the ecc "
           "letter in any case, spaces and empty pairs ignored; an unknown or repeated key, a key "
           "of another symbology or a bad value is refused. Empty Options are the defaults."));
  std::string sizes;
  for (const DataMatrixSize& size : kDataMatrixSizes)
    sizes +=
        (sizes.empty() ? "" : ", ") + std::to_string(size.rows) + "x" + std::to_string(size.cols);
  doc.table(
      {"Key", "Symbologies", "Values", "Default"},
      {{Lit("ecc"), Text("QR Code, GS1 QR Code"), Text("L, M, Q or H"),
        Text("chosen by the encoder")},
       {Lit("version"), Text("QR Code, GS1 QR Code"), Text("1 to " + std::to_string(kMaxQrVersion)),
        Text("the smallest that fits")},
       {Lit("size"), Text("Data Matrix, GS1 Data Matrix"), Text("rows x columns, one of " + sizes),
        Text("the smallest that fits, square or rectangular")},
       {Lit("layers"), Text("Aztec Code"),
        Text("a full-range symbol of 1 to " + std::to_string(kMaxAztecLayers) + " layers"),
        Text("the smallest symbol, compact when the value fits one")},
       {Lit("quietzone"), Text("all"), Text("0 to " + std::to_string(kMaxQuietZone) + " modules"),
        Text("the symbology's, above")}},
      {.compact = true});
  doc.subsection(Text("DrawPDF417"));
  const std::string_view modeMeaning[] = {
      "text compaction: tab, line feed, carriage return and the characters from space to \"~\"",
      "byte compaction of the value's bytes",
      "hexadecimal digits, two to a byte (an odd count has a 0 put in front), byte compaction",
      "numeric compaction: digits only",
      "automatic: numeric compaction for 13 digits or more in a row, text compaction for 5 text "
      "characters or more, byte compaction for the rest, or one compaction for the whole value "
      "where that is shorter"};
  std::vector<std::vector<Inline>> modes;
  for (size_t n = 0; n < kPdf417ModeNames.size(); ++n)
    modes.push_back({Text(std::to_string(n)), Lit(std::string(kPdf417ModeNames[n])),
                     Text(std::string(modeMeaning[n]))});
  doc.table({"Mode", "Name", "Compaction"}, std::move(modes), {.compact = true});
  doc.paragraph(Text(
      "A character the mode does not take is refused by its position. SecurityLevel n from 1 to 9 "
      "is error correction level n - 1; 0 chooses the level by the number of codewords before "
      "padding (length descriptor, ECI and data): " +
      AutomaticLevels() + ". A symbol has 1 to " + std::to_string(kPdf417MaxColumns) +
      " data columns, " + std::to_string(kPdf417MinRows) + " to " + std::to_string(kPdf417MaxRows) +
      " rows and at most " + std::to_string(kPdf417MaxCodewords) +
      " codewords. Cols and Rows both given are that grid, padded; one of them given settles "
      "the other (at least " +
      std::to_string(kPdf417MinRows) +
      " rows); with neither, the grid is the one whose modules come out widest in the box with "
      "rows at least 3 modules tall, or widest of all when no grid gets such rows. Negative "
      "or out-of-range Cols or Rows, and a value the grid or a symbol cannot hold, are "
      "refused. Truncated 1 leaves out the right row indicator and shortens the stop pattern. "
      "The quiet zone is 2 modules."));
}

void Environment(Document& doc) {
  doc.section("ENVIRONMENT");
  std::vector<std::vector<Inline>> rows;
  for (const EnvironmentVariable& v : kEnvironment)
    rows.push_back({Lit(v.name), Text(v.meaning)});
  doc.table({"Variable", "Meaning"}, std::move(rows), {.compact = true});
}

Document Build() {
  Document doc;
  doc.section("SYNOPSIS");
  doc.code(SynopsisLines());
  doc.paragraph(Text("Link with -lcorvantile, or create the object by its ProgID ") +
                Lit(Utf16ToUtf8(kProgId)) +
                Text(" through the classes root, as quendrik(1) and the Python module "
                     "corvantile do."));
  Description(doc);
  Members(doc);
  Destinations(doc);
  BarcodeTypes(doc);
  TwoDimensionalSymbols(doc);
  Environment(doc);
  doc.section("SEE ALSO");
  doc.paragraph(
      Text("quendrik(1); the same reference as Markdown in "
           "/usr/share/doc/corvantile/reference.md."));
  return doc;
}

// --- Markdown ----------------------------------------------------------------------------

std::string MdPlain(std::string_view text, bool inTable) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '*' || c == '_' || c == '`' || c == '<' || c == '>' || c == '[' ||
        c == ']' || (c == '|' && inTable))
      out += '\\';
    out += c;
  }
  return out;
}

std::string MdLiteral(std::string_view text, bool inTable) {
  std::string body;
  for (char c : text) {
    if (c == '|' && inTable) body += '\\';
    body += c;
  }
  const bool tick = text.find('`') != std::string_view::npos;
  return tick ? "`` " + body + " ``" : "`" + body + "`";
}

std::string Md(const Inline& text, bool inTable = false) {
  std::string out;
  for (const Span& s : text)
    out += s.kind == Span::Literal ? MdLiteral(s.text, inTable) : MdPlain(s.text, inTable);
  return out;
}

// "BARCODE TYPES" as "Barcode types".
std::string SentenceCase(std::string_view title) {
  std::string text(title);
  for (size_t i = 1; i < text.size(); ++i)
    if (text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] - 'A' + 'a');
  return text;
}

std::string RenderMarkdown(const Document& doc) {
  std::string out = "# corvantile(3) — the LabelImage automation interface\n";
  for (const Block& b : doc.blocks()) {
    out += '\n';
    switch (b.kind) {
      case Block::Section:
        out += "## " + Md(Text(SentenceCase(b.text[0].text))) + "\n";
        break;
      case Block::Subsection:
        out += "### " + Md(b.text) + "\n";
        break;
      case Block::Paragraph:
        out += Md(b.text) + "\n";
        break;
      case Block::Labelled:
        if (b.items.size() == 1) {
          out += "**" + Md(b.text) + ":** " + Md(b.items[0]) + "\n";
        } else {
          out += "**" + Md(b.text) + ":**\n\n";
          for (const Inline& item : b.items)
            out += "- " + Md(item) + "\n";
        }
        break;
      case Block::Bullets:
        for (const Inline& item : b.items)
          out += "- " + Md(item) + "\n";
        break;
      case Block::Numbered:
        for (size_t i = 0; i < b.items.size(); ++i)
          out += std::to_string(i + 1) + ". " + Md(b.items[i]) + "\n";
        break;
      case Block::Table: {
        out += "|";
        for (const std::string& h : b.header)
          out += " " + MdPlain(h, true) + " |";
        out += "\n|";
        for (size_t i = 0; i < b.header.size(); ++i)
          out += "---|";
        out += "\n";
        for (const auto& row : b.rows) {
          out += "|";
          for (const Inline& cell : row)
            out += " " + Md(cell, true) + " |";
          out += "\n";
        }
        break;
      }
      case Block::Code:
        out += "```\n";
        for (const std::string& line : b.lines)
          out += line + "\n";
        out += "```\n";
        break;
    }
  }
  return out;
}

// --- roff (man) --------------------------------------------------------------------------

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A hyphen between letters stays a hyphen; one before a digit, alone or at a word's start is
// a minus sign, as roff wants it written.
std::string RoffEscape(std::string_view text, bool literal) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    const char prev = i > 0 ? text[i - 1] : '\0';
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-' && (literal || IsDigit(next) || prev == ' ' || prev == '\0')) {
      out += "\\-";
    } else if (c == ' ' && literal &&
               (prev == '\0' || next == '\0' || prev == ' ' || next == ' ' || prev == '"' ||
                next == '"')) {
      out += "\\ ";  // spaces the text depends on: kept as they are, never stretched
    } else if (c == '\'' || c == '`') {
      out += c == '\'' ? "\\(aq" : "\\(ga";
    } else {
      out += c;
    }
  }
  return out;
}

std::string Roff(const Inline& text) {
  std::string out;
  for (const Span& s : text)
    out += s.kind == Span::Literal ? "\\fB" + RoffEscape(s.text, true) + "\\fR"
                                   : RoffEscape(s.text, false);
  // A text line must not begin like a request.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

std::string RoffArgument(const Inline& text) {
  std::string body = Roff(text);
  std::string quoted;
  for (char c : body)
    quoted += c == '"' ? std::string("\\(dq") : std::string(1, c);
  return "\"" + quoted + "\"";
}

std::string Upper(std::string_view text) {
  return UpperAscii(text);
}

std::string RenderManPage(const Document& doc, std::string_view date) {
  std::string out = ".\\\" -*- coding: UTF-8 -*-\n";
  out += ".\\\" Made by corvantile_make_reference from the member table; do not edit.\n";
  out += ".TH CORVANTILE 3 \"" + std::string(date) + "\" \"corvantile " + kLibraryVersion +
         "\" \"Corvantile Manual\"\n";
  // Left-adjusted and unhyphenated: the quoted texts keep their spaces and their words whole.
  out += ".ad l\n.nh\n";
  out +=
      ".SH NAME\ncorvantile \\- the LabelImage automation interface of the thermal label "
      "library\n";
  for (const Block& b : doc.blocks()) {
    if (!b.inManPage) continue;
    switch (b.kind) {
      case Block::Section:
        out += ".SH " + RoffArgument(Text(Upper(b.text[0].text))) + "\n";
        break;
      case Block::Subsection:
        out += ".SS " + RoffArgument(b.text) + "\n";
        break;
      case Block::Paragraph:
        out += ".PP\n" + Roff(b.text) + "\n";
        break;
      case Block::Labelled:
        // Several items are a list of their own under the label, one bullet each.
        out += ".TP\n.B " + RoffArgument(b.text) + "\n";
        for (size_t i = 0; i < b.items.size(); ++i)
          out += std::string(i ? ".br\n" : "") + (b.items.size() > 1 ? "\\(bu " : "") +
                 Roff(b.items[i]) + "\n";
        break;
      case Block::Bullets:
        for (const Inline& item : b.items)
          out += ".IP \\(bu 2\n" + Roff(item) + "\n";
        break;
      case Block::Numbered:
        for (size_t i = 0; i < b.items.size(); ++i)
          out += ".IP " + std::to_string(i + 1) + ". 4\n" + Roff(b.items[i]) + "\n";
        break;
      case Block::Table:
        // Each row becomes a tagged paragraph: the first cell as tag, the others by heading.
        for (const auto& row : b.rows) {
          out += ".TP\n" + Roff(row[0]) + "\n";
          Inline rest;
          for (size_t i = 1; i < row.size(); ++i) {
            if (b.compact) {
              rest = rest + (i > 1 ? Text(", ") : Inline{}) + row[i];
            } else {
              out += (i > 1 ? ".br\n" : "") + Roff(Text(b.header[i] + ": ") + row[i]) + "\n";
            }
          }
          if (b.compact) out += Roff(rest) + "\n";
        }
        break;
      case Block::Code:
        out += ".PP\n.nf\n";
        for (const std::string& line : b.lines)
          out += (line.empty() ? std::string() : Roff(Text(line))) + "\n";
        out += ".fi\n";
        break;
    }
  }
  return out;
}

// --- what the validation accepts ----------------------------------------------------------

constexpr int kLongestTried = 32;

bool Accepts(TTypBarCode type, const std::string& value) {
  try {
    return ValidateBarCode(type, value).accepted;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

AcceptedForm ProbeAcceptedForm(TTypBarCode type) {
  AcceptedForm form;
  const CatalogueEntry& entry = CatalogueEntryOf(type);
  if (!entry.checksChars) {
    form.ownCheck = true;
    return form;
  }
  const std::string_view set = entry.info.Chars;
  // The first character of the set that some length accepts stands for all of them.
  char base = '\0';
  for (char c : set) {
    for (int n = 1; n <= kLongestTried && base == '\0'; ++n)
      if (Accepts(type, std::string(static_cast<size_t>(n), c))) base = c;
    if (base != '\0') break;
  }
  if (base == '\0') return form;
  auto plain = [&](int n) { return std::string(static_cast<size_t>(n), base); };
  bool odd = false, allEven = true;
  for (int n = 1; n <= kLongestTried; ++n) {
    if (Accepts(type, plain(n))) {
      form.lengths.push_back(n);
      odd = odd || n % 2 == 1;
      continue;
    }
    if (n % 2 == 0) allEven = false;
    for (int p = 2; p < n; ++p) {
      std::string v = plain(n);
      v[static_cast<size_t>(p - 1)] = ' ';
      if (Accepts(type, v)) {
        form.spaced.emplace_back(n, p);
        break;
      }
    }
  }
  if (static_cast<int>(form.lengths.size()) == kLongestTried) {
    form.anyLength = true;
  } else if (!odd && allEven) {
    form.evenLength = true;
  }
  if (form.anyLength || form.evenLength) form.lengths.clear();
  // Which characters may begin and end the longest plain value.
  const int longest = form.anyLength || form.evenLength ? kLongestTried - kLongestTried % 2
                      : form.lengths.empty()            ? 0
                                                        : form.lengths.back();
  if (longest > 0) {
    std::string first, last;
    for (char c : set) {
      std::string v = plain(longest);
      v.front() = c;
      if (Accepts(type, v)) first += c;
      v = plain(longest);
      v.back() = c;
      if (Accepts(type, v)) last += c;
    }
    if (first.size() != set.size()) form.firstChars = first;
    if (last.size() != set.size()) form.lastChars = last;
    if (set.find('-') == std::string_view::npos) {
      std::string v = plain(longest);
      v.insert(1, "-");
      form.dashesIgnored = Accepts(type, v);
    }
  }
  return form;
}

std::string DescribeCharacters(std::string_view set) {
  auto name = [](unsigned char c) -> std::string {
    if (c == ' ') return "space";
    if (c < 0x80) return std::string(1, static_cast<char>(c));
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", c);
    return std::string(code) + " (" + Cp1251ToUtf8(std::string(1, static_cast<char>(c))) + ")";
  };
  std::vector<std::string> parts;
  for (size_t i = 0; i < set.size();) {
    size_t j = i;
    while (j + 1 < set.size() &&
           static_cast<unsigned char>(set[j + 1]) == static_cast<unsigned char>(set[j]) + 1)
      ++j;
    const auto from = static_cast<unsigned char>(set[i]), to = static_cast<unsigned char>(set[j]);
    if (j - i >= 2) {
      parts.push_back(from == 0x20 && to == 0x7E ? "printable ASCII (space to ~)"
                                                 : name(from) + " to " + name(to));
      i = j + 1;
    } else {
      parts.push_back(name(from));
      ++i;
    }
  }
  return Joined(parts, ", ");
}

std::string MarkdownReference() {
  return RenderMarkdown(Build());
}

std::string ManPageReference(std::string_view date) {
  return RenderManPage(Build(), date);
}

}  // namespace corvantile::reference
