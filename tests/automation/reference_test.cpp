// The interface reference the build writes (reference.md and corvantile(3)): that it names
// every member and every barcode type from the tables themselves, that the man page renders
// cleanly, and that what it states beside the tables is what the code does.
#include "automation/Reference.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <regex>
#include <string>

#include "adapters/Ports.h"
#include "automation/MemberTable.h"
#include "core/barcode/Validation.h"
#include "core/label/BarcodePlacement.h"
#include "core/label/LabelPicture.h"
#include "core/label/Symbols2D.h"
#include "core/label/Text.h"
#include "core/pages/PageComposer.h"
#include "core/thermal/ThermalPrinter.h"
#include "support/LabelTesting.h"
#include "support/Process.h"

namespace corvantile {
namespace {

using testing::Description;
using testing::ReadFile;
using testing::RunCapture;
using testing::TempDir;

// The folder is fixed when the test is compiled, so these tests read the files of the build they
// belong to.
const std::string kFolder = CORVANTILE_REFERENCE_DIR;
// Debian's groff-base, which man-db needs anyway.
const std::string kGroff = "/usr/bin/groff";

std::string Markdown() {
  return ReadFile(kFolder + "/reference.md");
}
std::string ManSource() {
  return ReadFile(kFolder + "/corvantile.3");
}

// Markdown without its backslash escapes, as a reader sees it.
std::string Unescaped(const std::string& md) {
  // A backslash is dropped only before ASCII punctuation, and the character after it is copied
  // without being examined again, so two backslashes become one. A backslash before a letter or at
  // the very end stays.
  std::string out;
  for (size_t i = 0; i < md.size(); ++i) {
    if (md[i] == '\\' && i + 1 < md.size() && std::ispunct(static_cast<unsigned char>(md[i + 1])))
      ++i;
    out += md[i];
  }
  return out;
}

// The man page as a terminal shows it, without bold or underlining.
std::string RenderedManPage() {
  // The k option converts the UTF-8 source for groff. The letters after P go to the terminal
  // driver and turn off colour sequences, overstriking and underlining, which would otherwise
  // split the words the tests search for.
  auto r = RunCapture({kGroff, "-k", "-man", "-Tutf8", "-P-cbou", kFolder + "/corvantile.3"});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

// Its filled lines joined again: a break after a hyphen joins without a space, any other
// break with one.
std::string Joined(const std::string& rendered) {
  // The hyphen rule has to run first: the second rule would turn a break after a hyphen into a
  // blank. Both need blanks after the line break, so a section heading at the left margin keeps
  // the break before it.
  std::string text = std::regex_replace(rendered, std::regex("-\n +"), "-");
  return std::regex_replace(text, std::regex("\n +"), " ");
}

// A tagged paragraph: the tag, then the body, after the blanks that pad a short tag to the
// paragraph's indent.
bool HasTagged(const std::string& man, std::string_view tag, const std::string& body) {
  // The tag may also occur in running text, so a mismatch moves on to the next occurrence and the
  // search fails only when none is left.
  for (size_t at = man.find(tag); at != std::string::npos; at = man.find(tag, at + 1)) {
    size_t from = at + tag.size();
    // Without this check a tag would also match the beginning of a longer word.
    if (from >= man.size() || man[from] != ' ') continue;
    while (from < man.size() && man[from] == ' ')
      ++from;
    if (man.compare(from, body.size(), body) == 0) return true;
  }
  return false;
}

// The text from a heading to the next heading of the same or a higher level.
std::string SectionOf(const std::string& md, const std::string& heading) {
  // The line breaks on both sides make the heading match as a whole line, so one heading cannot be
  // taken for a longer one that begins the same way.
  size_t start = md.find("\n" + heading + "\n");
  if (start == std::string::npos) return {};
  // Searching from one past the start skips the line break before the heading itself.
  size_t end = md.find("\n### ", start + 1);
  size_t next = md.find("\n## ", start + 1);
  // A search without a result gives the largest size_t, so the minimum picks whichever heading
  // exists. With neither, the length is cut at the end of the text.
  return md.substr(start, std::min(end, next) - start);
}

// The words are spelled out here instead of being taken from the generator, so a change in its
// wording shows up as a failure. The last branch stands for the property put.
std::string KindName(MemberKind kind) {
  return kind == MemberKind::Method        ? "method"
         : kind == MemberKind::PropertyGet ? "property get"
                                           : "property put";
}

// Spelled out for the same reason; whatever is neither long nor string counts as variant.
std::string TypeName(ParamType type) {
  return type == ParamType::Long ? "long" : type == ParamType::String ? "string" : "variant";
}

// The kind is part of the heading, so a get and a put of the same name still lead to two different
// sections.
std::string Heading(const Member& m) {
  return "`" + std::string(m.name) + "` \u2014 DISPID " + std::to_string(m.dispid) + ", " +
         KindName(m.kind);
}

TEST(Reference, MarkdownDescribesEveryMemberFromItsRow) {
  // The escapes are removed once for the whole text, because the member table holds its texts
  // without them.
  const std::string md = Unescaped(Markdown());
  ASSERT_FALSE(md.empty());
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.name);
    const std::string section = SectionOf(md, "### " + Heading(m));
    ASSERT_FALSE(section.empty()) << "no section " << Heading(m);
    EXPECT_NE(section.find(std::string(m.doc.summary)), std::string::npos);
    // Name, type and unit are matched as one run of table cells, so a correct unit in another
    // parameter's row does not count.
    for (const Param& p : m.params)
      EXPECT_NE(section.find("| `" + std::string(p.name) + "` | " + TypeName(p.type) + " | " +
                             std::string(p.unit) + " |"),
                std::string::npos)
          << p.name;
    // A method has no property value, so only gets and puts are checked for one.
    if (m.kind != MemberKind::Method) {
      EXPECT_NE(section.find(TypeName(m.value) + ", " + std::string(m.doc.value)),
                std::string::npos);
    }
    EXPECT_NE(
        section.find(std::string("**Clears the error state first:** ") + (m.clears ? "yes" : "no")),
        std::string::npos);
    // A record may have no fixed text. It is skipped here but still counts below, where the list
    // as a whole decides whether the section may say that nothing is recorded.
    for (const RecordedError& e : m.doc.records)
      if (!e.text.empty()) {
        EXPECT_NE(section.find("`\"" + std::string(e.text) + "\"`"), std::string::npos) << e.text;
      }
    // Comparing two truth values checks both directions: the phrase must be there without records
    // and must be absent with them. The check for failing calls below works the same way.
    EXPECT_EQ(section.find("**Records (ErrorType 1):** nothing") != std::string::npos,
              m.doc.records.empty());
    if (!m.doc.substitutes.empty()) {
      EXPECT_NE(section.find(std::string(m.doc.substitutes)), std::string::npos);
    }
    EXPECT_EQ(section.find("**Fails the call:**") != std::string::npos, !m.doc.fails.empty());
  }
  // The index lists the members in interface order, with their position.
  for (size_t i = 0; i < kMembers.size(); ++i) {
    const Member& m = kMembers[i];
    // The position shown counts from 1 while the loop counts from 0.
    EXPECT_NE(md.find("| " + std::to_string(i + 1) + " | " + std::to_string(m.dispid) + " | `" +
                      std::string(m.name) + "` | " + KindName(m.kind) + " |"),
              std::string::npos)
        << m.name;
  }
}

// The synopsis declares each interface with its own members, and the index and every member's
// section name the interface.
TEST(Reference, SynopsisAndIndexShowEveryInterface) {
  const std::string md = Unescaped(Markdown());
  // The line break in front keeps a mention of the interface in running text from matching.
  const size_t first = md.find("\ninterface ILabelImage : IDispatch {\n");
  const size_t second = md.find("\ninterface ILabelImage2 : ILabelImage {\n");
  const size_t third = md.find("\ninterface ILabelImage3 : ILabelImage2 {\n");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  ASSERT_NE(third, std::string::npos);
  // Searched from the third interface on, so this is the end of the last declaration and not of an
  // earlier one.
  const size_t end = md.find("\n};\n", third);
  ASSERT_NE(end, std::string::npos);
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.name);
    const bool get = m.kind == MemberKind::PropertyGet;
    // A get is declared as its type, its name and a semicolon, the other kinds as a name and an
    // opening parenthesis. That closing character keeps a name from matching the start of a longer
    // one, and starting at the first interface skips all text before the synopsis.
    const size_t at = md.find(")] " + (get ? std::string(IdlTypeName(m.value)) + " " : "") +
                                  std::string(m.name) + (get ? ";" : "("),
                              first);
    ASSERT_NE(at, std::string::npos);
    // Together with the next line this places the member in one of three stretches. If it lies
    // neither between the second and third interface nor after the third, it has to belong to
    // ILabelImage.
    EXPECT_EQ(at > second && at < third, m.owner == Interface::ILabelImage2);
    EXPECT_EQ(at > third, m.owner == Interface::ILabelImage3);
    EXPECT_LT(at, end);
    const std::string section = SectionOf(md, "### " + Heading(m));
    EXPECT_NE(section.find("**Interface:** " + std::string(InterfaceName(m.owner)) + "\n"),
              std::string::npos);
  }
  for (size_t i = 0; i < kMembers.size(); ++i) {
    const Member& m = kMembers[i];
    // Matches the whole index row, including the clearing and interface columns, which the check
    // of the leading columns in the test above leaves out.
    EXPECT_NE(
        md.find("| " + std::to_string(i + 1) + " | " + std::to_string(m.dispid) + " | `" +
                std::string(m.name) + "` | " + KindName(m.kind) + " | " +
                (m.clears ? "yes" : "no") + " | " + std::string(InterfaceName(m.owner)) + " |"),
        std::string::npos)
        << m.name;
  }
}

