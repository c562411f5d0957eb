// The error state of a label object, which every operation of the label, its thermal printer
// and its page printer writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace corvantile {

// Error types: 0 none, 1 an operation failed, 2 created without installed printers.
struct TErrorInfo {
  std::string Description;  // Windows-1251
  int32_t ErrorType = 0;

  void Clear() {
    Description.clear();
    ErrorType = 0;
  }
  // Records a failed operation: error type 1 and the description given in UTF-8.
  void Fail(std::string_view descriptionUtf8);
  // The same with a description already in Windows-1251.
  void FailCp1251(std::string descriptionCp1251) {
    Description = std::move(descriptionCp1251);
    ErrorType = 1;
  }
};

}  // namespace corvantile
