//===- EntriesTest.cpp - Units, entries, attributes and the container -----===//

#include "DwarfTestSupport.h"

#include "vorn/Support/Debugging/DWARF/DwarfNames.h"
#include "vorn/Support/Debugging/DWARF/TypePrinter.h"

#include <stdexcept>

using namespace vorn;
using namespace vorn::dwarf;
using vorn::test::Bytes;
using vorn::test::FakeImage;
using vorn::test::SmallProgram;

namespace {

struct Loaded {
  explicit Loaded(const SmallProgram &p = SmallProgram())
      : Image(p.sections()), Info(Image) {}
  FakeImage Image;
  DebugInfo Info;
};

TEST(DwarfEntries, ReadsTheTreeOfASmallUnit) {
  Loaded l;
  ASSERT_EQ(l.Info.CompUnits.size(), 1u);
  CompilationUnit &cu = *l.Info.CompUnits.at(0);
  EXPECT_EQ(cu.UnitOffset, 0u);
  EXPECT_EQ(cu.UnitSize, l.Info.InfoSec.size());
  EXPECT_STREQ(cu.getName(), "/src/m.c");
  EXPECT_STREQ(cu.getLanguageName(), "DW_LANG_C99");
  EXPECT_EQ(cu.getBaseAddress(), 0x1000u);
  EXPECT_EQ(cu.getHighAddress(), 0x1100u);
  EXPECT_EQ(cu.getLineNumberOffset(), 0u);
  // int, pt, f, the namespace and the null entry that ends the list.
  ASSERT_EQ(cu.Root->Children.size(), 5u);
  EXPECT_EQ(cu.Root->Children.back()->Code, 0u);
  EXPECT_EQ(cu.Root->Children.back()->Size, 1u);
  DebugInfoEntry *f = cu.getDIEWithLocalOffset(SmallProgram().FunctionOffset);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->getDIEName(), "f");
  EXPECT_EQ(f->getParent(), cu.Root.get());
  EXPECT_EQ(cu.getDIEWithSectionOffset(f->Offset), f);
  EXPECT_EQ(f->getDeclLine(), ~uint64_t(0));
}

TEST(DwarfEntries, ReferencesResolveOnlyToTopLevelEntries) {
  SmallProgram p;
  Loaded l(p);
  CompilationUnit &cu = *l.Info.CompUnits.at(0);
  DebugInfoEntry *pt = cu.getDIEWithLocalOffset(p.StructOffset);
  ASSERT_NE(pt, nullptr);
  const Attribute *type = pt->Children[0]->findAttribute(DW_AT_type);
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->getRef(), cu.getDIEWithLocalOffset(p.IntOffset));
  // A member is not a direct child of the root.
  Bytes ref;
  ref.u32(uint32_t(pt->Children[0]->Offset));
  utils::MemoryBufferStream stream(MemoryBuffer(ref.data.data(),
                                                ref.data.data() + ref.size()));
  stream.swapBytes = true;
  Attribute deep(pt, stream, DW_AT_type, DW_FORM_ref4, ref.data.data());
  EXPECT_EQ(deep.getRef(), nullptr);
}

TEST(DwarfEntries, TypePrintersWriteTheStructMembers) {
  SmallProgram p;
  Loaded l(p);
  DebugInfoEntry *pt = l.Info.CompUnits.at(0)->getDIEWithLocalOffset(p.StructOffset);
  LanguagePrinter plain;
  CLangPrinter c;
  EXPECT_EQ(test::captureOuts([&] { plain.printType(pt); }),
            "struct pt{\n  x : int;\n  y : int;\n}\n");
  EXPECT_EQ(test::captureOuts([&] { c.printType(pt); }),
            "struct pt{\n  int x;\n  int y;\n}\n");
  DebugInfoEntry *f =
      l.Info.CompUnits.at(0)->getDIEWithLocalOffset(p.FunctionOffset);
  EXPECT_EQ(test::captureOuts([&] { c.printType(f); }), "");
}

