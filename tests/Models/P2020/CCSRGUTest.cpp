//===- CCSRGUTest.cpp - The CCSR base register and local access windows ---===//

#include "P2020TestSupport.h"

namespace vorn {
namespace p2020test {
namespace {

// Checks how register writes to the CCSRGU model turn into map and unmap calls on a memory space.
// The fixture connects a stub space that records its calls as text, so tests compare exact calls
// in exact order, and usually clear the record after their set-up writes. Base registers hold
// addresses shifted right by 12 bits, both for the CCSR block and for the local access windows. A
// second fixture further down uses a real memory space instead and checks which addresses answer.
class CCSRGUTest : public P2020Test {
protected:
  void SetUp() override {
    P2020Test::SetUp();
    Space = stub<StubSpace>("P2020StubSpace", "space");
    Ccsr = create("CCSRGU", "ccsr");
    Ddr = create("DDR", "ddrc");
    connect(Ccsr, "memSpace", &Space->Super, "MemorySpaceIface");
    connect(Ccsr, "ddr", Ddr, "MemAccessIface");
  }
  // Window registers repeat every 0x20 bytes: window 3 has its LAWBAR at 0xC68 and its LAWAR at
  // 0xC70.
  static uint64_t lawbar(unsigned N) { return 0xC08 + 0x20 * N; }
  static uint64_t lawar(unsigned N) { return 0xC10 + 0x20 * N; }

