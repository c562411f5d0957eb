// Late-bound calls of the interfaces, answered from the member table: names to
// DISPIDs, and Invoke with the argument coercions of automation, reaching the same function-table
// entry an early-bound caller uses.
#pragma once

#include <cstddef>
#include <optional>

#include "corvantile/LabelImage.h"

namespace corvantile {

HRESULT IdsOfNames(OLECHAR** names, uint32_t count, DISPID* dispids);

HRESULT InvokeMember(ILabelImage3& object, DISPID member, uint16_t flags, DISPPARAMS* params,
                     VARIANT* result, EXCEPINFO* exception, uint32_t* argumentError);

// The position in the member table of the member a call with these flags reaches.
std::optional<size_t> FindMember(DISPID member, uint16_t flags);

}  // namespace corvantile
