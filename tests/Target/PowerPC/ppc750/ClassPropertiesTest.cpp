//===- ClassPropertiesTest.cpp - The 750's register properties ------------===//
//
// The 750 publishes its own registers and none of the e500's: 32-bit
// GPRs (a wider value is cut as any 32-bit property cuts it), four
// SPRGs, the BATs, HIDs and the rest, each over its own field; and a
// snapshot carries exactly those.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

#include "Support/TempDir.h"
#include "Target/PowerPC/ClassProperties.h"

#include "vorn/Snapshot.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace vorn {
namespace ppc750test {
namespace {

using ppctest::PropertyShape;

// Compares the properties that the ppc750 class publishes with a fixed table, then checks that
// they lead to the real registers. Values are written by property name and read from the CPU
// record, and the other way round. Board supplies that record through two pointers, Cpu for the
// shared fields and Own for the 750's own, and a property may be backed by either. The last test
// saves the state to JSON, spoils the registers and restores them into the same objects.
TEST_F(Board, PublishesThe750RegistersAndNothingElse) {
  // Each entry is a name, a type and a number of elements. The eight BAT pairs of each kind appear
  // as one flat array of 16.
  const std::vector<PropertyShape> expected = {
      {"dbats", voTY_U32, 16},
      {"fprs", voTY_U64, 32},
      {"gprs", voTY_U32, 32},
      {"gqrs", voTY_U32, 8},
      {"hids", voTY_U32, 4},
      {"ibats", voTY_U32, 16},
      {"mmcrs", voTY_U32, 2},
      {"pmcs", voTY_U32, 4},
      {"sprgs", voTY_U32, 4},
      {"srrs", voTY_U32, 2},
      {"thrms", voTY_U32, 3},
      {"ummcrs", voTY_U32, 2},
      {"upmcs", voTY_U32, 4},
      {"ctr", voTY_U32, 1},
      {"dabr", voTY_U32, 1},
      {"dar", voTY_U32, 1},
      {"dec", voTY_U32, 1},
      {"dmal", voTY_U32, 1},
      {"dmau", voTY_U32, 1},
      {"dsisr", voTY_U32, 1},
      {"ear", voTY_U32, 1},
      {"iabr", voTY_U32, 1},
      {"ictc", voTY_U32, 1},
      {"l2cr", voTY_U32, 1},
      {"lr", voTY_U32, 1},
      {"pvr", voTY_U32, 1},
      {"sdr1", voTY_U32, 1},
      {"sia", voTY_U32, 1},
      {"tdch", voTY_U32, 1},
      {"tdcl", voTY_U32, 1},
      {"uisa", voTY_U32, 1},
      {"wpar", voTY_U32, 1},
      {"xer", voTY_U32, 1},
      {"pc", voTY_U32, 1},
      {"cr", voTY_U32, 1},
      {"memAccessL2", voTY_IfaceRef, 1},
      {"memory", voTY_IfaceRef, 1},
      {"irqClient", voTY_IfaceRef, 1},
      {"devices", voTY_IfaceRefArray, 1},
      {"irq", voTY_I8, 1},
      {"msr", voTY_U32, 1},
      {"pdcManager", voTY_IfaceRef, 1},
  };
  // Requires equality, so a property missing from either side fails, as does a changed type or
  // count. Sorting leaves the order of the table free.
  EXPECT_EQ(ppctest::modelProperties("ppc750"), ppctest::sorted(expected));
}

// Each register property reaches its own field.
TEST_F(Board, RegisterPropertiesReachTheirFields) {
  // BAT arrays are indexed by pair * 2 + word: index 5 is dbat[2][1] and index 14 is ibat[7][0].
  struct Case {
    const char *Name;
    int Index;
    uint32_t *Field;
  } cases[] = {
      {"sprgs", 0, &Own->sprg[0]},     {"sprgs", 3, &Own->sprg[3]},
      {"srrs", 1, &Cpu->srr[1]},       {"dbats", 5, &Own->dbat[2][1]},
      {"ibats", 14, &Own->ibat[7][0]}, {"hids", 1, &Own->hid[1]},
      {"hids", 3, &Own->hid[3]},       {"pmcs", 3, &Own->pmc[3]},
      {"upmcs", 0, &Own->upmc[0]},     {"sdr1", 0, &Own->sdr1},
      {"dec", 0, &Cpu->dec},           {"pvr", 0, &Cpu->pvr},
  };
  // Goes up by one per row, so each register gets its own value and a write that landed in a
  // neighbour's field cannot match.
  uint32_t v = 0x5A000000;
  for (const Case &c : cases) {
    ++v;
    vorn_writeValue(powerpc::objectOf(Cpu), c.Name,
                    vorn_unsignedPropval(voTY_U32, v), c.Index);
    EXPECT_EQ(*c.Field, v) << c.Name << "[" << c.Index << "]";
    *c.Field = v ^ 0xFF;
    // The field was changed behind the property's back, from 5A000001 to 5A0000FE in the first
    // row. Reading that back shows that the property looks at the field and not at a copy of the
    // last write.
    EXPECT_EQ(vorn_getValueUnsigned(powerpc::objectOf(Cpu), c.Name, c.Index),
              v ^ 0xFF)
        << c.Name << "[" << c.Index << "]";
  }
}

TEST_F(Board, GprsAreThirtyTwoBitsWide) {
  const uint64_t wide = 0x123456789ull;
  vorn_writeValue(powerpc::objectOf(Cpu), "cr",
                  vorn_unsignedPropval(voTY_U64, wide), 0);
  // cr is the yardstick for an ordinary 32-bit property: 0x123456789 loses its top digit and
  // becomes 0x23456789. The GPRs must cut in the same way.
  uint64_t asCr = vorn_getValueUnsigned(powerpc::objectOf(Cpu), "cr", 0);
  ASSERT_EQ(asCr, 0x23456789u);
  for (int r : {0, 3, 31}) {
    Cpu->gpr[r] = 0;
    vorn_writeValue(powerpc::objectOf(Cpu), "gprs",
                    vorn_unsignedPropval(voTY_U64, wide), r);
    // Compares the field without narrowing it, so bits above the low 32 would show.
    EXPECT_EQ(Cpu->gpr[r], asCr) << "r" << r;
    EXPECT_EQ(vorn_getValueUnsigned(powerpc::objectOf(Cpu), "gprs", r), asCr)
        << "r" << r;
    // Covers the second way to write a property, vorn_setValue, with all 64 bits set.
    vorn_setValue(powerpc::objectOf(Cpu), "gprs",
                  vorn_unsignedPropval(voTY_U64, ~0ull), r);
    EXPECT_EQ(Cpu->gpr[r], 0xFFFFFFFFull) << "r" << r;
  }
  vorn_Propval read = vorn_getValue(powerpc::objectOf(Cpu), "gprs", 3);
  // The value reads back as 32-bit although it was written as 64-bit.
  EXPECT_EQ(read.Typ, voTY_U32);
  // The property shows the register the instructions use.
  Cpu->gpr[7] = 0x80000001u;
  EXPECT_EQ(vorn_getValueUnsigned(powerpc::objectOf(Cpu), "gprs", 7),
            0x80000001u);
  EXPECT_EQ(iface().getGpr(Cpu, 7), 0x80000001u);
}

nlohmann::json readJson(const std::string &path) {
  std::stringstream text;
  // A file that cannot be opened leaves the text empty, and parse throws on that, so a missing
  // snapshot cannot pass as an empty one.
  text << std::ifstream(path).rdbuf();
  return nlohmann::json::parse(text.str());
}

TEST_F(Board, ASnapshotCarriesThe750GprsAndNoBookERegister) {
  for (unsigned r = 0; r < 32; ++r)
    Cpu->gpr[r] = 0xC0DE0000u + r;
  Own->sprg[3] = 0x33;
  test::TempDir dir;
  std::string path = dir / "ppc750.json";
  ASSERT_EQ(vorn_serialiseJSON(path.c_str()), 0);
  // Narrows the search to cpu0. The names below are matched with their quotes, so a longer key
  // that contains one does not count.
  std::string text = readJson(path).at("objects").at("cpu0").dump();
  for (const char *bookE : {"\"ivors\"", "\"esr\"", "\"mass\"", "\"tcr\""})
    EXPECT_EQ(text.find(bookE), std::string::npos) << bookE;

  // Spoils the registers after saving; without this the checks at the end would pass even if the
  // restore did nothing.
  for (unsigned r = 0; r < 32; ++r)
    Cpu->gpr[r] = 0xDEAD;
  Own->sprg[3] = 0;
  // Cpu and Own are used again afterwards, so the restore has to fill the existing record and not
  // replace it.
  ASSERT_EQ(vorn_inlineDeserialiseJSON(path.c_str()), 0);
  for (unsigned r = 0; r < 32; ++r)
    EXPECT_EQ(Cpu->gpr[r], 0xC0DE0000u + r) << "r" << r;
  EXPECT_EQ(Own->sprg[3], 0x33u);
}

} // namespace
} // namespace ppc750test
} // namespace vorn
