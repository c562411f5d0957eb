#include "quendrik/Runner.h"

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
      break;
  }
  return {};
}

}  // namespace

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

bool Runner::Run(const std::string& scriptName, std::string_view utf8, const RunOptions& options) {
  bool ok = true;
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
    }
    if (failure.empty()) continue;
    out_.flush();
    err_ << where << failure << std::endl;
    ok = false;
    if (!options.keepGoing) return false;
  }
  return ok;
}

}  // namespace corvantile::host