TEST(Reference, ManPageDescribesEveryMemberAndBarcodeType) {
  // Kept in its unjoined form for the section headings: joining would pull the indented line after
  // a heading up onto it, and the heading would no longer end in a line break.
  const std::string rendered = RenderedManPage();
  ASSERT_FALSE(rendered.empty());
  for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "MEMBERS", "DESTINATIONS",
                              "BARCODE TYPES", "ENVIRONMENT", "SEE ALSO"}) {
    EXPECT_NE(rendered.find(std::string("\n") + section + "\n"), std::string::npos) << section;
  }
  const std::string man = Joined(rendered);
  EXPECT_NE(man.find("quendrik(1)"), std::string::npos);
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.name);
    const std::string heading = std::string(m.name) + " \u2014 DISPID " + std::to_string(m.dispid) +
                                ", " + KindName(m.kind);
    const size_t at = man.find(heading);
    ASSERT_NE(at, std::string::npos) << heading;
    // The next member is found by the words after its name, so the section cut out here ends with
    // that name. For the last member there is no next one and the section runs to the end of the
    // page.
    const size_t next = man.find(" \u2014 DISPID ", at + heading.size());
    const std::string section = man.substr(at, next == std::string::npos ? next : next - at);
    EXPECT_NE(section.find(std::string(m.doc.summary)), std::string::npos);
    for (const RecordedError& e : m.doc.records) {
      if (e.text.empty()) continue;
      EXPECT_NE(section.find("\"" + std::string(e.text) + "\""), std::string::npos) << e.text;
    }
    for (const Param& p : m.params) {
      EXPECT_TRUE(HasTagged(section, p.name, TypeName(p.type) + ", " + std::string(p.unit)))
          << p.name;
    }
  }
  for (const CatalogueEntry& e : Catalogue()) {
    EXPECT_NE(man.find("Name: " + std::string(e.info.Name)), std::string::npos) << e.info.Name;
  }
  for (const reference::DestinationKeyword& d : reference::kDestinations) {
    // The whole page is searched here, as these tags do not belong to a member; the text after the
    // tag decides which occurrence is the right one.
    EXPECT_TRUE(HasTagged(man, d.keyword, "Destination: " + std::string(d.destination)))
        << d.keyword;
  }
  for (const reference::EnvironmentVariable& v : reference::kEnvironment) {
    EXPECT_TRUE(HasTagged(man, v.name, std::string(v.meaning))) << v.name;
  }
}

