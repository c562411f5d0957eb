#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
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

}  // namespace
}  // namespace corvantile
