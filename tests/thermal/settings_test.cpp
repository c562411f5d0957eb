// The thermal printer's settings on a label session: defaults, the fallbacks of out-of-range
// values, the names behind the codes and the port number; what the interface adds (its frame,
// VARIANT conversion and clearing rule) is tested in tests/automation/settings_interface_test.cpp.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/Failure.h"
#include "core/thermal/ThermalPrinter.h"
#include "support/SessionTesting.h"

namespace corvantile {
namespace {

using testing::TestLabel;
using P = TThermalPrinter;

// Pairs one integer setting's getter and setter as member-function pointers, so that a single
// table can run the same check over settings of different names. The name is used for failure
// messages and looks nothing up.
struct IntSetting {
  const char* name;
  int32_t (P::*get)() const;
  void (P::*put)(int32_t);
};
const IntSetting kDarkness{"Darkness", &P::Darkness, &P::SetDarkness};
const IntSetting kLabelGap{"LabelGap", &P::LabelGap, &P::SetLabelGap};
const IntSetting kPrintSpeed{"PrintSpeed", &P::PrintSpeed, &P::SetPrintSpeed};
// Goes through the code accessors, since the options store the printer type as a name: code 1 here
// is "EZ2" there. The port is likewise a number here and a name in the options.
const IntSetting kPrinterType{"PrinterType", &P::PrinterTypeCode, &P::SetPrinterTypeCode};
const IntSetting kForward{"ForwardPaper", &P::ForwardPaper, &P::SetForwardPaper};
const IntSetting kBackup{"BackupPaper", &P::BackupPaper, &P::SetBackupPaper};
const IntSetting kPort{"Port", &P::PortNumber, &P::SetPortNumber};
const IntSetting kEnableLog{"EnableLog", &P::EnableLog, &P::SetEnableLog};

int32_t Read(const TestLabel& label, const IntSetting& s) {
  // The outer parentheses are needed: a call binds tighter than .*, so without them the compiler
  // would try to call s.get itself.
  return (label.Thermal().*s.get)();
}
void Put(TestLabel& label, const IntSetting& s, int32_t value) {
  (label.Thermal().*s.put)(value);
}

TEST(ThermalSettings, NewSessionHasTheDefaults) {
  TestLabel label;
  struct {
    IntSetting s;
    int32_t value;
  } defaults[] = {{kDarkness, 5}, {kLabelGap, 2}, {kPrintSpeed, 2}, {kPrinterType, 1},
                  {kForward, 0},  {kBackup, 0},   {kPort, 1},       {kEnableLog, 0}};
  for (auto d : defaults)
    EXPECT_EQ(Read(label, d.s), d.value) << d.s.name;
  EXPECT_EQ(label.Thermal().LogFile(), "");
  // The same defaults seen as stored: type code 1 is "EZ2" and port 1 is "LPT1".
  const auto& o = label.Thermal().Options();
  EXPECT_EQ(o.LabelWidth, 30);
  EXPECT_EQ(o.LabelHeight, 20);
  EXPECT_EQ(o.PrinterType, "EZ2");
  EXPECT_EQ(o.Port, "LPT1");
}

TEST(ThermalSettings, PutsKeepValidValuesAndReplaceOthers) {
  // The rows sit on the edges of each range. Darkness keeps 0 and 7 but turns 8 and -1 into 5; the
  // gap keeps 0 and 29 but turns 30 into 2; paper offsets keep -29 and 29 and fall back to 0
  // beyond. A port below 1 becomes 1, and a non-zero log switch reads as 1.
  struct Case {
    IntSetting s;
    int32_t put;
    int32_t read;
  } cases[] = {
      {kDarkness, 8, 5},    {kDarkness, -1, 5},   {kDarkness, 0, 0},    {kDarkness, 7, 7},
      {kLabelGap, 0, 0},    {kLabelGap, 29, 29},  {kLabelGap, 30, 2},   {kLabelGap, -1, 2},
      {kPrintSpeed, 0, 2},  {kPrintSpeed, 3, 2},  {kPrintSpeed, 1, 1},  {kPrinterType, 0, 1},
      {kPrinterType, 4, 1}, {kPrinterType, 3, 3}, {kPrinterType, 2, 2}, {kForward, -29, -29},
      {kForward, 29, 29},   {kForward, 30, 0},    {kForward, -30, 0},   {kForward, 0, 0},
      {kBackup, -1, -1},    {kBackup, 30, 0},     {kPort, 0, 1},        {kPort, -4, 1},
      {kPort, 12, 12},      {kEnableLog, 5, 1},   {kEnableLog, -1, 1},
  };
  for (const auto& c : cases) {
    // A new label for each row, so that no earlier put can influence the value read.
    TestLabel label;
    Put(label, c.s, c.put);
    EXPECT_EQ(Read(label, c.s), c.read) << c.s.name << " := " << c.put;
    // Replacing a value is not an error: the put neither throws nor touches the error state.
    EXPECT_EQ(label.Errors().ErrorType, 0) << c.s.name;
  }
}

TEST(ThermalSettings, NamesBehindTheCodes) {
  TestLabel label;
  // A reference to the live options, so the checks below see each later put without fetching them
  // again.
  const auto& o = label.Thermal().Options();
  label.Thermal().SetPrinterTypeCode(2);
  EXPECT_EQ(o.PrinterType, "EZ4");
  label.Thermal().SetPrinterTypeCode(3);
  EXPECT_EQ(o.PrinterType, "CITIZEN521");
  label.Thermal().SetPortNumber(12);
  EXPECT_EQ(o.Port, "LPT12");
}

// The PrinterType property's two directions: a code without a printer family stores the
// default family, a stored name without one reads as 0. Names compare exactly, case and blanks
// included.
TEST(ThermalSettings, CodesAndNamesWithoutAFamily) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  // Each code takes two routes, the single put and SetupOptions, which must store the same name.
  // The extremes of int32_t belong to the codes without a family and must not fail here, unlike in
  // the paper offsets.
  struct CodeCase {
    int32_t code;
    const char* stored;
  } codes[] = {{1, "EZ2"}, {2, "EZ4"}, {3, "CITIZEN521"}, {0, "EZ2"},   {-1, "EZ2"},
               {4, "EZ2"}, {5, "EZ2"}, {kMin, "EZ2"},     {kMax, "EZ2"}};
  for (const auto& c : codes) {
    TestLabel put;
    put.Thermal().SetPrinterTypeCode(3);  // a stored name the default differs from
    put.Thermal().SetPrinterTypeCode(c.code);
    EXPECT_EQ(put.Thermal().Options().PrinterType, c.stored) << "put " << c.code;
    TestLabel setup;
    setup.Thermal().SetPrinterTypeCode(3);
    // The type code is the fourth value; the other five are valid defaults, so nothing but the
    // code can cause a difference.
    setup.Thermal().SetupOptions({5, 2, 2, c.code, 0, 0});
    EXPECT_EQ(setup.Thermal().Options().PrinterType, c.stored) << "setup " << c.code;
  }
  struct NameCase {
    const char* name;
    int32_t code;
  } names[] = {{"EZ2", 1}, {"EZ4", 2},        {"CITIZEN521", 3}, {"ez2", 0},
               {"Ez4", 0}, {"citizen521", 0}, {" EZ2", 0},       {"EZ2 ", 0},
               {"EZ", 0},  {"EZ3", 0},        {"BZB2", 0},       {"CITIZEN", 0},
               {"", 0}};
  for (const auto& c : names) {
    TestLabel label;
    // Written straight into the options, because the setter takes a code and could not store a
    // name such as "ez2".
    label.Thermal().Options().PrinterType = c.name;
    EXPECT_EQ(label.Thermal().PrinterTypeCode(), c.code) << "'" << c.name << "'";
    EXPECT_EQ(label.Thermal().Options().PrinterType, c.name) << "reading keeps the name";
  }
}

TEST(ThermalSettings, LoggingCannotBeSwitchedOff) {
  TestLabel label;
  label.Thermal().SetEnableLog(5);
  // The default is 0, but once 5 has been stored as 1, a put of 0 leaves it at 1.
  label.Thermal().SetEnableLog(0);
  EXPECT_EQ(label.Thermal().EnableLog(), 1);
}

TEST(ThermalSettings, SetupOptionsAppliesAllSixWithTheirFallbacks) {
  TestLabel label;
  // The order is darkness, gap, speed, type code, forward, backup. All six are in range and differ
  // from the defaults, so a value that was skipped or swapped shows.
  label.Thermal().SetupOptions({3, 4, 1, 3, -5, 6});
  const auto& o = label.Thermal().Options();
  EXPECT_EQ(o.Darkness, 3);
  EXPECT_EQ(o.LabelGap, 4);
  EXPECT_EQ(o.PrintSpeed, 1);
  EXPECT_EQ(o.PrinterType, "CITIZEN521");
  EXPECT_EQ(o.ForwardPaper, -5);
  EXPECT_EQ(o.BackupPaper, 6);

  TestLabel fresh;
  // Each value lies outside its range, so each falls back on its own: 9 to 5, 40 to 2, 5 to 2,
  // code 7 to "EZ2", 35 and -35 to 0.
  fresh.Thermal().SetupOptions({9, 40, 5, 7, 35, -35});
  const auto& f = fresh.Thermal().Options();
  EXPECT_EQ(f.Darkness, 5);
  EXPECT_EQ(f.LabelGap, 2);
  EXPECT_EQ(f.PrintSpeed, 2);
  EXPECT_EQ(f.PrinterType, "EZ2");
  EXPECT_EQ(f.ForwardPaper, 0);
  EXPECT_EQ(f.BackupPaper, 0);
}

// The magnitude of -2147483648 does not fit an int32_t, whose maximum is 2147483647. This one
// value therefore throws, where -30 quietly becomes 0.
TEST(ThermalSettings, MostNegativePaperOffsetIsAnOverflow) {
  TestLabel label;
  // Non-zero starting values tell a refused put, which keeps 7 and -3, from the fallback, which
  // would leave 0.
  label.Thermal().SetForwardPaper(7);
  label.Thermal().SetBackupPaper(-3);
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  EXPECT_THROW(label.Thermal().SetForwardPaper(kMin), OverflowFailure);
  EXPECT_THROW(label.Thermal().SetBackupPaper(kMin), OverflowFailure);
  EXPECT_EQ(label.Thermal().ForwardPaper(), 7);
  EXPECT_EQ(label.Thermal().BackupPaper(), -3);
  EXPECT_EQ(label.Errors().ErrorType, 0);  // nothing added to the error state
  // Through SetupOptions the values before the failing one are applied, the rest are not.
  EXPECT_THROW(label.Thermal().SetupOptions({1, 1, 1, 2, kMin, 9}), OverflowFailure);
  EXPECT_EQ(label.Thermal().Darkness(), 1);
  EXPECT_EQ(label.Thermal().PrinterTypeCode(), 2);
  EXPECT_EQ(label.Thermal().ForwardPaper(), 7);
  // The 9 passed for the backup is in range, so the old -3 proves that the sixth value was never
  // reached.
  EXPECT_EQ(label.Thermal().BackupPaper(), -3);
}

// The port name may hold any text after a PORT job or the setup dialog; reading it back then
// fails.
TEST(ThermalPrinterPort, NonNumericPortNameIsAConversionFailure) {
  TestLabel label;
  TThermalPrinter& printer = label.Thermal();
  // What follows the first three characters must be a whole number in range: here it is empty,
  // letters, a digit with a letter behind it, or too large for 32 bits. "LP" is shorter than the
  // prefix itself.
  for (const char* name : {"LPT", "LPTabc", "LPT1x", "LPT99999999999", "LP"}) {
    printer.Options().Port = name;
    EXPECT_THROW(printer.PortNumber(), ConversionFailure) << name;
  }
  printer.Options().Port = "XYZ-7";
  // "-7" remains after the cut. Reading applies no lower limit, whereas putting -4 stores port 1.
  EXPECT_EQ(printer.PortNumber(), -7);  // the first three characters go, whatever they are
  // The blank left in front of the digit is accepted, so " 3" gives 3.
  printer.Options().Port = "LPT 3";
  EXPECT_EQ(printer.PortNumber(), 3);
  EXPECT_EQ(label.Errors().ErrorType, 0);
}

TEST(ThermalPrinterPort, ConversionMessageNamesTheText) {
  // A try block instead of EXPECT_THROW, because the text of the failure is checked too. FAIL is
  // reached when ParseInteger returns normally.
  try {
    ParseInteger("abc");
    FAIL() << "no failure";
  } catch (const ConversionFailure& f) {
    EXPECT_STREQ(f.what(), "'abc' is not a valid integer value");
  }
}

}  // namespace
}  // namespace corvantile
