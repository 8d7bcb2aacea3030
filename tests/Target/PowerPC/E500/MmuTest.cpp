//===- MmuTest.cpp - e500 TLB lookup and the TLB instructions -------------===//
//
// Which entry translates an address (TLB0 before TLB1, the lower TLB1
// index first, TIDs against the PIDs, the 4 GiB size), the permissions of
// the boot entry, tlbwe/tlbre/tlbsx on the MAS registers, and the
// pseudo-properties and probe at their bounds.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

#include "Target/PowerPC/Common/MemoryPath.h"

namespace vorn {
namespace e500test::mmu {
namespace {

constexpr uint32_t Vectors = 0x00080000;
constexpr uint32_t AllRights = 0x3F;
constexpr uint32_t Page4K = 0x80000100; // valid, TSIZE 1

class E500Mmu : public Board {
protected:
  void SetUp() override {
    Board::SetUp();
    Own->ivpr = Vectors;
    for (unsigned i = 0; i < 16; ++i)
      Own->ivor[i] = 0x100 * i;
    Cpu->msr = MsrME;
    poke(0x3000, 0x33333333);
    poke(0x4000, 0x44444444);
    poke(0x5000, 0x55555555);
    poke(0x6000, 0x66666666);
  }
  /// The word that lwz reads at ea, or ~0 after a data TLB error.
  uint32_t loadAt(uint32_t ea) {
    Cpu->msr = MsrME;
    setReg(4, ea);
    setReg(3, 0);
    load(0x1000, {"lwz r3,0(r4)"});
    setPc(0x1000);
    step(1);
    return pc() == Vectors + 0xD00 ? ~0u : reg(3);
  }
  /// Runs one instruction in supervisor state.
  void run1(const std::string &text) {
    Cpu->msr = MsrME;
    load(0x1100, {text});
    setPc(0x1100);
    step(1);
    ASSERT_EQ(pc(), 0x1104u);
  }
};

TEST_F(E500Mmu, TheBootEntryGrantsNoUserExecute) {
  Cpu->msr = MsrPR;
  setPc(0xFFFFFFFC);
  step(1);
  EXPECT_EQ(pc(), Vectors + 0x300);
  EXPECT_EQ(Cpu->srr[0], 0xFFFFFFFCu);
}

TEST_F(E500Mmu, WhichEntryTranslates) {
  setTlb1(3, Page4K, 0x40000000, 0x4000 | AllRights);
  EXPECT_EQ(loadAt(0x40000000), 0x44444444u);
  setTlb1(2, Page4K, 0x40000000, 0x3000 | AllRights);
  EXPECT_EQ(loadAt(0x40000000), 0x33333333u); // the lower index wins
  Own->mmu.tlb0[0][1] = {Page4K, 0x40000000, 0x5000 | AllRights, 0};
  iface().invalidateAtc(Cpu, 0, 0, 0);
  EXPECT_EQ(loadAt(0x40000000), 0x55555555u); // TLB0 before TLB1
}

TEST_F(E500Mmu, TidsMatchThePids) {
  setTlb1(2, Page4K | 0x00050000, 0x50000000, 0x6000 | AllRights);
  EXPECT_EQ(loadAt(0x50000000), ~0u);
  EXPECT_EQ(Own->dear, 0x50000000u);
  Own->pid1 = 5;
  iface().invalidateAtc(Cpu, 0, 0, 0);
  EXPECT_EQ(loadAt(0x50000000), 0x66666666u);
}

TEST_F(E500Mmu, AFourGigabyteEntryMapsEveryAddress) {
  setTlb1(1, 0x80000B00, 0, AllRights);
  EXPECT_EQ(loadAt(0x3000), 0x33333333u);
  EXPECT_EQ(loadAt(0x6000), 0x66666666u);
}

TEST_F(E500Mmu, TlbWriteAndReadThroughTheMas) {
  Own->mas[0] = 0x00020001; // TLB0, way 2, next victim 1
  Own->mas[1] = Page4K;
  Own->mas[2] = 0x12345000;
  Own->mas[3] = 0x00007000 | AllRights;
  Own->mas[6] = 0;
  run1("tlbwe");
  EXPECT_EQ(Own->mmu.tlb0[0x45][2].mas2, 0x12345000u);
  EXPECT_EQ(Own->mmu.tlb0[0x45][2].mas3, 0x00007000u | AllRights);
  EXPECT_EQ(Own->mmu.tlb0_nv, 1u);
  Own->mas[1] = Own->mas[3] = 0;
  run1("tlbre");
  EXPECT_EQ(Own->mas[1] & 0x80000000, 0x80000000u);
  EXPECT_EQ(Own->mas[3], 0x00007000u | AllRights);
  Own->mas[0] = 0x10030000; // TLB1 entry 3
  Own->mas[1] = Page4K;
  Own->mas[2] = 0x60000000;
  Own->mas[3] = 0x00004000 | AllRights;
  run1("tlbwe");
  EXPECT_EQ(Own->mmu.tlb1[3].mas2, 0x60000000u);
  EXPECT_EQ(loadAt(0x60000000), 0x44444444u);
}

TEST_F(E500Mmu, ASearchMissClearsMas1Only) {
  Own->mas[0] = 0x11111111;
  Own->mas[1] = 0x22222222;
  Own->mas[2] = 0x33333333;
  Own->mas[3] = 0x44444444;
  Own->mas[6] = 0x55555555;
  setReg(4, 0x70000000);
  run1("tlbsx r0,r4");
  EXPECT_EQ(Own->mas[1], 0u);
  EXPECT_EQ(Own->mas[0], 0x11111111u);
  EXPECT_EQ(Own->mas[2], 0x33333333u);
  EXPECT_EQ(Own->mas[3], 0x44444444u);
  EXPECT_EQ(Own->mas[6], 0x55555555u);
}

TEST_F(E500Mmu, TheEntryPropertiesAtTheirBounds) {
  Own->mmu.tlb1[15] = {1, 2, 3, 4};
  EXPECT_EQ(vorn_getValueU32(object(), "tlb1Entries", 63), 4u);
  EXPECT_EQ(vorn_getValueU32(object(), "tlb1Entries", 64), 0u);
  EXPECT_EQ(vorn_getValueU32(object(), "tlb0Entries", 8192), 0u);
  // Out of range writes change nothing and keep the cached pages.
  EXPECT_EQ(loadAt(0x3000), 0x33333333u);
  vorn_setValueU32(object(), "tlb1Entries", 99, 64);
  EXPECT_EQ(Cpu->atc[0].readEntries[atcSlot(0x3000)].Tag, 0x3000u);
}

TEST_F(E500Mmu, AProbeOfAnUnmappedAddressFails) {
  vorn_MemTransaction mt{};
  mt.Va = mt.Pa = mt.Offset = 0x70000000;
  mt.Size = 2;
  cpu_memProbe(Cpu, &mt);
  EXPECT_NE(mt.Flags & voMT_Failed, 0u);
  EXPECT_EQ(mt.Page, nullptr);
}

} // namespace
} // namespace e500test::mmu
} // namespace vorn