TEST(Reference, MarkdownListsEveryBarcodeTypeOfTheCatalogue) {
  const std::string md = Unescaped(Markdown());
  const std::string section = SectionOf(md, "## Barcode types");
  ASSERT_FALSE(section.empty());
  int selectable = 0;
  for (const CatalogueEntry& e : Catalogue()) {
    const int ordinal = e.type;
    // Callers select a type by its ordinal plus 1, so ordinal 0 is shown as 1. Types from the
    // limit on cannot be selected by number and show a dash instead.
    const bool byNumber = ordinal < reference::kSelectableBarCodeTypes;
    selectable += byNumber;
    const std::string row = "| " + (byNumber ? std::to_string(ordinal + 1) : std::string("-")) +
                            " | " + std::to_string(ordinal) + " | `" + std::string(e.info.Name) +
                            "` | " + std::string(e.info.Description) + " |";
    EXPECT_NE(section.find(row), std::string::npos) << row;
    if (!e.info.Example.empty()) {
      EXPECT_NE(section.find("`" + std::string(e.info.Example) + "`"), std::string::npos);
    }
  }
  // Guards the limit itself: the catalogue must hold as many types below it as the constant says.
  EXPECT_EQ(selectable, reference::kSelectableBarCodeTypes);
}

TEST(Reference, FilesAreWhatThisBuildWrites) {
  EXPECT_EQ(Markdown(), reference::MarkdownReference());
  const std::string man = ManSource();
  std::smatch date;
  // The page carries the date it was written with, so that date is read back and handed to the
  // generator; everything else must agree byte for byte. The match refers into the string
  // searched, which therefore has to stay alive as a named variable.
  ASSERT_TRUE(std::regex_search(man, date, std::regex("\\.TH CORVANTILE 3 \"([0-9-]+)\"")));
  EXPECT_EQ(man, reference::ManPageReference(date[1].str()));
}