TEST(DwarfEntries, FunctionsByAddressAndName) {
  Loaded l;
  DebugInfo &info = l.Info;
  EXPECT_STREQ(info.getFunctionNameForAddress(0x1000), "f");
  EXPECT_STREQ(info.getFunctionNameForAddress(0x103f), "f");
  EXPECT_EQ(info.getFunctionNameForAddress(0x1040), nullptr);
  // Inside a namespace: not found by address, nor by name.
  EXPECT_EQ(info.getFunctionNameForAddress(0x1084), nullptr);
  EXPECT_STREQ(info.getFileNameForAddress(0x1084), "/src/m.c");
  std::string err = test::captureErrs(
      [&] { EXPECT_EQ(info.getFunctionDIEForAddress(0x2000), nullptr); });
  EXPECT_EQ(err, "no cu for 0x2000\n");
  EXPECT_EQ(info.getFunctionDIEForName("hidden"), nullptr);
  EXPECT_EQ(info.PubNames.count("hidden"), 1u);
  auto range = info.getAddressRange("f");
  ASSERT_TRUE(range.has_value());
  EXPECT_EQ(*range, std::make_pair(uint64_t(0x1000), uint64_t(0x1040)));
  EXPECT_FALSE(info.getAddressRange("nothing").has_value());
}

TEST(DwarfEntries, UnitNamesMatchBySuffix) {
  Loaded l;
  EXPECT_EQ(l.Info.getCompUnitForName("m.c").size(), 1u);
  EXPECT_EQ(l.Info.getCompUnitForName("c").size(), 1u);
  EXPECT_EQ(l.Info.getCompUnitForName("src//m.c").size(), 0u);
  EXPECT_EQ(l.Info.getCompUnitForName("x.c").size(), 0u);
}

TEST(DwarfEntries, SixtyFourBitUnitsWidenOffsetForms) {
  // A first word of 0xfffffff0 selects 64-bit DWARF just as 0xffffffff.
  Bytes abbrev;
  test::abbrev(abbrev, 1, DW_TAG_compile_unit, false,
               {{DW_AT_low_pc, DW_FORM_addr},
                {DW_AT_stmt_list, DW_FORM_sec_offset},
                {DW_AT_name, DW_FORM_strp},
                {0x3f, DW_FORM_flag_present}});
  abbrev.u8(0);
  Bytes info;
  info.u32(0xfffffff0).u64(0).u16(4).u64(0).u8(4);
  info.uleb(1).u64(0x2000).u32(7).u64(0);
  uint64_t length = info.size() - 12;
  for (int i = 0; i < 8; ++i)
    info.data[4 + i] = uint8_t(length >> (56 - 8 * i));
  FakeImage image({{".debug_abbrev", abbrev.data},
                   {".debug_info", info.data},
                   {".debug_str", Bytes().str("u.c").data}});
  DebugInfo dwarf(image);
  CompilationUnit &cu = *dwarf.CompUnits.at(0);
  EXPECT_TRUE(cu.Is64Bit);
  EXPECT_EQ(cu.UnitSize, length + 12);
  ASSERT_EQ(cu.Root->Attributes.size(), 4u);
  EXPECT_EQ(cu.Root->Attributes[0].Size, 8u);
  EXPECT_EQ(cu.Root->Attributes[1].Size, 4u);
  EXPECT_EQ(cu.Root->Attributes[2].Size, 8u);
  EXPECT_EQ(cu.Root->Attributes[3].Size, 0u);
}

TEST(DwarfEntries, AbbreviationLookupWalksIntoLaterTables) {
  Bytes abbrev;
  test::abbrev(abbrev, 1, DW_TAG_compile_unit, true, {});
  abbrev.u8(0);
  size_t second = abbrev.size();
  test::abbrev(abbrev, 2, DW_TAG_variable, false, {});
  abbrev.u8(0);
  AbbrevMap map;
  map.setAbbrev(MemoryBuffer(abbrev.data.data(), abbrev.data.data() + abbrev.size()));
  ASSERT_NE(map.getAbbrev(0, 2), nullptr);
  EXPECT_EQ(map.getAbbrev(0, 2)->Offset, second);
  EXPECT_EQ(map.getAbbrev(1, 1), nullptr) << "not the start of a declaration";
  EXPECT_EQ(map.getAbbrev(second, 1), nullptr);
  EXPECT_EQ(map.getAbbrev(0, 9), nullptr);
}

