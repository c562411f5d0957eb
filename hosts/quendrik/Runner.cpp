#include "quendrik/Runner.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/Codec.h"

namespace corvantile::host {
namespace {

Value ToValue(const Literal& literal) {
  switch (literal.kind) {
    case Literal::Kind::Integer:
      return literal.integer;
    case Literal::Kind::Real:
      return literal.real;
    case Literal::Kind::String:
      return literal.text;
    case Literal::Kind::Boolean:
      return literal.integer != 0;
    case Literal::Kind::Null:
      return nullptr;
    case Literal::Kind::Empty:
    case Literal::Kind::Field:  // a statement of a batch has its fields put in first
      break;
  }
  return {};
}

// A field that stands for a number is not one.
class FieldError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string Quoted(std::u16string_view text) {
  return "\"" + Utf16ToUtf8(text) + "\"";
}

// The field's text as a number, as the script would have written it: an integer, or a real.
Literal NumberOf(const std::u16string& name, const std::u16string& field) {
  const std::string text = Utf16ToUtf8(TrimControls(std::u16string_view(field)));
  Literal v;
  const char* begin = text.c_str();
  char* end = nullptr;
  if (!text.empty()) {
    errno = 0;
    const long long n = std::strtoll(begin, &end, 10);
    if (*end == '\0' && errno != ERANGE) {
      v.kind = Literal::Kind::Integer;
      v.integer = n;
      return v;
    }
    const double real = std::strtod(begin, &end);
    const bool letters = text.find_first_of("xXnNiI") != std::string::npos;  // hex, nan, inf
    if (*end == '\0' && !letters && std::isfinite(real)) {
      v.kind = Literal::Kind::Real;
      v.real = real;
      return v;
    }
  }
  throw FieldError("the field " + Quoted(name) + " is not a number: " + Quoted(field));
}

// The statement with the record's fields put in.
Statement WithFields(const Statement& statement, const RecordTable& table,
                     const std::vector<std::u16string>& row) {
  Statement filled = statement;
  for (Literal& arg : filled.args) {
    if (arg.kind == Literal::Kind::Field) {
      arg = NumberOf(arg.text, row[*table.Column(arg.text)]);
    } else if (!arg.pieces.empty()) {
      arg.text.clear();
      for (const Piece& piece : arg.pieces)
        arg.text += piece.field ? row[*table.Column(piece.text)] : piece.text;
      arg.pieces.clear();
    }
  }
  return filled;
}

std::string Duration(double seconds) {
  const long total = std::lround(seconds);
  char text[32];
  if (total >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  return text;
}

}  // namespace

// --- the progress line ---------------------------------------------------------------------

ProgressLine::ProgressLine(std::ostream& err, size_t total, bool enabled)
    : err_(err), total_(total), enabled_(enabled), start_(std::chrono::steady_clock::now()) {}

void ProgressLine::Update(size_t done) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  // A few times a second is all a person reads, and a terminal does not slow the batch.
  if (shown_ && done < total_ && now - drawn_ < std::chrono::milliseconds(250)) return;
  drawn_ = now;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  const double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0;
  std::string line = "records " + std::to_string(done) + " of " + std::to_string(total_);
  if (total_ > 0) line += " (" + std::to_string(done * 100 / total_) + " %)";
  if (rate > 0) {
    char text[32];
    std::snprintf(text, sizeof text, ", %.1f a second", rate);
    line += text;
    line += ", " + Duration(static_cast<double>(total_ - done) / rate) + " left";
  }
  err_ << "\r" << line << "\033[K" << std::flush;
  shown_ = true;
}

void ProgressLine::Clear() {
  if (!shown_) return;
  err_ << "\r\033[K" << std::flush;
  shown_ = false;
}

// --- the runner ----------------------------------------------------------------------------

Runner::Runner(Object& object, std::ostream& out, std::ostream& err, ClearsFirstRule clearsFirst)
    : object_(object), out_(out), err_(err), clearsFirst_(std::move(clearsFirst)) {}

std::string Runner::Execute(const Statement& st) {
  std::vector<Value> args;
  args.reserve(st.args.size());
  for (const Literal& literal : st.args)
    args.push_back(ToValue(literal));
  const uint16_t flags = st.kind == Statement::Kind::Put
                             ? uint16_t{DISPATCH_PROPERTYPUT}
                             : uint16_t{DISPATCH_METHOD | DISPATCH_PROPERTYGET};
  try {
    HostVariant result = object_.Invoke(Utf16ToUtf8(st.member), flags, args);
    // The server's own text of the value, as its scripts have always printed it.
    if (st.kind == Statement::Kind::Print)
      out_ << Utf16ToUtf8(object_.library().ole().ToText(result.get())) << '\n';
  } catch (const Error& e) {
    return e.description();
  }
  return {};
}

std::optional<std::string> Runner::RecordedFailure(const std::u16string& member) {
  int32_t type = 0;
  std::string description;
  try {
    type = object_.Get("ErrorType").ToInt32();
    if (type != 0) description = object_.Get("ErrorDescription").ToUtf8();
  } catch (const Error&) {
    return std::nullopt;  // a server without the error state records nothing to report
  }
  // A member that clears the error state first and finds it set made the failure itself; one
  // that keeps an earlier failure made one only when the state changed. Type 2 (no printers
  // installed) comes with the object, never from a call.
  const std::optional<bool> clears =
      clearsFirst_ ? clearsFirst_(Utf16ToUtf8(member)) : std::nullopt;
  const bool changed = type != lastType_ || description != lastDescription_;
  lastType_ = type;
  lastDescription_ = description;
  if (type != 1 || !(changed || clears.value_or(false))) return std::nullopt;
  return description;
}

void Runner::Report(const std::string& where, const std::string& failure) {
  out_.flush();
  if (progress_ != nullptr) progress_->Clear();
  err_ << where << failure << std::endl;
}

bool Runner::Run(const std::string& scriptName, std::string_view utf8, const RunOptions& options) {
  bool ok = true;
  if (options.reportErrors) RecordedFailure(u"");  // the state the object came with
  std::vector<std::u16string> lines = ScriptLines(utf8);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string where = scriptName + ":" + std::to_string(i + 1) + ": ";
    std::string failure;
    std::optional<Statement> st;
    try {
      st = ParseStatement(lines[i]);
    } catch (const SyntaxError& e) {
      failure = std::string("syntax error: ") + e.what();
    }
    if (failure.empty() && st) {
      failure = Execute(*st);
      if (!failure.empty()) failure = Utf16ToUtf8(st->member) + ": " + failure;
      if (options.reportErrors) {
        if (std::optional<std::string> recorded = RecordedFailure(st->member)) {
          Report(where, *recorded);
          ok = false;
        }
      }
    }
    if (failure.empty()) continue;
    Report(where, failure);
    ok = false;
    if (!options.keepGoing) return false;
  }
  return ok;
}

