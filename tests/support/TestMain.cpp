// Test entry point: no real display, and no printers unless a test starts its own scheduler.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/CupsServer.h"
#include "support/Process.h"
#include "windows/Ui.h"

int main(int argc, char** argv) {
  setenv("QUENDRIK_UI", "headless", 0);
  // Window layouts and settings the tests store go to a home of their own.
  corvantile::testing::UsePrivateHome();
  corvantile::testing::UseNoPrinterServer();
  corvantile::ui::EnsureApplication();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
