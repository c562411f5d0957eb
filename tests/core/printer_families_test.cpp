// The printer families as a job sees them: what the thermal printer sends for a label and for
// the paper commands once the family is chosen by its code or its name.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/label/LabelPicture.h"
#include "core/thermal/CitizenScript.h"
#include "core/thermal/EZScript.h"
#include "core/thermal/PrinterFamilies.h"
#include "core/thermal/ThermalPrinter.h"

namespace corvantile {
namespace {

const std::string ESC = "\x1B";

// Every job that reaches a destination, its pieces joined.
class RecordingSinks : public OutputSinks {
 public:
  std::vector<std::string> jobs;

  std::unique_ptr<OutputSink> Open(Destination, const std::string&, TErrorInfo&) override {
    return std::make_unique<Sink>(jobs);
  }

 private:
  class Sink : public OutputSink {
   public:
    explicit Sink(std::vector<std::string>& jobs) : jobs_(jobs) {}
    bool Send(const RepeatedBytes& job, const Announce& announce) override {
      announce(", destination : test");
      std::string& bytes = jobs_.emplace_back();
      job.forEachPiece([&](std::string_view piece) {
        bytes += piece;
        return true;
      });
      return true;
    }

   private:
    std::vector<std::string>& jobs_;
  };
};

struct Printer {
  TErrorInfo errors;
  RecordingSinks sinks;
  TThermalPrinter printer{errors, sinks};
};

Picture LabelOf(int32_t widthMm, int32_t heightMm) {
  Picture picture;
  BeginLabelPicture(picture, widthMm, heightMm);
  return picture;
}

// What one family's jobs are made of. A 57 mm label is within every family's widest label and
// is where the EZ2 raster is narrowed to its head.
struct FamilyCase {
  const char* name;
  int32_t code;          // the PrinterType property's value for the name
  std::string start;     // the first bytes of the script of a 57 × 5 mm label
  std::string firstRow;  // what the first raster row begins with (EZ language only)
  size_t rowBytes;
  std::string cut;
  std::string formFeed;
  int32_t widestLabelMm;  // 0 for no limit
};

const std::string kCitizenStart = "\x02\x1BG0\r\n\x02n\r\n";

const FamilyCase kFamilies[] = {
    {"EZ2", 1, ESC + "Q048" + ESC + "M01" + ESC + "S2" + ESC + "D5", ESC + "G55", 55, ESC + "C",
     "\x0C", 58},
    {"EZ4", 2, ESC + "Q048" + ESC + "M24" + ESC + "S2" + ESC + "D5", ESC + "G57", 57, ESC + "C",
     "\x0C", 0},
    {"CITIZEN521", 3, kCitizenStart, "", 0, "\x02V1\r\n\x02o",
     "\x02"
     "F",
     0},
};

// A name no family holds prints in the EZ language, centred in the wide head and unlimited.
const FamilyCase kUnknownName = {
    "EZ3",  0, ESC + "Q048" + ESC + "M24" + ESC + "S2" + ESC + "D5", ESC + "G57", 57, ESC + "C",
    "\x0C", 0};

void ExpectFamilyJobs(const FamilyCase& c, Printer& p) {
  TThermalPrinterOptions& options = p.printer.Options();
  ASSERT_EQ(p.printer.PrinterTypeCode(), c.code);
  options.LabelHeight = 5;

  // Two copies of a 57 mm label: the script the family's builder makes, through the printer.
  options.LabelWidth = 57;
  const Picture picture = LabelOf(57, 5);
  ASSERT_TRUE(p.printer.PrintLabel(picture, 2, "queue", "RAW")) << c.name;
  ASSERT_EQ(p.sinks.jobs.size(), 1u);
  const std::string& script = p.sinks.jobs.back();
  EXPECT_EQ(script.substr(0, c.start.size()), c.start) << c.name;
  if (c.firstRow.empty()) {
    EXPECT_EQ(script, BuildCitizenScript(picture, 2)) << c.name;
    EXPECT_NE(script.find("\r\nQ0002\r\n"), std::string::npos) << c.name;
  } else {
    EXPECT_EQ(script, BuildEZScript(picture, 2, options)) << c.name;
    const std::string block = [&] {
      std::string rows;
      for (int i = 0; i < 40; ++i)
        rows += c.firstRow + std::string(c.rowBytes, '\0');
      return rows;
    }() + "\x0C";
    EXPECT_EQ(script, c.start + block + block) << c.name;
  }

  // The widest label the family takes: one millimetre more is refused and nothing is sent.
  for (int32_t width : {58, 59, 120}) {
    options.LabelWidth = width;
    const bool taken = c.widestLabelMm == 0 || width <= c.widestLabelMm;
    const size_t before = p.sinks.jobs.size();
    p.errors.Clear();
    EXPECT_EQ(p.printer.PrintLabel(LabelOf(width, 5), 1, "queue", "RAW"), taken)
        << c.name << " " << width;
    EXPECT_EQ(p.sinks.jobs.size(), before + (taken ? 1 : 0)) << c.name << " " << width;
    EXPECT_EQ(p.errors.ErrorType != 0, !taken) << c.name << " " << width;
    if (!taken) {
      EXPECT_NE(p.errors.Description.find("58"), std::string::npos) << p.errors.Description;
    }
  }

  // The paper commands, as the printer sends them.
  const std::string& type = options.PrinterType;
  struct Command {
    std::string sent;
    std::string expected;
  } commands[] = {{CuttingCommand(type), c.cut},
                  {FormFeedCommand(type), c.formFeed},
                  {FeedForwardCommand(type, 7), ESC + "f07"},
                  {FeedBackwardCommand(type, 12), ESC + "R12"}};
  for (const auto& command : commands) {
    ASSERT_TRUE(p.printer.SendCommand(command.sent, "PORT", "LPT1"));
    EXPECT_EQ(p.sinks.jobs.back(), command.expected) << c.name;
  }
}

// A new family is a row of the table and a case here.
TEST(PrinterFamilies, EveryRowHasItsCase) {
  ASSERT_EQ(PrinterFamilies().size(), std::size(kFamilies));
  for (size_t i = 0; i < std::size(kFamilies); ++i) {
    const PrinterFamily& row = PrinterFamilies()[i];
    EXPECT_EQ(row.name, kFamilies[i].name);
    EXPECT_EQ(row.code, kFamilies[i].code);
    EXPECT_NE(row.code, 0) << "0 reads as a name without a family";
    EXPECT_EQ(FindPrinterFamily(row.name), &row);
    EXPECT_EQ(&PrinterFamilyNamed(row.name), &row);
    EXPECT_EQ(&PrinterFamilyOfCode(row.code), &row);
    // A limit comes with the failure that names it.
    EXPECT_EQ(row.widestLabelMm == 0, row.tooWide.empty()) << row.name;
    if (row.widestLabelMm != 0) {
      EXPECT_NE(row.tooWide.find(std::to_string(row.widestLabelMm)), std::string_view::npos);
    }
  }
  EXPECT_EQ(TThermalPrinterOptions{}.PrinterType, PrinterFamilies()[0].name);
}

TEST(PrinterFamilies, EachFamilyByItsCodeAndByItsName) {
  for (const auto& c : kFamilies) {
    Printer byCode;
    byCode.printer.SetPrinterTypeCode(c.code);
    EXPECT_EQ(byCode.printer.Options().PrinterType, c.name);
    ExpectFamilyJobs(c, byCode);
    Printer byName;
    byName.printer.Options().PrinterType = c.name;
    ExpectFamilyJobs(c, byName);
  }
}

TEST(PrinterFamilies, ANameWithoutAFamilyPrintsInTheEZLanguage) {
  Printer p;
  p.printer.Options().PrinterType = kUnknownName.name;
  ExpectFamilyJobs(kUnknownName, p);
  // The job log names the family as it is stored.
  EXPECT_NE(p.printer.JobLogLine("", 1).find(" printer type : EZ3,"), std::string::npos);
  EXPECT_EQ(FindPrinterFamily(kUnknownName.name), nullptr);
}

}  // namespace
}  // namespace corvantile
