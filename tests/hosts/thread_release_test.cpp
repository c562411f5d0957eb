// The last reference to an object let go on a thread other than the one that made it, as a host's
// worker or a garbage collector does: the release returns at once, and a window the object owns
// ends afterwards on the windows' own thread, never on the releasing one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/NetworkPrinter.h"
#include "support/ServerFixture.h"

namespace corvantile {
namespace {

using host::Object;
using host::Value;

// A release that has not returned by then waits for a thread that waits for it.
constexpr auto kReleaseLimit = std::chrono::seconds(5);
constexpr unsigned kChildLimitSeconds = 20;

struct Step {
  const char* member;
  std::vector<Value> args;
};

struct Case {
  const char* name;
  std::vector<Step> steps;  // on the thread that made the object
  bool onWorker;            // the last reference goes on a worker thread
  bool endsAtOnce;          // the object is gone when the release returns
};

// A page printer needs an installed printer: the suite's scheduler lists one.
class ThreadReleaseTest : public testing::ServerTest {
 protected:
  static void SetUpTestSuite() { office_ = std::make_unique<testing::NetworkPrinter>("office"); }
  static void TearDownTestSuite() { office_.reset(); }
  static inline std::unique_ptr<testing::NetworkPrinter> office_;
};

int Fail(const Case& c, const char* why) {
  std::fprintf(stderr, "%s: %s\n", c.name, why);
  return 1;
}

// Run in a child: a release that hangs there fails the case instead of the suite.
int ReleaseAfter(const Case& c) {
  if (testing::Server().CanUnloadNow() != S_OK) return Fail(c, "objects were left from before");
  std::optional<Object> label(Object::CreateFromLibrary(CORVANTILE_LIBRARY_PATH));
  if (label->Get("WinPageWidth").ToInt32() <= 0) return Fail(c, "the object has no page printer");
  for (const Step& step : c.steps)
    label->Call(step.member, step.args);
  if (c.onWorker) {
    std::promise<void> released;
    std::future<void> done = released.get_future();
    std::thread worker([&] {
      label.reset();
      released.set_value();
    });
    if (done.wait_for(kReleaseLimit) != std::future_status::ready) {
      Fail(c, "the release on the worker thread did not return");
      std::fflush(nullptr);
      _exit(2);  // the worker cannot be joined
    }
    worker.join();
  } else {
    label.reset();
  }
  const bool ended = testing::Server().CanUnloadNow() == S_OK;
  if (ended && !c.endsAtOnce) return Fail(c, "the window ended on the releasing thread");
  if (!ended && c.endsAtOnce) return Fail(c, "the object outlived its release");
  // This thread made the windows; its next look at them ends what was handed to it.
  testing::Server().ServiceWindows(false);
  if (testing::Server().CanUnloadNow() != S_OK) return Fail(c, "the object was never ended");
  return 0;
}

TEST_F(ThreadReleaseTest, LastReleaseOnAnotherThreadEndsWindowsOnTheirOwn) {
  const std::vector<Step> preview = {
      {"WinBeginNewDocument", {}}, {"WinAddCurrentLabel", {10, 10}}, {"WinPreview", {}}};
  const Case cases[] = {
      {"preview shown, released on a worker", preview, true, false},
      // Printing makes the preview window without showing it; headless its dialog cancels.
      {"preview made hidden, released on a worker", {{"WinPrint", {}}}, true, false},
      {"no window, released on a worker", {{"DrawLine", {0, 0, 50, 50, 2}}}, true, true},
      {"preview shown, released on its own thread", preview, false, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(testing::InChild([&] { return ReleaseAfter(c); }, kChildLimitSeconds), "exited 0")
        << c.name;
}

}  // namespace
}  // namespace corvantile
