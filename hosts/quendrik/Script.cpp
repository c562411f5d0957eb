#include "quendrik/Script.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/Codec.h"

namespace corvantile::host {
namespace {

bool IsSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\f';
}
bool IsLetter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}
bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

bool SameWord(std::u16string_view a, std::u16string_view b) {
  return UpperAscii(a) == UpperAscii(b);
}

// Script text in a message, in quotes: control characters as \xHH (C1 ones as \uHHHH) and a
// backslash doubled, so that a message never carries them raw to a terminal or a log, nor a NUL
// that would cut it short.
std::string Quote(std::u16string_view text) {
  std::u16string shown;
  for (char16_t c : text.substr(0, 20)) {
    const bool c0 = c < 0x20 || c == 0x7F, c1 = c >= 0x80 && c <= 0x9F;
    if (c == u'\\') {
      shown += u"\\\\";
    } else if (c0 || c1) {
      char escape[8];
      std::snprintf(escape, sizeof escape, c0 ? "\\x%02X" : "\\u%04X", static_cast<unsigned>(c));
      shown += Utf8ToUtf16(escape);
    } else {
      shown += c;
    }
  }
  return "'" + Utf16ToUtf8(shown) + (text.size() > 20 ? "...'" : "'");
}

class Parser {
 public:
  Parser(std::u16string_view line, const ParseOptions& options) : s_(line), options_(options) {}

  std::optional<Statement> Parse() {
    SkipSpace();
    if (AtEnd()) return std::nullopt;
    Statement st;
    std::u16string first = Identifier("a member name");
    if (SameWord(first, u"Print")) {
      SkipSpace();
      if (AtEnd()) throw SyntaxError("Print needs a member name");
      st.kind = Statement::Kind::Print;
      st.member = Identifier("a member name after Print");
      SkipSpace();
      if (Peek() == u'(') st.args = ParenthesisedArguments();
      ExpectEnd();
      return st;
    }
    st.member = first;
    SkipSpace();
    if (Peek() == u'=') {
      ++pos_;
      st.kind = Statement::Kind::Put;
      SkipSpace();
      st.args.push_back(Value());
      ExpectEnd();
      return st;
    }
    if (Peek() == u'(') {
      st.args = ParenthesisedArguments();
      ExpectEnd();
      return st;
    }
    if (!AtEnd()) st.args = Arguments();
    ExpectEnd();
    return st;
  }

 private:
  bool AtEnd() const {
    return pos_ >= s_.size() || s_[pos_] == u'\'' || s_[pos_] == u'#';  // a comment ends it too
  }
  char16_t Peek() const { return pos_ < s_.size() ? s_[pos_] : u'\0'; }
  void SkipSpace() {
    while (pos_ < s_.size() && IsSpace(s_[pos_]))
      ++pos_;
  }

  void ExpectEnd() {
    SkipSpace();
    if (!AtEnd()) throw SyntaxError("unexpected " + Quote(s_.substr(pos_)));
  }

  std::u16string Identifier(const char* what) {
    if (!IsLetter(Peek()))
      throw SyntaxError(std::string("expected ") + what +
                        (pos_ < s_.size() ? ", found " + Quote(s_.substr(pos_)) : ""));
    size_t start = pos_;
    while (pos_ < s_.size() && (IsLetter(s_[pos_]) || IsDigit(s_[pos_])))
      ++pos_;
    return std::u16string(s_.substr(start, pos_ - start));
  }

  std::vector<Literal> ParenthesisedArguments() {
    ++pos_;  // (
    SkipSpace();
    std::vector<Literal> args;
    if (Peek() == u')') {
      ++pos_;
      return args;
    }
    args = Arguments();
    SkipSpace();
    if (Peek() != u')') throw SyntaxError("missing ')'");
    ++pos_;
    return args;
  }

  std::vector<Literal> Arguments() {
    std::vector<Literal> args;
    for (;;) {
      SkipSpace();
      args.push_back(Value());
      SkipSpace();
      if (Peek() != u',') return args;
      ++pos_;
    }
  }

  Literal Value() {
    SkipSpace();
    Literal v;
    char16_t c = Peek();
    if (c == u'"') return String();
    if (c == u'$' && options_.fields) {
      if (pos_ + 1 >= s_.size() || s_[pos_ + 1] != u'{')
        throw SyntaxError("expected a value, found " + Quote(s_.substr(pos_)));
      ++pos_;
      v.kind = Literal::Kind::Field;
      v.text = FieldName();
      return v;
    }
    if (IsDigit(c) || c == u'-' || c == u'+' || c == u'.') return Number();
    if (IsLetter(c)) {
      std::u16string word = Identifier("a value");
      if (SameWord(word, u"Null"))
        v.kind = Literal::Kind::Null;
      else if (SameWord(word, u"Empty"))
        v.kind = Literal::Kind::Empty;
      else if (SameWord(word, u"True") || SameWord(word, u"False")) {
        v.kind = Literal::Kind::Boolean;
        v.integer = SameWord(word, u"True") ? 1 : 0;
      } else {
        throw SyntaxError("unknown value " + Quote(word) + " (strings need double quotes)");
      }
      return v;
    }
    if (pos_ >= s_.size() || AtEnd()) throw SyntaxError("expected a value");
    throw SyntaxError("expected a value, found " + Quote(s_.substr(pos_)));
  }