TEST(Reference, ManPageRendersWithoutWarnings) {
  const std::string page = kFolder + "/corvantile.3";
  // Turns every warning on and suppresses the output. The error stream is compared as well because
  // groff can warn and still exit with 0.
  auto groff = RunCapture({kGroff, "-k", "-man", "-Tutf8", "-ww", "-z", page});
  EXPECT_EQ(groff.status, 0);
  EXPECT_EQ(groff.err, "");
  // Unlike groff, man and lexgrog are optional here, and their checks are skipped where they are
  // not installed.
  if (access("/usr/bin/man", X_OK) == 0) {
    // As lintian reads pages: man-db's own pipeline with every warning on.
    auto man = RunCapture({"/usr/bin/env", "LC_ALL=C.UTF-8", "MANROFFSEQ=", "MANWIDTH=80", "man",
                           "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", page});
    EXPECT_EQ(man.status, 0);
    EXPECT_EQ(man.err, "");
  }
  // lexgrog extracts the name and short description for the whatis database, so this checks that
  // the NAME section has the form it can parse.
  if (access("/usr/bin/lexgrog", X_OK) == 0) {
    auto whatis = RunCapture({"/usr/bin/lexgrog", page});
    EXPECT_EQ(whatis.status, 0) << whatis.out << whatis.err;
    EXPECT_NE(whatis.out.find("corvantile - the LabelImage automation interface"),
              std::string::npos)
        << whatis.out;
  }
}

// --- the accepted forms come from the validation ------------------------------------------

TEST(AcceptedForms, ReadFromTheValidation) {
  using reference::AcceptedForm;
  struct Case {
    TTypBarCode type;
    std::vector<int> lengths;
    // Each pair is a total length and the place of the blank, counted from 1. For EAN 13 the blank
    // follows 13 digits at place 14, and 2 or 5 digits after it give 16 or 19.
    std::vector<std::pair<int, int>> spaced;
    // In the rows below, a type that takes any length or any even length lists no single lengths.
    bool any, even;
    // The characters allowed at the start and at the end; an empty string stands for no such rule.
    std::string first, last;
    bool dashes;
  };
  const Case cases[] = {
      {bcEan13, {12, 13}, {{16, 14}, {19, 14}}, false, false, "", "", false},
      {bcEan8, {7, 8}, {{11, 9}, {14, 9}}, false, false, "", "", false},
      {bcUPCA, {11, 12}, {{15, 13}, {18, 13}}, false, false, "", "", false},
      {bcUPCE0, {8, 11, 14}, {}, false, false, "0", "", false},
      {bcISBN, {10}, {{13, 11}, {16, 11}}, false, false, "", "", true},
      {bcITF, {6, 14, 16}, {}, false, false, "", "", false},
      {bcMSIPlessey, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, {}, false, false, "", "", false},
      {bcPostNet, {5, 9, 11}, {}, false, false, "", "", false},
      {bcPZN, {6, 7}, {}, false, false, "", "", false},
      {bc25Interleaved, {}, {}, false, true, "", "", false},
      {bcCode39Standard, {}, {}, true, false, "", "", false},
      {bcABCCodabar, {}, {}, true, false, "ABCD", "ABCD", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CatalogueEntryOf(c.type).info.Name);
    const AcceptedForm form = reference::ProbeAcceptedForm(c.type);
    // These types are described by lengths and characters. PDF417, checked after the loop, reports
    // a check of its own instead, so no form is compared for it.
    EXPECT_FALSE(form.ownCheck);
    EXPECT_EQ(form.lengths, c.lengths);
    EXPECT_EQ(form.spaced, c.spaced);
    EXPECT_EQ(form.anyLength, c.any);
    EXPECT_EQ(form.evenLength, c.even);
    EXPECT_EQ(form.firstChars, c.first);
    EXPECT_EQ(form.lastChars, c.last);
    EXPECT_EQ(form.dashesIgnored, c.dashes);
  }
  EXPECT_TRUE(reference::ProbeAcceptedForm(bcPDF417).ownCheck);
}

TEST(AcceptedForms, CharactersInWords) {
  // Four neighbouring characters such as ABCD are written as a range, two such as AB one by one.
  // Bytes beyond ASCII appear as their hexadecimal value with the Windows-1251 letter they stand
  // for.
  const std::pair<std::string_view, std::string> cases[] = {
      {kDigitChars, "0 to 9"},
      {"0123456789-$:/.+ABCD", "0 to 9, -, $, :, /, ., +, A to D"},
      {"0123456789-. *", "0 to 9, -, ., space, *"},
      {kPrintableAscii, "printable ASCII (space to ~)"},
      {"AB", "A, B"},
      {"\x9A\xE8", "0x9A (\u0459), 0xE8 (\u0438)"},
  };
  for (const auto& [set, words] : cases)
    EXPECT_EQ(reference::DescribeCharacters(set), words) << set;
}

