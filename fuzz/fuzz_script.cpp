// The script host's parser on any bytes. Invariants: only SyntaxError escapes; a parsed
// statement written back in the language's own form parses to the same statement.
#include <cmath>
#include <cstdio>
#include <string>

#include "FuzzInput.h"
#include "core/Codec.h"
#include "quendrik/Script.h"

using corvantile::host::Literal;
using corvantile::host::ParseStatement;
using corvantile::host::ScriptLines;
using corvantile::host::Statement;
using corvantile::host::SyntaxError;

namespace {

std::u16string Write(const Literal& v) {
  switch (v.kind) {
    case Literal::Kind::Integer:
      return corvantile::Utf8ToUtf16(std::to_string(v.integer));
    case Literal::Kind::Real: {
      char text[64];
      std::snprintf(text, sizeof text, "%.17e", v.real);
      return corvantile::Utf8ToUtf16(text);
    }
    case Literal::Kind::String: {
      std::u16string out = u"\"";
      for (char16_t c : v.text) {
        out.push_back(c);
        if (c == u'"') out.push_back(u'"');
      }
      return out + u"\"";
    }
    case Literal::Kind::Boolean:
      return v.integer != 0 ? u"True" : u"False";
    case Literal::Kind::Null:
      return u"Null";
    case Literal::Kind::Empty:
      return u"Empty";
  }
  return {};
}

std::u16string Write(const Statement& st) {
  std::u16string args;
  for (size_t i = 0; i < st.args.size(); ++i)
    args += (i ? u", " : u"") + Write(st.args[i]);
  switch (st.kind) {
    case Statement::Kind::Put:
      return st.member + u" = " + args;
    case Statement::Kind::Print:
      return u"Print " + st.member + u"(" + args + u")";
    case Statement::Kind::Call:
      return st.member + u"(" + args + u")";
  }
  return {};
}

bool Same(const Literal& a, const Literal& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == Literal::Kind::Real)
    return a.real == b.real || (std::isnan(a.real) && std::isnan(b.real));
  return a.integer == b.integer && a.text == b.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const std::u16string& line :
       ScriptLines(std::string_view(reinterpret_cast<const char*>(data), size))) {
    std::optional<Statement> st;
    try {
      st = ParseStatement(line);
    } catch (const SyntaxError&) {
      continue;
    }
    if (!st) continue;
    FUZZ_CHECK(!st->member.empty());
    FUZZ_CHECK(st->kind != Statement::Kind::Put || st->args.size() == 1);
    bool finite = true;  // the language has no spelling for an overflowed real
    for (const Literal& v : st->args)
      finite = finite && (v.kind != Literal::Kind::Real || std::isfinite(v.real));
    if (!finite) continue;
    std::optional<Statement> again = ParseStatement(Write(*st));
    FUZZ_CHECK(again && again->kind == st->kind && again->member == st->member);
    FUZZ_CHECK(again->args.size() == st->args.size());
    for (size_t i = 0; i < st->args.size(); ++i)
      FUZZ_CHECK(Same(st->args[i], again->args[i]));
  }
  return 0;
}
