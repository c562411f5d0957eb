#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <thread>

#include "adapters/Spooler.h"
#include "core/thermal/EZScript.h"
#include "support/CupsServer.h"
#include "support/LabelTesting.h"
#include "support/NetworkPrinter.h"
#include "support/Process.h"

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

// A scheduler of the test's own that the test stops, resumes or kills, with a raw queue in front
// of a loopback printer, and short time-outs for waiting on it.
class SchedulerFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Start();
    SetSpoolerTimeouts({.connectMs = 1000, .answerMs = 1000});
    label.put_EnableLog(1);
    label.put_LogFile(Variant(Utf8ToUtf16(dir.file("jobs.log"))).get());
  }
  void TearDown() override {
    SetSpoolerTimeouts({});
    cups.reset();  // resumed first, if it is stopped
  }
  int32_t ErrorType(TLabelImage& l) { return Read(l, &L::get_ErrorType); }
  // A fresh scheduler, with nothing of an earlier one's jobs.
  void Start() {
    cups.reset();
    cups = std::make_unique<testing::CupsServer>();
    cups->addRawQueue("labels", "socket://127.0.0.1:" + std::to_string(printer.port()));
  }

  testing::TcpListener printer;  // outlives the scheduler that sends to it
  std::unique_ptr<testing::CupsServer> cups;
  testing::TempDir dir;
  TLabelImage label;
};

// Resumes the stopped scheduler when a call still waits for it long after every time-out should
// have ended the wait: a call that would wait for ever then fails the test instead of hanging it.
class Rescue {
 public:
  explicit Rescue(testing::CupsServer& cups) {
    thread_ = std::thread([this, &cups] {
      std::unique_lock lock(mutex_);
      if (!done_.wait_for(lock, 60s, [this] { return finished_; })) {
        needed_ = true;
        cups.resume();
      }
    });
  }
  ~Rescue() { finish(); }
  Rescue(const Rescue&) = delete;
  Rescue& operator=(const Rescue&) = delete;
  // Ends the watch; true when the scheduler had to be resumed for the call to return.
  bool finish() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    done_.notify_all();
    if (thread_.joinable()) thread_.join();
    return needed_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  bool needed_ = false;
  std::thread thread_;
};

// Every call that asks the scheduler gives it up in the end. (A call that needed the rescue
// leaves it running, so each one stops it again first.)
TEST_F(SchedulerFaultTest, StoppedSchedulerIsGivenUp) {
  struct Case {
    const char* what;
    std::function<HRESULT()> call;
  } cases[] = {
      {"label",
       [&] { return label.EZPrintLabel(1, Variant(u"RAW").get(), Variant(u"labels").get()); }},
      {"form feed",
       [&] { return label.DoFormFeed(Variant(u"RAW").get(), Variant(u"labels").get()); }},
  };
  for (const auto& c : cases) {
    cups->pause();
    Rescue rescue(*cups);
    ASSERT_EQ(c.call(), S_OK) << c.what;
    EXPECT_FALSE(rescue.finish()) << c.what << ": the call waited for the scheduler";
    EXPECT_EQ(ErrorType(label), 1) << c.what;
    EXPECT_EQ(Utf16ToUtf8(Description(label)),
              "не удалось получить доступ к принтеру LABELS. The print scheduler " +
                  cups->socketPath() + " does not answer.")
        << c.what;
  }
  EXPECT_EQ(testing::ReadFile(dir.file("jobs.log")), "") << "jobs not opened are not logged";

  // A new label object cannot have the list of printers: it has none.
  {
    cups->pause();
    Rescue rescue(*cups);
    TLabelImage other;
    EXPECT_FALSE(rescue.finish()) << "creation waited for the scheduler";
    EXPECT_EQ(ErrorType(other), 2);
    EXPECT_FALSE(other.HasPagePrinter());
  }
  EXPECT_FALSE(printer.nextJob(100ms).has_value());

  // Answering again, it takes jobs as before.
  cups->resume();
  ASSERT_EQ(label.DoFormFeed(Variant(u"RAW").get(), Variant(u"labels").get()), S_OK);
  EXPECT_EQ(ErrorType(label), 0) << Utf16ToUtf8(Description(label));
  auto job = printer.nextJob(30s);
  ASSERT_TRUE(job.has_value());
  EXPECT_EQ(*job, "\x0C");
  TLabelImage again;
  EXPECT_TRUE(again.HasPagePrinter());
}

// A scheduler that does not answer while a label object is created holds the creation back a
// moment only; page printing is then asked for again when first used, until an answer comes.
TEST_F(SchedulerFaultTest, PagePrintingOnceTheSchedulerAnswers) {
  SetSpoolerTimeouts({.connectMs = 1000, .answerMs = 30000, .listMs = 500});
  cups->pause();
  Rescue rescue(*cups);
  const auto started = std::chrono::steady_clock::now();
  TLabelImage other;
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_LT(waited, 10s) << "creation waited for the scheduler";  // 30 s before, ~2 s now
  EXPECT_EQ(ErrorType(other), 2);
  EXPECT_FALSE(other.HasPagePrinter());
  // Still silent at the first use: nothing yet, and nothing decided.
  EXPECT_EQ(Read(other, &L::get_WinPageWidth), 0);
  EXPECT_FALSE(rescue.finish()) << "a call waited for the scheduler";

  cups->resume();
  EXPECT_GT(Read(other, &L::get_WinPageWidth), 0);
  EXPECT_TRUE(other.HasPagePrinter());
  ASSERT_EQ(other.WinNewPage(), S_OK);
  ASSERT_EQ(other.WinAddCurrentLabel(10, 10), S_OK);
  EXPECT_EQ(ErrorType(other), 0) << Utf16ToUtf8(Description(other));
}

