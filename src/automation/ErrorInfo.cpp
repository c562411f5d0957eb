#include "automation/ErrorInfo.h"

namespace corvantile {
namespace {
thread_local std::optional<PublishedError> published;
}

void PublishError(std::u16string_view description) {
  published = PublishedError{std::u16string(description), std::u16string(kProgId)};
}

void ClearPublishedError() {
  published.reset();
}

std::optional<PublishedError> LastPublishedError() {
  return published;
}

}  // namespace corvantile
