//===- VariableLocationTest.cpp - computeLoc over a small unit ------------===//

#include "DwarfTestSupport.h"
#include "FakeSparcCpu.h"

using namespace vorn;
using namespace vorn::dwarf;
using vorn::test::Bytes;
using vorn::test::FakeImage;
using vorn::test::SmallProgram;

namespace {

/// One CIE (CFA = %sp) and an FDE over f, [0x1000, 0x1040).
Bytes frameOfF() {
  Bytes frame;
  frame.u32(0).u32(0xffffffff).u8(3).str("").uleb(4).sleb(-4).uleb(15)
      .u8(0x0c).uleb(14).uleb(0);
  // The length word is written as 0 and patched once the size is known. It doesn't count its own
  // four bytes, hence the - 4 here and for the FDE below.
  frame.patch32(0, uint32_t(frame.size() - 4));
  size_t fde = frame.size();
  // The second word is the offset of the CIE in the section, 0 because the CIE comes first. The
  // start and size of the covered range follow.
  frame.u32(0).u32(0).u32(0x1000).u32(0x40);
  frame.patch32(fde, uint32_t(frame.size() - fde - 4));
  return frame;
}

class VariableLocationTest : public testing::Test {
protected:
  void SetUp() override {
    vorn_objsysClear();
    Cpu = test::makeFakeSparc("cpu0");
    // Giving each register its own value makes a wrong register visible in a computed address:
    // register 30 holds 0x40001e00.
    for (unsigned r = 0; r < 32; ++r)
      Cpu->Gpr[r] = 0x40000000u + 0x100u * r;
  }
  void TearDown() override { vorn_objsysClear(); }

  // Runs computeLoc with the error stream captured, so a caller can check the messages as well as
  // the location.
  VariableLocation locate(DebugInfo &info, uint64_t pc, const char *name,
                          std::string *messages = nullptr) {
    VariableLocation loc;
    std::string err =
        test::captureErrs([&] { loc = info.computeLoc(Cpu, pc, name); });
    if (messages)
      *messages = err;
    return loc;
  }

  test::FakeSparc *Cpu = nullptr;
};

TEST_F(VariableLocationTest, ParametersAndVariablesOfTheFunctionAtPc) {
  auto sections = SmallProgram().sections();
  sections.emplace_back(".debug_frame", frameOfF().data);
  FakeImage image(sections);
  DebugInfo info(image);
  // The frame base is DW_OP_breg30 0: %i6 of the current window.
  const uint64_t fp = 0x40000000u + 0x100u * 30;
  struct Case {
    const char *name;
    VariableLocation::LocKind kind;
    uint64_t value;
  };
  // For a register the value is its number, for memory an address: "v" is expected at 0x40001e00 -
  // 24 = 0x40001de8. "w" has no location, so its value stays 0.
  const Case cases[] = {
      {"n", VariableLocation::LK_Register, 8},
      {"v", VariableLocation::LK_Memory, fp - 24}, // the later of two
      {"w", VariableLocation::LK_None, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    VariableLocation loc = locate(info, 0x1010, c.name);
    EXPECT_EQ(loc.Kind, c.kind);
    EXPECT_EQ(loc.RegOrAddr, c.value);
  }
  // The address lies past the function's range, which ends before 0x1040, so even a known name has
  // no location.
  EXPECT_EQ(locate(info, 0x2000, "n").Kind, VariableLocation::LK_None);
}

TEST_F(VariableLocationTest, NoFrameDescriptionNoLocation) {
  FakeImage image(SmallProgram().sections());
  DebugInfo info(image);
  std::string messages;
  // The same name and address give register 8 in the test above; the missing .debug_frame section
  // alone makes the difference.
  EXPECT_EQ(locate(info, 0x1010, "n", &messages).Kind,
            VariableLocation::LK_None);
  EXPECT_EQ(messages, "could not compute CFI for 0x1010\n");
}

} // namespace
