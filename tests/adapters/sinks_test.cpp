// The system's output sinks, driven as the printer drives them: every kind of destination
// opened by name and sent a job, with real files, a real device name and a real scheduler.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "adapters/OutputSinks.h"
#include "adapters/Spooler.h"
#include "core/Codec.h"
#include "core/FileWrite.h"
#include "support/FifoReader.h"
#include "support/NetworkPrinter.h"
#include "support/Process.h"

namespace corvantile {
namespace {

using namespace std::chrono_literals;

struct Sent {
  bool ok = false;
  std::vector<std::string> announced;  // the destination parts, in the order announced
  std::string contentAtAnnounce;       // what the target held when the job was announced
  TErrorInfo errors;
};

// Sends bytes through the sink of a destination; target is the file the bytes should reach.
Sent Send(SystemSinks& sinks, Destination kind, const std::string& name, const std::string& bytes,
          const std::string& target = {}) {
  Sent sent;
  std::unique_ptr<OutputSink> sink = sinks.Open(kind, name, sent.errors);
  EXPECT_NE(sink, nullptr);
  if (sink == nullptr) return sent;
  sent.ok = sink->Send(bytes, [&](std::string_view part) {
    sent.announced.emplace_back(part);
    if (!target.empty()) sent.contentAtAnnounce = testing::ReadFile(target);
  });
  return sent;
}

TEST(SystemSinks, EachDestinationTakesTheJobAndAnnouncesItBeforeWriting) {
  testing::TempDir dir;
  const std::string port = dir.write("lpt7.bin", "");
  setenv("QUENDRIK_PORT_LPT7", port.c_str(), 1);
  const std::string appended = dir.write("append.prn", "before|");
  const std::string replaced = dir.write("rewrite.prn", "old script");
  struct Case {
    Destination kind;
    std::string name;
    std::string target;
    std::string part;
    std::string atAnnounce;  // the target's content when the job is announced
    std::string expected;    // and afterwards
  };
  const std::string job = std::string("N\r\nq240\r\nP1\r\n\x1b\x00", 13);
  const std::vector<Case> cases = {
      {Destination::Port, "LPT7", port, ", destination : parallel port LPT7", "", job},
      {Destination::FileAppend, appended, appended, ", destination : file " + appended, "before|",
       "before|" + job},
      // The new script is not in place before the job is announced: the old file still is.
      {Destination::FileRewrite, replaced, replaced, ", destination : file " + replaced,
       "old script", job},
  };
  SystemSinks sinks;
  for (const Case& c : cases) {
    Sent sent = Send(sinks, c.kind, c.name, job, c.target);
    EXPECT_TRUE(sent.ok) << c.part << ": " << Cp1251ToUtf8(sent.errors.Description);
    EXPECT_EQ(sent.errors.ErrorType, 0) << c.part;
    EXPECT_EQ(sent.announced, std::vector<std::string>{c.part});
    EXPECT_EQ(testing::ReadFile(c.target), c.expected) << c.part;
    EXPECT_EQ(sent.contentAtAnnounce, c.atAnnounce) << c.part;
  }
  unsetenv("QUENDRIK_PORT_LPT7");
}

// In a file batch a rewritten script file waits for the commit, and a job appended to the same
// file commits it first: the appended job follows the new script, not the old one.
TEST(SystemSinks, AppendFollowsARewriteAFileBatchKeeps) {
  testing::TempDir dir;
  const std::string script = dir.write("job.prn", "old script");
  SystemSinks sinks;
  ScopedFileBatch batch;
  EXPECT_TRUE(Send(sinks, Destination::FileRewrite, script, "first job|").ok);
  EXPECT_EQ(testing::ReadFile(script), "old script");
  EXPECT_TRUE(Send(sinks, Destination::FileAppend, script, "second job").ok);
  EXPECT_EQ(testing::ReadFile(script), "first job|second job");
  batch.commit();
  EXPECT_EQ(testing::ReadFile(script), "first job|second job");
}

// A destination that cannot be opened is reported in the printer's words and never announced,
// so the job is not logged.
TEST(SystemSinks, DestinationsThatCannotBeOpenedAreNotAnnounced) {
  testing::TempDir dir;
  const std::string missing = dir.file("no-such-folder/x.prn");
  setenv("QUENDRIK_PORT_LPT8", missing.c_str(), 1);
  testing::UseNoPrinterServer();
  struct Case {
    Destination kind;
    std::string name;
    std::string description;  // UTF-8; a prefix for the texts that end in the system's words
  };
  const std::vector<Case> cases = {
      {Destination::Port, "LPT8", "не удалось открыть порт LPT8. "},
      {Destination::Raw, "NOWHERE", "не удалось получить доступ к принтеру NOWHERE. "},
      {Destination::FileAppend, missing, "ошибка при сохранении файла скрипта"},
      {Destination::FileRewrite, missing, "ошибка при сохранении файла скрипта"},
  };
  SystemSinks sinks;
  for (const Case& c : cases) {
    Sent sent = Send(sinks, c.kind, c.name, "job");
    EXPECT_FALSE(sent.ok) << c.name;
    EXPECT_TRUE(sent.announced.empty()) << c.name;
    EXPECT_EQ(sent.errors.ErrorType, 1) << c.name;
    EXPECT_EQ(Cp1251ToUtf8(sent.errors.Description).rfind(c.description, 0), 0u)
        << Cp1251ToUtf8(sent.errors.Description);
  }
  unsetenv("QUENDRIK_PORT_LPT8");
}

TEST(SystemSinks, RawJobReachesTheQueueByteForByte) {
  testing::NetworkPrinter labels("labels");
  EXPECT_EQ(InstalledPrinters(), std::vector<std::string>{"labels"});
  std::string job;
  for (int i = 0; i < 256; ++i)
    job.push_back(static_cast<char>(i));
  SystemSinks sinks;
  Sent sent = Send(sinks, Destination::Raw, "LABELS", job);
  EXPECT_TRUE(sent.ok) << Cp1251ToUtf8(sent.errors.Description);
  EXPECT_EQ(sent.announced, std::vector<std::string>{", destination : RAW LABELS"});
  auto received = labels.listener().nextJob(30s);
  ASSERT_TRUE(received.has_value()) << "the printer received nothing";
  EXPECT_EQ(*received, job);
}

// A job in pieces arrives as the pieces one after the other: the header, the block once per
// repeat, the trailer. Through plain files, a FIFO whose reader takes the job in parts (writes
// that stop inside a piece) and the scheduler; with more repeats than one write takes vectors,
// and with pieces left empty.
TEST(SystemSinks, JobsInPiecesArriveInOrder) {
  std::string block = "\x1BL";
  for (int i = 0; i < 98; ++i)
    block.push_back(static_cast<char>(i * 7));
  block.push_back('\x0C');
  struct Job {
    const char* what;
    RepeatedBytes bytes;
  };
  const std::vector<Job> jobs = {
      {"many copies",
       {"\x1BQ032\x1BM13", block, 3000,
        "\x1B"
        "f05"}},
      {"no trailer", {"head", block, 3, ""}},
      {"only a block", {"", block, 1025, ""}},
      {"no copies", {"head", block, 0, "tail"}},
      {"empty block", {"head", "", 1'000'000'000'000, "tail"}},
  };
  testing::NetworkPrinter labels("labels");
  testing::TempDir dir;
  SystemSinks sinks;
  for (const Job& job : jobs) {
    std::string expected(job.bytes.header);
    for (uint64_t i = 0; i < (job.bytes.block.empty() ? 0 : job.bytes.repeat); ++i)
      expected += job.bytes.block;
    expected += job.bytes.trailer;
    ASSERT_EQ(expected.size(), job.bytes.size()) << job.what;
    const std::string port = dir.write("port.bin", "");
    const std::string appended = dir.write("append.prn", "before|");
    const std::string replaced = dir.write("rewrite.prn", "old script");
    testing::FifoReader fifoPort(dir.file("port.fifo")), fifoFile(dir.file("file.fifo"));
    fifoPort.start();
    fifoFile.start();
    struct Case {
      Destination kind;
      std::string name;
      std::function<std::string()> received;
      std::string before;  // what the target held before the job
    };
    const std::vector<Case> cases = {
        {Destination::Port, "LPT7", [&] { return testing::ReadFile(port); }, ""},
        {Destination::Port, "LPT8", [&] { return fifoPort.finish(); }, ""},
        {Destination::FileAppend, appended, [&] { return testing::ReadFile(appended); }, "before|"},
        {Destination::FileRewrite, replaced, [&] { return testing::ReadFile(replaced); }, ""},
        {Destination::FileRewrite, fifoFile.path(), [&] { return fifoFile.finish(); }, ""},
        {Destination::Raw, "LABELS",
         [&] { return labels.listener().nextJob(30s).value_or("nothing arrived"); }, ""},
    };
    setenv("QUENDRIK_PORT_LPT7", port.c_str(), 1);
    setenv("QUENDRIK_PORT_LPT8", fifoPort.path().c_str(), 1);
    for (const Case& c : cases) {
      TErrorInfo errors;
      std::unique_ptr<OutputSink> sink = sinks.Open(c.kind, c.name, errors);
      ASSERT_NE(sink, nullptr);
      int announced = 0;
      EXPECT_TRUE(sink->Send(job.bytes, [&](std::string_view) { ++announced; }))
          << job.what << ", " << c.name << ": " << Cp1251ToUtf8(errors.Description);
      EXPECT_EQ(announced, 1) << job.what << ", " << c.name;
      EXPECT_TRUE(c.received() == c.before + expected) << job.what << ", " << c.name;
    }
    unsetenv("QUENDRIK_PORT_LPT7");
    unsetenv("QUENDRIK_PORT_LPT8");
  }
}

}  // namespace
}  // namespace corvantile