  StubSpace *Space = nullptr;
  vorn_Object *Ccsr = nullptr;
  vorn_Object *Ddr = nullptr;
};

TEST_F(CCSRGUTest, ResetValuesAndUnknownOffsetsAreSilent) {
  // The base address shifted right by 12: 0x000FF700 stands for 0xFF700000.
  EXPECT_EQ(read(Ccsr, 0x000), 0x000FF700u);
  EXPECT_EQ(read(Ccsr, lawar(11)), 0u);
  Log.clear();
  // The value passed in comes back untouched, which shows that the model leaves the data alone at
  // an offset it does not know.
  EXPECT_EQ(read(Ccsr, 0x004, 0x1234), 0x1234u);
  write(Ccsr, 0x004, 5);
  EXPECT_TRUE(Log.empty());
  EXPECT_TRUE(Space->Calls.empty()) << "nothing is mapped before a write";
}

TEST_F(CCSRGUTest, LawDecodeTable) {
  // The window base is LAWBAR << 12 and its length is 2^(SIZE + 1), with SIZE in the low six bits
  // of LAWAR: 0x1D is 29, giving 2^30 = 0x40000000 bytes. The top bit enables the window, and
  // target 0x0F in bits 20 to 24 selects the DDR controller.
  struct Case {
    uint32_t Lawbar, Lawar;
    const char *Call;       ///< the one memory-space call, or ""
    uint32_t ReadBack;
    const char *Error;      ///< a logged error, or ""
  } cases[] = {
      // 1 GiB of DDR at 0.
      {0x00000, 0x80F0001D, "map 0x0 0x40000000 ddrc", 0x80F0001D, ""},
      // 4 KiB (SIZE 11) at 1 MiB.
      {0x00100, 0x80F0000B, "map 0x100000 0x1000 ddrc", 0x80F0000B, ""},
      // A base above 4 GiB keeps its high bits (36-bit address).
      {0xF00000, 0x80F00013, "map 0xf00000000 0x100000 ddrc", 0x80F00013, ""},
      // The whole 36-bit range fits; one page more does not.
      {0x00000, 0x80F00023, "map 0x0 0x1000000000 ddrc", 0x80F00023, ""},
      {0x00001, 0x80F00023, "", 0x80F00023, "beyond the 36-bit"},
      {0x00000, 0x80F00024, "", 0x80F00024, "beyond the 36-bit"},
      // Disabled: stored only.
      {0x00000, 0x00F0001D, "", 0x00F0001D, ""},
      // Invalid and unconnected targets.
      {0x00000, 0x8030001D, "", 0x8030001D,
       "LAWAR write, invalid target field"},
      {0x00000, 0x8020001D, "", 0x8020001D,
       "LAWAR write, invalid target field"},
      // Reserved bits read back masked.
      {0x00000, 0xFFFFFFFF, "", 0x81F0003F,
       "LAWAR write, invalid target field"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(hex(c.Lawbar) + " " + hex(c.Lawar));
    // Disables the window left by the previous row. Were it still enabled, the LAWBAR write would
    // move it and the LAWAR write under test would bring an unmap besides its own map.
    write(Ccsr, lawar(3), 0);
    write(Ccsr, lawbar(3), c.Lawbar);
    Space->Calls.clear();
    Log.clear();
    write(Ccsr, lawar(3), c.Lawar);
    std::vector<std::string> expected;
    // A row without a call expects an empty list, so an unwanted map or unmap fails too.
    if (*c.Call)
      expected.push_back(c.Call);
    EXPECT_EQ(Space->Calls, expected);
    EXPECT_EQ(read(Ccsr, lawar(3)), c.ReadBack);
    if (*c.Error)
      EXPECT_EQ(logged(c.Error), 1);
    else
      EXPECT_EQ(logged("invalid target") + logged("beyond"), 0);
  }
}

TEST_F(CCSRGUTest, DisablingAndMovingWindows) {
  // Window 0 covers 0x80000000 to 0xBFFFFFFF. Window 1 takes 512 MiB (SIZE 28) at 0x90000000,
  // wholly inside it.
  write(Ccsr, lawbar(0), 0x80000);
  write(Ccsr, lawar(0), 0x80F0001D);
  write(Ccsr, lawbar(1), 0x90000);
  write(Ccsr, lawar(1), 0x80F0001C); // overlapping the first
  Space->Calls.clear();

  // Moving an enabled window moves its mapping; masked to 24 bits.
  write(Ccsr, lawbar(1), 0x10A0000);
  // The old range goes before the new one is mapped. 0x10A0000 loses its top bit to the 24-bit
  // mask, leaving 0x0A0000 << 12 = 0xA0000000.
  EXPECT_EQ(Space->Calls,
            (std::vector<std::string>{"unmap 0x90000000 0x20000000",
                                      "map 0xa0000000 0x20000000 ddrc"}));
  EXPECT_EQ(read(Ccsr, lawbar(1)), 0x000A0000u);

  // Disabling one window unmaps only its range.
  Space->Calls.clear();
  write(Ccsr, lawar(0), 0);
  EXPECT_EQ(Space->Calls,
            (std::vector<std::string>{"unmap 0x80000000 0x40000000"}));

  // A disabled window's base is only stored.
  Space->Calls.clear();
  write(Ccsr, lawbar(0), 0x1234567);
  EXPECT_TRUE(Space->Calls.empty());
  EXPECT_EQ(read(Ccsr, lawbar(0)), 0x00234567u);
}

TEST_F(CCSRGUTest, RelocationUnmapsAllWindowsAndMapsThemAtTheNewBase) {
  vorn_Object *pic = create("PIC", "pic");
  vorn_Object *guts = create("GUTS", "guts");
  connect(Ccsr, "picCtrl", pic, "MemAccessIface");
  connect(Ccsr, "globalUtilitiesCtrl", guts, "MemAccessIface");
  // Rows stand in the order in which the model makes its calls, since the lists are compared
  // element by element. A block with no device connected is still unmapped and mapped, and the
  // stub shows it as "(none)".
  struct Row {
    uint32_t Offset, Size;
    const char *Name;
  } rows[] = {
      {0x00000, 0x1000, "ccsr"},    {0x01000, 0x1000, "(none)"},
      {0x02000, 0x1000, "(none)"},  {0x03000, 0x1000, "(none)"},
      {0x04500, 0x100, "(none)"},   {0x04600, 0x100, "(none)"},
      {0x05000, 0x1000, "(none)"},  {0x07000, 0x1000, "(none)"},
      {0x08000, 0x1000, "(none)"},  {0x09000, 0x1000, "(none)"},
      {0x0A000, 0x1000, "(none)"},  {0x0C000, 0x1000, "(none)"},
      {0x0F000, 0x1000, "(none)"},  {0x20000, 0x1000, "(none)"},
      {0x21000, 0x1000, "(none)"},  {0x22000, 0x1000, "(none)"},
      {0x24000, 0x1000, "(none)"},  {0x25000, 0x1000, "(none)"},
      {0x26000, 0x1000, "(none)"},  {0x2E000, 0x1000, "(none)"},
      {0x30000, 0x1000, "(none)"},  {0x40000, 0x40000, "pic"},
      {0xE0000, 0x1000, "guts"},
  };
  std::vector<std::string> expected;
  for (const Row &r : rows)
    expected.push_back("unmap " + hex(0xFF700000u + r.Offset) + " " +
                       hex(r.Size));
  // Every unmap comes before the first map. Mixed, the unmap of an old window could take away a
  // new one where the two areas overlap.
  for (const Row &r : rows)
    expected.push_back("map " + hex(0xE0000000u + r.Offset) + " " +
                       hex(r.Size) + " " + r.Name);
  write(Ccsr, 0x000, 0x000E0000);
  EXPECT_EQ(Space->Calls, expected);
  EXPECT_EQ(read(Ccsr, 0x000), 0x000E0000u);
  // The log gives the old and then the new register value, in hex without a prefix.
  EXPECT_EQ(logged("updating ccsrbar ff700 e0000"), 1);

  // The same value again only logs.
  Space->Calls.clear();
  write(Ccsr, 0x000, 0x000E0000);
  EXPECT_TRUE(Space->Calls.empty());
  EXPECT_EQ(logged("updating ccsrbar e0000 e0000"), 1);

  // After a reset the next move unmaps at the reset base.
  resetDevice(Ccsr);
  // Drops whatever the reset itself did, so the checks below concern the move alone.
  Space->Calls.clear();
  write(Ccsr, 0x000, 0x000F0000);
  // Fatal on purpose: the indexing below needs both halves of the list, 23 unmaps followed by 23
  // maps.
  ASSERT_EQ(Space->Calls.size(), 2 * std::size(rows));
  EXPECT_EQ(Space->Calls[0], "unmap 0xff700000 0x1000");
  EXPECT_EQ(Space->Calls[std::size(rows)], "map 0xf0000000 0x1000 ccsr");
}

// The two registers differ when set as properties: CCSRBAR is stored without a call, while an
// enabled LAWAR still maps its window. LAWBAR 2 was not written, hence the base of 0.
TEST_F(CCSRGUTest, ARegisterPropertyStoresWithoutMoving) {
  setProp(Ccsr, "CCSRBAR", 0x000E0000);
  EXPECT_TRUE(Space->Calls.empty());
  setProp(Ccsr, "LAWAR", 0x80F0000B, 2);
  EXPECT_EQ(Space->Calls,
            (std::vector<std::string>{"map 0x0 0x1000 ddrc"}));
}

// Registers must keep their values with nothing connected. The message is checked with a lower
// bound, as its exact count is not part of the contract.
TEST_F(CCSRGUTest, WithoutAMemorySpaceNothingIsCalled) {
  vorn_Object *lone = create("CCSRGU", "lone");
  write(lone, 0x000, 0x000E0000);
  write(lone, lawar(0), 0x80F0001D);
  EXPECT_EQ(read(lone, 0x000), 0x000E0000u);
  EXPECT_EQ(read(lone, lawar(0)), 0x80F0001Du);
  EXPECT_GE(logged("memSpace is not connected"), 1);
}

// Uses the memory space of MemoryTest, so accesses are decoded for real and not merely recorded.
class CCSRGUSpaceTest : public MemoryTest {};

TEST_F(CCSRGUSpaceTest, BlocksAnswerAtTheNewBaseOnly) {
  vorn_Object *ccsr = create("CCSRGU", "ccsr");
  vorn_Object *pic = create("PIC", "pic");
  vorn_Object *guts = create("GUTS", "guts");
  connect(ccsr, "memSpace", Ms, "MemorySpaceIface");
  connect(ccsr, "picCtrl", pic, "MemAccessIface");
  connect(ccsr, "globalUtilitiesCtrl", guts, "MemAccessIface");
  // First move out of the reset base: the windows appear at 0xFF700000.
  write(ccsr, 0x000, 0x000FF701);
  // This is also the reset value, and rewriting an unchanged base maps nothing; the detour through
  // 0xFF701 is what makes the windows appear here.
  write(ccsr, 0x000, 0x000FF700);
  // 0xFF700000 + 0xE0000 for the GUTS block + register 0xA4.
  EXPECT_EQ(get32(0xFF7E00A4), 0x80E20021u);
  EXPECT_TRUE(answers(0xFF740000));

  write(ccsr, 0x000, 0x000E0000);
  EXPECT_EQ(get32(0xE00E00A4), 0x80E20021u) << "GUTS SVR";
  EXPECT_EQ(get32(0xE0041000), 0x006B0102u) << "PIC FRR";
  EXPECT_EQ(get32(0xE0000000), 0x000E0000u) << "CCSRBAR itself";
  // The last word of the PIC window, which spans 0x40000 bytes from 0xE0040000.
  EXPECT_TRUE(answers(0xE007FFFC));
  EXPECT_FALSE(answers(0xFF740000));
  EXPECT_FALSE(answers(0xE0001000)) << "unconnected ECM window refused";
}

} // namespace
} // namespace p2020test
} // namespace vorn
