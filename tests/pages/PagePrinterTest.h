// Suites whose label objects have a page printer: a private scheduler lists one printer,
// "office", which also takes their print jobs for a loopback listener.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "automation/LabelImage.h"
#include "support/NetworkPrinter.h"

namespace corvantile::testing {

class PagePrinterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { office_ = std::make_unique<NetworkPrinter>("office"); }
  static void TearDownTestSuite() { office_.reset(); }
  static TcpListener& printer() { return office_->listener(); }
  void SetUp() override {
    label = std::make_unique<TLabelImage>();
    ASSERT_TRUE(label->HasPagePrinter());
  }
  PageDocument& doc() { return label->Composer()->Document(); }

  static inline std::unique_ptr<NetworkPrinter> office_;
  std::unique_ptr<TLabelImage> label;
};

}  // namespace corvantile::testing
