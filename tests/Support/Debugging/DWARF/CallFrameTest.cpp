//===- CallFrameTest.cpp - Call-frame information of .debug_frame ---------===//

#include "DwarfTestSupport.h"

#include "vorn/Support/Debugging/DWARF/CallFrameInfo.h"

#include <stdexcept>

using namespace vorn;
using namespace vorn::dwarf;
using vorn::test::Bytes;
using vorn::test::FakeImage;

namespace {

/// A CIE with code factor 1, data factor -4, return register 15.
Bytes cie(const Bytes &initial, uint8_t version = 3) {
  Bytes b;
  b.u32(0).u32(0xffffffff).u8(version).str("");
  if (version == 4)
    b.u8(4).u8(0);
  b.uleb(1).sleb(-4).uleb(15).raw(initial.data);
  b.patch32(0, uint32_t(b.size() - 4));
  return b;
}

Bytes fde(uint32_t cieOffset, uint32_t start, uint32_t range,
          const Bytes &instructions) {
  Bytes b;
  b.u32(0).u32(cieOffset).u32(start).u32(range).raw(instructions.data);
  b.patch32(0, uint32_t(b.size() - 4));
  return b;
}

struct Frames {
  explicit Frames(const Bytes &frame)
      : Image({{".debug_frame", frame.data}}), Info(Image) {}
  FakeImage Image;
  DebugInfo Info;
};

Bytes sample() {
  Bytes frame = cie(Bytes().u8(0x0c).uleb(14).uleb(0));
  Bytes first;
  first.u8(0x40 | 4).u8(0x0e).uleb(16).u8(0x02).u8(100).u8(0x0e).uleb(8);
  frame.raw(fde(0, 0x1000, 0x100, first).data);
  Bytes second;
  second.u8(0x2d).u8(0x0a).u8(0x0e).uleb(32).u8(0x0b).u8(0x09).uleb(15).uleb(31);
  frame.raw(fde(0, 0x2000, 0x10, second).data);
  return frame;
}

TEST(DwarfCallFrames, RulesFollowTheLocation) {
  Frames f(sample());
  CallFrameInfo *cfi = f.Info.getCallFrameInfo();
  ASSERT_EQ(cfi, f.Info.getCallFrameInfo());
  EXPECT_EQ(cfi->CIEs.size(), 1u);
  EXPECT_EQ(cfi->FDEs.size(), 2u);
  struct Case {
    uint64_t pc;
    bool found;
    int64_t offset;
  };
  const Case cases[] = {{0x1000, true, 0},   {0x1003, true, 0},
                        {0x1004, true, 16},  {0x1000 + 50, true, 16},
                        {0x1000 + 104, true, 8}, {0x10ff, true, 8},
                        {0x1100, false, 0},  {0x0fff, false, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pc);
    CFI_Rules rules;
    bool found = false;
    test::captureErrs([&] { found = cfi->eval(c.pc, rules); });
    EXPECT_EQ(found, c.found);
    if (!c.found)
      continue;
    EXPECT_EQ(rules.cfa.kind, CFA_RuleEntry::CAR_RegOffset);
    EXPECT_EQ(rules.cfa.reg, 14u);
    EXPECT_EQ(rules.cfa.offset, c.offset);
  }
  CFI_Rules rules;
  EXPECT_EQ(test::captureErrs([&] { EXPECT_FALSE(cfi->eval(0, rules)); }),
            "did not find FDE\n");
}

TEST(DwarfCallFrames, WindowSaveAndRememberedState) {
  Frames f(sample());
  CFI_Rules rules;
  std::string trace =
      test::captureErrs([&] { ASSERT_TRUE(f.Info.getCallFrameInfo()->eval(0x2004, rules)); });
  EXPECT_NE(trace.find("CFA window save\n"), std::string::npos);
  EXPECT_NE(trace.find("DW_CFA_register reg15 reg31\n"), std::string::npos);
  ASSERT_EQ(rules.regs.size(), 32u);
  for (uint64_t r = 8; r < 32; ++r) {
    SCOPED_TRACE(r);
    CFI_RuleEntry rule = rules.rule(r);
    if (r == 15 || r < 16) {
      EXPECT_EQ(rule.kind, CFI_RuleEntry::CRR_Register);
      EXPECT_EQ(rule.value, r + 16);
    } else {
      EXPECT_EQ(rule.kind, CFI_RuleEntry::CRR_Offset);
      EXPECT_EQ(rule.value, 4 * (r - 16));
    }
  }
  EXPECT_EQ(rules.rule(7).kind, CFI_RuleEntry::CRR_Undefined);
  EXPECT_EQ(rules.cfa.offset, 32) << "the CFA is not remembered";
}

TEST(DwarfCallFrames, SixtyFourBitRecords) {
  Bytes frame;
  frame.u32(0xffffffff).u64(0).u64(~uint64_t(0)).u8(3).str("").uleb(1).sleb(-4)
      .uleb(15).u8(0x0c).uleb(14).uleb(0);
  uint64_t cieLength = frame.size() - 12;
  for (int i = 0; i < 8; ++i)
    frame.data[4 + i] = uint8_t(cieLength >> (56 - 8 * i));
  size_t fdeAt = frame.size();
  frame.u32(0xffffffff).u64(0).u64(0).u64(0x4000).u64(0x20);
  frame.u8(0x01).u32(0x4008).u8(0x0e).uleb(24);
  uint64_t fdeLength = frame.size() - fdeAt - 12;
  for (int i = 0; i < 8; ++i)
    frame.data[fdeAt + 4 + i] = uint8_t(fdeLength >> (56 - 8 * i));
  Frames f(frame);
  CFI_Rules before, after;
  test::captureErrs([&] {
    EXPECT_TRUE(f.Info.getCallFrameInfo()->eval(0x4004, before));
    EXPECT_TRUE(f.Info.getCallFrameInfo()->eval(0x4008, after));
  });
  EXPECT_EQ(before.cfa.offset, 0);
  EXPECT_EQ(after.cfa.offset, 24);
}

TEST(DwarfCallFrames, MalformedFramesAreRejected) {
  struct Case {
    const char *name;
    Bytes frame;
    uint64_t pc;
    const char *message;
  };
  Bytes plainCie = cie(Bytes().u8(0x0c).uleb(14).uleb(0));
  Bytes noCfa = cie(Bytes());
  auto withFde = [](Bytes c, const Bytes &instructions, uint32_t cieAt = 0) {
    return c.raw(fde(cieAt, 0x1000, 0x100, instructions).data);
  };
  Bytes pastEnd = plainCie;
  pastEnd.patch32(0, 0x1000);
  const Case cases[] = {
      {"unknown opcode", withFde(plainCie, Bytes().u8(0x2e).uleb(0)), 0x1000,
       "unknown call frame instruction"},
      {"offset without a register rule", withFde(noCfa, Bytes().u8(0x0e).uleb(8)),
       0x1000, "cfa rule expected reg+offset already"},
      {"restore without remember", withFde(plainCie, Bytes().u8(0x0b)), 0x1000,
       "DW_CFA_restore_state without a remembered state"},
      {"expression past the end", withFde(plainCie, Bytes().u8(0x0f).uleb(40)),
       0x1000, "invalid relative byte count"},
      {"huge register", withFde(plainCie, Bytes().u8(0x07).uleb(1ull << 40)),
       0x1000, "call frame register number out of range"},
      {"FDE before its CIE", withFde(plainCie, Bytes(), 4), 0x1000,
       "FDE refers to not previosuly defined CIE"},
      {"record past the section", pastEnd, 0x1000,
       "invalid relative byte count"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Frames f(c.frame);
    try {
      CFI_Rules rules;
      test::captureErrs([&] { f.Info.getCallFrameInfo()->eval(c.pc, rules); });
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error &error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

} // namespace
