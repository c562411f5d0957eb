// The checked way into a fixed-width field of the bitmap and metafile formats.
#pragma once

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/Failure.h"

namespace corvantile::formats {

// A whole number as the messages show it; what is not finite as printf shows it.
inline std::string NumberText(double x) {
  char text[64];
  std::snprintf(text, sizeof text, std::isfinite(x) ? "%.0f" : "%g", x);
  return text;
}

// Every number stored in a fixed-width field of a file passes here: a value the field cannot
// hold ends the save with a message naming the field, never a wrapped number in the file.
// Floating-point values arrive rounded to whole numbers.
template <class Field, class Value>
Field Fit(Value value, std::string_view field, std::string_view format) {
  using Limits = std::numeric_limits<Field>;
  bool fits;
  std::string text;
  if constexpr (std::is_floating_point_v<Value>) {
    fits =
        value >= static_cast<double>(Limits::min()) && value <= static_cast<double>(Limits::max());
    text = NumberText(value);
  } else {
    fits = std::in_range<Field>(value);
    text = std::to_string(value);
  }
  if (!fits)
    throw RangeFailure("the " + std::string(field) + " " + text + " does not fit the " +
                       std::to_string(Limits::digits + Limits::is_signed) + "-bit field of " +
                       std::string(format) + " (" + std::to_string(Limits::min()) + " to " +
                       std::to_string(Limits::max()) + ")");
  return static_cast<Field>(value);
}

}  // namespace corvantile::formats