  // The name of ${name}, from the brace on.
  std::u16string FieldName() {
    const size_t start = pos_ - 1;
    ++pos_;  // {
    const size_t close = s_.find(u'}', pos_);
    if (close == std::u16string_view::npos)
      throw SyntaxError("the field " + Quote(s_.substr(start)) + " has no closing brace");
    std::u16string name(s_.substr(pos_, close - pos_));
    if (name.empty()) throw SyntaxError("a field needs a name: ${}");
    pos_ = close + 1;
    return name;
  }

  Literal String() {
    ++pos_;  // opening quote
    Literal v;
    v.kind = Literal::Kind::String;
    std::u16string text;  // the piece being read
    auto endPiece = [&] {
      if (!text.empty()) v.pieces.push_back({false, text});
      v.text += text;
      text.clear();
    };
    for (;;) {
      if (pos_ >= s_.size()) throw SyntaxError("unterminated string");
      char16_t c = s_[pos_++];
      if (c == u'"') {
        if (Peek() == u'"') {
          text.push_back(u'"');
          ++pos_;
          continue;
        }
        endPiece();
        if (std::none_of(v.pieces.begin(), v.pieces.end(), [](const Piece& p) { return p.field; }))
          v.pieces.clear();
        return v;
      }
      if (c == u'$' && options_.fields && Peek() == u'$') {
        text.push_back(u'$');
        ++pos_;
        continue;
      }
      if (c == u'$' && options_.fields && Peek() == u'{') {
        endPiece();
        v.pieces.push_back({true, FieldName()});
        continue;
      }
      text.push_back(c);
    }
  }

  Literal Number() {
    size_t start = pos_;
    if (Peek() == u'-' || Peek() == u'+') ++pos_;
    bool digits = false, real = false;
    while (IsDigit(Peek()))
      ++pos_, digits = true;
    if (Peek() == u'.') {
      ++pos_, real = true;
      while (IsDigit(Peek()))
        ++pos_, digits = true;
    }
    if (digits && (Peek() == u'e' || Peek() == u'E')) {
      size_t mark = pos_++;
      if (Peek() == u'-' || Peek() == u'+') ++pos_;
      if (!IsDigit(Peek()))
        pos_ = mark;
      else {
        real = true;
        while (IsDigit(Peek()))
          ++pos_;
      }
    }
    std::string text = Utf16ToUtf8(s_.substr(start, pos_ - start));
    if (!digits || IsLetter(Peek()))
      throw SyntaxError("malformed number " + Quote(s_.substr(start)));
    Literal v;
    if (!real) {
      errno = 0;
      long long n = std::strtoll(text.c_str(), nullptr, 10);
      if (errno != ERANGE) {
        v.kind = Literal::Kind::Integer;
        v.integer = n;
        return v;
      }
    }
    v.kind = Literal::Kind::Real;  // beyond 64 bits a number is carried as a real
    v.real = std::strtod(text.c_str(), nullptr);
    return v;
  }

  std::u16string_view s_;
  ParseOptions options_;
  size_t pos_ = 0;
};

}  // namespace

std::optional<Statement> ParseStatement(std::u16string_view line, const ParseOptions& options) {
  return Parser(line, options).Parse();
}

std::vector<std::u16string> FieldsOf(const Statement& statement) {
  std::vector<std::u16string> names;
  for (const Literal& arg : statement.args) {
    if (arg.kind == Literal::Kind::Field) names.push_back(arg.text);
    for (const Piece& piece : arg.pieces)
      if (piece.field) names.push_back(piece.text);
  }
  return names;
}

std::vector<std::u16string> ScriptLines(std::string_view utf8) {
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
  std::u16string text = Utf8ToUtf16(utf8);
  std::vector<std::u16string> lines;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == u'\n') {
      std::u16string line = text.substr(start, i - start);
      if (!line.empty() && line.back() == u'\r') line.pop_back();
      if (i < text.size() || !line.empty()) lines.push_back(std::move(line));
      start = i + 1;
    }
  }
  return lines;
}

}  // namespace corvantile::host
