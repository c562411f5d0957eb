#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <regex>

#include "support/CupsServer.h"
#include "support/LabelTesting.h"
#include "support/NetworkPrinter.h"
#include "support/Process.h"
#include "thermal/EZScript.h"

namespace corvantile {
namespace {

using namespace std::chrono_literals;
using testing::Description;
using testing::Read;
using L = TLabelImage;

std::u16string U(const char* utf8) {
  return Utf8ToUtf16(utf8);
}

// One private scheduler for the suite, with a raw queue in front of a loopback "printer".
class RawJobTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { labels_ = std::make_unique<testing::NetworkPrinter>("labels"); }
  static void TearDownTestSuite() { labels_.reset(); }
  static testing::TcpListener& printer() { return labels_->listener(); }
  static std::unique_ptr<testing::NetworkPrinter> labels_;
};
std::unique_ptr<testing::NetworkPrinter> RawJobTest::labels_;

TEST_F(RawJobTest, JobArrivesByteForByte) {
  TLabelImage label;
  ASSERT_EQ(label.DrawRectangle(2, 2, 28, 18, 4), S_OK);
  std::string expected = BuildEZScript(label.LabelPicture(), 2, label.ThermalPrinter().Options());
  testing::TempDir dir;
  label.put_EnableLog(1);
  label.put_LogFile(Variant(Utf8ToUtf16(dir.file("jobs.log"))).get());
  // Any case and surrounding blanks: the keyword and the queue name are matched regardless.
  ASSERT_EQ(label.EZPrintLabel(2, Variant(u"raw ").get(), Variant(u" Labels").get()), S_OK);
  EXPECT_EQ(Read(label, &L::get_ErrorType), 0) << Utf16ToUtf8(Description(label));
  auto job = printer().nextJob(30s);
  ASSERT_TRUE(job.has_value()) << "the printer received nothing";
  EXPECT_EQ(*job, expected);
  std::string log = testing::ReadFile(dir.file("jobs.log"));
  EXPECT_TRUE(std::regex_search(
      log, std::regex("printer type : EZ2, destination : RAW LABELS, size in bytes : " +
                      std::to_string(expected.size()) + "\r\n$")))
      << log;
}

TEST_F(RawJobTest, PaperCommandsAndCitizenScripts) {
  TLabelImage label;
  label.put_PrinterType(3);
  ASSERT_EQ(label.DoFormFeed(Variant(u"RAW").get(), Variant(u"labels").get()), S_OK);
  auto feed = printer().nextJob(30s);
  ASSERT_TRUE(feed.has_value());
  EXPECT_EQ(*feed,
            "\x02"
            "F");
  ASSERT_EQ(label.DoForwardPaper(5, Variant(u"RAW").get(), Variant(u"labels").get()), S_OK);
  auto forward = printer().nextJob(30s);
  ASSERT_TRUE(forward.has_value());
  EXPECT_EQ(*forward,
            "\x1B"
            "f05");
  ASSERT_EQ(label.EZPrintLabel(3, Variant(u"RAW").get(), Variant(u"LABELS").get()), S_OK);
  auto citizen = printer().nextJob(30s);
  ASSERT_TRUE(citizen.has_value());
  EXPECT_EQ(citizen->substr(0, 6), "\x02\x1BG0\r\n");
  EXPECT_NE(citizen->find("\r\nQ0003\r\n"), std::string::npos);
}

TEST_F(RawJobTest, UnknownPrinterIsReportedAndNotLogged) {
  TLabelImage label;
  testing::TempDir dir;
  label.put_EnableLog(1);
  label.put_LogFile(Variant(Utf8ToUtf16(dir.file("jobs.log"))).get());
  ASSERT_EQ(label.EZPrintLabel(1, Variant(u"RAW").get(), Variant(u"Label Printer").get()), S_OK);
  EXPECT_EQ(Read(label, &L::get_ErrorType), 1);
  const std::u16string prefix = U("не удалось получить доступ к принтеру LABEL PRINTER. ");
  std::u16string description = Description(label);
  EXPECT_EQ(description.substr(0, prefix.size()), prefix);
  EXPECT_EQ(description.substr(prefix.size()), u"The printer or class does not exist.");
  EXPECT_EQ(testing::ReadFile(dir.file("jobs.log")), "");
}

TEST(RawJobWithoutScheduler, SchedulerNotRunning) {
  testing::UseNoPrinterServer();
  TLabelImage label;
  ASSERT_EQ(label.DoFormFeed(Variant(u"RAW").get(), Variant(u"labels").get()), S_OK);
  EXPECT_EQ(Read(label, &L::get_ErrorType), 1);
  EXPECT_EQ(Description(label), U("не удалось получить доступ к принтеру LABELS. The print "
                                  "scheduler /nonexistent/corvantile-test/cups.sock cannot be "
                                  "reached."));
}

}  // namespace
}  // namespace corvantile