TEST(DwarfEntries, AttributeAccessorsByForm) {
  struct Case {
    uint64_t form;
    std::vector<uint8_t> bytes;
    uint64_t unsignedValue;
    std::vector<uint8_t> block;
  };
  const Case cases[] = {
      {DW_FORM_data1, {0xff}, 255, {}},
      {DW_FORM_data2, {0x12, 0x34}, 0x1234, {}},
      {DW_FORM_sdata, {0x7f}, ~uint64_t(0), {}},
      {DW_FORM_udata, {0x81, 0x01}, ~uint64_t(0), {}},
      {DW_FORM_block2, {0x00, 0x03, 1, 2, 3, 9}, ~uint64_t(0), {1, 2, 3}},
      {DW_FORM_block1, {0x00}, ~uint64_t(0), {}},
      {DW_FORM_block, {0x02, 7, 8}, ~uint64_t(0), {7, 8}},
      {DW_FORM_exprloc, {0x02, 7, 8}, ~uint64_t(0), {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.form);
    utils::MemoryBufferStream stream(
        MemoryBuffer(c.bytes.data(), c.bytes.data() + c.bytes.size()));
    stream.swapBytes = true;
    Attribute a(nullptr, stream, DW_AT_name, c.form, c.bytes.data());
    EXPECT_EQ(a.getUnsigned(), c.unsignedValue);
    EXPECT_EQ(a.getSigned(), int64_t(c.unsignedValue));
    EXPECT_EQ(a.getBlock(), c.block);
    if (c.form == DW_FORM_exprloc) {
      EXPECT_EQ(a.getExprLoc(), (std::vector<uint8_t>{7, 8}));
    }
    EXPECT_EQ(a.getCStr(), nullptr);
    EXPECT_EQ(a.getRef(), nullptr);
  }
}

TEST(DwarfEntries, LEB128Decoders) {
  uint64_t value;
  int count;
  const uint8_t twoBytes[] = {0x81, 0x01};
  EXPECT_TRUE(decodeULEB128(2, twoBytes, value, count));
  EXPECT_EQ(value, 129u);
  EXPECT_EQ(count, 2);
  const uint8_t open[] = {0x80, 0x80};
  EXPECT_FALSE(decodeULEB128(2, open, value, count));
  EXPECT_EQ(count, 0);
  const std::vector<uint8_t> ten = {0x80, 0x80, 0x80, 0x80, 0x80,
                                    0x80, 0x80, 0x80, 0x80, 0x01};
  EXPECT_TRUE(decodeULEB128(ten.size(), ten.data(), value, count));
  auto at = ten.cbegin();
  EXPECT_FALSE(decodeULEB128(at, ten.cend(), value));
  int64_t signedValue;
  const uint8_t minusTwo[] = {0x7e};
  EXPECT_TRUE(decodeSLEB128(1, minusTwo, signedValue, count));
  EXPECT_EQ(signedValue, -2);
}

TEST(DwarfEntries, DumpsNameTagsAttributesAndForms) {
  Loaded l;
  std::string dump = test::captureOuts([&] { l.Info.printInfo(); });
  EXPECT_NE(dump.find("compilation unit: DIE count = 5\n"), std::string::npos);
  EXPECT_NE(dump.find("DIE tag: DW_TAG_compile_unit\n"), std::string::npos);
  EXPECT_NE(dump.find("  DW_AT_name: DW_FORM_strp = \"/src/m.c\"\n"),
            std::string::npos);
  EXPECT_NE(dump.find("  DW_AT_language: DW_FORM_data1 = DW_LANG_C99\n"),
            std::string::npos);
  EXPECT_NE(dump.find("  DW_AT_low_pc: DW_FORM_addr = 0x1000\n"),
            std::string::npos);
  EXPECT_NE(dump.find("DW_AT_frame_base: DW_FORM_exprloc = unprintable\n"),
            std::string::npos);
  EXPECT_NE(dump.find("=== NULL-DIE ===\n"), std::string::npos);
  std::string abbrevs = test::captureOuts([&] { l.Info.printAbbrevs(); });
  EXPECT_EQ(abbrevs.rfind("abbrev: 0 : 1 : DW_TAG_compile_unit\n"
                          "abbrev: has children\n"
                          "attr: DW_AT_name : DW_FORM_strp\n",
                          0),
            0u);
  std::string sizes = test::captureOuts([&] { l.Info.print(); });
  EXPECT_NE(sizes.find(".debug_frame: 0 B\n"), std::string::npos);
}

TEST(DwarfNames, TablesAndTheirGaps) {
  EXPECT_EQ(TagNames.size(), 73u);
  EXPECT_EQ(AtNames.size(), 144u);
  EXPECT_EQ(FormNames.size(), 25u);
  EXPECT_EQ(LangNames.size(), 38u);
  EXPECT_EQ(TagNames.at(0xffff), "DW_TAG_hi_user");
  EXPECT_EQ(TagNames.at(0x3a), "DW_TAG_imported_module");
  EXPECT_EQ(AtNames.at(0x57), "DW_AT_call_column");
  EXPECT_EQ(AtNames.at(0x6e), "DW_AT_linkage_name");
  EXPECT_EQ(AtNames.at(0x2e), "DW_AT_bit_stride");
  EXPECT_EQ(LangNames.at(0x8001), "DW_LANG_Mips_Assembler");
  EXPECT_EQ(lookupName(TagNames, 0x4105), nullptr);
  EXPECT_EQ(lookupName(FormNames, 0x02), nullptr);
  EXPECT_EQ(lookupName(LangNames, 0x26), nullptr);
}

// Malformed sections give an exception with a clear text and never a crash
// or a hang.
TEST(DwarfEntries, MalformedInfoIsRejected) {
  SmallProgram good;
  struct Case {
    const char *name;
    std::function<void(SmallProgram &)> corrupt;
    const char *message;
  };
  const Case cases[] = {
      {"truncated section",
       [](SmallProgram &p) { p.Info.data.resize(p.Info.size() - 3); },
       "unit runs past the end of its section"},
      {"length past the section",
       [](SmallProgram &p) { p.Info.patch32(0, 0x7fffffff); },
       "unit runs past the end of its section"},
      {"length shorter than the entries",
       [](SmallProgram &p) {
         p.Info.patch32(0, uint32_t(p.Info.size() - 4 - 8));
         p.Info.raw({0, 0, 0, 0, 0, 0, 0, 0});
       },
       "unit entries run past the end of the unit"},
      {"unknown form",
       [](SmallProgram &p) { p.Abbrev.data[4] = 0x1f; },
       "unknown attribute form"},
      {"indirect form",
       [](SmallProgram &p) { p.Abbrev.data[4] = 0x16; },
       "indirect data not yet supported"},
      {"block past the section",
       [](SmallProgram &p) {
         // The frame base's length byte of f.
         size_t at = p.FunctionOffset + 1 + 2 + 8;
         p.Info.data[at] = 0x7f;
       },
       "invalid relative byte count"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SmallProgram p = good;
    c.corrupt(p);
    FakeImage image(p.sections());
    try {
      DebugInfo info(image);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error &error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

TEST(DwarfEntries, UnknownAbbreviationCodesEndTheEntryOnly) {
  // Code 9 has no declaration: the entry keeps no attributes and reading
  // goes on after its code.
  Bytes abbrev;
  test::abbrev(abbrev, 1, DW_TAG_compile_unit, true, {});
  abbrev.u8(0);
  Bytes body;
  body.uleb(1).uleb(9).u8(0);
  Bytes info = test::unit32(4, 0, body);
  FakeImage image({{".debug_abbrev", abbrev.data}, {".debug_info", info.data}});
  DebugInfo dwarf(image);
  const auto &children = dwarf.CompUnits.at(0)->Root->Children;
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(children[0]->Abbrev, nullptr);
  EXPECT_EQ(children[0]->Code, 9u);
  std::string dump = test::captureOuts([&] { dwarf.printInfo(); });
  EXPECT_NE(dump.find("no DIE abbrev found"), std::string::npos);
}

TEST(DwarfEntries, DeeplyNestedEntriesAreRefused) {
  Bytes abbrev;
  test::abbrev(abbrev, 1, 0x0b, true, {});
  abbrev.u8(0);
  Bytes body;
  for (int i = 0; i < 5000; ++i)
    body.uleb(1);
  Bytes info = test::unit32(4, 0, body);
  FakeImage image({{".debug_abbrev", abbrev.data}, {".debug_info", info.data}});
  EXPECT_THROW(DebugInfo dwarf(image), std::runtime_error);
}

} // namespace
