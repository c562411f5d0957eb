// Test entry point: no real display, and no printers unless a test starts its own scheduler.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Ui.h"
#include "support/CupsServer.h"

int main(int argc, char** argv) {
  setenv("QUENDRIK_UI", "headless", 0);
  corvantile::testing::UseNoPrinterServer();
  corvantile::ui::EnsureApplication();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