// --- what the reference states beside the tables -------------------------------------------

TEST(ReferenceFacts, FontWordsAndCharacterSetsAreTheTextLayersOwn) {
  // The sweep runs past both ends of a byte, so negative codes and codes above 255 are shown to
  // fall back to the default as well.
  for (int32_t code = -5; code <= 300; ++code) {
    const bool listed = std::find(reference::kCharSets.begin(), reference::kCharSets.end(), code) !=
                        reference::kCharSets.end();
    EXPECT_EQ(CharSetOrCyrillic(code), listed ? code : reference::kDefaultCharSet) << code;
  }
  // The order matters: one index ties these words to the reference's list and to the flags
  // compared below.
  const std::u16string words[] = {u"bold", u"italic", u"underline", u"strikeout"};
  for (size_t i = 0; i < reference::kStyleWords.size(); ++i) {
    EXPECT_EQ(Utf16ToUtf8(UpperAscii(std::u16string_view(words[i]))), reference::kStyleWords[i]);
    // The word is put in lower case between other letters and blanks, as in xboldy, so it has to
    // be found inside a longer word and regardless of case.
    const FontStyle style = ParseFontStyle(u"  x" + words[i] + u"y ");
    EXPECT_EQ((std::array{style.bold, style.italic, style.underline, style.strikeOut}[i]), true);
    // The flags add up as 0 or 1, so a sum of 1 shows that the word switched on no other style.
    EXPECT_EQ(style.bold + style.italic + style.underline + style.strikeOut, 1);
  }
}

// An environment variable set for one test.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
    // The last argument replaces a value that is already set.
    setenv(name_.c_str(), value.c_str(), 1);
  }
  // Removes the variable instead of restoring an earlier value, so it suits names that are not set
  // outside the test.
  ~ScopedEnv() { unsetenv(name_.c_str()); }
  // A copy would remove the variable at its own end, while the original still counts on it.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
};

TEST(ReferenceFacts, DestinationKeywordsAreTheOnesAccepted) {
  TempDir dir;
  const std::string device = dir.write("port-device", "");  // a plain file takes port jobs
  // Port number 7 is looked up as LPT7, so this variable sends the port jobs below into the plain
  // file.
  ScopedEnv port("QUENDRIK_PORT_LPT7", device);
  const std::string badType = std::string(records::kSend[0].text);
  for (const reference::DestinationKeyword& d : reference::kDestinations) {
    SCOPED_TRACE(d.keyword);
    std::string lower(d.keyword);
    for (char& c : lower)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Blanks, a tab and lower case around and in the keyword must not matter.
    EXPECT_NE(SelectDestination(" \t" + lower + " "), Destination::Unknown);
    if (d.keyword == "RAW") continue;  // a spooler of its own is the CUPS tests' business
    const bool isPort = d.keyword == "PORT";
    Variant type(Utf8ToUtf16(std::string(d.keyword)));
    // A port is given by its number, the file destinations by a path.
    Variant where = isPort ? Variant(int32_t{7}) : Variant(Utf8ToUtf16(dir.file("job.prn")));
    TLabelImage label;
    ASSERT_EQ(label.EZPrintLabel(1, type.get(), where.get()), S_OK);
    // The call returns S_OK even when printing fails, so the empty description is what shows that
    // the keyword was accepted.
    EXPECT_EQ(Description(label), u"") << "printing takes " << d.keyword;
    ASSERT_EQ(label.DoFormFeed(type.get(), where.get()), S_OK);
    // Only a destination with paper can feed a form; for the others the refusal of the destination
    // type must be recorded, word for word.
    EXPECT_EQ(Description(label), d.paper ? u"" : Utf8ToUtf16(badType));
    if (isPort) {
      // Printing to a port also leaves its number in the Port property.
      EXPECT_EQ(testing::Read(label, &TLabelImage::get_Port), 7);
    }
  }
  // Shows that the jobs really reached the device the variable names, and did not merely go
  // without an error.
  EXPECT_GT(ReadFile(device).size(), 0u);
  // The mapping's first rule: the environment names the device.
  EXPECT_EQ(PortDevicePath("LPT7"), device);
}

