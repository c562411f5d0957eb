// What the tests of the raster limit share: an address-space budget that makes any attempt to
// allocate a raster of an oversized label fail visibly, and the oversized labels with what each
// way out of the library says of them.
#pragma once

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>

namespace corvantile::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// While it lives, the process may map only a little more than it has now: far less than one
// raster of these labels would take, so any attempt to allocate one fails visibly instead of
// filling the machine. (The address sanitizer's shadow memory does not go with such a limit.)
class AddressSpaceBudget {
 public:
  explicit AddressSpaceBudget(rlim_t bytes) {
    if (kSanitized) return;
    // Every new thread would otherwise reserve a malloc arena of 64 MiB of address space, and Qt
    // starts a thread a core when it paints: on a many-core machine that alone passes the budget.
    mallopt(M_ARENA_MAX, 1);
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    EXPECT_EQ(getrlimit(RLIMIT_AS, &saved_), 0);
    rlimit limited = saved_;
    limited.rlim_cur = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + bytes;
    if (saved_.rlim_max != RLIM_INFINITY && limited.rlim_cur > saved_.rlim_max)
      limited.rlim_cur = saved_.rlim_max;
    active_ = setrlimit(RLIMIT_AS, &limited) == 0;
    EXPECT_TRUE(active_);
  }
  ~AddressSpaceBudget() {
    if (active_) setrlimit(RLIMIT_AS, &saved_);
  }
  AddressSpaceBudget(const AddressSpaceBudget&) = delete;
  AddressSpaceBudget& operator=(const AddressSpaceBudget&) = delete;

 private:
  rlimit saved_{};
  bool active_ = false;
};

// Well below one RGB raster of any label here (more than 1 GB each).
inline constexpr rlim_t kBudget = rlim_t{768} << 20;

// Labels the interface takes whose raster passes the limit. The printers' raster is the
// picture's, except that EZ2 labels 56 to 58 mm wide are printed 440 dots wide.
struct Oversized {
  const char* what;
  int32_t printerType;  // interface code: 1 EZ2, 2 EZ4, 3 CITIZEN521
  int32_t widthMm, heightMm;
  const char* pictureRefusal;  // what the bitmap limit says of the label's own raster
  const char* printRefusal;    // and of the printer's
  const char* wmfRefusal;      // nullptr: a Windows metafile holds it
  const char* emfRefusal;      // nullptr: an enhanced metafile holds it
};
inline const Oversized kOversized[] = {
    {"EZ2, as wide as it may be", 1, 58, 80000,
     "Out of memory: a bitmap of 464 x 640000 pixels exceeds the limit of 268435456 pixels",
     "Out of memory: a bitmap of 440 x 640000 pixels exceeds the limit of 268435456 pixels",
     "the label height in dots 640000 does not fit the 16-bit field of a Windows metafile "
     "(-32768 to 32767)",
     nullptr},
    {"EZ4", 2, 2100, 2100,
     "Out of memory: a bitmap of 16800 x 16800 pixels exceeds the limit of 268435456 pixels",
     "Out of memory: a bitmap of 16800 x 16800 pixels exceeds the limit of 268435456 pixels",
     nullptr, nullptr},
    {"CITIZEN521", 3, 2100, 2100,
     "Out of memory: a bitmap of 16800 x 16800 pixels exceeds the limit of 268435456 pixels",
     "Out of memory: a bitmap of 16800 x 16800 pixels exceeds the limit of 268435456 pixels",
     nullptr, nullptr},
    {"the largest label there is", 2, 268435455, 268435455,
     "Out of memory: a bitmap of 2147483640 x 2147483640 pixels exceeds the limit of 268435456 "
     "pixels",
     "Out of memory: a bitmap of 2147483640 x 2147483640 pixels exceeds the limit of 268435456 "
     "pixels",
     "the label width in dots 2147483640 does not fit the 16-bit field of a Windows metafile "
     "(-32768 to 32767)",
     "the frame right edge (0.01 mm) 56818837975 does not fit the 32-bit field of an enhanced "
     "metafile (-2147483648 to 2147483647)"},
};

}  // namespace corvantile::testing