std::optional<CheckedScript> Runner::Check(const std::string& scriptName, std::string_view utf8,
                                           const RecordTable& table) {
  CheckedScript script;
  bool ok = true;
  std::vector<std::u16string> lines = ScriptLines(utf8);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string where = scriptName + ":" + std::to_string(i + 1) + ": ";
    std::optional<Statement> st;
    try {
      st = ParseStatement(lines[i], {.fields = true});
    } catch (const SyntaxError& e) {
      Report(where, std::string("syntax error: ") + e.what());
      ok = false;
      continue;
    }
    if (!st) continue;
    for (const std::u16string& name : FieldsOf(*st)) {
      if (table.Column(name)) continue;
      std::string known;
      for (const std::u16string& field : table.header)
        known += (known.empty() ? "" : ", ") + Quoted(field);
      Report(where, "unknown field " + Quoted(name) + " (the data has " + known + ")");
      ok = false;
    }
    try {
      object_.Id(Utf16ToUtf8(st->member));
    } catch (const Error& e) {
      Report(where, Utf16ToUtf8(st->member) + ": " + e.description());
      ok = false;
    }
    script.lines.push_back({i + 1, std::move(*st)});
  }
  if (!ok) return std::nullopt;
  return script;
}

BatchResult Runner::RunBatch(const std::string& scriptName, const CheckedScript& script,
                             const RecordTable& table, const BatchOptions& options) {
  BatchResult result;
  ProgressLine progress(err_, table.rows.size(), options.progress);
  progress_ = &progress;
  RecordedFailure(u"");  // the state the object came with
  for (size_t r = 0; r < table.rows.size(); ++r) {
    const std::string record = "record " + std::to_string(r + 1) + ": ";
    bool failed = false;
    for (const CheckedScript::Line& line : script.lines) {
      const std::string where = scriptName + ":" + std::to_string(line.number) + ": " + record;
      Statement st;
      try {
        st = WithFields(line.statement, table, table.rows[r]);
      } catch (const FieldError& e) {
        Report(where, e.what());
        failed = true;
        break;  // the statement cannot be made, so neither can the rest of the record
      }
      const std::string failure = Execute(st);
      if (std::optional<std::string> recorded = RecordedFailure(st.member)) {
        Report(where, *recorded);
        failed = true;
      }
      if (!failure.empty()) {
        Report(where, Utf16ToUtf8(st.member) + ": " + failure);
        failed = true;
        break;  // as a failed statement ends a script, it ends the record
      }
    }
    ++result.records;
    if (failed) result.failed.push_back(r + 1);
    progress.Update(r + 1);
    if (failed && options.stopOnError) {
      result.stopped = r + 1 < table.rows.size();
      break;
    }
  }
  progress.Clear();
  progress_ = nullptr;
  return result;
}

}  // namespace corvantile::host
