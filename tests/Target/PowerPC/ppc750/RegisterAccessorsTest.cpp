//===- RegisterAccessorsTest.cpp - The 750's registers by name ------------===//
//
// Each named accessor reaches its own field and no other; the SPR numbers
// reach the register of the same name; unknown names and numbers change
// nothing.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

#include "Target/PowerPC/Common/Registers.h"
#include "Target/PowerPC/ppc750/Ppc750Registers.h"
#include "Target/PowerPC/ppc750/RegisterAccessors.h"

#include <cstring>
#include <string>
#include <vector>

namespace vorn {
namespace ppc750test {
namespace {

using namespace powerpc::ppc750;
// The e500 has registers of the same names in other fields.
namespace p750 = powerpc::ppc750;

// Copies sizeof(Ppc750Cpu) bytes starting at the cpu_t pointer, so the pointer must be the start
// of a whole Ppc750Cpu. The copy then covers the shared cpu_t fields and the 750's own ones alike.
std::vector<uint8_t> image(const cpu_t *cpu) {
  const uint8_t *p = reinterpret_cast<const uint8_t *>(cpu);
  return std::vector<uint8_t>(p, p + sizeof(Ppc750Cpu));
}

/// Offsets of the bytes that differ.
std::vector<size_t> changedBytes(const std::vector<uint8_t> &before,
                                 const cpu_t *cpu) {
  // The loop runs over the new image and indexes the old one with the same i, so before must come
  // from image() and have the same length.
  std::vector<uint8_t> after = image(cpu);
  std::vector<size_t> changed;
  // Offsets are collected in ascending order; the tests rely on this when they take front() and
  // back() as the lowest and highest changed byte. A byte overwritten with its old value does not
  // appear.
  for (size_t i = 0; i < after.size(); ++i)
    if (after[i] != before[i])
      changed.push_back(i);
  return changed;
}

/// Where a register lives in the processor's record.
struct Place {
  std::string Name;
  // Offset counts bytes from the start of cpu_t, the same origin image() uses, so it can be
  // compared directly with what changedBytes() returns.
  size_t Offset, Size;
};

// F has to be a reference to the field inside the record, because its address gives the offset; a
// copy would yield an unrelated address. Size follows the field's type, so a 64-bit FPR gives 8
// where a 32-bit register gives 4.
template <class Field>
Place placeOf(const cpu_t *cpu, std::string Name, const Field &F) {
  size_t offset = size_t(reinterpret_cast<const uint8_t *>(&F) -
                         reinterpret_cast<const uint8_t *>(cpu));
  return {std::move(Name), offset, sizeof(F)};
}

/// The registers the 750 names, in the order the accessors list them,
/// written from the processor's register set: the general and floating
/// registers, the eight instruction and data BAT pairs (upper word first),
/// the quantisation registers, HID0-2 and HID4, the monitor and thermal
/// registers and the other supervisor and user registers.
std::vector<Place> placesOf750(const cpu_t *cpu) {
  const Ppc750Cpu *own = powerpc::ppc750Cpu(cpu);
  std::vector<Place> all;
  // The order of the pushes matters: the accessor test pairs entry i here with entry i of
  // registerAccessors().
  for (unsigned i = 0; i < 32; ++i)
    all.push_back(placeOf(cpu, "r" + std::to_string(i), cpu->gpr[i]));
  for (unsigned i = 0; i < 32; ++i)
    all.push_back(placeOf(cpu, "f" + std::to_string(i), own->fpr[i]));
  for (unsigned i = 0; i < 8; ++i) {
    all.push_back(
        placeOf(cpu, "ibat" + std::to_string(i) + "u", own->ibat[i][0]));
    all.push_back(
        placeOf(cpu, "ibat" + std::to_string(i) + "l", own->ibat[i][1]));
  }
  for (unsigned i = 0; i < 8; ++i) {
    all.push_back(
        placeOf(cpu, "dbat" + std::to_string(i) + "u", own->dbat[i][0]));
    all.push_back(
        placeOf(cpu, "dbat" + std::to_string(i) + "l", own->dbat[i][1]));
  }
  for (unsigned i = 0; i < 8; ++i)
    all.push_back(placeOf(cpu, "gqr" + std::to_string(i), own->gqr[i]));
  // Names and indexes do not always agree: hid4 sits in hid[3], and pmc, upmc and thrm names count
  // from 1 while their arrays count from 0.
  const std::vector<Place> named = {
      placeOf(cpu, "hid0", own->hid[0]),
      placeOf(cpu, "hid1", own->hid[1]),
      placeOf(cpu, "hid2", own->hid[2]),
      placeOf(cpu, "hid4", own->hid[3]),
      placeOf(cpu, "mmcr0", own->mmcr[0]),
      placeOf(cpu, "mmcr1", own->mmcr[1]),
      placeOf(cpu, "pmc1", own->pmc[0]),
      placeOf(cpu, "pmc2", own->pmc[1]),
      placeOf(cpu, "pmc3", own->pmc[2]),
      placeOf(cpu, "pmc4", own->pmc[3]),
      placeOf(cpu, "thrm1", own->thrm[0]),
      placeOf(cpu, "thrm2", own->thrm[1]),
      placeOf(cpu, "thrm3", own->thrm[2]),
      placeOf(cpu, "ummcr0", own->ummcr[0]),
      placeOf(cpu, "ummcr1", own->ummcr[1]),
      placeOf(cpu, "upmc1", own->upmc[0]),
      placeOf(cpu, "upmc2", own->upmc[1]),
      placeOf(cpu, "upmc3", own->upmc[2]),
      placeOf(cpu, "upmc4", own->upmc[3]),
      placeOf(cpu, "dabr", own->dabr),
      placeOf(cpu, "dar", own->dar),
      placeOf(cpu, "dmal", own->dmal),
      placeOf(cpu, "dmau", own->dmau),
      placeOf(cpu, "dsisr", own->dsisr),
      placeOf(cpu, "ear", own->ear),
      placeOf(cpu, "iabr", own->iabr),
      placeOf(cpu, "ictc", own->ictc),
      placeOf(cpu, "l2cr", own->l2cr),
      placeOf(cpu, "sdr1", own->sdr1),
      placeOf(cpu, "sia", own->sia),
      placeOf(cpu, "tdch", own->tdch),
      placeOf(cpu, "tdcl", own->tdcl),
      placeOf(cpu, "uisa", own->uisa),
      placeOf(cpu, "wpar", own->wpar),
      placeOf(cpu, "sprg0", own->sprg[0]),
      placeOf(cpu, "sprg1", own->sprg[1]),
      placeOf(cpu, "sprg2", own->sprg[2]),
      placeOf(cpu, "sprg3", own->sprg[3]),
      placeOf(cpu, "srr0", cpu->srr[0]),
      placeOf(cpu, "srr1", cpu->srr[1]),
      placeOf(cpu, "ctr", cpu->ctr),
      placeOf(cpu, "dec", cpu->dec),
      placeOf(cpu, "lr", cpu->lr),
      placeOf(cpu, "pvr", cpu->pvr),
      placeOf(cpu, "xer", cpu->xer),
  };
  all.insert(all.end(), named.begin(), named.end());
  return all;
}

TEST_F(Board, EveryNamedAccessorReachesOnlyItsField) {
  const std::vector<Place> places = placesOf750(Cpu);
  size_t count = 0;
  const RegisterAccessor *all = registerAccessors(&count);
  // Fatal on mismatch, since the loop below indexes places with the accessors' count.
  ASSERT_EQ(count, places.size());
  for (size_t i = 0; i < count; ++i) {
    const RegisterAccessor &a = all[i];
    const Place &p = places[i];
    SCOPED_TRACE(p.Name);
    EXPECT_STREQ(a.Name, p.Name.c_str());
    // Compares addresses, so the lookup must return this very table entry and not another one that
    // carries the same name.
    EXPECT_EQ(findRegisterAccessor(p.Name.c_str()), &a);
    // The fill comes before the image so that it is not itself counted as a change. No byte of
    // 0x11223344 equals 0xEE, nor does zero, so each byte the setter writes shows up as changed.
    std::memset(reinterpret_cast<uint8_t *>(Cpu) + p.Offset, 0xEE, p.Size);
    std::vector<uint8_t> before = image(Cpu);
    a.Set(Cpu, 0x11223344u);
    EXPECT_EQ(a.Get(Cpu), 0x11223344u);
    std::vector<size_t> changed = changedBytes(before, Cpu);
    // Every byte of the field, the upper half of a wide one zeroed.
    EXPECT_EQ(changed.size(), p.Size);
    ASSERT_FALSE(changed.empty());
    // Together with the size check this pins the exact range: for a 4-byte field at offset 100,
    // four distinct ascending offsets from 100 to 103 can only be 100, 101, 102 and 103.
    EXPECT_EQ(changed.front(), p.Offset);
    EXPECT_EQ(changed.back(), p.Offset + p.Size - 1);
  }
}

TEST_F(Board, NamedAccessorsByTheArchitectureNames) {
  struct Case {
    const char *Name;
    uint32_t *Field;
  } cases[] = {
      {"hid4", &Own->hid[3]},       {"hid2", &Own->hid[2]},
      {"pmc1", &Own->pmc[0]},       {"upmc4", &Own->upmc[3]},
      {"thrm3", &Own->thrm[2]},     {"dbat3l", &Own->dbat[3][1]},
      {"ibat7u", &Own->ibat[7][0]}, {"gqr5", &Own->gqr[5]},
      {"sprg3", &Own->sprg[3]},     {"srr1", &Cpu->srr[1]},
      {"uisa", &Own->uisa},         {"pvr", &Cpu->pvr},
  };
  // Incremented before each write, so each register gets its own value, starting with 0xA5000001
  // for hid4, and a value left by an earlier case cannot match.
  uint32_t v = 0xA5000000;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    const RegisterAccessor *a = findRegisterAccessor(c.Name);
    ASSERT_NE(a, nullptr);
    a->Set(Cpu, ++v);
    EXPECT_EQ(*c.Field, v);
  }
  // The indexed getters take the array index, not the number in the name: index 0 is pmc1 and
  // index 3 is hid4. The loop above has left distinct nonzero values in these registers.
  EXPECT_EQ(p750::emu__get_pmc(Cpu, 0), p750::emu__get_pmc1(Cpu));
  EXPECT_EQ(p750::emu__get_dbat(Cpu, 3, 1), p750::emu__get_dbat3l(Cpu));
  EXPECT_EQ(p750::emu__get_hid(Cpu, 3), p750::emu__get_hid4(Cpu));
  // Near misses: numbers that the naming skips, indexes one past the end, the empty name, and a
  // capital letter, since the lookup is case-sensitive.
  for (const char *unknown : {"hid3", "pmc0", "r32", "f32", "ibat8u", "", "R1"})
    EXPECT_EQ(findRegisterAccessor(unknown), nullptr) << unknown;
  EXPECT_EQ(findRegisterAccessor(nullptr), nullptr);
}

TEST_F(Board, FloatingAccessorsSeeTheLowWord) {
  // The upper word is all ones, so a read that took the wrong half would be noticed.
  Own->fpr[5] = 0xFFFFFFFF00000000ull | 0x11223344u;
  EXPECT_EQ(p750::emu__get_f5(Cpu), 0x11223344u);
  EXPECT_EQ(fpr_get(Cpu, 5), 0x11223344u);
  p750::emu__set_f5(Cpu, 0x55667788u);
  EXPECT_EQ(Own->fpr[5], 0x55667788ull);
  // Sets the upper word again, so that fpr_set must clear it by itself, as the named setter did
  // above.
  Own->fpr[5] = ~0ull;
  fpr_set(Cpu, 5, 0x01020304u);
  EXPECT_EQ(Own->fpr[5], 0x01020304ull);
}

TEST_F(Board, SprNumbersReachTheRegisterOfTheSameName) {
  // Every number of the set but the time base and DEC, which count.
  struct Case {
    uint32_t Spr;
    const char *Name;
  } cases[] = {
      {1, "xer"},     {8, "lr"},       {9, "ctr"},      {18, "dsisr"},
      {19, "dar"},    {25, "sdr1"},    {26, "srr0"},    {27, "srr1"},
      {272, "sprg0"}, {273, "sprg1"},  {274, "sprg2"},  {275, "sprg3"},
      {282, "ear"},   {287, "pvr"},    {912, "gqr0"},   {913, "gqr1"},
      {914, "gqr2"},  {915, "gqr3"},   {916, "gqr4"},   {917, "gqr5"},
      {918, "gqr6"},  {919, "gqr7"},   {920, "hid2"},   {921, "wpar"},
      {922, "dmau"},  {923, "dmal"},   {936, "ummcr0"}, {937, "upmc1"},
      {938, "upmc2"}, {939, "uisa"},   {940, "ummcr1"}, {941, "upmc3"},
      {942, "upmc4"}, {952, "mmcr0"},  {953, "pmc1"},   {954, "pmc2"},
      {955, "sia"},   {956, "mmcr1"},  {957, "pmc3"},   {958, "pmc4"},
      {1008, "hid0"}, {1009, "hid1"},  {1010, "iabr"},  {1011, "hid4"},
      {1012, "tdcl"}, {1013, "dabr"},  {1017, "l2cr"},  {1018, "tdch"},
      {1019, "ictc"}, {1020, "thrm1"}, {1021, "thrm2"}, {1022, "thrm3"},
  };
  // Copied into a vector so that the 32 BAT registers can be appended to the fixed list.
  std::vector<Case> all(std::begin(cases), std::end(cases));
  static const char *const Bats[] = {"ibat", "dbat"};
  static std::vector<std::string> names;
  names.clear();
  names.reserve(32);
  for (unsigned pair = 0; pair < 8; ++pair)
    for (unsigned kind = 0; kind < 2; ++kind)
      for (unsigned half = 0; half < 2; ++half) {
        // Pairs 0-3 start at 528 and pairs 4-7 at 560. Within each block the data side is 8 above
        // the instruction side, a pair takes two numbers, and the lower half is the odd one:
        // dbat5l is 560 + 8 + 2 + 1 = 571.
        uint32_t base = pair < 4 ? 528 : 560;
        uint32_t spr = base + kind * 8 + (pair % 4) * 2 + half;
        names.push_back(std::string(Bats[kind]) + std::to_string(pair) +
                        (half ? "l" : "u"));
        // The name stays null until names is complete, because a growing vector may move its
        // strings and leave c_str() pointers dangling.
        all.push_back({spr, nullptr});
      }
  // Both vectors grew by one entry per iteration, so names[i] belongs to the i-th entry after the
  // fixed cases.
  for (size_t i = 0; i < names.size(); ++i)
    all[std::size(cases) + i].Name = names[i].c_str();
  uint32_t v = 0x5A000000;
  unsigned valid = 0;
  for (const Case &c : all) {
    SCOPED_TRACE(c.Name);
    const RegisterAccessor *a = findRegisterAccessor(c.Name);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(sprIsValid(c.Spr)) << c.Spr;
    valid += sprIsValid(c.Spr);
    // Checked in both directions with a fresh value each time: written by number and read by name,
    // then written by name and read by number.
    sprSet(Cpu, c.Spr, ++v);
    EXPECT_EQ(a->Get(Cpu), v);
    a->Set(Cpu, ++v);
    EXPECT_EQ(sprGet(Cpu, c.Spr), v);
  }
  // With the four time-base numbers and DEC, the whole set.
  EXPECT_EQ(valid + 5, 89u);
}

TEST_F(Board, TimeBaseWritesAreIgnored) {
  step(100);
  // No step runs after this read, so the later reads must return the same count.
  uint32_t tbl = sprGet(Cpu, 268);
  for (uint32_t n : {268u, 269u, 284u, 285u}) {
    std::vector<uint8_t> before = image(Cpu);
    sprSet(Cpu, n, 0xFFFFFFFF);
    EXPECT_TRUE(changedBytes(before, Cpu).empty()) << n;
  }
  // 268 and 284 read the same lower word, and 269 and 285 the same upper word.
  EXPECT_EQ(sprGet(Cpu, 268), tbl);
  EXPECT_EQ(sprGet(Cpu, 284), tbl);
  EXPECT_EQ(sprGet(Cpu, 269), sprGet(Cpu, 285));
}

TEST_F(Board, UnknownNumbersChangeNothing) {
  // Taken once, before both loops; the comparison at the end therefore covers all the general,
  // floating and SPR writes together.
  std::vector<uint8_t> before = image(Cpu);
  // 32 is the first number past the 32 registers.
  for (uint32_t n : {32u, 33u, 5000u}) {
    EXPECT_EQ(gpr_get(Cpu, n), 0u);
    gpr_set(Cpu, n, 0xFFFFFFFF);
    EXPECT_EQ(fpr_get(Cpu, n), 0u);
    fpr_set(Cpu, n, 0xFFFFFFFF);
    EXPECT_FALSE(fpr_isValidId(n));
  }
  // Mostly gaps beside valid numbers, such as 276 after sprg3 (275) and 281 before ear (282).
  for (uint32_t n : {0u, 276u, 281u, 283u, 286u, 1014u, 1016u, 1023u, 5000u}) {
    EXPECT_FALSE(sprIsValid(n)) << n;
    EXPECT_EQ(sprGet(Cpu, n), 0u) << n;
    sprSet(Cpu, n, 0xFFFFFFFF);
  }
  EXPECT_TRUE(changedBytes(before, Cpu).empty());
}

TEST_F(Board, MsrStoreChangesOnlyTheMsr) {
  std::vector<uint8_t> before = image(Cpu);
  p750::emu__ppc_setMsrReg(Cpu, 0x00040000u | MsrIR | MsrDR);
  EXPECT_EQ(Cpu->msr, 0x00040000u | MsrIR | MsrDR);
  std::vector<size_t> changed = changedBytes(before, Cpu);
  // The stored value must differ from the MSR the fixture starts with, or nothing would show as
  // changed.
  ASSERT_FALSE(changed.empty());
  // Only the bounds are checked, not the count, because MSR bytes that already held the new value
  // are not listed.
  EXPECT_GE(changed.front(), offsetof(cpu_t, msr));
  EXPECT_LT(changed.back(), offsetof(cpu_t, msr) + sizeof(Cpu->msr));
}

} // namespace
} // namespace ppc750test
} // namespace vorn
