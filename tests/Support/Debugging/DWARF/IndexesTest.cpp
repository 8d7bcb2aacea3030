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
  // The length field starts as zero because the set's size is known only once the terminating pair
  // is in. It does not count its own four bytes: one tuple gives 16 + 8 + 8 = 32 bytes and a
  // length of 28.
  Bytes b;
  // The address size sits at byte 10 and the segment size at byte 11.
  // MalformedIndexSetsAreRejected patches both by index, so the order and widths here must not
  // change.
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
  // Appending matters: FakeImage finds a repeated name at its last place, so the bytes given here
  // win over a section of the same name that the program already has.
  sections.emplace_back(name, bytes.data);
  return sections;
}

TEST(DwarfIndexes, AddressRangesTryTheRangeBeforeAndThoseAtTheAddress) {
  SmallProgram p;
  FakeImage image(withSection(
      p, ".debug_aranges", arangesSet(0, {{0, 100}, {10, 10}, {0x5000, 4}})));
  // The constructor reads the index sections itself, so the three tuples are present before the
  // first lookup.
  DebugInfo info(image);
  EXPECT_EQ(info.AddressRanges.size(), 3u);
  EXPECT_FALSE(info.ArangesFixed);
  // The last range starting at or before 15 is {10, 10}, which covers 10 up to 20. The lookup
  // succeeds without completing the index, so ArangesFixed stays false.
  EXPECT_NE(info.getCompUnitForAddress(15), nullptr);
  EXPECT_FALSE(info.ArangesFixed);
  // Covered only by the earlier, longer range: not found, so the index is
  // completed from the unit's own range, which still does not cover 50.
  EXPECT_EQ(info.getCompUnitForAddress(50), nullptr);
  EXPECT_TRUE(info.ArangesFixed);
  // The key is a start and a length, not a start and an end: the unit covers 0x1000 up to 0x1100.
  EXPECT_EQ(info.AddressRanges.count({0x1000, 0x100}), 1u);
  EXPECT_NE(info.getCompUnitForAddress(0x10ff), nullptr);
  std::string dump = test::captureOuts([&] { info.printAddressRanges(); });
  // Three tuples from the section plus the one range added by the failed lookup of 50.
  EXPECT_NE(dump.find("address range table: 4 entries\n"), std::string::npos);
  EXPECT_NE(dump.find("0x5000-0x5004 info offset: 0\n"), std::string::npos);
}

// With no ranges loaded from a section, the first lookup has to fill the index from the units. The
// second one misses, and the size of 1 shows that it adds nothing more.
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
  // Header of the name set: length, version, offset of the unit in .debug_info and size of that
  // unit's data. Pairs of entry offset and name follow, and a zero offset ends them.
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
  // Once the section has supplied names, a name it lacks gives null and the units are not searched
  // for it. The size check below would catch a lookup that added entries.
  EXPECT_EQ(info.getFunctionDIEForName("hidden"), nullptr);
  EXPECT_EQ(info.PubNames.size(), 2u) << "never completed from the units";
  std::string dump = test::captureOuts([&] { info.printPubnames(); });
  EXPECT_EQ(dump, "-- PUBNAMES--\nf: 0 " + std::to_string(p.FunctionOffset) +
                      "\nint_var: 0 " + std::to_string(p.IntOffset) +
                      "\n-- END --\n");
}

