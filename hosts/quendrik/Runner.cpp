#include "quendrik/Runner.h"

#include <cstdio>
#include <vector>

#include "core/Codec.h"

namespace corvantile::host {
namespace {

// Invoke counts the argument at fault from the last one.
std::string CodeText(HRESULT hr, uint32_t argument, size_t count) {
  return InvokeFailureText(hr, argument < count ? static_cast<uint32_t>(count - argument) : 0);
}

}  // namespace

void Runner::ToVariant(const Literal& literal, VARIANT& v) const {
  switch (literal.kind) {
    case Literal::Kind::Integer:
      if (literal.integer >= INT32_MIN && literal.integer <= INT32_MAX) {
        v.vt = VT_I4;
        v.lVal = static_cast<int32_t>(literal.integer);
      } else {
        v.vt = VT_R8;  // too large for a long: the callee's coercion reports the overflow
        v.dblVal = static_cast<double>(literal.integer);
      }
      break;
    case Literal::Kind::Real:
      v.vt = VT_R8;
      v.dblVal = literal.real;
      break;
    case Literal::Kind::String:
      v.vt = VT_BSTR;
      v.bstrVal =
          ole_.SysAllocStringLen(literal.text.data(), static_cast<uint32_t>(literal.text.size()));
      break;
    case Literal::Kind::Boolean:
      v.vt = VT_BOOL;
      v.boolVal = literal.integer != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case Literal::Kind::Null:
      v.vt = VT_NULL;
      break;
    case Literal::Kind::Empty:
      v.vt = VT_EMPTY;
      break;
  }
}

std::string Runner::Execute(const Statement& st) {
  std::u16string name = st.member;
  OLECHAR* names[] = {name.data()};
  DISPID dispid = DISPID_UNKNOWN;
  if (FAILED(object_.GetIDsOfNames(IID_NULL, names, 1, 0, &dispid))) return "unknown member";

  // Arguments go last first.
  std::vector<HostVariant> args;
  args.reserve(st.args.size());
  for (size_t i = st.args.size(); i-- > 0;) {
    args.emplace_back(ole_);
    ToVariant(st.args[i], args.back().get());
  }
  std::vector<VARIANT> raw;
  for (auto& a : args)
    raw.push_back(a.get());  // shallow views; args keep ownership
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS params{raw.data(), nullptr, static_cast<uint32_t>(raw.size()), 0};
  uint16_t flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
  if (st.kind == Statement::Kind::Put) {
    flags = DISPATCH_PROPERTYPUT;
    params.rgdispidNamedArgs = &putId;
    params.cNamedArgs = 1;
  }
  HostVariant result(ole_);
  EXCEPINFO exception{};
  uint32_t argument = UINT32_MAX;
  HRESULT hr =
      object_.Invoke(dispid, IID_NULL, 0, flags, &params, &result.get(), &exception, &argument);
  if (hr == DISP_E_EXCEPTION) {
    std::string description = Utf16ToUtf8(ole_.Text(exception.bstrDescription));
    ole_.SysFreeString(exception.bstrSource);
    ole_.SysFreeString(exception.bstrDescription);
    ole_.SysFreeString(exception.bstrHelpFile);
    return description.empty() ? CodeText(exception.scode, argument, raw.size()) : description;
  }
  if (FAILED(hr)) return CodeText(hr, argument, raw.size());
  if (st.kind == Statement::Kind::Print) out_ << Utf16ToUtf8(ole_.ToText(result.get())) << '\n';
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
