// Failures of the barcode engine that end the caller's operation instead of being reported as a
// paint result: number conversions, range checks and arithmetic overflow.
#pragma once

#include <stdexcept>
#include <string>

namespace corvantile {

class BarcodeFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Text that has to be read as a decimal number is not one (MSI check digits).
class BarcodeConversionFailure : public BarcodeFailure {
 public:
  using BarcodeFailure::BarcodeFailure;
};

// An index outside a string or table, or a number that does not fit its type.
class BarcodeRangeFailure : public BarcodeFailure {
 public:
  using BarcodeFailure::BarcodeFailure;
};

}  // namespace corvantile
