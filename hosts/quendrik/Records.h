// The records a batch runs its script for: a table with a header row, read from CSV (RFC 4180:
// fields separated by commas, quoted fields with "" for a quote and with commas and line breaks
// inside, records ended by CRLF or LF) or from tab-separated values (one record a line, fields
// separated by tabs, no quoting). A UTF-8 byte-order mark at the start is skipped.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvantile::host {

enum class RecordFormat { Csv, Tsv };

// A file whose name ends in .tsv (any case) is tab-separated, every other one CSV.
RecordFormat RecordFormatForName(std::string_view name);

struct RecordTable {
  std::vector<std::u16string> header;             // the field names, each once
  std::vector<std::vector<std::u16string>> rows;  // each as many fields as the header
  std::vector<size_t> lines;                      // the line each row begins on, from 1

  // The column of a field name (exact), or nothing.
  std::optional<size_t> Column(std::u16string_view name) const;
};

// A table that cannot be read, with the line the fault is on (from 1).
class RecordError : public std::runtime_error {
 public:
  RecordError(size_t line, const std::string& what) : std::runtime_error(what), line_(line) {}
  size_t line() const { return line_; }

 private:
  size_t line_;
};

// The table of the bytes; RecordError for a header with no field, an empty or repeated field
// name, a row with more or fewer fields than the header, an unterminated quoted field or text
// after a closing quote. Blank lines (outside quotes) are no records.
RecordTable ReadRecords(std::string_view bytes, RecordFormat format);

}  // namespace corvantile::host
