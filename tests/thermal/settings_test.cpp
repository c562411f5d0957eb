#include <gtest/gtest.h>

#include <limits>

#include "core/Failure.h"
#include "core/thermal/ThermalPrinter.h"
#include "support/LabelTesting.h"

namespace corvantile {
namespace {

using testing::Description;
using testing::PublishedDescription;
using testing::Read;
using L = TLabelImage;

struct IntProperty {
  const char* name;
  HRESULT (L::*get)(int32_t*);
  HRESULT (L::*put)(int32_t);
};
const IntProperty kDarkness{"Darkness", &L::get_Darkness, &L::put_Darkness};
const IntProperty kLabelGap{"LabelGap", &L::get_LabelGap, &L::put_LabelGap};
const IntProperty kPrintSpeed{"PrintSpeed", &L::get_PrintSpeed, &L::put_PrintSpeed};
const IntProperty kPrinterType{"PrinterType", &L::get_PrinterType, &L::put_PrinterType};
const IntProperty kForward{"ForwardPaper", &L::get_ForwardPaper, &L::put_ForwardPaper};
const IntProperty kBackup{"BackupPaper", &L::get_BackupPaper, &L::put_BackupPaper};
const IntProperty kPort{"Port", &L::get_Port, &L::put_Port};
const IntProperty kEnableLog{"EnableLog", &L::get_EnableLog, &L::put_EnableLog};

TEST(ThermalSettings, NewObjectHasTheDefaults) {
  TLabelImage label;
  struct {
    IntProperty p;
    int32_t value;
  } defaults[] = {{kDarkness, 5}, {kLabelGap, 2}, {kPrintSpeed, 2}, {kPrinterType, 1},
                  {kForward, 0},  {kBackup, 0},   {kPort, 1},       {kEnableLog, 0}};
  for (auto d : defaults)
    EXPECT_EQ(Read(label, d.p.get), d.value) << d.p.name;
  Variant log;
  ASSERT_EQ(label.get_LogFile(log.out()), S_OK);
  EXPECT_EQ(log.type(), VT_BSTR);
  EXPECT_EQ(Bstr::View(log.get().bstrVal), u"");
  const auto& o = label.ThermalPrinter().Options();
  EXPECT_EQ(o.LabelWidth, 30);
  EXPECT_EQ(o.LabelHeight, 20);
  EXPECT_EQ(o.PrinterType, "EZ2");
  EXPECT_EQ(o.Port, "LPT1");
}

TEST(ThermalSettings, PutsKeepValidValuesAndReplaceOthers) {
  struct Case {
    IntProperty p;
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
    TLabelImage label;
    ASSERT_EQ(((label).*(c.p.put))(c.put), S_OK);
    EXPECT_EQ(Read(label, c.p.get), c.read) << c.p.name << " := " << c.put;
  }
}

TEST(ThermalSettings, NamesBehindTheCodes) {
  TLabelImage label;
  const auto& o = label.ThermalPrinter().Options();
  label.put_PrinterType(2);
  EXPECT_EQ(o.PrinterType, "EZ4");
  label.put_PrinterType(3);
  EXPECT_EQ(o.PrinterType, "CITIZEN521");
  label.put_Port(12);
  EXPECT_EQ(o.Port, "LPT12");
}

// The PrinterType property's two directions: a code without a printer family stores the
// default family, a stored name without one reads as 0. Names compare exactly, case and blanks
// included.
TEST(ThermalSettings, CodesAndNamesWithoutAFamily) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct CodeCase {
    int32_t code;
    const char* stored;
  } codes[] = {{1, "EZ2"}, {2, "EZ4"}, {3, "CITIZEN521"}, {0, "EZ2"},   {-1, "EZ2"},
               {4, "EZ2"}, {5, "EZ2"}, {kMin, "EZ2"},     {kMax, "EZ2"}};
  for (const auto& c : codes) {
    TLabelImage put;
    put.put_PrinterType(3);  // a stored name the default differs from
    ASSERT_EQ(put.put_PrinterType(c.code), S_OK);
    EXPECT_EQ(put.ThermalPrinter().Options().PrinterType, c.stored) << "put " << c.code;
    TLabelImage setup;
    setup.put_PrinterType(3);
    ASSERT_EQ(setup.EZSetupOptions(5, 2, 2, c.code, 0, 0), S_OK);
    EXPECT_EQ(setup.ThermalPrinter().Options().PrinterType, c.stored) << "setup " << c.code;
  }
  struct NameCase {
    const char* name;
    int32_t code;
  } names[] = {{"EZ2", 1}, {"EZ4", 2},        {"CITIZEN521", 3}, {"ez2", 0},
               {"Ez4", 0}, {"citizen521", 0}, {" EZ2", 0},       {"EZ2 ", 0},
               {"EZ", 0},  {"EZ3", 0},        {"BZB2", 0},       {"CITIZEN", 0},
               {"", 0}};
  for (const auto& c : names) {
    TLabelImage label;
    label.ThermalPrinter().Options().PrinterType = c.name;
    EXPECT_EQ(Read(label, &L::get_PrinterType), c.code) << "'" << c.name << "'";
    EXPECT_EQ(label.ThermalPrinter().Options().PrinterType, c.name) << "reading keeps the name";
  }
}

TEST(ThermalSettings, LoggingCannotBeSwitchedOff) {
  TLabelImage label;
  label.put_EnableLog(5);
  label.put_EnableLog(0);
  EXPECT_EQ(Read(label, &L::get_EnableLog), 1);
}

TEST(ThermalSettings, SetupOptionsAppliesAllSixAndClearsTheErrorState) {
  TLabelImage label;
  ASSERT_EQ(label.EZSetupOptions(3, 4, 1, 3, -5, 6), S_OK);
  const auto& o = label.ThermalPrinter().Options();
  EXPECT_EQ(o.Darkness, 3);
  EXPECT_EQ(o.LabelGap, 4);
  EXPECT_EQ(o.PrintSpeed, 1);
  EXPECT_EQ(o.PrinterType, "CITIZEN521");
  EXPECT_EQ(o.ForwardPaper, -5);
  EXPECT_EQ(o.BackupPaper, 6);

  TLabelImage fresh;
  ASSERT_EQ(Read(fresh, &L::get_ErrorType), 2);  // created without installed printers
  ASSERT_EQ(fresh.EZSetupOptions(9, 40, 5, 7, 35, -35), S_OK);
  const auto& f = fresh.ThermalPrinter().Options();
  EXPECT_EQ(f.Darkness, 5);
  EXPECT_EQ(f.LabelGap, 2);
  EXPECT_EQ(f.PrintSpeed, 2);
  EXPECT_EQ(f.PrinterType, "EZ2");
  EXPECT_EQ(f.ForwardPaper, 0);
  EXPECT_EQ(f.BackupPaper, 0);
  EXPECT_EQ(Read(fresh, &L::get_ErrorType), 0);
  EXPECT_EQ(Description(fresh), u"");
}

TEST(ThermalSettings, AccessorsLeaveTheErrorStateAlone) {
  TLabelImage label;
  ASSERT_EQ(Read(label, &L::get_ErrorType), 2);
  for (const auto& p :
       {kDarkness, kLabelGap, kPrintSpeed, kPrinterType, kForward, kBackup, kPort, kEnableLog}) {
    int32_t value = Read(label, p.get);
    ASSERT_EQ((label.*(p.put))(value), S_OK);
  }
  label.put_LogFile(Variant(u"x.log").get());
  EXPECT_EQ(Read(label, &L::get_ErrorType), 2);
  EXPECT_NE(Description(label), u"");
}

TEST(ThermalSettings, MostNegativePaperOffsetFailsTheCall) {
  TLabelImage label;
  label.put_ForwardPaper(7);
  label.put_BackupPaper(-3);
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  EXPECT_EQ(label.put_ForwardPaper(kMin), E_UNEXPECTED);
  EXPECT_NE(PublishedDescription().find(u"Integer overflow"), std::u16string::npos);
  EXPECT_EQ(label.put_BackupPaper(kMin), E_UNEXPECTED);
  EXPECT_EQ(Read(label, &L::get_ForwardPaper), 7);
  EXPECT_EQ(Read(label, &L::get_BackupPaper), -3);
  EXPECT_EQ(Read(label, &L::get_ErrorType), 2);  // nothing added to the error state
  // Through EZSetupOptions the values before the failing one are applied, the rest are not.
  EXPECT_EQ(label.EZSetupOptions(1, 1, 1, 2, kMin, 9), E_UNEXPECTED);
  EXPECT_EQ(Read(label, &L::get_Darkness), 1);
  EXPECT_EQ(Read(label, &L::get_PrinterType), 2);
  EXPECT_EQ(Read(label, &L::get_ForwardPaper), 7);
  EXPECT_EQ(Read(label, &L::get_BackupPaper), -3);
}

TEST(ThermalSettings, LogFileTakesAnyTextAndRefusesNull) {
  TLabelImage label;
  auto read = [&] {
    Variant v;
    EXPECT_EQ(label.get_LogFile(v.out()), S_OK);
    return std::u16string(Bstr::View(v.get().bstrVal));
  };
  ASSERT_EQ(label.put_LogFile(Variant(u"  /tmp/журнал.log ").get()), S_OK);
  EXPECT_EQ(read(), u"  /tmp/журнал.log ");  // stored untrimmed and unchecked
  ASSERT_EQ(label.put_LogFile(Variant(int32_t{42}).get()), S_OK);
  EXPECT_EQ(read(), u"42");
  EXPECT_EQ(label.put_LogFile(Variant::Null().get()), E_UNEXPECTED);
  EXPECT_NE(PublishedDescription().find(u"Null"), std::u16string::npos);
  EXPECT_EQ(read(), u"42");
}

// The port name may hold any text after a PORT job or the setup dialog; reading it back then
// fails the call.
TEST(ThermalPrinterPort, NonNumericPortNameIsAConversionFailure) {
  TErrorInfo errors;
  SystemSinks sinks;
  TThermalPrinter printer(errors, sinks);
  for (const char* name : {"LPT", "LPTabc", "LPT1x", "LPT99999999999", "LP"}) {
    printer.Options().Port = name;
    EXPECT_THROW(printer.PortNumber(), ConversionFailure) << name;
  }
  printer.Options().Port = "XYZ-7";
  EXPECT_EQ(printer.PortNumber(), -7);  // the first three characters go, whatever they are
  printer.Options().Port = "LPT 3";
  EXPECT_EQ(printer.PortNumber(), 3);
  EXPECT_EQ(errors.ErrorType, 0);
}

TEST(ThermalPrinterPort, ConversionMessageNamesTheText) {
  try {
    ParseInteger("abc");
    FAIL() << "no failure";
  } catch (const ConversionFailure& f) {
    EXPECT_STREQ(f.what(), "'abc' is not a valid integer value");
  }
  // At the interface the failure ends the call with E_UNEXPECTED and publishes the message.
  TLabelImage label;
  label.ThermalPrinter().Options().Port = "LPTabc";
  int32_t port = 0;
  EXPECT_EQ(label.get_Port(&port), E_UNEXPECTED);
  EXPECT_EQ(PublishedDescription(), u"'abc' is not a valid integer value");
}

}  // namespace
}  // namespace corvantile
