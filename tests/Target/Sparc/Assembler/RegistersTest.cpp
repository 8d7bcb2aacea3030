//===- RegistersTest.cpp - SPARC register names and classes ---------------===//

#include "Target/Sparc/Sparc32Isa.h"

#include <gtest/gtest.h>

using namespace vorn::sparc::sparc32Isa;

namespace {

// Checks the register classes in both directions: from a spelling to its number through byName,
// and from a number to its preferred spelling through byNumber. A table of spellings covers
// aliases and refused names, and exact sizes catch additions the table does not mention.
struct Case {
  const RegClass &cls;
  const char *name;
  int number;  // -1: not a name of the class
};

TEST(SparcRegistersTest, NamesFindTheirRegister) {
  // The leading percent sign is optional for most general and state register names but required
  // for "%fp", "%f3" and "%c3". Case matters, so "%G1" is refused.
  const Case cases[] = {
      {gpr(), "%sp", 14},   {gpr(), "%o6", 14},  {gpr(), "%r14", 14},
      {gpr(), "sp", 14},    {gpr(), "o6", 14},   {gpr(), "r14", 14},
      {gpr(), "%fp", 30},   {gpr(), "%i6", 30},  {gpr(), "%r30", 30},
      {gpr(), "i6", 30},    {gpr(), "r30", 30},  {gpr(), "fp", -1},
      {gpr(), "%o2", 10},   {gpr(), "%r10", 10}, {gpr(), "%l5", 21},
      {gpr(), "%i7", 31},   {gpr(), "%G1", -1},  {asr(), "%y", 0},
      {asr(), "%asr0", 0},  {asr(), "y", 0},     {asr(), "asr0", 0},
      {asr(), "%asr17", 17}, {fpr(), "%f3", 3},  {fpr(), "f3", -1},
      {cpr(), "%c3", 3},    {cpr(), "c3", -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto it = c.cls.byName.find(c.name);
    if (c.number < 0) {
      EXPECT_EQ(it, c.cls.byName.end());
      continue;
    }
    ASSERT_NE(it, c.cls.byName.end());
    EXPECT_EQ(it->second->number, c.number);
  }
}

TEST(SparcRegistersTest, ClassesHoldEveryNumberAndEveryNameOnce) {
  // Two numbering schemes, with and without percent sign, give 32 * 4 = 128 names; "%sp", "sp" and
  // "%fp" make 131.
  EXPECT_EQ(gpr().byName.size(), 131u);
  // 32 * 2 numbered names plus "%y" and "y" make 66.
  EXPECT_EQ(asr().byName.size(), 66u);
  EXPECT_EQ(fpr().byName.size(), 32u);
  EXPECT_EQ(cpr().byName.size(), 32u);
  for (const RegClass *c : {&gpr(), &fpr(), &asr(), &cpr()}) {
    ASSERT_EQ(c->byNumber.size(), 32u) << c->name;
    for (int n = 0; n < 32; ++n)
      EXPECT_EQ(c->byNumber.at(n)->number, n);
  }
  // The first name is the preferred one, so the stack and frame pointers come before "%o6" and
  // "%i6".
  EXPECT_STREQ(gpr().byNumber.at(14)->names[0], "%sp");
  EXPECT_STREQ(gpr().byNumber.at(30)->names[0], "%fp");
  EXPECT_STREQ(gpr().byNumber.at(15)->names[0], "%o7");
  EXPECT_STREQ(asr().byNumber.at(0)->names[0], "%y");
  EXPECT_STREQ(asr().byNumber.at(5)->names[0], "%asr5");
  EXPECT_EQ(regClasses().size(), 4u);
}

} // namespace
