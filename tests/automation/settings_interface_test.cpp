// The thermal settings through the interface: each property reaches its setting, the frame
// turns failures into E_UNEXPECTED, VARIANT conversion of the log file, and the clearing rule;
// the settings' own rules are tested on a session (tests/thermal/settings_test.cpp).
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

TEST(ThermalProperties, EZSetupOptionsAppliesAllSixAndClearsTheErrorState) {
  TLabelImage fresh;
  ASSERT_EQ(Read(fresh, &L::get_ErrorType), 2);  // created without installed printers
  ASSERT_EQ(fresh.EZSetupOptions(3, 4, 1, 3, -5, 6), S_OK);
  const auto& f = fresh.ThermalPrinter().Options();
  EXPECT_EQ(f.Darkness, 3);
  EXPECT_EQ(f.LabelGap, 4);
  EXPECT_EQ(f.PrintSpeed, 1);
  EXPECT_EQ(f.PrinterType, "CITIZEN521");
  EXPECT_EQ(f.ForwardPaper, -5);
  EXPECT_EQ(f.BackupPaper, 6);
  EXPECT_EQ(Read(fresh, &L::get_ErrorType), 0);
  EXPECT_EQ(Description(fresh), u"");
}

TEST(ThermalProperties, EachPropertyReachesItsSetting) {
  struct Case {
    IntProperty p;
    int32_t value;
    int32_t (TThermalPrinter::*setting)() const;
  } cases[] = {{kDarkness, 3, &TThermalPrinter::Darkness},
               {kLabelGap, 7, &TThermalPrinter::LabelGap},
               {kPrintSpeed, 1, &TThermalPrinter::PrintSpeed},
               {kPrinterType, 3, &TThermalPrinter::PrinterTypeCode},
               {kForward, -4, &TThermalPrinter::ForwardPaper},
               {kBackup, 9, &TThermalPrinter::BackupPaper},
               {kPort, 6, &TThermalPrinter::PortNumber},
               {kEnableLog, 1, &TThermalPrinter::EnableLog}};
  for (const auto& c : cases) {
    TLabelImage label;
    ASSERT_EQ((label.*(c.p.put))(c.value), S_OK) << c.p.name;
    EXPECT_EQ((label.ThermalPrinter().*c.setting)(), c.value) << c.p.name;
    EXPECT_EQ(Read(label, c.p.get), c.value) << c.p.name;
  }
}

TEST(ThermalProperties, AccessorsLeaveTheErrorStateAlone) {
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

TEST(ThermalProperties, MostNegativePaperOffsetFailsTheCall) {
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

TEST(ThermalProperties, LogFileTakesAnyTextAndRefusesNull) {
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

// A port name that is no number fails the get with E_UNEXPECTED and publishes the message.
TEST(ThermalProperties, PortConversionFailureEndsTheCall) {
  TLabelImage label;
  label.ThermalPrinter().Options().Port = "LPTabc";
  int32_t port = 0;
  EXPECT_EQ(label.get_Port(&port), E_UNEXPECTED);
  EXPECT_EQ(PublishedDescription(), u"'abc' is not a valid integer value");
}

}  // namespace
}  // namespace corvantile
