// Loading the library sets the x87 mode of the loading thread: 64-bit
// significand, round to nearest, the host's exception masks kept. Only the
// first load in a process does it, so this binary loads the library once.
#include <gtest/gtest.h>

#include <cstdint>

#include "loader.h"

namespace {

#if defined(__i386__) || defined(__x86_64__)

constexpr uint16_t kMaskBits = 0x003F;
constexpr uint16_t kPrecisionBits = 0x0300;
constexpr uint16_t kRoundingBits = 0x0C00;
constexpr uint16_t kPrecision53 = 0x0200, kPrecision64 = 0x0300;
constexpr uint16_t kRoundUp = 0x0800, kRoundNearest = 0x0000;
// Zero-divide unmasked, so that a start-up that resets the masks shows; nothing
// on the load path divides by zero.
constexpr uint16_t kHostMasks = 0x003B;

uint16_t x87_control_word() {
  uint16_t cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  return cw;
}

void set_x87_control_word(uint16_t cw) { __asm__ volatile("fldcw %0" : : "m"(cw)); }

TEST(LoadTest, SetsExtendedPrecisionAndNearestKeepingMasks) {
  const uint16_t original = x87_control_word();
  const uint16_t host = static_cast<uint16_t>(
      (original & ~(kMaskBits | kPrecisionBits | kRoundingBits)) | kHostMasks | kPrecision53 | kRoundUp);
  set_x87_control_word(host);
  uint16_t after;
  {
    Library lib(FICTDEV_PATH);
    after = x87_control_word();
    set_x87_control_word(original);
    ASSERT_TRUE(lib.loaded()) << FICTDEV_PATH;
  }
  EXPECT_EQ(after & kPrecisionBits, kPrecision64) << std::hex << after;
  EXPECT_EQ(after & kRoundingBits, kRoundNearest) << std::hex << after;
  EXPECT_EQ(after & kMaskBits, kHostMasks) << std::hex << after;
}

#else

TEST(LoadTest, SetsExtendedPrecisionAndNearestKeepingMasks) { GTEST_SKIP() << "no x87 unit"; }

#endif

}  // namespace
