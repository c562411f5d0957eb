// The system's output sinks, driven as the printer drives them: every kind of destination
// opened by name and sent a job, with real files, a real device name and a real scheduler.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "adapters/OutputSinks.h"
#include "adapters/Spooler.h"
#include "core/Codec.h"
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

}  // namespace
}  // namespace corvantile
