#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSettings>
#include <chrono>
#include <functional>
#include <regex>
#include <thread>

#include "support/FifoReader.h"
#include "support/LabelTesting.h"
#include "support/Process.h"
#include "thermal/EZScript.h"

namespace corvantile {
namespace {

using testing::Description;
using testing::PublishedDescription;
using testing::Read;
using testing::TempDir;
using L = TLabelImage;

std::u16string U(const char* utf8) {
  return Utf8ToUtf16(utf8);
}

const std::u16string kBadType = U("не верно задан параметр Тип_вывода");
const std::u16string kScriptFile = U("ошибка при сохранении файла скрипта");
const std::u16string kException = U(" произошла исключительная ситуация : ");

std::string DefaultScript() {
  TLabelImage label;
  return BuildEZScript(label.LabelPicture(), 1, label.ThermalPrinter().Options());
}

// A FIFO standing in for a parallel port, through the port setting of its name.
class FifoPort {
 public:
  FifoPort(const TempDir& dir, const std::string& portName)
      : path_(dir.file(portName + ".fifo")), variable_("QUENDRIK_PORT_" + portName) {
    EXPECT_EQ(mkfifo(path_.c_str(), 0600), 0);
    setenv(variable_.c_str(), path_.c_str(), 1);
  }
  ~FifoPort() {
    closeReader();
    unsetenv(variable_.c_str());
  }
  // The printer side; without a reader the port cannot be opened.
  void openReader() { reader_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK); }
  void closeReader() {
    if (reader_ >= 0) close(reader_);
    reader_ = -1;
  }
  // What arrived so far (the pipe holds up to 64 KiB without a reader taking it).
  std::string received() {
    std::string data;
    char buffer[65536];
    ssize_t n;
    while ((n = read(reader_, buffer, sizeof buffer)) > 0)
      data.append(buffer, n);
    return data;
  }
  const std::string& path() const { return path_; }
  int reader() const { return reader_; }

 private:
  std::string path_;
  std::string variable_;
  int reader_ = -1;
};

class OutputTest : public ::testing::Test {
 protected:
  void EZPrint(int32_t copies, const Variant& type, const Variant& destination) {
    ASSERT_EQ(label.EZPrintLabel(copies, type.get(), destination.get()), S_OK)
        << Utf16ToUtf8(PublishedDescription());
  }
  int32_t ErrorType() { return Read(label, &L::get_ErrorType); }

