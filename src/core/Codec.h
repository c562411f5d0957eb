// Text conversions of the automation boundary: UTF-16 at the interface, Windows-1251 bytes for
// everything that leaves the library in a fixed single-byte form, UTF-8 for the file system and Qt.
#pragma once

#include <string>
#include <string_view>

namespace corvantile {

// Characters without a Windows-1251 byte become "?" (one per code point).
std::string ToCp1251(std::u16string_view text);
std::u16string FromCp1251(std::string_view bytes);

// Invalid sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

inline std::string Utf8ToCp1251(std::string_view text) {
  return ToCp1251(Utf8ToUtf16(text));
}
inline std::string Cp1251ToUtf8(std::string_view bytes) {
  return Utf16ToUtf8(FromCp1251(bytes));
}

// Removes characters below code 33 at both ends, as the trimming of names and values does.
template <class CharT>
std::basic_string_view<CharT> TrimControls(std::basic_string_view<CharT> text) {
  while (!text.empty() && static_cast<unsigned>(text.front()) < 33)
    text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned>(text.back()) < 33)
    text.remove_suffix(1);
  return text;
}

// Upper-cases the Latin letters a-z only, leaving every other character as it is.
template <class CharT>
std::basic_string<CharT> UpperAscii(std::basic_string_view<CharT> text) {
  std::basic_string<CharT> result(text);
  for (auto& c : result)
    if (c >= CharT('a') && c <= CharT('z')) c = static_cast<CharT>(c - CharT('a') + CharT('A'));
  return result;
}

}  // namespace corvantile
