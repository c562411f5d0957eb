// Entry point of the tests that reach the library only through its exported entry points.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/CupsServer.h"
#include "support/Process.h"
#include "support/ServerFixture.h"

namespace corvantile::testing {

const host::ServerLibrary& Server() {
  static std::unique_ptr<host::ServerLibrary> library = [] {
    std::string error;
    auto lib = host::ServerLibrary::Open(CORVANTILE_LIBRARY_PATH, error);
    if (!lib) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::abort();
    }
    return lib;
  }();
  return *library;
}

}  // namespace corvantile::testing

int main(int argc, char** argv) {
  setenv("QUENDRIK_UI", "headless", 0);
  corvantile::testing::UsePrivateHome();
  corvantile::testing::UseNoPrinterServer();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
