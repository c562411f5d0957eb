// Failures that end an operation call with a failed result instead of being recorded in the
// label's error state: range checks, exhausted resources, conversions and platform faults.
#pragma once

#include <stdexcept>
#include <string>

#include "corvantile/com.h"

namespace corvantile {

// The message is UTF-8; the code is what the call returns (E_UNEXPECTED unless the failure is a
// system error that carries a code of its own).
class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message, HRESULT code = E_UNEXPECTED)
      : std::runtime_error(message), code_(code) {}
  HRESULT code() const noexcept { return code_; }

 private:
  HRESULT code_;
};

// A value does not fit the integer type it has to be held in.
class RangeFailure : public Failure {
 public:
  using Failure::Failure;
};

// Integer arithmetic that overflows.
class OverflowFailure : public Failure {
 public:
  using Failure::Failure;
};

// Text or a variant that cannot become the type asked for.
class ConversionFailure : public Failure {
 public:
  using Failure::Failure;
};

// Memory or another resource would be exhausted; refused before it is.
class ResourceFailure : public Failure {
 public:
  using Failure::Failure;
};

}  // namespace corvantile
