// Test entry point: no real display, and no printers unless a test starts its own scheduler.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/CupsServer.h"
#include "windows/Ui.h"

int main(int argc, char** argv) {
  setenv("QUENDRIK_UI", "headless", 0);
  // Window layouts the tests store go to a folder of their own, not the user's settings.
  static std::string config = [] {
    char pattern[] = "/tmp/corvantile-config.XXXXXX";
    return std::string(mkdtemp(pattern) != nullptr ? pattern : "/tmp");
  }();
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  corvantile::testing::UseNoPrinterServer();
  corvantile::ui::EnsureApplication();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
