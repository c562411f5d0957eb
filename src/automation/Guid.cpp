#include "automation/Guid.h"

#include <cstdio>

namespace corvantile {

std::string GuidToString(const GUID& g) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1,
                g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

std::optional<GUID> ParseGuid(std::string_view text) {
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  if (text.size() != 36) return std::nullopt;
  std::string hex;
  for (size_t i = 0; i < text.size(); ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    char c = text[i];
    if (dash != (c == '-')) return std::nullopt;
    if (dash) continue;
    bool isHex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!isHex) return std::nullopt;
    hex.push_back(c);
  }
  auto value = [&](size_t at, size_t digits) {
    return static_cast<uint32_t>(std::stoul(hex.substr(at, digits), nullptr, 16));
  };
  GUID g{};
  g.Data1 = value(0, 8);
  g.Data2 = static_cast<uint16_t>(value(8, 4));
  g.Data3 = static_cast<uint16_t>(value(12, 4));
  for (size_t i = 0; i < 8; ++i)
    g.Data4[i] = static_cast<uint8_t>(value(16 + 2 * i, 2));
  return g;
}

}  // namespace corvantile