// The scheduler dies while a call waits for it: while libcups waits a moment for an early answer
// to the request, or later for the answer itself.
TEST_F(SchedulerFaultTest, SchedulerKilledWhileAsked) {
  SetSpoolerTimeouts({.connectMs = 1000, .answerMs = 20000});
  struct Case {
    std::chrono::milliseconds after;
    const char* reason;  // nullptr: the scheduler closed the connection
  } cases[] = {{300ms, nullptr}, {1500ms, "Connection reset by peer"}};
  for (const auto& c : cases) {
    Start();
    cups->pause();
    std::thread killer([&] {
      std::this_thread::sleep_for(c.after);
      cups->kill();
    });
    ASSERT_EQ(label.EZPrintLabel(1, Variant(u"RAW").get(), Variant(u"labels").get()), S_OK);
    killer.join();
    EXPECT_EQ(ErrorType(label), 1);
    EXPECT_EQ(Utf16ToUtf8(Description(label)),
              "не удалось получить доступ к принтеру LABELS. " +
                  (c.reason != nullptr
                       ? std::string(c.reason)
                       : "The print scheduler " + cups->socketPath() + " closed the connection."))
        << "killed after " << c.after.count() << " ms";
  }
}

// How much of a document the scheduler has taken in so far: it keeps what arrives in a file of
// the spool folder (the control files "c..." aside). -1 while there is none.
off_t SpooledSize(const std::string& spool) {
  std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(spool.c_str()), closedir);
  off_t largest = -1;
  if (!folder) return largest;
  while (const dirent* entry = readdir(folder.get())) {
    struct stat info {};
    if (entry->d_name[0] != 'c' && stat((spool + "/" + entry->d_name).c_str(), &info) == 0 &&
        S_ISREG(info.st_mode))
      largest = std::max(largest, info.st_size);
  }
  return largest;
}

// The scheduler stops taking a large job once part of it is in, and then stays stopped or dies.
TEST_F(SchedulerFaultTest, SchedulerGoneWhileTakingAJob) {
  label.put_PrinterType(2);
  ASSERT_EQ(label.BeginLabel(104, 1000), S_OK);
  ASSERT_EQ(label.DrawRectangle(2, 2, 100, 990, 8), S_OK);
  constexpr int32_t kCopies = 80;
  const size_t size =
      BuildEZScript(label.LabelPicture(), kCopies, label.ThermalPrinter().Options()).size();
  ASSERT_GT(size, size_t{50} << 20);
  struct Case {
    const char* what;
    bool dies;
    const char* reason;  // nullptr: the scheduler does not answer
  } cases[] = {
      {"stopped", false, nullptr},
      {"killed", true, "Broken pipe"},
  };
  for (const auto& c : cases) {
    Start();
    std::atomic<off_t> takenWhenStopped{-1};
    std::thread stopper([&] {
      const std::string spool = cups->spoolPath();
      for (auto giveUp = std::chrono::steady_clock::now() + 60s;
           std::chrono::steady_clock::now() < giveUp && SpooledSize(spool) < (off_t{1} << 20);
           std::this_thread::sleep_for(1ms)) {
      }
      cups->pause();
      takenWhenStopped = SpooledSize(spool);
      if (c.dies) {
        std::this_thread::sleep_for(200ms);
        cups->kill();
      }
    });
    Rescue rescue(*cups);
    ASSERT_EQ(label.EZPrintLabel(kCopies, Variant(u"RAW").get(), Variant(u"labels").get()), S_OK);
    EXPECT_FALSE(rescue.finish()) << c.what << ": the call waited for the scheduler";
    stopper.join();
    ASSERT_GE(takenWhenStopped.load(), off_t{1} << 20) << c.what << ": nothing reached it";
    ASSERT_LT(static_cast<size_t>(takenWhenStopped.load()), size)
        << c.what << ": the job was in before the scheduler stopped";
    EXPECT_EQ(ErrorType(label), 1) << c.what;
    EXPECT_EQ(Utf16ToUtf8(Description(label)),
              "не удалось записать данные в принтер LABELS. " +
                  (c.reason != nullptr
                       ? std::string(c.reason)
                       : "The print scheduler " + cups->socketPath() + " does not answer."))
        << c.what;
  }
  // Each job was opened, so each was logged.
  std::string log = testing::ReadFile(dir.file("jobs.log"));
  std::regex line("destination : RAW LABELS, size in bytes : " + std::to_string(size) + "\r\n");
  EXPECT_EQ(
      std::distance(std::sregex_iterator(log.begin(), log.end(), line), std::sregex_iterator()), 2)
      << log;
  EXPECT_FALSE(printer.nextJob(100ms).has_value());
}

}  // namespace
}  // namespace corvantile
