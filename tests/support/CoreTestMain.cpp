// Test entry point of the rooms below the windows: an application object for fonts and images
// only (no widgets), and no printers unless a test starts its own scheduler.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/Application.h"
#include "support/CupsServer.h"
#include "support/Process.h"

int main(int argc, char** argv) {
  setenv("QUENDRIK_UI", "headless", 0);
  corvantile::testing::UsePrivateHome();
  corvantile::testing::UseNoPrinterServer();
  corvantile::EnsureGuiApplication();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
