// The result codes of validation and painting; the catalogue names some of them in its rules.
#pragma once

namespace corvantile {

enum TLastPaintError : int {
  erOK,
  erMustBe,
  erErrorInBarCode,
  erCharOutOfSet,
  erSmallPaintBox,
  erOutOfSecurityBox,
  erBarcodeLengthInvalid,
  erFirstCharMustBeZero,
  erCharMustBeSpace,
  erCountCharMustBeEven,
  erEmptyCode,
};

inline constexpr int kLastPaintErrorCount = 11;

}  // namespace corvantile