// Each case breaks one field of a set that is otherwise well formed, so that the exact message
// shows which check refused it.
TEST(DwarfIndexes, MalformedIndexSetsAreRejected) {
  SmallProgram p;
  Bytes segment = arangesSet(0, {{0x1000, 4}});
  segment.data[11] = 1;
  Bytes address = arangesSet(0, {{0x1000, 4}});
  address.data[10] = 2;
  // A pair of zeros ends a set, so the tuple after it lies between the terminator and the end the
  // length field claims.
  Bytes early = arangesSet(0, {{0, 0}, {0x1000, 4}});
  Bytes past = arangesSet(0, {});
  // The set is 24 bytes long (16 of header and 8 of terminator), so a length of 0x100 reaches far
  // beyond the section.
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
      // Index sets are decoded during construction, so the exception must come from this line.
      // Reaching the next one means the set was accepted.
      DebugInfo info(image);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error &error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

// Offsets in a list are relative to the base passed in, and the end of an entry is exclusive. An
// expression follows its pair of offsets as a 16-bit size and that many bytes.
TEST(DwarfIndexes, LocationListsPickTheEntryAtPc) {
  SmallProgram p;
  Bytes loc;
  // If this pair were applied, the entries would move to 0x9010 and up, and the lookups below,
  // which use base 0x1000, would find nothing.
  loc.u32(0xffffffff).u32(0x9000); // base selection: passed over
  loc.u32(0x10).u32(0x20).u16(1).u8(0x50);
  loc.u32(0x20).u32(0x30).u16(2).u8(0x91).u8(0x6c);
  loc.u32(0).u32(0);
  // The second list holds just a terminator. It starts at 8 + 11 + 12 + 8 = 39, the sizes of the
  // base selection, the two entries and the first terminator.
  size_t second = loc.size();
  loc.u32(0).u32(0);
  FakeImage image(withSection(p, ".debug_loc", loc));
  DebugInfo info(image);
  const uint64_t base = 0x1000;
  EXPECT_EQ(info.getLocationListProg(base, 0, base + 0x10),
            (std::vector<uint8_t>{0x50}));
  // 0x1020 is both the end of the first entry and the start of the second. The second must answer,
  // because ends are exclusive.
  EXPECT_EQ(info.getLocationListProg(base, 0, base + 0x20),
            (std::vector<uint8_t>{0x91, 0x6c}));
  EXPECT_TRUE(info.getLocationListProg(base, 0, base + 0x30).empty());
  EXPECT_TRUE(info.getLocationListProg(base, second, base).empty());
  // An offset equal to the section's size leaves nothing to read. The result is an empty program,
  // not an exception.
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
  // The return value is a status, 0 for success and -1 for an entry without an address. The
  // address itself comes back through the pointer.
  EXPECT_EQ(f->getDIEEntryAddr(&entry), 0);
  EXPECT_EQ(entry, 0x1000u);
  DebugInfoEntry *pt = info.CompUnits.at(0)->getDIEWithLocalOffset(p.StructOffset);
  EXPECT_EQ(pt->getDIEEntryAddr(&entry), -1);
  // An entry without code has an empty range list and does not throw, unlike one whose list offset
  // is bad (see RangeListsOfAnEntry).
  EXPECT_TRUE(pt->getDIERanges().empty());
}

} // namespace

