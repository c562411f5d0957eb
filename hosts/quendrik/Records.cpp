/*
 * Turns the bytes of a data file into a table of UTF-16 fields under a checked header. A CSV
 * reader or a tab splitter first cuts the bytes into raw records that remember their starting
 * line. ReadRecords then drops the blank ones, takes the first that is left as the header and
 * holds the others to its field count. Faults in the layout leave as a RecordError with a line
 * number, so a caller gets a whole table or none.
 */
#include "quendrik/Records.h"

#include "core/Codec.h"

namespace corvantile::host {
namespace {

// One record's fields as bytes, and the line it began on.
struct RawRecord {
  std::vector<std::string> fields;
  size_t line = 0;
  // Quotes are gone by now, so a line holding just "" counts as blank too, while a line with a
  // single comma has two empty fields and does not.
  bool blank() const { return fields.size() == 1 && fields[0].empty(); }
};

class CsvReader {
 public:
  explicit CsvReader(std::string_view text) : s_(text) {}

  // The next record, or nothing at the end of the text.
  std::optional<RawRecord> Next() {
    // A line end at the close of the text has already moved pos_ to the end, so it brings no extra
    // empty record.
    if (pos_ >= s_.size()) return std::nullopt;
    RawRecord record;
    record.line = line_;
    std::string field;
    for (;;) {
      // The last record may lack a line end. After "a," this adds the empty second field.
      if (pos_ >= s_.size()) {
        record.fields.push_back(std::move(field));
        return record;
      }
      const char c = s_[pos_];
      if (c == '"' && field.empty()) {
        Quoted(field);
        // A closing quote ends the field: a separator, a line end or the end must follow.
        if (pos_ < s_.size() && s_[pos_] != ',' && s_[pos_] != '\n' && s_[pos_] != '\r')
          throw RecordError(line_, "text after the closing quote of a field");
        continue;
      }
      if (c == ',') {
        record.fields.push_back(std::move(field));
        // The string was moved from, so it is cleared to a known state before it is filled again.
        field.clear();
        ++pos_;
        continue;
      }
      if (c == '\r' || c == '\n') {
        // CRLF is passed as one line end, so that it does not leave an empty record behind; a lone
        // CR or LF ends a record as well.
        pos_ += c == '\r' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '\n' ? 2 : 1;
        ++line_;
        record.fields.push_back(std::move(field));
        return record;
      }
      field += c;  // a quote inside an unquoted field is taken as it is
      ++pos_;
    }
  }

 private:
  // Starts on the opening quote and leaves pos_ just after the closing one, where Next checks what
  // follows.
  void Quoted(std::string& field) {
    // An unclosed quote runs to the end of the text, so the error names the line it opened on.
    const size_t opened = line_;
    ++pos_;
    for (;;) {
      if (pos_ >= s_.size()) throw RecordError(opened, "a quoted field has no closing quote");
      const char c = s_[pos_++];
      if (c == '"') {
        // A doubled quote stands for one: "a""b" gives a"b.
        if (pos_ < s_.size() && s_[pos_] == '"') {
          field += '"';
          ++pos_;
          continue;
        }
        return;
      }
      if (c == '\n') ++line_;
      field += c;  // line breaks inside quotes are kept as they are written
    }
  }

  // A view, so the text must outlive the reader.
  std::string_view s_;
  size_t pos_ = 0;
  size_t line_ = 1;
};

std::vector<RawRecord> TabRecords(std::string_view text) {
  std::vector<RawRecord> records;
  size_t line = 1, start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view content = text.substr(start, end - start);
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    RawRecord record;
    record.line = line++;
    size_t from = 0;
    for (;;) {
      const size_t tab = content.find('\t', from);
      // Without a further tab the count is npos - from, which substr cuts to the rest of the line.
      record.fields.emplace_back(content.substr(from, tab - from));
      if (tab == std::string_view::npos) break;
      from = tab + 1;
    }
    records.push_back(std::move(record));
    start = end + 1;
  }
  return records;
}

std::string Shown(const std::string& name) {
  return "\"" + name + "\"";
}

}  // namespace

RecordFormat RecordFormatForName(std::string_view name) {
  return name.size() >= 4 && UpperAscii(name.substr(name.size() - 4)) == ".TSV" ? RecordFormat::Tsv
                                                                                : RecordFormat::Csv;
}

std::optional<size_t> RecordTable::Column(std::u16string_view name) const {
  for (size_t i = 0; i < header.size(); ++i)
    if (header[i] == name) return i;
  return std::nullopt;
}

RecordTable ReadRecords(std::string_view bytes, RecordFormat format) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::vector<RawRecord> records;
  if (format == RecordFormat::Tsv) {
    records = TabRecords(bytes);
  } else {
    CsvReader reader(bytes);
    while (std::optional<RawRecord> record = reader.Next())
      records.push_back(std::move(*record));
  }
  // This comes before the header is taken, so blank lines may stand above it.
  std::erase_if(records, [](const RawRecord& r) { return r.blank(); });
  if (records.empty()) throw RecordError(1, "no header row");

  RecordTable table;
  const RawRecord& head = records.front();
  for (size_t i = 0; i < head.fields.size(); ++i) {
    const std::string& name = head.fields[i];
    if (name.empty())
      throw RecordError(head.line, "field " + std::to_string(i + 1) + " of the header has no name");
    std::u16string wide = Utf8ToUtf16(name);
    if (table.Column(wide))
      throw RecordError(head.line, "the header names the field " + Shown(name) + " twice");
    table.header.push_back(std::move(wide));
  }
  for (size_t r = 1; r < records.size(); ++r) {
    const RawRecord& record = records[r];
    // Record 0 is the header, so r counts data records from 1, blank ones left out; record.line
    // still gives the true line.
    if (record.fields.size() != table.header.size())
      throw RecordError(record.line, "record " + std::to_string(r) + " has " +
                                         std::to_string(record.fields.size()) +
                                         " fields, the header " +
                                         std::to_string(table.header.size()));
    std::vector<std::u16string> row;
    row.reserve(record.fields.size());
    for (const std::string& field : record.fields)
      row.push_back(Utf8ToUtf16(field));
    table.rows.push_back(std::move(row));
    table.lines.push_back(record.line);
  }
  return table;
}

}  // namespace corvantile::host
