// Automation error information of the calling thread: set by every call that fails, read by the
// host (or the dispatch layer) right after the failed call.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvantile {

inline constexpr std::u16string_view kProgId = u"Corvantile.LabelImage";

struct PublishedError {
  std::u16string description;
  std::u16string source;
};

void PublishError(std::u16string_view description);
void ClearPublishedError();
std::optional<PublishedError> LastPublishedError();
// Returns the thread's error information and clears it, as a host's retrieval does.
std::optional<PublishedError> TakePublishedError();

}  // namespace corvantile
