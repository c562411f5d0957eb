// Helpers for tests that drive a label object through its interface methods.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "automation/ErrorInfo.h"
#include "automation/LabelImage.h"
#include "automation/Variant.h"
#include "core/Codec.h"
#include "core/graphics/Render.h"
#include "support/SessionTesting.h"

namespace corvantile::testing {

// Reads a 32-bit property and fails the test when the get fails.
template <class Object>
int32_t Read(Object& object, HRESULT (Object::*get)(int32_t*)) {
  int32_t value = -12345;
  EXPECT_EQ((object.*get)(&value), S_OK);
  return value;
}

inline std::u16string Description(TLabelImage& label) {
  Variant v;
  EXPECT_EQ(label.get_ErrorDescription(v.out()), S_OK);
  EXPECT_EQ(v.type(), VT_BSTR);
  return std::u16string(Bstr::View(v.get().bstrVal));
}

inline std::u16string PublishedDescription() {
  auto error = LastPublishedError();
  return error ? error->description : u"<none>";
}

inline QImage Render(const TLabelImage& label) {
  return RenderPicture(label.LabelPicture());
}

}  // namespace corvantile::testing
