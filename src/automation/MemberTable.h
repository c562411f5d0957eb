// The members of ILabelImage in interface order: the one table from which the operation frame
// takes its clearing rule, and from which dispatch and the type library description are made.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "corvantile/com.h"

namespace corvantile {

enum class MemberKind : uint8_t { Method, PropertyGet, PropertyPut };
enum class ParamType : uint8_t { Long, String, Variant };

struct Param {
  std::string_view name;
  ParamType type;
};

struct Member {
  DISPID dispid;
  std::string_view name;
  MemberKind kind;
  bool clears;                        // clears the error state as its first step
  std::span<const Param> params;      // methods only
  ParamType value = ParamType::Long;  // the value of a property get or put
};

namespace params {
using P = Param;
constexpr ParamType L = ParamType::Long, S = ParamType::String, V = ParamType::Variant;
inline constexpr std::array<P, 2> kSize{{{"Width", L}, {"Height", L}}};
inline constexpr std::array<P, 14> kDrawText{{{"Left", L},
                                              {"Top", L},
                                              {"Right", L},
                                              {"Bottom", L},
                                              {"Text", S},
                                              {"FontName", S},
                                              {"FontSize", L},
                                              {"FontStyle", S},
                                              {"FontCharSet", L},
                                              {"Rotation", L},
                                              {"HAlign", L},
                                              {"VAlign", L},
                                              {"WordWrap", L},
                                              {"WordBreak", L}}};
inline constexpr std::array<P, 6> kDrawImage{
    {{"FileName", S}, {"Left", L}, {"Top", L}, {"Right", L}, {"Bottom", L}, {"Rotation", L}}};
inline constexpr std::array<P, 5> kShape{
    {{"Left", L}, {"Top", L}, {"Right", L}, {"Bottom", L}, {"LineSize", L}}};
inline constexpr std::array<P, 13> kDrawBarcode{{{"Left", L},
                                                 {"Top", L},
                                                 {"Right", L},
                                                 {"Bottom", L},
                                                 {"Rotation", L},
                                                 {"BarCodeType", L},
                                                 {"BarCodeValue", S},
                                                 {"StartStopLines", L},
                                                 {"ShowText", L},
                                                 {"FontName", S},
                                                 {"FontSize", L},
                                                 {"FontStyle", S},
                                                 {"FontCharSet", L}}};
inline constexpr std::array<P, 1> kFileName{{{"FileName", S}}};
inline constexpr std::array<P, 3> kPrint{
    {{"CopyCount", L}, {"DestinationType", V}, {"Destination", V}}};
inline constexpr std::array<P, 6> kSetup{{{"Darkness", L},
                                          {"LabelGap", L},
                                          {"PrintSpeed", L},
                                          {"PrinterType", L},
                                          {"ForwardPaper", L},
                                          {"BackupPaper", L}}};
inline constexpr std::array<P, 3> kFeed{{{"Value", L}, {"DestinationType", V}, {"Destination", V}}};
inline constexpr std::array<P, 2> kDestination{{{"DestinationType", V}, {"Destination", V}}};
inline constexpr std::array<P, 2> kPosition{{{"Left", L}, {"Top", L}}};
inline constexpr std::array<P, 3> kCustomPage{
    {{"PageWidth", L}, {"PageHeight", L}, {"Orientation", L}}};
inline constexpr std::array<P, 7> kWinDrawText{{{"Left", L},
                                                {"Top", L},
                                                {"Text", S},
                                                {"FontName", S},
                                                {"FontSize", L},
                                                {"FontStyle", S},
                                                {"FontCharSet", L}}};
inline constexpr std::array<P, 2> kPageSize{{{"PaperSize", L}, {"Orientation", L}}};
}  // namespace params

namespace detail {
constexpr Member M(DISPID id, std::string_view name, bool clears, std::span<const Param> p = {}) {
  return Member{id, name, MemberKind::Method, clears, p};
}
constexpr Member Get(DISPID id, std::string_view name, ParamType v = ParamType::Long) {
  return Member{id, name, MemberKind::PropertyGet, false, {}, v};
}
constexpr Member Put(DISPID id, std::string_view name, ParamType v = ParamType::Long) {
  return Member{id, name, MemberKind::PropertyPut, false, {}, v};
}
}  // namespace detail

inline constexpr std::array<Member, 55> kMembers = [] {
  using namespace detail;
  using namespace params;
  return std::array<Member, 55>{{
      M(1, "BeginLabel", true, kSize),
      M(4, "DrawText", false, kDrawText),
      M(5, "DrawImage", true, kDrawImage),
      M(6, "DrawRectangle", false, kShape),
      M(8, "DrawBarcode", true, kDrawBarcode),
      M(13, "DrawLine", true, kShape),
      M(14, "DrawEllipse", true, kShape),
      M(3, "SaveLabelToFile", true, kFileName),
      M(7, "PreviewLabel", true),
      Get(9, "Width"),
      Get(10, "Height"),
      M(2, "EZPrintLabel", true, kPrint),
      M(11, "EZSetupDialog", true),
      M(12, "EZSetupOptions", true, kSetup),
      M(37, "DoForwardPaper", true, kFeed),
      M(38, "DoBackupPaper", true, kFeed),
      M(201, "DoCuttingPaper", true, kDestination),
      M(202, "DoFormFeed", true, kDestination),
      M(17, "WinPrint", true),
      M(18, "WinPreview", true),
      M(19, "WinBeginNewDocument", true),
      M(20, "WinNewPage", true),
      M(22, "WinAddCurrentLabel", true, kPosition),
      M(23, "WinSetCustomPageSize", true, kCustomPage),
      M(21, "WinDeleteCurrentPage", true),
      M(24, "WinBeginUpdate", true),
      M(25, "WinEndUpdate", true),
      M(16, "WinLoadFromFile", true, kFileName),
      M(26, "WinSaveToFile", true, kFileName),
      M(27, "WinDrawText", true, kWinDrawText),
      Get(28, "WinPageHeight"),
      Get(29, "WinPageWidth"),
      M(15, "WinSetPageSize", true, kPageSize),
      Get(31, "Darkness"),
      Put(31, "Darkness"),
      Get(32, "LabelGap"),
      Put(32, "LabelGap"),
      Get(33, "PrintSpeed"),
      Put(33, "PrintSpeed"),
      Get(34, "PrinterType"),
      Put(34, "PrinterType"),
      Get(35, "ForwardPaper"),
      Put(35, "ForwardPaper"),
      Get(36, "BackupPaper"),
      Put(36, "BackupPaper"),
      Get(30, "Port"),
      Put(30, "Port"),
      Get(203, "ErrorDescription", ParamType::Variant),
      Get(204, "ErrorType"),
      M(205, "ErrorClear", false),
      M(39, "About", false),
      Get(206, "EnableLog"),
      Put(206, "EnableLog"),
      Get(207, "LogFile", ParamType::Variant),
      Put(207, "LogFile", ParamType::Variant),
  }};
}();

// Whether the named member clears the error state first (properties never do). Evaluated at
// compile time, so a misspelt name does not build.
consteval bool ClearsFirst(std::string_view name) {
  for (const Member& m : kMembers)
    if (m.name == name) return m.clears;
  throw "unknown member";
}

}  // namespace corvantile