namespace {

TEST(DwarfIndexes, RangeListsOfAnEntry) {
  // A unit based at 0x1000 whose function f has DW_AT_ranges 0.
  Bytes abbrev;
  test::abbrev(abbrev, 1, DW_TAG_compile_unit, true,
               {{DW_AT_name, DW_FORM_string},
                {DW_AT_low_pc, DW_FORM_addr},
                {DW_AT_high_pc, DW_FORM_data4}});
  test::abbrev(abbrev, 2, DW_TAG_subprogram, false,
               {{DW_AT_name, DW_FORM_string}, {DW_AT_ranges, DW_FORM_sec_offset}});
  test::abbrev(abbrev, 3, DW_TAG_subprogram, false,
               {{DW_AT_name, DW_FORM_string}, {DW_AT_ranges, DW_FORM_sec_offset}});
  // A zero code ends the abbreviation table.
  abbrev.u8(0);
  Bytes body;
  body.uleb(1).str("r.c").u32(0x1000).u32(0x100);
  body.uleb(2).str("f").u32(0);
  // The .debug_ranges section built below is 32 bytes long, so offset 0x40 lies outside it. That
  // makes g the failing case.
  body.uleb(3).str("g").u32(0x40);
  // The unit's abbreviation says it has children, so a null entry must close the list after f and
  // g.
  body.u8(0);
  Bytes ranges;
  ranges.u32(0xffffffff).u32(0x8000); // base selection: passed over
  ranges.u32(0x10).u32(0x20).u32(0x40).u32(0x48).u32(0).u32(0);
  FakeImage image({{".debug_abbrev", abbrev.data},
                   {".debug_info", test::unit32(4, 0, body).data},
                   {".debug_ranges", ranges.data}});
  DebugInfo info(image);
  const auto &children = info.CompUnits.at(0)->Root->Children;
  auto list = children[0]->getDIERanges();
  ASSERT_EQ(list.size(), 2u);
  // List offsets are added to the unit's low pc: 0x1000 + 0x10 = 0x1010. Had the base selection
  // counted, this would be 0x8010.
  EXPECT_EQ(list[0].Start, 0x1010u);
  EXPECT_EQ(list[0].End, 0x1020u);
  EXPECT_EQ(list[1].Start, 0x1040u);
  EXPECT_EQ(list[1].End, 0x1048u);
  try {
    children[1]->getDIERanges();
    ADD_FAILURE() << "an offset outside .debug_ranges was accepted";
  } catch (const std::runtime_error &error) {
    EXPECT_STREQ(error.what(), "invalid seek offset");
  }
  // A function with only ranges is not found by address, with a message.
  std::string err = test::captureErrs(
      [&] { EXPECT_EQ(info.getFunctionDIEForAddress(0x1010), nullptr); });
  // The address lies in both the unit and f's first range, yet the lookup returns null. The
  // message on stderr is what tells this from an ordinary miss.
  EXPECT_NE(err.find("discontinuous address ranges not yet supported"),
            std::string::npos);
}

TEST(DwarfIndexes, TypeUnitsAndTheLaterOfTwoUnitNames) {
  Bytes abbrev;
  test::abbrev(abbrev, 1, DW_TAG_compile_unit, false,
               {{DW_AT_name, DW_FORM_string}});
  test::abbrev(abbrev, 2, 0x41, true, {});
  test::abbrev(abbrev, 3, DW_TAG_structure_type, false,
               {{DW_AT_name, DW_FORM_string}});
  abbrev.u8(0);
  Bytes first, second;
  // The two names differ only in a doubled slash and count as the same path, so the later unit
  // replaces the earlier one in a lookup by name.
  first.uleb(1).str("/a//b/x.c");
  second.uleb(1).str("/a/b/x.c");
  Bytes info = test::unit32(4, 0, first);
  info.raw(test::unit32(4, 0, second).data);
  Bytes types;
  // The header takes 4 + 2 + 4 + 1 + 8 + 4 = 23 bytes, so a type offset of 23 is the position just
  // after it.
  types.u32(0).u16(4).u32(0).u8(4).u64(0x1122334455667788ull).u32(23);
  types.uleb(2).uleb(3).str("t").u8(0);
  types.patch32(0, uint32_t(types.size() - 4));
  FakeImage image({{".debug_abbrev", abbrev.data},
                   {".debug_info", info.data},
                   {".debug_types", types.data}});
  DebugInfo dwarf(image);
  ASSERT_EQ(dwarf.CompUnits.size(), 2u);
  auto units = dwarf.getCompUnitForName("b/x.c");
  ASSERT_EQ(units.size(), 1u);
  // CompUnits is ordered by offset, so its last element is the unit appended second.
  EXPECT_EQ(units[0], dwarf.CompUnits.rbegin()->second.get());
  ASSERT_EQ(dwarf.TypeUnits.size(), 1u);
  TypeUnit &tu = *dwarf.TypeUnits.at(0);
  EXPECT_EQ(tu.TypeSignature, 0x1122334455667788ull);
  EXPECT_EQ(tu.TypeOffset, 23u);
  // Two children, although the unit holds one structure: the null entry that closes the list is
  // kept as a child too. Code that walks Children has to expect it.
  ASSERT_EQ(tu.Root->Children.size(), 2u);
  EXPECT_STREQ(tu.Root->Children[0]->getDIEName(), "t");
  std::string dump = test::captureOuts([&] { dwarf.printInfo(); });
  EXPECT_NE(dump.find("type unit: type offset = 23\n"
                      "type unit: child DIE count = 2\n"),
            std::string::npos);
}

// The high pc comes before the low pc in the entry, so an offset form can be resolved only when
// both have been read.
TEST(DwarfIndexes, HighPcAndLanguageForms) {
  struct Case {
    uint64_t highForm;
    std::vector<uint8_t> high;
    uint64_t end;
  };
  // An address form is the end itself, while data4 and data1 are offsets: 0x1000 + 0x20 = 0x1020.
  // The udata form is not added to the low pc here and gives 0xfff, one below it.
  const Case cases[] = {
      {DW_FORM_addr, {0, 0, 0x10, 0x40}, 0x1040},
      {DW_FORM_data4, {0, 0, 0, 0x20}, 0x1020},
      {DW_FORM_data1, {0x20}, 0x1020},
      {DW_FORM_udata, {0x20}, 0xfff},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.highForm);
    Bytes abbrev;
    test::abbrev(abbrev, 1, DW_TAG_compile_unit, false,
                 {{DW_AT_high_pc, c.highForm},
                  {DW_AT_low_pc, DW_FORM_addr},
                  {DW_AT_language, DW_FORM_udata}});
    abbrev.u8(0);
    Bytes body;
    body.uleb(1).raw(c.high).u32(0x1000).uleb(0x0c);
    FakeImage image({{".debug_abbrev", abbrev.data},
                     {".debug_info", test::unit32(4, 0, body).data}});
    DebugInfo info(image);
    CompilationUnit &cu = *info.CompUnits.at(0);
    EXPECT_EQ(cu.getHighAddress(), c.end);
    // A language stored as udata is not picked up: the ID is all ones and the name is null, even
    // though the attribute is present.
    EXPECT_EQ(cu.getLanguageID(), ~uint64_t(0));
    EXPECT_EQ(cu.getLanguageName(), nullptr);
  }
}

} // namespace
