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
      // What strtoull accepts before the digits is accepted, a minus sign
      // (which would wrap the number) is not.
      {" a1b2c3d4e5f", 0x0A1B2C3D4E5Fll},
      {"0x1b2c3d4e5f", 0x1B2C3D4E5Fll},
      {"+a1b2c3d4e5f", 0x0A1B2C3D4E5Fll},
      {"0a:1b:2c: 3:4e:+f", 0x0A1B2C034E0Fll},
      {"-a1b2c3d4e5f", -1},
      {"0a:1b:2c:3d:4e:-f", -1},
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

TEST(MacTextTest, HexNumbersAreConsumedWhole) {
  struct Case {
    const char *Text;
    bool Read;
    uint64_t Value;
  };
  const Case cases[] = {
      {"ab", true, 0xAB}, {"0F", true, 0x0F}, {" f", true, 0x0F},
      {"+1", true, 0x01}, {"f ", false, 0},   {"0x", false, 0},
      {"-1", false, 0},   {"zz", false, 0},   {"  ", false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    uint64_t value = 0;
    EXPECT_EQ(c.Read, readHexNumber(c.Text, 2, value));
    if (c.Read) {
      EXPECT_EQ(c.Value, value);
    }
  }
  uint64_t value = 0;
  EXPECT_FALSE(readHexNumber("", 0, value));
}

TEST(MacTextTest, LengthCheckAcceptsTwelveAndSeventeenOnly) {
  EXPECT_TRUE(hasMacTextLength("0a1b2c3d4e5f"));
  EXPECT_TRUE(hasMacTextLength("zz:zz:zz:zz:zz:zz"));
  EXPECT_FALSE(hasMacTextLength("0a1b2c3d4e5f0a1b"));
  EXPECT_FALSE(hasMacTextLength(""));
  EXPECT_FALSE(hasMacTextLength(nullptr));
}

// A device's own address is read digit by digit: what strtoull would skip
// before the digits is refused, and the failure says which rule failed.
TEST(MacTextTest, DeviceAddressIsReadStrictly) {
  struct Case {
    const char *Text;
    const char *Failure;
    uint64_t Mac;
  };
  const Case cases[] = {
      {"0a1b2c3d4e5f", nullptr, 0x0A1B2C3D4E5Full},
      {"0A:1B:2C:3D:4E:5F", nullptr, 0x0A1B2C3D4E5Full},
      {"0a.1b 2c_3dx4eg5f", nullptr, 0x0A1B2C3D4E5Full},
      {"ffffffffffff", nullptr, 0xFFFFFFFFFFFFull},
      {"0x1b2c3d4e5f", "MAC contained non hex characters", 0},
      {" a1b2c3d4e5f", "MAC contained non hex characters", 0},
      {"+a1b2c3d4e5f", "MAC contained non hex characters", 0},
      {"0a:1b:2c: 3:4e:5f", "MAC contained non hex characters", 0},
      {"0a:1b:2c:3d:4e:5g", "MAC contained non hex characters", 0},
      {"", "MAC is not valid", 0},
      {"0a1b2c3d4e5", "MAC is not valid", 0},
      {"0a:1b:2c:3d:4e:5f:", "MAC is not valid", 0},
      {nullptr, "MAC is not valid", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text ? c.Text : "(null)");
    uint64_t mac = 0x123;
    const char *failure = parseMacAddress(c.Text, mac);
    if (c.Failure) {
      ASSERT_NE(failure, nullptr);
      EXPECT_STREQ(failure, c.Failure);
      EXPECT_EQ(mac, 0x123u) << "a refused text leaves the address as it was";
    } else {
      EXPECT_EQ(failure, nullptr);
      EXPECT_EQ(mac, c.Mac);
    }
  }
}

} // namespace
