// A batch's table and its script lines on any bytes. Invariants: the table reader ends with a
// table or RecordError; a table has a header of distinct, non-empty names and rows of as many
// fields, and written back as CSV (every field quoted) reads as the same table. A line parsed
// with fields gives a statement whose field names are those written, or SyntaxError.
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "core/Codec.h"
#include "quendrik/Records.h"
#include "quendrik/Script.h"

using namespace corvantile;
using namespace corvantile::host;

namespace {

std::string Quoted(const std::u16string& field) {
  std::string out = "\"";
  for (char c : Utf16ToUtf8(field)) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

std::string AsCsv(const RecordTable& table) {
  auto line = [](const std::vector<std::u16string>& fields) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i)
      out += (i ? "," : "") + Quoted(fields[i]);
    return out + "\r\n";
  };
  std::string out = line(table.header);
  for (const auto& row : table.rows)
    out += line(row);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const bool tabs = input.flag();
  const std::string line = input.bytes(200);
  const std::string bytes = input.rest();
  try {
    const RecordTable table = ReadRecords(bytes, tabs ? RecordFormat::Tsv : RecordFormat::Csv);
    FUZZ_CHECK(!table.header.empty());
    FUZZ_CHECK(table.rows.size() == table.lines.size());
    for (size_t i = 0; i < table.header.size(); ++i) {
      FUZZ_CHECK(!table.header[i].empty());
      FUZZ_CHECK(table.Column(table.header[i]) == i);
    }
    for (const auto& row : table.rows)
      FUZZ_CHECK(row.size() == table.header.size());
    // Text that is not UTF-8 reads as replacement characters, which then stay as they are; a
    // table of a one-field header drops its empty rows, as it drops blank lines.
    const RecordTable again = ReadRecords(AsCsv(table), RecordFormat::Csv);
    FUZZ_CHECK(again.header == table.header);
    if (table.header.size() > 1) FUZZ_CHECK(again.rows == table.rows);
  } catch (const RecordError& e) {
    FUZZ_CHECK(e.line() >= 1);
  }
  try {
    const auto statement = ParseStatement(Utf8ToUtf16(line), {.fields = true});
    if (statement)
      for (const std::u16string& name : FieldsOf(*statement))
        FUZZ_CHECK(!name.empty() && name.find(u'}') == std::u16string::npos);
  } catch (const SyntaxError&) {
  }
  return 0;
}
