//===- MacTextTest.cpp - MAC addresses written as text --------------------===//

#include "Ethernet/MacText.h"

#include <gtest/gtest.h>

using namespace vorn::bus::ethernet;

namespace {

TEST(MacTextTest, ReadsBothFormsWithAnySeparator) {
  struct Case {
    const char *Text;
    int64_t Mac;
  };
  const Case cases[] = {
      {"0a1b2c3d4e5f", 0x0A1B2C3D4E5Fll},
      {"0A1B2C3D4E5F", 0x0A1B2C3D4E5Fll},
      {"0a:1b:2c:3d:4e:5f", 0x0A1B2C3D4E5Fll},
      {"0a-1b-2c-3d-4e-5f", 0x0A1B2C3D4E5Fll},
      {"0a.1b 2c_3dx4eg5f", 0x0A1B2C3D4E5Fll},
      {"ffffffffffff", 0xFFFFFFFFFFFFll},
      {"ff:ff:ff:ff:ff:ff", 0xFFFFFFFFFFFFll},
      {"000000000000", 0},
      // Not digits where digits belong.
      {"0a1b2c3d4e5g", -1},
      {"0a:1b:2c:3d:4e:5g", -1},
      {"g0:1b:2c:3d:4e:5f", -1},
      {"0a:1b:2c:3 :4e:5f", -1},
      {"0a:1b:2c:3d:4e:-f", -1},
      {" a1b2c3d4e5f", -1},
      {"-a1b2c3d4e5f", -1},
      {"0x1b2c3d4e5f", -1},
      // Other lengths.
      {"", -1},
      {"0a1b2c3d4e5", -1},
      {"0a1b2c3d4e5f0", -1},
      {"0a:1b:2c:3d:4e:5", -1},
      {"0a:1b:2c:3d:4e:5f:", -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(c.Mac, calculateMAC(c.Text));
  }
  EXPECT_EQ(-1, calculateMAC(nullptr));
}

TEST(MacTextTest, LengthCheckAcceptsTwelveAndSeventeenOnly) {
  EXPECT_TRUE(hasMacTextLength("0a1b2c3d4e5f"));
  EXPECT_TRUE(hasMacTextLength("zz:zz:zz:zz:zz:zz"));
  EXPECT_FALSE(hasMacTextLength("0a1b2c3d4e5f0a1b"));
  EXPECT_FALSE(hasMacTextLength(""));
  EXPECT_FALSE(hasMacTextLength(nullptr));
}

} // namespace