// The reference's substitution rules of the thermal settings are the ones the properties follow:
// each value the reference names as kept reads back, each value just outside reads back as the
// replacement it names, and the reference's text names those very numbers.
TEST(ReferenceFacts, SettingRulesAreTheOnesTheSettersFollow) {
  using Put = HRESULT (TLabelImage::*)(int32_t);
  using Get = HRESULT (TLabelImage::*)(int32_t*);
  // Ties together the range the setter uses, the property's two methods and the sentence the
  // reference prints, so that none of them can change alone.
  const struct {
    const char* name;
    SettingRange range;
    Put put;
    Get get;
    std::string_view rule;
  } settings[] = {
      {"Darkness", kDarknessRange, &TLabelImage::put_Darkness, &TLabelImage::get_Darkness,
       prose::kDarknessRule.view()},
      {"LabelGap", kLabelGapRange, &TLabelImage::put_LabelGap, &TLabelImage::get_LabelGap,
       prose::kLabelGapRule.view()},
      {"PrintSpeed", kPrintSpeedRange, &TLabelImage::put_PrintSpeed, &TLabelImage::get_PrintSpeed,
       prose::kPrintSpeedRule.view()},
      {"ForwardPaper", kPaperOffsetRange, &TLabelImage::put_ForwardPaper,
       &TLabelImage::get_ForwardPaper, prose::kPaperOffsetRule.view()},
  };
  const std::string md = Unescaped(Markdown());
  for (const auto& s : settings) {
    SCOPED_TRACE(s.name);
    TLabelImage label;
    // Both ends of the range belong to it and must read back unchanged.
    for (const int32_t kept : {s.range.low, s.range.high}) {
      ASSERT_EQ((label.*s.put)(kept), S_OK);
      EXPECT_EQ(testing::Read(label, s.get), kept);
    }
    for (const int32_t outside : {s.range.low - 1, s.range.high + 1}) {
      // With a range from 1 and a replacement of 0, for example, the value below the range is 0
      // itself and would read back as 0 whether or not it was replaced.
      if (outside == 0 && s.range.fallback == 0) continue;  // 0 is its own replacement
      ASSERT_EQ((label.*s.put)(outside), S_OK);
      EXPECT_EQ(testing::Read(label, s.get), s.range.fallback) << outside;
    }
    const std::string rule(s.rule);
    EXPECT_NE(rule.find(std::to_string(s.range.low)), std::string::npos) << rule;
    EXPECT_NE(rule.find(std::to_string(s.range.high)), std::string::npos) << rule;
    // The word in front makes sure that the number is named as the replacement and not just as an
    // end of the range.
    EXPECT_NE(rule.find("stores " + std::to_string(s.range.fallback)), std::string::npos) << rule;
    EXPECT_NE(md.find(rule), std::string::npos) << "the reference does not state: " << rule;
  }
  EXPECT_NE(md.find(std::string(prose::kSetupRules.view())), std::string::npos);
}

TEST(ReferenceFacts, BarCodeTypesBeyondTheSelectableDrawEan13) {
  // Everything but the type stays the same, so two equal images mean that both types were drawn as
  // the same barcode.
  auto drawn = [](int32_t type) {
    BarcodeArgs args;
    args.left = 2, args.top = 2, args.right = 58, args.bottom = 38;
    args.barCodeType = type;
    args.value = u"590123412345";
    args.fontName = u"Arial";
    args.fontSize = 8;
    Picture label;
    BeginLabelPicture(label, 60, 40);
    DrawBarcodeOnLabel(label, args);
    return RenderPicture(label);
  };
  const QImage ean13 = drawn(2);
  // The number just past the limit must fall back to EAN 13 and the last one within it must not,
  // which pins the limit from both sides.
  EXPECT_EQ(drawn(reference::kSelectableBarCodeTypes + 1), ean13);
  EXPECT_NE(drawn(reference::kSelectableBarCodeTypes), ean13);
}

// The two-dimensional symbols' section names the modes DrawPDF417's reasons name, every
// option key Draw2DBarcode takes, and the value's bytes.
TEST(ReferenceFacts, TwoDimensionalSymbolsAreDescribed) {
  // Uses the generator's output as it is, with its escapes, and not the file on disk.
  const std::string md = reference::MarkdownReference();
  ASSERT_NE(md.find("## Two-dimensional symbols"), std::string::npos);
  for (int mode = 0; mode <= 4; ++mode) {
    Pdf417Args args;
    args.left = 2, args.top = 2, args.right = 58, args.bottom = 38;
    args.mode = mode;
    // A Cyrillic letter is outside the character sets of the text modes, so those modes refuse it
    // with a reason that gives their name.
    args.value = u"\u0416";  // no mode takes it as a character
    Picture label;
    BeginLabelPicture(label, 60, 40);
    const std::string reason = DrawPdf417OnLabel(label, args);
    if (mode == 1 || mode == 4) {
      EXPECT_EQ(reason, "") << mode;  // the byte modes take its UTF-8 bytes
      continue;
    }
    // The words before the name are 12 characters long, counting the blank, so the name begins at
    // position 12 and ends before the next blank.
    const std::string name = reason.substr(12, reason.find(' ', 12) - 12);  // "PDF417 mode X"
    EXPECT_NE(md.find("| " + std::to_string(mode) + " | `" + name + "` |"), std::string::npos)
        << reason;
  }
  for (const char* key : {"ecc", "version", "size", "layers", "quietzone"})
    EXPECT_NE(md.find(std::string("| `") + key + "` |"), std::string::npos) << key;
  for (const char* fact :
       {"UTF-8 under ECI 26", "SecurityLevel n from 1 to 9 is error correction level n - 1",
        "needs the square bracket form", "1 to 30 data columns, 3 to 90 rows"})
    EXPECT_NE(md.find(fact), std::string::npos) << fact;
}

