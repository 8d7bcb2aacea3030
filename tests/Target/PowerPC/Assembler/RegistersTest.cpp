//===- RegistersTest.cpp - The PowerPC assembler's register classes -------===//

#include "Target/PowerPC/Assembler/Ppc32Isa.h"

#include <gtest/gtest.h>

using namespace vorn::powerpc::ppc32;

namespace {

// Checks the register tables the assembler uses, first their sizes and then single entries looked
// up by name and by number. Sizes and end points together prove that the gpr numbers run from 0 to
// 31 without a gap. The two maps of a class may differ in size, because one name can stand for two
// numbers.
TEST(PowerPCRegistersTest, ClassSizes) {
  EXPECT_EQ(gpr().byNumber.size(), 32u);
  EXPECT_EQ(gpr().byNumber.begin()->first, 0);
  EXPECT_EQ(gpr().byNumber.rbegin()->first, 31);
  EXPECT_EQ(pmcr().byNumber.size(), 26u);
  EXPECT_EQ(spr().byNumber.size(), 96u);
  // 154 records, five names shared by two SPRs each.
  EXPECT_EQ(gpr().byName.size() + pmcr().byName.size() + spr().byName.size(),
            154u - 5);
  ASSERT_EQ(regClasses().size(), 3u);
  EXPECT_EQ(regClasses().at("pmcr"), &pmcr());
  EXPECT_STREQ(regClasses().at("spr")->name, "spr");
}

TEST(PowerPCRegistersTest, NamesAndNumbers) {
  struct Case {
    const RegClass &cls;
    const char *name;
    int32_t number; // -1: no such name
  } cases[] = {
      {gpr(), "r0", 0},      {gpr(), "r31", 31},     {gpr(), "r32", -1},
      {spr(), "sprg3", 275}, {spr(), "sprg7", 279},  {spr(), "tbl", 284},
      {spr(), "tbl_u", 268}, {spr(), "tbu_u", 269},  {spr(), "svr", 1023},
      {spr(), "ivor35", 531}, {spr(), "spr976", 976}, {spr(), "sprg3_u", -1},
      {pmcr(), "pmc0", 16},  {pmcr(), "pmgc0", 400}, {pmcr(), "upmlcb3", 259},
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
  // The user aliases print under the supervisor names.
  for (int32_t n = 259; n <= 263; ++n) {
    std::string name = "sprg" + std::to_string(n - 256);
    EXPECT_STREQ(spr().byNumber.at(n)->names[0], name.c_str());
    EXPECT_EQ(spr().byName.at(name)->number, n + 16);
  }
  // The pmcr numbers have gaps, and a number inside one must have no entry.
  EXPECT_EQ(pmcr().byNumber.count(4), 0u);
  EXPECT_EQ(pmcr().byNumber.count(20), 0u);
}

} // namespace
