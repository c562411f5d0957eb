#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSettings>
#include <chrono>
#include <functional>
#include <regex>
#include <thread>

#include "core/thermal/EZScript.h"
#include "support/FifoReader.h"
#include "support/LabelTesting.h"
#include "support/Process.h"
#include "support/TcpListener.h"
#include "support/Watchdog.h"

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
  label.Sinks().SetPortTimeouts({.constantMs = 300, .perByteMs = 0});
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

// A port name whose device is a network printer, through the port setting of its name.
class NetworkPort {
 public:
  NetworkPort(const std::string& portName, const std::string& device)
      : variable_("QUENDRIK_PORT_" + portName) {
    setenv(variable_.c_str(), device.c_str(), 1);
  }
  ~NetworkPort() { unsetenv(variable_.c_str()); }

 private:
  std::string variable_;
};

// A job's bytes against the expected ones, reported by size and first difference.
::testing::AssertionResult Arrived(const std::optional<std::string>& job,
                                   const std::string& expected) {
  if (!job) return ::testing::AssertionFailure() << "no job arrived";
  if (*job == expected) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < job->size() && at < expected.size() && (*job)[at] == expected[at])
    ++at;
  return ::testing::AssertionFailure() << job->size() << " bytes arrived instead of "
                                       << expected.size() << ", different from byte " << at;
}

std::string SocketDevice(bool ipv6, int port) {
  return (ipv6 ? "socket://[::1]:" : "socket://127.0.0.1:") + std::to_string(port);
}

// A loopback printer of the test that takes no job: a bound socket that does not listen (a
// connection is refused), one whose backlog its own connections fill (the system drops further
// connection requests, so a connect hangs), or one with a small receive buffer that nobody reads
// (a write stalls).
class SilentPrinter {
 public:
  enum class Mode { Refusing, Full, NotReading };
  SilentPrinter(Mode mode, bool ipv6) : ipv6_(ipv6) {
    sockaddr_in6 address6{};
    sockaddr_in address4{};
    sockaddr* address =
        ipv6 ? reinterpret_cast<sockaddr*>(&address6) : reinterpret_cast<sockaddr*>(&address4);
    socklen_t length = ipv6 ? sizeof address6 : sizeof address4;
    address6.sin6_family = AF_INET6;
    address6.sin6_addr = in6addr_loopback;
    address4.sin_family = AF_INET;
    address4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socket_ = socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int small = 4096;
    if (mode == Mode::NotReading) setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    EXPECT_EQ(bind(socket_, address, length), 0);
    EXPECT_EQ(getsockname(socket_, address, &length), 0);
    port_ = ntohs(ipv6 ? address6.sin6_port : address4.sin_port);
    if (mode == Mode::Refusing) return;
    EXPECT_EQ(listen(socket_, mode == Mode::Full ? 0 : 1), 0);
    if (mode == Mode::Full) fill(address, length);
  }
  ~SilentPrinter() {
    for (int fd : fillers_)
      close(fd);
    if (accepted_ >= 0) close(accepted_);
    close(socket_);
  }
  std::string device() const { return SocketDevice(ipv6_, port_); }
  // True when the connection of the job was reset rather than closed.
  bool connectionWasReset() {
    if (!acceptJob()) return false;
    pollfd c{accepted_, POLLIN, 0};
    return poll(&c, 1, 2000) == 1 && (c.revents & POLLERR) != 0;
  }
  // Stops listening (from any thread): the connections it has not taken are reset.
  void hangUp() { shutdown(socket_, SHUT_RDWR); }
  // Takes the connection of the job and all of it, 4 KB at a time with a pause after each.
  std::string takeSlowly(std::chrono::milliseconds pause) {
    std::string data;
    if (!acceptJob()) return data;
    char buffer[4096];
    for (;;) {
      pollfd c{accepted_, POLLIN, 0};
      if (poll(&c, 1, 5000) != 1) return data;
      ssize_t n = recv(accepted_, buffer, sizeof buffer, 0);
      if (n <= 0) return data;
      data.append(buffer, static_cast<size_t>(n));
      std::this_thread::sleep_for(pause);
    }
  }
  // Takes the connection of the job, reads a little of it and goes away.
  void takeSomeAndHangUp() {
    ASSERT_TRUE(acceptJob());
    pollfd c{accepted_, POLLIN, 0};
    poll(&c, 1, 5000);
    char buffer[1000];
    EXPECT_GT(read(accepted_, buffer, sizeof buffer), 0);
    close(std::exchange(accepted_, -1));
  }