TEST(ReferenceFacts, NoPrintersTextIsTheObjectsOwn) {
  for (const Member& m : kMembers)
    if (m.name == "ErrorType") {
      // The summary must contain the very constant from which a new object takes its description
      // when no printer is installed.
      EXPECT_NE(m.doc.summary.find(kNoPrintersText), std::string_view::npos);
    }
}

// --- the recorded texts are the ones the operations record -----------------------------------

const RecordedError& RecordOf(std::string_view member, size_t index) {
  // The index counts a method's records from 0 in table order, so reordering them in the table
  // means adjusting the cases below.
  for (const Member& m : kMembers)
    if (m.name == member && m.kind == MemberKind::Method && index < m.doc.records.size())
      return m.doc.records[index];
  ADD_FAILURE() << member << " documents no record " << index;
  // A static record keeps the returned reference valid after the failure is reported. Its text is
  // empty.
  static const RecordedError none{};
  return none;
}

// The description matches the documented text exactly where it stands alone; otherwise it
// begins with it and goes on with what the case expects next (or, when that comes from
// elsewhere, with something other than a blank, so the text holds all the blanks it has).
void ExpectRecorded(const RecordedError& record, const std::string& recorded,
                    std::string_view next) {
  const std::string text(record.text);
  // With nothing documented to follow, the whole description has to equal the text, so additions
  // at its end fail as well.
  if (record.followed.empty()) {
    EXPECT_EQ(recorded, text);
    return;
  }
  EXPECT_EQ(recorded.substr(0, text.size()), text) << recorded;
  if (!next.empty()) {
    // The start is limited to the length of the description because substr throws beyond it. A
    // description that is too short then fails the comparison instead of ending the test.
    EXPECT_EQ(recorded.substr(std::min(text.size(), recorded.size()), next.size()), next)
        << recorded;
  } else {
    // A blank here would mean that the documented text has lost one at its end.
    EXPECT_TRUE(recorded.size() > text.size() && recorded[text.size()] != ' ') << recorded;
  }
}

