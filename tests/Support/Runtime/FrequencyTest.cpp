//===- FrequencyTest.cpp - The frequencies a time source holds ------------===//

#include "vorn/Frequency.h"

#include "gtest/gtest.h"

#include <cmath>
#include <cstdint>

namespace {

// A result of 0 means the value is no usable frequency, so the zero row and the refused rows share
// it.
TEST(Frequency, OnlyWholeHertzInTheRangeOfTheClockAreFrequencies) {
  struct Case {
    const char *What;
    vorn_Propval Value;
    int64_t Hz;
  };
  // The bounds are 1 and INT64_MAX, whatever type carries the value. Reals drop their fraction:
  // 1.9 gives 1, while 0.5 drops to 0 and so counts as none. The real 2^63 is one past INT64_MAX
  // and would not fit the result.
  const Case cases[] = {
      {"zero", vorn_signedPropval(voTY_I64, 0), 0},
      {"negative", vorn_signedPropval(voTY_I64, -5), 0},
      {"one hertz", vorn_signedPropval(voTY_I64, 1), 1},
      {"50 MHz", vorn_signedPropval(voTY_I32, 50000000), 50000000},
      {"largest", vorn_unsignedPropval(voTY_U64, (uint64_t(1) << 63) - 1),
       INT64_MAX},
      {"2^63", vorn_unsignedPropval(voTY_U64, uint64_t(1) << 63), 0},
      {"half a hertz", vorn_floatingPointPropval(voTY_Double, 0.5), 0},
      {"truncated", vorn_floatingPointPropval(voTY_Double, 1.9), 1},
      {"1 THz", vorn_floatingPointPropval(voTY_Double, 1e12), 1000000000000},
      {"real 2^63",
       vorn_floatingPointPropval(voTY_Double, 9223372036854775808.0), 0},
      {"not a number", vorn_floatingPointPropval(voTY_Double, std::nan("")), 0},
      {"negative real", vorn_floatingPointPropval(voTY_Double, -1.0), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(vorn_frequencyOf(c.Value), c.Hz);
  }
  // The digits would make a valid 50 MHz, so the 0 comes from the string type alone.
  vorn_Propval text{};
  text.Typ = voTY_String;
  text.String = "50000000";
  EXPECT_EQ(vorn_frequencyOf(text), 0);
}

} // namespace
