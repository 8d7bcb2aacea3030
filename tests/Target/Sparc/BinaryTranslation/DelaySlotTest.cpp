//===- DelaySlotTest.cpp - How a transfer treats its delay slot -----------===//

#include "Target/Sparc/BinaryTranslation/DelaySlot.h"
#include "Target/Sparc/BinaryTranslation/MetaRecords.h"

#include <gtest/gtest.h>

#include <string>

using namespace emugen;

namespace {

TEST(DelaySlotTest, TypesOfTheFlagValues) {
  struct Case {
    uint32_t flags, type;
  } cases[] = {
      {0x1, DelaySlotExecuted},    {0x101, DelaySlotExecuted},
      {0x201, DelaySlotExecuted},  {0x103, DelaySlotExecuted},
      {0x1101, DelaySlotExecuted}, {0x0, DelaySlotExecuted},
      {0x80, DelaySlotExecuted},   {0x180, DelaySlotExecuted},
      {0x81, DelaySlotIfTaken},    {0x181, DelaySlotAnnulled},
      {0x281, DelaySlotAnnulled},
  };
  for (const Case &c : cases)
    EXPECT_EQ(delaySlotType(c.flags), c.type) << std::hex << c.flags;
  EXPECT_EQ(DelaySlotIfTaken, 1u);
  EXPECT_EQ(DelaySlotAnnulled, 3u);
}

// Among the records: ba,a and bn,a never run their delay slot, the other
// annulling branches only when taken, every other transfer always.
TEST(DelaySlotTest, TypesOfTheTransfers) {
  for (const InstructionInfo *r : metaRecords) {
    if (!r->has(II_Branch))
      continue;
    std::string name = r->name;
    SCOPED_TRACE(name);
    bool annuls =
        name.size() > 2 && name.compare(name.size() - 2, 2, "_a") == 0;
    uint32_t expected = !annuls                              ? DelaySlotExecuted
                        : (name == "ba_a" || name == "bn_a") ? DelaySlotAnnulled
                                                             : DelaySlotIfTaken;
    EXPECT_EQ(delaySlotType(r->flags), expected);
  }
}

} // namespace
