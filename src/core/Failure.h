// Failures that end an operation call with a failed result instead of being recorded in the
// label's error state: range checks, exhausted resources, conversions and platform faults.
#pragma once

#include <stdexcept>
#include <string>

namespace corvantile {

// The message is UTF-8.
class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message) : std::runtime_error(message) {}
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
