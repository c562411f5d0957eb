#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "automation/InterfaceFunctions.h"
#include "automation/MemberTable.h"

namespace corvantile {
namespace {

// The entry of the function table a pointer to a virtual function calls: by the Itanium C++ ABI
// the pointer holds 1 plus the entry's offset in bytes.
template <class F>
std::ptrdiff_t EntryOf(F function) {
  static_assert(sizeof function == 2 * sizeof(std::ptrdiff_t));
  std::ptrdiff_t words[2];
  std::memcpy(words, &function, sizeof words);
  return (words[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

template <std::size_t... I>
std::vector<std::ptrdiff_t> Entries(std::index_sequence<I...>) {
  return {EntryOf(std::get<I>(kInterfaceFunctions))...};
}

// The declaration of ILabelImage (the public header) puts row n of the member table at entry
// 7 + n, after IUnknown's three and IDispatch's four.
TEST(Interface, FunctionTableFollowsTheMemberTable) {
  ASSERT_EQ(EntryOf(&IUnknown::QueryInterface), 0);
  ASSERT_EQ(EntryOf(&IDispatch::Invoke), 6);
  const std::vector<std::ptrdiff_t> entries = Entries(std::make_index_sequence<kMembers.size()>{});
  ASSERT_EQ(entries.size(), kMembers.size());
  for (std::size_t n = 0; n < kMembers.size(); ++n)
    EXPECT_EQ(entries[n], static_cast<std::ptrdiff_t>(7 + n)) << FunctionName(kMembers[n]);
}

// The interface whose declaration in the public header holds a function.
template <class F>
struct DeclaredIn;
template <class C, class... A>
struct DeclaredIn<HRESULT (C::*)(A...)> {
  static constexpr std::string_view kName = std::is_same_v<C, ILabelImage>    ? "ILabelImage"
                                            : std::is_same_v<C, ILabelImage2> ? "ILabelImage2"
                                            : std::is_same_v<C, ILabelImage3> ? "ILabelImage3"
                                                                              : "?";
};

template <std::size_t... I>
std::vector<std::string_view> Declarations(std::index_sequence<I...>) {
  return {DeclaredIn<
      std::remove_cv_t<std::tuple_element_t<I, decltype(kInterfaceFunctions)>>>::kName...};
}

// Each row's function is declared by the interface the row names: ILabelImage keeps exactly its
// own rows, and each later interface, derived from the one before, continues its function table
// with its own.
TEST(Interface, EachInterfaceDeclaresItsOwnRows) {
  static_assert(std::is_base_of_v<ILabelImage2, ILabelImage3>);
  static_assert(std::is_base_of_v<ILabelImage, ILabelImage2>);
  static_assert(std::is_base_of_v<IDispatch, ILabelImage>);
  const std::vector<std::string_view> declared =
      Declarations(std::make_index_sequence<kMembers.size()>{});
  std::size_t first = 0, second = 0;
  for (std::size_t n = 0; n < kMembers.size(); ++n) {
    EXPECT_EQ(declared[n], InterfaceName(kMembers[n].owner)) << kMembers[n].name;
    first += kMembers[n].owner == Interface::ILabelImage;
    second += kMembers[n].owner == Interface::ILabelImage2;
  }
  EXPECT_EQ(first, MembersOf(Interface::ILabelImage).size());
  EXPECT_EQ(second, MembersOf(Interface::ILabelImage2).size());
  EXPECT_EQ(kMembers.size() - first - second, MembersOf(Interface::ILabelImage3).size());
  EXPECT_EQ(EntryOf(&ILabelImage2::DrawPDF417), static_cast<std::ptrdiff_t>(7 + first));
  EXPECT_EQ(EntryOf(&ILabelImage2::get_LastBarcodeError),
            static_cast<std::ptrdiff_t>(7 + first + second - 1));
  EXPECT_EQ(EntryOf(&ILabelImage3::SaveLabelAs), static_cast<std::ptrdiff_t>(7 + first + second));
  EXPECT_EQ(EntryOf(&ILabelImage3::SaveLabelAs),
            static_cast<std::ptrdiff_t>(7 + kMembers.size() - 1));
  // ILabelImage's last function still ends its table.
  EXPECT_EQ(EntryOf(&ILabelImage::put_LogFile), static_cast<std::ptrdiff_t>(7 + first - 1));
}

}  // namespace
}  // namespace corvantile
