// The built library loaded the way a host loads it, with a private classes root per test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "client/AutomationClient.h"
#include "support/LateBound.h"
#include "support/Process.h"

namespace corvantile::testing {

// Loaded once per test program: a host keeps the library for its whole run.
const host::ServerLibrary& Server();

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry_ = std::make_unique<TempDir>();
    setenv("QUENDRIK_REGISTRY", registry_->file("classes.ini").c_str(), 1);
    // Nor does a system-wide registration of the machine take part.
    if (const char* dirs = std::getenv("XDG_CONFIG_DIRS")) configDirs_ = dirs;
    setenv("XDG_CONFIG_DIRS", registry_->file("xdg").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("QUENDRIK_REGISTRY");
    if (configDirs_)
      setenv("XDG_CONFIG_DIRS", configDirs_->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_DIRS");
  }

  const host::Ole& ole() const { return Server().ole(); }
  std::string registryFile() const { return registry_->file("classes.ini"); }
  ComPtr<IDispatch> NewObject() const {
    ComPtr<IDispatch> object;
    std::string error;
    EXPECT_EQ(Server().CreateObject(object, error), S_OK) << error;
    return object;
  }

 private:
  std::unique_ptr<TempDir> registry_;
  std::optional<std::string> configDirs_;
};

}  // namespace corvantile::testing
