//===- IndexesTest.cpp - Address ranges, public names and location lists --===//

#include "DwarfTestSupport.h"

#include <stdexcept>

using namespace vorn;
using namespace vorn::dwarf;
using vorn::test::Bytes;
using vorn::test::FakeImage;
using vorn::test::SmallProgram;

namespace {

/// An aranges set for the unit at \p infoOffset with 32-bit tuples.
Bytes arangesSet(uint32_t infoOffset,
                 const std::vector<std::pair<uint32_t, uint32_t>> &tuples) {
  Bytes b;
  b.u32(0).u16(2).u32(infoOffset).u8(4).u8(0).u32(0); // padding to 16
  for (auto &t : tuples)
    b.u32(t.first).u32(t.second);
  b.u32(0).u32(0);
  b.patch32(0, uint32_t(b.size() - 4));
  return b;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>>
withSection(const SmallProgram &p, const char *name, const Bytes &bytes) {
  auto sections = p.sections();
  sections.emplace_back(name, bytes.data);
  return sections;
}

TEST(DwarfIndexes, AddressRangesTryTheRangeBeforeAndThoseAtTheAddress) {
  SmallProgram p;
  FakeImage image(withSection(
      p, ".debug_aranges", arangesSet(0, {{0, 100}, {10, 10}, {0x5000, 4}})));
  DebugInfo info(image);
  EXPECT_EQ(info.AddressRanges.size(), 3u);
  EXPECT_FALSE(info.ArangesFixed);
  EXPECT_NE(info.getCompUnitForAddress(15), nullptr);
  EXPECT_FALSE(info.ArangesFixed);
  // Covered only by the earlier, longer range: not found, so the index is
  // completed from the unit's own range, which still does not cover 50.
  EXPECT_EQ(info.getCompUnitForAddress(50), nullptr);
  EXPECT_TRUE(info.ArangesFixed);
  EXPECT_EQ(info.AddressRanges.count({0x1000, 0x100}), 1u);
  EXPECT_NE(info.getCompUnitForAddress(0x10ff), nullptr);
  std::string dump = test::captureOuts([&] { info.printAddressRanges(); });
  EXPECT_NE(dump.find("address range table: 4 entries\n"), std::string::npos);
  EXPECT_NE(dump.find("0x5000-0x5004 info offset: 0\n"), std::string::npos);
}

TEST(DwarfIndexes, UnitsCompleteTheIndexOnce) {
  SmallProgram p;
  FakeImage image(p.sections());
  DebugInfo info(image);
  EXPECT_TRUE(info.AddressRanges.empty());
  EXPECT_EQ(info.getCompUnitForAddress(0x1000), info.CompUnits.at(0).get());
  EXPECT_TRUE(info.ArangesFixed);
  EXPECT_EQ(info.getCompUnitForAddress(0x9000), nullptr);
  EXPECT_EQ(info.AddressRanges.size(), 1u);
}

TEST(DwarfIndexes, PublicNamesFromTheSectionAreFinal) {
  SmallProgram p;
  Bytes pubnames;
  pubnames.u32(0).u16(2).u32(0).u32(uint32_t(p.Info.size()));
  pubnames.u32(uint32_t(p.FunctionOffset)).str("f");
  pubnames.u32(uint32_t(p.IntOffset)).str("int_var");
  pubnames.u32(0);
  pubnames.patch32(0, uint32_t(pubnames.size() - 4));
  FakeImage image(withSection(p, ".debug_pubnames", pubnames));
  DebugInfo info(image);
  EXPECT_EQ(info.PubNames.size(), 2u);
  DebugInfoEntry *f = info.getFunctionDIEForName("f");
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->getDIEName(), "f");
  // Any entry the section names is returned, even one that is no function.
  ASSERT_NE(info.getFunctionDIEForName("int_var"), nullptr);
  EXPECT_STREQ(info.getFunctionDIEForName("int_var")->getDIEName(), "int");
  EXPECT_EQ(info.getFunctionDIEForName("hidden"), nullptr);
  EXPECT_EQ(info.PubNames.size(), 2u) << "never completed from the units";
  std::string dump = test::captureOuts([&] { info.printPubnames(); });
  EXPECT_EQ(dump, "-- PUBNAMES--\nf: 0 " + std::to_string(p.FunctionOffset) +
                      "\nint_var: 0 " + std::to_string(p.IntOffset) +
                      "\n-- END --\n");
}

TEST(DwarfIndexes, MalformedIndexSetsAreRejected) {
  SmallProgram p;
  Bytes segment = arangesSet(0, {{0x1000, 4}});
  segment.data[11] = 1;
  Bytes address = arangesSet(0, {{0x1000, 4}});
  address.data[10] = 2;
  Bytes early = arangesSet(0, {{0, 0}, {0x1000, 4}});
  Bytes past = arangesSet(0, {});
  past.patch32(0, 0x100);
  Bytes pubPast;
  pubPast.u32(0x100).u16(2).u32(0).u32(0);
  struct Case {
    const char *name;
    const char *section;
    Bytes bytes;
    const char *message;
  };
  const Case cases[] = {
      {"segment size", ".debug_aranges", segment, "malformed .debug_aranges set"},
      {"address size", ".debug_aranges", address, "malformed .debug_aranges set"},
      {"early terminator", ".debug_aranges", early, "malformed .debug_aranges set"},
      {"set past the section", ".debug_aranges", past,
       "index set runs past the end of its section"},
      {"name set past the section", ".debug_pubnames", pubPast,
       "index set runs past the end of its section"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FakeImage image(withSection(p, c.section, c.bytes));
    try {
      DebugInfo info(image);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error &error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

TEST(DwarfIndexes, LocationListsPickTheEntryAtPc) {
  SmallProgram p;
  Bytes loc;
  loc.u32(0xffffffff).u32(0x9000); // base selection: passed over
  loc.u32(0x10).u32(0x20).u16(1).u8(0x50);
  loc.u32(0x20).u32(0x30).u16(2).u8(0x91).u8(0x6c);
  loc.u32(0).u32(0);
  size_t second = loc.size();
  loc.u32(0).u32(0);
  FakeImage image(withSection(p, ".debug_loc", loc));
  DebugInfo info(image);
  const uint64_t base = 0x1000;
  EXPECT_EQ(info.getLocationListProg(base, 0, base + 0x10),
            (std::vector<uint8_t>{0x50}));
  EXPECT_EQ(info.getLocationListProg(base, 0, base + 0x20),
            (std::vector<uint8_t>{0x91, 0x6c}));
  EXPECT_TRUE(info.getLocationListProg(base, 0, base + 0x30).empty());
  EXPECT_TRUE(info.getLocationListProg(base, second, base).empty());
  EXPECT_TRUE(info.getLocationListProg(base, loc.size(), base).empty());
}

TEST(DwarfIndexes, RangesOfAnEntry) {
  SmallProgram p;
  FakeImage image(p.sections());
  DebugInfo info(image);
  DebugInfoEntry *f = info.CompUnits.at(0)->getDIEWithLocalOffset(p.FunctionOffset);
  auto ranges = f->getDIERanges();
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].Start, 0x1000u);
  EXPECT_EQ(ranges[0].End, 0x1040u);
  uint64_t entry = 0;
  EXPECT_EQ(f->getDIEEntryAddr(&entry), 0);
  EXPECT_EQ(entry, 0x1000u);
  DebugInfoEntry *pt = info.CompUnits.at(0)->getDIEWithLocalOffset(p.StructOffset);
  EXPECT_EQ(pt->getDIEEntryAddr(&entry), -1);
  EXPECT_TRUE(pt->getDIERanges().empty());
}

} // namespace
