// Where the advance of a growing part of a text passes a distance, found with few measures.
#pragma once

#include <algorithm>
#include <cstddef>

namespace corvantile {

// Where a run's advance passes a distance: the fewest leading (or trailing) characters whose
// advance is greater, size + 1 when the whole run stays within it, searched from a guess. A longer
// part is never narrower, so the search steps away from the guess, doubling its step until it
// passes the answer, then halves it; each measure costs the length measured, so a good guess keeps
// the count of measures small.
template <class Advance>
std::ptrdiff_t FewestPassing(std::ptrdiff_t size, double limit, std::ptrdiff_t guess,
                             const Advance& advance) {
  guess = std::clamp<std::ptrdiff_t>(guess, 1, size);
  std::ptrdiff_t within = 0,
                 passing = size + 1;  // within the limit, and past it (or beyond the text)
  if (advance(guess) <= limit) {
    within = guess;
    for (std::ptrdiff_t step = 16; within < size; step *= 2) {
      const std::ptrdiff_t next = std::min(size, within + step);
      if (advance(next) > limit) {
        passing = next;
        break;
      }
      within = next;
    }
  } else {
    passing = guess;
    for (std::ptrdiff_t step = 16; passing > 1; step *= 2) {
      const std::ptrdiff_t next = std::max<std::ptrdiff_t>(1, passing - step);
      if (advance(next) <= limit) {
        within = next;
        break;
      }
      passing = next;
    }
  }
  while (passing - within > 1) {
    const std::ptrdiff_t middle = within + (passing - within) / 2;
    if (advance(middle) <= limit)
      within = middle;
    else
      passing = middle;
  }
  return passing;
}

// A guess at how many characters of a run `width` wide pass `limit`, as if all were as wide.
inline std::ptrdiff_t GuessPassing(std::ptrdiff_t size, double width, double limit) {
  if (!(width > 0) || !(limit > 0)) return 1;
  const auto n = static_cast<double>(size);
  return static_cast<std::ptrdiff_t>(std::min(n, n * (limit / width)));
}

}  // namespace corvantile