TEST(RecordedErrors, LabelAndThermalTextsAreTheOnesRecorded) {
  TempDir dir;
  const std::string notBmp = dir.write("picture.png", "not a bitmap");
  // The folder itself does not exist, so opening and creating a file there both fail.
  const std::string missing = dir.file("missing/file");
  // The two ports fail at different stages. LPT8 names a path that does not exist, so it cannot be
  // opened; LPT9 leads to a device that opens and then refuses each write as full. That separates
  // records 3 and 4 below.
  ScopedEnv absent("QUENDRIK_PORT_LPT8", dir.file("no-device"));
  ScopedEnv full("QUENDRIK_PORT_LPT9", "/dev/full");
  using L = TLabelImage;
  auto print = [](L& l, const char16_t* type, const Variant& where) {
    Variant t(type);
    l.EZPrintLabel(1, t.get(), where.get());
  };
  struct Case {
    std::string_view member;
    size_t record;
    std::string_view next;  // what follows the text, where the case knows it
    std::function<void(L&)> act;
  };
  const std::u16string file = Utf8ToUtf16(dir.file("job.prn"));
  // Each row names a method, the index of its record and an action that provokes it. Names are
  // recorded in capitals: the printer given as "no such printer" must come back as NO SUCH
  // PRINTER.
  const Case cases[] = {
      {"DrawText", 0, "Range check error",
       [](L& l) { l.DrawText(0, 0, 268435456, 5, u"x", u"Arial", 10, u"", 204, 0, 1, 1, 0, 0); }},
      {"DrawImage", 0, "  ", [](L& l) { l.DrawImage(u"  ", 0, 0, 5, 5, 0); }},
      {"DrawImage", 1, "", [&](L& l) { l.DrawImage(Utf8ToUtf16(notBmp), 0, 0, 5, 5, 0); }},
      {"DrawBarcode", 0, "Range check error",
       [](L& l) {
         l.DrawBarcode(268435456, 0, 5, 5, 0, 2, u"590123412345", 1, 1, u"Arial", 8, u"", 204);
       }},
      {"SaveLabelToFile", 0, "", [](L& l) { l.SaveLabelToFile(u" \t"); }},
      {"SaveLabelToFile", 1, "", [&](L& l) { l.SaveLabelToFile(Utf8ToUtf16(missing + ".bmp")); }},
      {"EZPrintLabel", 0, "",
       [&](L& l) {
         l.BeginLabel(59, 20);
         print(l, u"FILE_REWRITE", Variant(file));
       }},
      {"EZPrintLabel", 1, "",
       [&](L& l) { print(l, u"FILE_REWRITE", Variant(Utf8ToUtf16(missing))); }},
      {"EZPrintLabel", 2, "", [&](L& l) { print(l, u"FILE", Variant(file)); }},
      {"EZPrintLabel", 3, "LPT8. ", [&](L& l) { print(l, u"PORT", Variant(int32_t{8})); }},
      {"EZPrintLabel", 4, "LPT9. ", [&](L& l) { print(l, u"PORT", Variant(int32_t{9})); }},
      {"EZPrintLabel", 5, "NO SUCH PRINTER. ",
       [&](L& l) { print(l, u"raw", Variant(u"no such printer")); }},
      {"EZPrintLabel", 7, "Cannot write the job log",
       [&](L& l) {
         // The job itself goes to a file that can be written, so the log in the missing folder is
         // the only thing left to fail.
         l.put_EnableLog(1);
         Variant log(Utf8ToUtf16(missing + ".log"));
         l.put_LogFile(log.get());
         print(l, u"FILE_REWRITE", Variant(file));
       }},
      // A box of one millimetre holds no symbol; the reason follows the text.
      {"DrawPDF417", 0, "", [](L& l) { l.DrawPDF417(2, 2, 3, 3, 0, u"HELLO", 0, 0, 0, 0, 0); }},
      {"DrawPDF417", 1, "Range check error",
       [](L& l) { l.DrawPDF417(268435456, 2, 3, 3, 0, u"HELLO", 0, 0, 0, 0, 0); }},
      {"Draw2DBarcode", 0, "", [](L& l) { l.Draw2DBarcode(2, 2, 3, 3, 0, 1, u"HELLO", u""); }},
      {"Draw2DBarcode", 1, "Range check error",
       [](L& l) { l.Draw2DBarcode(268435456, 2, 3, 3, 0, 1, u"HELLO", u""); }},
      {"DoFormFeed", 0, "",
       [&](L& l) {
         // Appending to a file is a valid way to print but has no paper to feed, so the
         // destination type is what gets refused.
         Variant t(u"FILE_APPEND"), where(file);
         l.DoFormFeed(t.get(), where.get());
       }},
      {"DoForwardPaper", 1, "LPT8. ",
       [&](L& l) {
         // The same absent port as in the printing case, reached here through the paper feed.
         Variant t(u"PORT"), where(int32_t{8});
         l.DoForwardPaper(5, t.get(), where.get());
       }},
  };
  for (const Case& c : cases) {
    const std::string text(RecordOf(c.member, c.record).text);
    SCOPED_TRACE(std::string(c.member) + " " + text);
    ASSERT_FALSE(text.empty());
    // A fresh object per case, so that the description can come only from the action under test
    // and not from an earlier one.
    TLabelImage label;
    c.act(label);
    // Type 1 tells a recorded failure from the type 2 entry that an object without printers starts
    // with.
    EXPECT_EQ(testing::Read(label, &L::get_ErrorType), 1);
    ExpectRecorded(RecordOf(c.member, c.record), Utf16ToUtf8(Description(label)), c.next);
  }
}

TEST(RecordedErrors, PageDocumentTextsAreTheOnesRecorded) {
  TempDir dir;
  // Declared before the composer, which is given it at construction and records into it, so that
  // it also outlives the composer.
  TErrorInfo errors;
  PageComposer printer(errors);
  const std::u16string missing = Utf8ToUtf16(dir.file("missing/document.mxd"));
  const std::pair<std::string_view, std::function<void()>> cases[] = {
      {"WinLoadFromFile", [&] { printer.LoadFromFile(missing); }},
      {"WinSaveToFile", [&] { printer.SaveToFile(missing); }},
  };
  for (const auto& [member, act] : cases) {
    SCOPED_TRACE(member);
    // Without this, the entry left by loading could satisfy the type check for saving.
    errors.Clear();
    act();
    EXPECT_EQ(errors.ErrorType, 1);
    // The description is held as Windows-1251 and the table in UTF-8, so it is converted before
    // the two are compared.
    ExpectRecorded(RecordOf(member, 0), Cp1251ToUtf8(errors.Description), "");
  }
}

}  // namespace
}  // namespace corvantile
