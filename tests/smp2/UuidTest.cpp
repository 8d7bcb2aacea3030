//===- UuidTest.cpp - Text form and parsing of Uuids ----------------------===//

#include "Smp2Runtime/Uuid.h"

#include "Smp/Mdk/Uuid.h"
#include "Smp/Publication/Uuids.h"
#include "vorn/Support/OutStream.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using vorn::smp2::parseUuid;

// Checks the text form of a Uuid in both directions: the stream operators write it, parseUuid and
// the Smp::Mdk::Uuid constructor read it back. Most tests share Example, whose small values make
// padding visible: 255 must come out as 000000ff, and the first two of the eight bytes form the
// fourth group, 0001.
const Smp::Uuid Example = {255, 10, 171, {0, 1, 2, 3, 4, 5, 6, 7}};
const char ExampleText[] = "000000ff-000a-00ab-0001-020304050607";

std::string print(const Smp::Uuid &uuid) {
  std::ostringstream os;
  os << uuid;
  return os.str();
}

TEST(Smp2UuidTest, PrintsTheGroupsAndRoundTrips) {
  EXPECT_EQ(ExampleText, print(Example));
  EXPECT_EQ("00000000-0000-0000-2020-2020496e7438",
            print(Smp::Publication::Uuid_Int8));
  // The last entry takes the groups to their limits: ffffffff-ffff-0000-ff00-000000000001.
  const Smp::Uuid uuids[] = {Example, Smp::Publication::Uuid_String8,
                             {0xFFFFFFFF, 0xFFFF, 0, {0xFF, 0, 0, 0, 0, 0, 0, 1}}};
  for (const Smp::Uuid &uuid : uuids) {
    std::optional<Smp::Uuid> back = parseUuid(print(uuid));
    ASSERT_TRUE(back);
    EXPECT_EQ(uuid, *back) << print(uuid);
  }
}

TEST(Smp2UuidTest, ConsoleStreamWritesTheSameText) {
  vorn::SStream os;
  os << Example;
  EXPECT_EQ(ExampleText, os.str());
}

// Hex digits follow the stream's uppercase flag, but padding stays '0' even with fill '*'. The 255
// printed afterwards shows that the base survives: FF under hex, 255 under dec.
TEST(Smp2UuidTest, StandardStreamKeepsItsFormat) {
  std::ostringstream os;
  os << std::uppercase << std::hex;
  os.fill('*');
  os << Example << ' ' << 255;
  EXPECT_EQ("000000FF-000A-00AB-0001-020304050607 FF", os.str());
  EXPECT_EQ('*', os.fill());
  // Empties the text only; the fill '*' stays in force for the second round.
  os.str("");
  os << std::dec << std::nouppercase << Example << ' ' << 255;
  EXPECT_EQ(std::string(ExampleText) + " 255", os.str());
}

TEST(Smp2UuidTest, ParsesBothCasesAndSkipsTheSeparators) {
  // The third text has other characters at the four separator positions but keeps the length of
  // 36.
  for (const char *text : {"000000ff-000a-00ab-0001-020304050607",
                           "000000FF-000A-00AB-0001-020304050607",
                           "000000ffx000a+00ab 0001_020304050607"}) {
    std::optional<Smp::Uuid> uuid = parseUuid(text);
    ASSERT_TRUE(uuid) << text;
    EXPECT_EQ(Example, *uuid) << text;
  }
  EXPECT_EQ(Example, Smp::Mdk::Uuid(ExampleText));
  EXPECT_EQ(Smp::Mdk::Uuid(), Smp::Mdk::Uuid("not a uuid"));
}

TEST(Smp2UuidTest, RefusesWithTheFirstWrongGroup) {
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"{000000ff-000a-00ab-0001-020304050607}",
       "bad length, length = 38 '{000000ff-000a-00ab-0001-020304050607}'\n"},
      {"", "bad length, length = 0 ''\n"},
      {"000g00ff-000a-00ab-0001-020304050607", "bad first value\n"},
      {"000000ff-0z0a-00ab-0001-020304050607", "bad second value\n"},
      {"000000ff-000a-00ab-000g-02030405060g", "bad fourth value(1)\n"},
      {"000000ff-000a-0-ab-0001-020304050607", "bad third value\n"},
      {"000000ff-000a-00ab-0001-020304g50607", "bad fourth value(1)\n"},
  };
  for (const Case &c : cases) {
    // Capture must start before the parse, which reports its reason on stderr; reading the text
    // back ends the capture.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(parseUuid(c.text)) << c.text;
    EXPECT_EQ(c.message, testing::internal::GetCapturedStderr()) << c.text;
  }
}

} // namespace