 private:
  bool acceptJob() {
    pollfd p{socket_, POLLIN, 0};
    if (poll(&p, 1, 5000) != 1) return false;
    accepted_ = accept(socket_, nullptr, nullptr);
    return accepted_ >= 0;
  }
  // Connects until a connection request is no longer answered.
  void fill(const sockaddr* address, socklen_t length) {
    for (int i = 0; i < 64; ++i) {
      int fd = socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      fillers_.push_back(fd);
      if (connect(fd, address, length) == 0) continue;
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, 300) == 0) return;
    }
    ADD_FAILURE() << "the backlog never filled up";
  }

  bool ipv6_;
  int socket_ = -1;
  int port_ = 0;
  int accepted_ = -1;
  std::vector<int> fillers_;
};

TEST_F(OutputTest, NetworkPortJobsArriveExactly) {
  using Loopback = testing::TcpListener::Loopback;
  struct Case {
    const char* what;
    Loopback address;
    std::function<std::string(int port)> device;
  } cases[] = {
      {"IPv4", Loopback::IPv4, [](int port) { return SocketDevice(false, port); }},
      {"IPv6", Loopback::IPv6, [](int port) { return SocketDevice(true, port); }},
      {"host name", Loopback::IPv4,
       [](int port) { return "socket://localhost:" + std::to_string(port); }},
      {"scheme in capitals", Loopback::IPv4,
       [](int port) { return "SOCKET://127.0.0.1:" + std::to_string(port); }},
  };
  std::string log = dir.file("jobs.log");
  label.put_EnableLog(1);
  label.put_LogFile(Variant(Utf8ToUtf16(log)).get());
  for (const auto& c : cases) {
    testing::TcpListener printer(c.address);
    NetworkPort port("LPT7", c.device(printer.port()));
    EZPrint(1, Variant(u"PORT"), Variant(int32_t{7}));
    EXPECT_EQ(ErrorType(), 0) << c.what << ": " << Utf16ToUtf8(Description(label));
    EXPECT_TRUE(Arrived(printer.nextJob(std::chrono::seconds(10)), DefaultScript())) << c.what;
    ASSERT_EQ(label.DoFormFeed(Variant(u"PORT").get(), Variant(u"7").get()), S_OK);
    EXPECT_TRUE(Arrived(printer.nextJob(std::chrono::seconds(10)), "\x0C")) << c.what;
  }
  std::string text = testing::ReadFile(log);
  EXPECT_NE(text.find(", destination : parallel port LPT7, size in bytes : 5456\r\n"),
            std::string::npos)
      << text;

  // The Ports setting may name a network printer too; without a port number it is 9100.
  testing::TcpListener printer;
  QSettings("Morvexant", "Quendrik")
      .setValue("Ports/LPT8", QString::fromStdString(SocketDevice(false, printer.port())));
  EZPrint(1, Variant(u"PORT"), Variant(int32_t{8}));
  QSettings("Morvexant", "Quendrik").remove("Ports/LPT8");
  EXPECT_EQ(ErrorType(), 0) << Utf16ToUtf8(Description(label));
  EXPECT_TRUE(Arrived(printer.nextJob(std::chrono::seconds(10)), DefaultScript()));
  std::optional<testing::TcpListener> standard;
  try {
    standard.emplace(Loopback::IPv4, 9100);
  } catch (const std::runtime_error&) {
    GTEST_SKIP() << "port 9100 of the loopback is taken";
  }
  NetworkPort port("LPT7", "socket://127.0.0.1");
  label.DoFormFeed(Variant(u"PORT").get(), Variant(u"7").get());
  EXPECT_EQ(ErrorType(), 0) << Utf16ToUtf8(Description(label));
  EXPECT_TRUE(Arrived(standard->nextJob(std::chrono::seconds(10)), "\x0C"));
}

