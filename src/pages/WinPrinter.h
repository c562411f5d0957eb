// The page printer for ordinary printers. A label object has one only when the system has
// installed printers at the time the object is created.
#pragma once

#include "thermal/ThermalPrinterTypes.h"

namespace corvantile {

class TWinPrinter {
 public:
  explicit TWinPrinter(TErrorInfo& errorInfo) : errorInfo_(errorInfo) {}
  TWinPrinter(const TWinPrinter&) = delete;
  TWinPrinter& operator=(const TWinPrinter&) = delete;

  TErrorInfo& ErrorInfo() { return errorInfo_; }

 private:
  TErrorInfo& errorInfo_;
};

}  // namespace corvantile
