//===- UuidTest.cpp - Order, equality and text form of Uuids --------------===//

#include "Smp/Uuid.h"
#include "Smp/Uuids.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using Smp::Uuid;

TEST(SmpUuid, TextFormWritesTheThirdSixteenBitNumberAsANumber) {
  // The arguments are one 32-bit number, three 16-bit numbers and six bytes. The third 16-bit
  // number, 0x1234, must print as 1234 and not as its bytes in memory, which a little-endian
  // machine stores as 34 12.
  Uuid uuid(255, 10, 11, 0x1234, 0, 1, 2, 3, 4, 5);
  std::ostringstream os;
  os << uuid;
  EXPECT_EQ("000000ff-000a-000b-1234-000102030405", os.str());
  // Parsing must undo printing, so the text form gives back an equal value.
  EXPECT_EQ(uuid, Uuid("000000ff-000a-000b-1234-000102030405"));
}

TEST(SmpUuid, PrintingKeepsTheStreamsSettings) {
  std::ostringstream os;
  // The Uuid is written in zero-filled hexadecimal. The 255 after it would appear as ff if the
  // base were not put back.
  os << Uuid() << ' ' << 255 << ' ';
  // The caller's uppercase setting is respected, giving AB and CD, while 171 still prints in
  // decimal.
  os << std::uppercase << Uuid(0xab, 0, 0, 0, 0, 0, 0, 0, 0, 0xcd) << ' '
     << 171;
  EXPECT_EQ("00000000-0000-0000-0000-000000000000 255 "
            "000000AB-0000-0000-0000-0000000000CD 171",
            os.str());
  EXPECT_EQ(' ', os.fill());
  EXPECT_TRUE(os.flags() & std::ios_base::dec);
}

TEST(SmpUuid, EqualityNeedsEveryByte) {
  Uuid base(1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
  Uuid copy = base;
  EXPECT_TRUE(base == copy);
  EXPECT_FALSE(base != copy);
  // Each variant differs from the base in exactly one constructor argument.
  const Uuid variants[] = {
      {9, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 9, 3, 4, 5, 6, 7, 8, 9, 10},
      {1, 2, 9, 4, 5, 6, 7, 8, 9, 10}, {1, 2, 3, 9, 5, 6, 7, 8, 9, 10},
      {1, 2, 3, 4, 9, 6, 7, 8, 9, 10}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11}};
  for (const Uuid &other : variants) {
    std::ostringstream os;
    os << other;
    SCOPED_TRACE(os.str());
    EXPECT_FALSE(base == other);
    EXPECT_TRUE(base != other);
  }
}

// The first number compares as unsigned, so 0x7fffffff comes before 0x80000000. The rest compares
// byte by byte: in memory 0x0200 is 00 02 and 0x0001 is 01 00, so 0x0200 is the lesser one
// although its number is greater. This expectation holds on little-endian machines.
TEST(SmpUuid, OrderComparesTheFirstNumberThenTheBytes) {
  struct Case {
    Uuid less, greater;
  } cases[] = {
      // The 32-bit number decides whatever follows.
      {{1, 0xffff, 0xffff, 0xffff, 255, 255, 255, 255, 255, 255},
       {2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{0x7fffffff, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {0x80000000, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // Then only the last byte differs.
      {{5, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {5, 1, 1, 1, 1, 1, 1, 1, 1, 2}},
      // The 16-bit numbers by their bytes in memory, low byte first here.
      {{5, 0x0200, 0, 0, 0, 0, 0, 0, 0, 0},
       {5, 0x0001, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{5, 0, 0, 0x2020, 0, 0, 0, 0, 0, 0},
       {5, 0, 0, 0x2046, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    std::ostringstream os;
    os << c.less << " < " << c.greater;
    SCOPED_TRACE(os.str());
    EXPECT_TRUE(c.less < c.greater);
    EXPECT_FALSE(c.greater < c.less);
    // No value may be less than itself, as ordered containers such as std::map require.
    EXPECT_FALSE(c.less < c.less);
  }
}

TEST(SmpUuid, PrimitiveUuidsSpellTheirNames) {
  std::ostringstream os;
  // The fourth groups, 2020 and 2046, are the two numbers compared in the last case of the order
  // test.
  os << Smp::Uuids::Uuid_Char8 << ' ' << Smp::Uuids::Uuid_Float64;
  EXPECT_EQ("00000000-0000-0000-2020-204368617238 "
            "00000000-0000-0000-2046-6c6f61743634",
            os.str());
}

TEST(SmpUuid, MalformedTextGivesTheZeroUuid) {
  // In turn: no text, one digit too few, a wrong separator and a digit that is not hexadecimal.
  // The last three begin with valid digits, yet no partly read value may remain.
  for (const char *text : {"", "000000ff-000a-000b-1234-00010203040",
                           "000000ff_000a-000b-1234-000102030405",
                           "000000fg-000a-000b-1234-000102030405"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Uuid(), Uuid(text));
  }
}

} // namespace