  TempDir dir;
  TLabelImage label;
};

TEST_F(OutputTest, FileAppendCreatesThenAppends) {
  std::string path = dir.file("jobs.prn");
  EZPrint(1, Variant(u"FILE_APPEND"), Variant(Utf8ToUtf16(path)));
  EXPECT_EQ(ErrorType(), 0);
  std::string first = testing::ReadFile(path);
  EXPECT_EQ(first, DefaultScript());
  label.put_ForwardPaper(4);
  EZPrint(1, Variant(u"file_append"), Variant(Utf8ToUtf16(path)));
  std::string second = testing::ReadFile(path);
  EXPECT_EQ(second, first + first +
                        "\x1B"
                        "f04");
}

TEST_F(OutputTest, FileRewriteLeavesOnlyTheNewScript) {
  std::string path = dir.write("job.prn", std::string(100000, 'x'));
  EZPrint(0, Variant(u" FILE_REWRITE\t"), Variant(Utf8ToUtf16("  " + path + " ")));
  EXPECT_EQ(ErrorType(), 0);
  EXPECT_EQ(testing::ReadFile(path), std::string("\x1BQ032\x1BM13\x1BS2\x1B"
                                                 "D5"));
  // Negative copy counts print no copies either.
  EZPrint(-5, Variant(u"FILE_REWRITE"), Variant(Utf8ToUtf16(path)));
  EXPECT_EQ(testing::ReadFile(path).size(), 15u);
}

TEST_F(OutputTest, FileNamesKeepTheirCase) {
  std::string path = dir.file("Этикетка.prn");
  EZPrint(1, Variant(u"FILE_REWRITE"), Variant(Utf8ToUtf16(path)));
  EXPECT_EQ(ErrorType(), 0);
  EXPECT_EQ(testing::ReadFile(path).size(), 5456u);
}

TEST_F(OutputTest, FileFailures) {
  struct Case {
    const char* what;
    std::string path;
  } cases[] = {{"missing folder", dir.file("no/such/folder/x.prn")},
               {"a folder", dir.path()},
               {"full disk", "/dev/full"}};
  for (const auto& c : cases) {
    EZPrint(1, Variant(u"FILE_REWRITE"), Variant(Utf8ToUtf16(c.path)));
    EXPECT_EQ(ErrorType(), 1) << c.what;
    EXPECT_EQ(Description(label), kScriptFile) << c.what;
  }
}

// A FIFO named as the script file: a program that takes the script, when there is one.
TEST_F(OutputTest, FileJobsToAFifo) {
  const std::string big = BuildEZScript(label.LabelPicture(), 50, label.ThermalPrinter().Options());
  ASSERT_GT(big.size(), 200000u) << "more than a pipe holds";
  std::string log = dir.file("jobs.log");
  label.put_EnableLog(1);
  label.put_LogFile(Variant(Utf8ToUtf16(log)).get());
  for (const char16_t* type : {u"FILE_APPEND", u"FILE_REWRITE"}) {
    const std::string what = Utf16ToUtf8(type);
    {
      testing::FifoReader fifo(dir.file("taker.fifo"));
      fifo.start();
      EZPrint(50, Variant(type), Variant(Utf8ToUtf16(fifo.path())));
      EXPECT_EQ(ErrorType(), 0) << what << ": " << Utf16ToUtf8(Description(label));
      EXPECT_EQ(fifo.finish(), big) << what;
    }
    // Nobody reads: the job fails at once instead of waiting or vanishing, and is not logged.
    std::remove(log.c_str());
    testing::FifoReader fifo(dir.file("nobody.fifo"));
    EZPrint(1, Variant(type), Variant(Utf8ToUtf16(fifo.path())));
    EXPECT_EQ(ErrorType(), 1) << what;
    EXPECT_EQ(Description(label), kScriptFile) << what;
    EXPECT_NE(access(log.c_str(), F_OK), 0) << what << ": a job not opened is not logged";
  }
}

TEST_F(OutputTest, FifoReaderGoingAwayMidJobIsAFileFailure) {
  for (const char16_t* type : {u"FILE_REWRITE", u"FILE_APPEND"}) {
    FifoPort taker(dir, "TAKER_" + Utf16ToUtf8(type));
    taker.openReader();
    std::thread reader([&] {  // takes a little, then goes away
      pollfd ready{taker.reader(), POLLIN, 0};
      poll(&ready, 1, 5000);
      char buffer[1000];
      EXPECT_GT(read(taker.reader(), buffer, sizeof buffer), 0);
      taker.closeReader();
    });
    EZPrint(50, Variant(type), Variant(Utf8ToUtf16(taker.path())));  // the host lives on
    reader.join();
    EXPECT_EQ(ErrorType(), 1) << Utf16ToUtf8(type);
    EXPECT_EQ(Description(label), kScriptFile) << Utf16ToUtf8(type);
  }
}

TEST_F(OutputTest, DestinationTypeErrors) {
  std::string path = dir.file("x.prn");
  for (const char16_t* type : {u"FILE", u"", u"PRINTER", u"FILE_APPENDX"}) {
    EZPrint(1, Variant(type), Variant(Utf8ToUtf16(path)));
    EXPECT_EQ(ErrorType(), 1);
    EXPECT_EQ(Description(label), kBadType);
  }
  EXPECT_NE(access(path.c_str(), F_OK), 0) << "no file may be created";
  // The width check comes first.
  ASSERT_EQ(label.BeginLabel(60, 20), S_OK);
  EZPrint(1, Variant(u"NONSENSE"), Variant(u""));
  EXPECT_EQ(Description(label),
            U("не верно задана ширина этикетки, для термопринтера EZ2/BZB2 максимально "
              "допустимая ширина этикетки составляет 58 мм."));
  ASSERT_EQ(label.BeginLabel(58, 20), S_OK);
  EZPrint(1, Variant(u"FILE_REWRITE"), Variant(Utf8ToUtf16(path)));
  EXPECT_EQ(ErrorType(), 0);
  label.put_PrinterType(2);  // no limit for EZ4
  ASSERT_EQ(label.BeginLabel(104, 20), S_OK);
  EZPrint(1, Variant(u"FILE_REWRITE"), Variant(Utf8ToUtf16(path)));
  EXPECT_EQ(ErrorType(), 0);
}

TEST_F(OutputTest, NullDestinationTypeFailsTheCall) {
  EXPECT_EQ(label.EZPrintLabel(1, Variant::Null().get(), Variant(u"x").get()), E_UNEXPECTED);
  EXPECT_NE(PublishedDescription().find(u"Null"), std::u16string::npos);
  EXPECT_EQ(label.DoFormFeed(Variant::Null().get(), Variant().get()), E_UNEXPECTED);
}

TEST_F(OutputTest, PortJobReachesTheDeviceAndStoresThePort) {
  FifoPort port(dir, "LPT7");
  port.openReader();
  EZPrint(1, Variant(u"PORT"), Variant(int32_t{7}));
  EXPECT_EQ(ErrorType(), 0) << Utf16ToUtf8(Description(label));
  EXPECT_EQ(port.received(), DefaultScript());
  EXPECT_EQ(Read(label, &L::get_Port), 7);
  // Jobs to other destination types leave the port as it is now.
  EZPrint(1, Variant(u"FILE_REWRITE"), Variant(Utf8ToUtf16(dir.file("x.prn"))));
  EXPECT_EQ(label.ThermalPrinter().Options().Port, "LPT7");
  // The port given as text works the same.
  EZPrint(2, Variant(u"port"), Variant(u" 7 "));
  EXPECT_EQ(port.received(), DefaultScript().substr(0, 15) + DefaultScript().substr(15) +
                                 DefaultScript().substr(15));
}

TEST_F(OutputTest, PortDeviceFromTheSettings) {
  std::string device = dir.write("lpt8.bin", "");  // a plain file may stand in for the device
  unsetenv("QUENDRIK_PORT_LPT8");
  QSettings("Morvexant", "Quendrik").setValue("Ports/LPT8", QString::fromStdString(device));
  EZPrint(1, Variant(u"PORT"), Variant(int32_t{8}));
  QSettings("Morvexant", "Quendrik").remove("Ports/LPT8");
  EXPECT_EQ(ErrorType(), 0) << Utf16ToUtf8(Description(label));
  EXPECT_EQ(testing::ReadFile(device), DefaultScript());
}

TEST_F(OutputTest, PortOpenFailures) {
  unsetenv("QUENDRIK_PORT_LPT9");
  label.put_EnableLog(1);
  Variant log(Utf8ToUtf16(dir.file("jobs.log")));
  label.put_LogFile(log.get());
  // No device behind the name (LPT9 maps to /dev/lp8, not there in a test machine).
  if (access("/dev/lp8", F_OK) != 0 && access("/dev/usb/lp8", F_OK) != 0) {
    EZPrint(1, Variant(u"PORT"), Variant(int32_t{9}));
    EXPECT_EQ(ErrorType(), 1);
    EXPECT_EQ(Description(label), U("не удалось открыть порт LPT9. No such file or directory"));
  }
  // A port nobody listens at.
  FifoPort port(dir, "LPT3");
  EZPrint(1, Variant(u"PORT"), Variant(int32_t{3}));
  EXPECT_EQ(Description(label), U("не удалось открыть порт LPT3. No such device or address"));
  // A port another job holds.
  port.openReader();
  int holder = open(port.path().c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  EZPrint(1, Variant(u"PORT"), Variant(int32_t{3}));
  EXPECT_EQ(Description(label), U("не удалось открыть порт LPT3. Device or resource busy"));
  close(holder);
  EXPECT_EQ(port.received(), "");
  EXPECT_NE(access(dir.file("jobs.log").c_str(), F_OK), 0) << "failed opens are not logged";

  // An empty destination names the port LPT; reading Port then fails the call.
  EZPrint(1, Variant(u"PORT"), Variant::Null());
  const std::u16string prefix = U("не удалось открыть порт LPT. ");
  EXPECT_EQ(Description(label).substr(0, prefix.size()), prefix);
  int32_t number = 0;
  EXPECT_EQ(label.get_Port(&number), E_UNEXPECTED);
  EXPECT_EQ(PublishedDescription(), u"'' is not a valid integer value");
}

TEST_F(OutputTest, StalledPortGivesUpAtTheDeadline) {
  FifoPort port(dir, "LPT5");
  port.openReader();  // the printer is there but takes nothing
  label.ThermalPrinter().SetPortTimeouts({.constantMs = 300, .perByteMs = 0});
  auto start = std::chrono::steady_clock::now();
  EZPrint(50, Variant(u"PORT"), Variant(int32_t{5}));  // far more than a pipe holds
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(ErrorType(), 1);
  EXPECT_EQ(Description(label), U("не удалось записать данные в порт LPT5. Connection timed out"));
  EXPECT_LT(took, std::chrono::seconds(10));
}

TEST_F(OutputTest, PrinterGoingAwayMidJobIsAWriteFailure) {
  FifoPort port(dir, "LPT6");
  port.openReader();
  std::thread printer([&] {  // takes a little, then goes away
    pollfd ready{port.reader(), POLLIN, 0};
    poll(&ready, 1, 5000);
    char buffer[1000];
    EXPECT_GT(read(port.reader(), buffer, sizeof buffer), 0);
    port.closeReader();
  });
  EZPrint(50, Variant(u"PORT"), Variant(int32_t{6}));
  printer.join();
  EXPECT_EQ(ErrorType(), 1);
  EXPECT_EQ(Description(label), U("не удалось записать данные в порт LPT6. Broken pipe"));
}

TEST_F(OutputTest, PaperCommands) {
  FifoPort port(dir, "LPT2");
  port.openReader();
  struct Case {
    const char* what;
    std::function<HRESULT()> call;
    std::string bytes;
  } cases[] = {
      {"forward 5",
       [&] { return label.DoForwardPaper(5, Variant(u"PORT").get(), Variant(u"2").get()); },
       "\x1B"
       "f05"},
      {"backup 12",
       [&] { return label.DoBackupPaper(12, Variant(u"PORT").get(), Variant(u"2").get()); },
       "\x1BR12"},
      {"cut", [&] { return label.DoCuttingPaper(Variant(u"PORT").get(), Variant(u"2").get()); },
       "\x1B"
       "C"},
      {"form feed", [&] { return label.DoFormFeed(Variant(u"PORT").get(), Variant(u"2").get()); },
       "\x0C"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(c.call(), S_OK) << c.what;
    EXPECT_EQ(ErrorType(), 0) << c.what;
    EXPECT_EQ(port.received(), c.bytes) << c.what;
  }
  label.put_PrinterType(3);
  ASSERT_EQ(label.DoCuttingPaper(Variant(u"PORT").get(), Variant(u"2").get()), S_OK);
  EXPECT_EQ(port.received(), "\x02V1\r\n\x02o");
  ASSERT_EQ(label.DoFormFeed(Variant(u"PORT").get(), Variant(u"2").get()), S_OK);
  EXPECT_EQ(port.received(),
            "\x02"
            "F");
  ASSERT_EQ(label.DoForwardPaper(29, Variant(u"PORT").get(), Variant(u"2").get()), S_OK);
  EXPECT_EQ(port.received(),
            "\x1B"
            "f29");  // feeds are the same on every type

  // Values outside 1..29 send nothing and leave the error state empty.
  for (int32_t value : {0, 30, -5}) {
    label.EZPrintLabel(1, Variant(u"FILE").get(), Variant().get());  // leaves an error
    ASSERT_EQ(ErrorType(), 1);
    ASSERT_EQ(label.DoForwardPaper(value, Variant(u"PORT").get(), Variant(u"2").get()), S_OK);
    EXPECT_EQ(ErrorType(), 0);
    ASSERT_EQ(label.DoBackupPaper(value, Variant(u"PORT").get(), Variant(u"2").get()), S_OK);
    EXPECT_EQ(port.received(), "");
  }
  // Paper commands go to ports and printers only.
  ASSERT_EQ(label.DoCuttingPaper(Variant(u"FILE_APPEND").get(),
                                 Variant(Utf8ToUtf16(dir.file("c.prn"))).get()),
            S_OK);
  EXPECT_EQ(Description(label), kBadType);
  EXPECT_NE(access(dir.file("c.prn").c_str(), F_OK), 0);
}

TEST_F(OutputTest, JobLogLines) {
  FifoPort port(dir, "LPT4");
  port.openReader();
  std::string log = dir.file("jobs.log");
  label.put_EnableLog(1);
  label.put_LogFile(Variant(Utf8ToUtf16(log)).get());
  std::string file = dir.file("job.prn");
  EZPrint(1, Variant(u"FILE_REWRITE"), Variant(Utf8ToUtf16(file)));
  EZPrint(1, Variant(u"PORT"), Variant(int32_t{4}));
  label.DoFormFeed(Variant(u"PORT").get(), Variant(u"4").get());
  EXPECT_EQ(ErrorType(), 0);
  std::string text = testing::ReadFile(log);
  std::regex line(
      "Job started : [^\r\n]+-[^\r\n]+ printer type : EZ2, destination : ([^\r\n]+), size in "
      "bytes : ([0-9]+)\r\n");
  std::vector<std::pair<std::string, std::string>> jobs;
  for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it)
    jobs.emplace_back((*it)[1], (*it)[2]);
  ASSERT_EQ(jobs.size(), 3u) << text;
  EXPECT_EQ(jobs[0], std::make_pair("file " + file, std::string("5456")));
  EXPECT_EQ(jobs[1], std::make_pair(std::string("parallel port LPT4"), std::string("5456")));
  EXPECT_EQ(jobs[2], std::make_pair(std::string("parallel port LPT4"), std::string("1")));
  EXPECT_EQ(port.received().size(), 5457u);
}

TEST_F(OutputTest, UnwritableLogDoesNotStopTheJob) {
  label.put_EnableLog(1);
  std::string file = dir.file("job.prn");
  for (const std::string& logName : {std::string(), dir.file("no/folder/jobs.log")}) {
    label.put_LogFile(Variant(Utf8ToUtf16(logName)).get());
    EZPrint(1, Variant(u"FILE_REWRITE"), Variant(Utf8ToUtf16(file)));
    EXPECT_EQ(ErrorType(), 1);
    EXPECT_EQ(Description(label).substr(0, kException.size()), kException);
    EXPECT_EQ(testing::ReadFile(file).size(), 5456u);
    std::remove(file.c_str());
  }
}

}  // namespace
}  // namespace corvantile