TEST_F(OutputTest, NetworkPortOpenFailures) {
  label.Sinks().SetPortTimeouts({.constantMs = 300, .perByteMs = 0, .connectMs = 300});
  std::string log = dir.file("jobs.log");
  label.put_EnableLog(1);
  label.put_LogFile(Variant(Utf8ToUtf16(log)).get());
  using Mode = SilentPrinter::Mode;
  SilentPrinter refusing4(Mode::Refusing, false), refusing6(Mode::Refusing, true);
  SilentPrinter full4(Mode::Full, false), full6(Mode::Full, true);
  struct Case {
    std::string device;
    const char* systemText;
  } cases[] = {
      {refusing4.device(), "Connection refused"},
      {refusing6.device(), "Connection refused"},
      {full4.device(), "Connection timed out"},
      {full6.device(), "Connection timed out"},
      {"socket://[not-an-address]:9100", "Name or service not known"},
      {"socket://", "Invalid argument"},
      {"socket://127.0.0.1:", "Invalid argument"},
      {"socket://127.0.0.1:0", "Invalid argument"},
      {"socket://127.0.0.1:65536", "Invalid argument"},
      {"socket://127.0.0.1:91x0", "Invalid argument"},
      {"socket://::1:9100", "Invalid argument"},
      {"socket://[::1", "Invalid argument"},
      {"socket://[::1]9100", "Invalid argument"},
      {"socket://127.0.0.1:9100/queue", "Invalid argument"},
      {"socket://printer name", "Invalid argument"},
  };
  for (const auto& c : cases) {
    NetworkPort port("LPT7", c.device);
    auto start = std::chrono::steady_clock::now();
    EZPrint(1, Variant(u"PORT"), Variant(int32_t{7}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.device;
    EXPECT_EQ(ErrorType(), 1) << c.device;
    EXPECT_EQ(Description(label), U("не удалось открыть порт LPT7. ") + U(c.systemText))
        << c.device;
  }
  EXPECT_NE(access(log.c_str(), F_OK), 0) << "failed opens are not logged";
}

TEST_F(OutputTest, StalledNetworkPrinterGivesUpAtTheDeadline) {
  label.Sinks().SetPortTimeouts({.constantMs = 300, .perByteMs = 0, .connectMs = 300});
  for (bool ipv6 : {false, true}) {
    SilentPrinter printer(SilentPrinter::Mode::NotReading, ipv6);
    NetworkPort port("LPT5", printer.device());
    auto start = std::chrono::steady_clock::now();
    // Some 270 KB: less than the sockets' own buffers may take, more than the printer does.
    EZPrint(50, Variant(u"PORT"), Variant(int32_t{5}));
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(ErrorType(), 1) << printer.device();
    EXPECT_EQ(Description(label), U("не удалось записать данные в порт LPT5. Connection timed out"))
        << printer.device();
    EXPECT_LT(took, std::chrono::seconds(10)) << printer.device();
    EXPECT_TRUE(printer.connectionWasReset()) << printer.device() << ": the rest must not follow";
  }
}

// With the port's own rule a job of 270 KB would have 3 days; a printer that takes nothing ends
// it at the stall limit instead. Past the bound the watchdog resets the connection, so a job that
// does not give up fails instead of hanging.
TEST_F(OutputTest, StalledNetworkPrinterEndsALargeJobAtTheStallLimit) {
  label.Sinks().SetPortTimeouts({.connectMs = 300, .stallMs = 300});
  constexpr auto kBound = std::chrono::seconds(3);
  for (bool ipv6 : {false, true}) {
    SilentPrinter printer(SilentPrinter::Mode::NotReading, ipv6);
    NetworkPort port("LPT5", printer.device());
    auto start = std::chrono::steady_clock::now();
    {
      testing::Watchdog watchdog(kBound, [&] { printer.hangUp(); });
      EZPrint(50, Variant(u"PORT"), Variant(int32_t{5}));
    }
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(ErrorType(), 1) << printer.device();
    EXPECT_EQ(Description(label), U("не удалось записать данные в порт LPT5. Connection timed out"))
        << printer.device();
    EXPECT_LT(took, kBound) << printer.device();
    EXPECT_TRUE(printer.connectionWasReset()) << printer.device() << ": the rest must not follow";
  }
}

// A printer that takes the job slowly, 4 KB every 10 ms, gets all of it though that takes longer
// than the stall limit: the limit counts from the last byte written or acknowledged.
TEST_F(OutputTest, SlowNetworkPrinterGetsTheWholeJob) {
  label.Sinks().SetPortTimeouts({.connectMs = 300, .stallMs = 300});
  SilentPrinter printer(SilentPrinter::Mode::NotReading, false);
  NetworkPort port("LPT5", printer.device());
  std::string taken;
  std::thread reader([&] { taken = printer.takeSlowly(std::chrono::milliseconds(10)); });
  auto start = std::chrono::steady_clock::now();
  EZPrint(50, Variant(u"PORT"), Variant(int32_t{5}));
  auto took = std::chrono::steady_clock::now() - start;
  reader.join();
  EXPECT_EQ(ErrorType(), 0) << Utf16ToUtf8(Description(label));
  EXPECT_TRUE(taken == BuildEZScript(label.LabelPicture(), 50, label.ThermalPrinter().Options()))
      << "the job did not arrive whole: " << taken.size() << " bytes";
  EXPECT_GT(took, std::chrono::milliseconds(600));
}

TEST_F(OutputTest, NetworkPrinterGoingAwayMidJobIsAWriteFailure) {
  SilentPrinter listening(SilentPrinter::Mode::NotReading, false);
  NetworkPort port("LPT6", listening.device());
  std::thread printer([&] { listening.takeSomeAndHangUp(); });
  EZPrint(50, Variant(u"PORT"), Variant(int32_t{6}));
  printer.join();
  EXPECT_EQ(ErrorType(), 1);
  const std::u16string prefix = U("не удалось записать данные в порт LPT6. ");
  // Which of the two the system reports depends on how far the job had got.
  EXPECT_TRUE(Description(label) == prefix + u"Connection reset by peer" ||
              Description(label) == prefix + u"Broken pipe")
      << Utf16ToUtf8(Description(label));
}

}  // namespace
}  // namespace corvantile
