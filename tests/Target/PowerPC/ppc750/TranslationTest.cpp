//===- TranslationTest.cpp - BAT and hashed-page-table translation --------===//
//
// Block translation by the first BAT pair in force for the privilege
// level; page translation through the segment registers, the software TLB
// and the primary then secondary PTE group, with R and C kept in memory;
// protection by PP and the segment's key; faults as storage interrupts
// with their DSISR, DAR and SRR1 causes.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

#include "Target/PowerPC/ppc750/ClassicMmu.h"

#include <cstring>

namespace vorn {
namespace ppc750test {
namespace {

using ppc::mmu::BatParser;
using ppc::mmu::PTEParser;

class Ppc750Translation : public Board {
protected:
  static constexpr uint32_t HtabOrg = 0x00100000;
  void SetUp() override {
    Board::SetUp();
    Own->sdr1 = HtabOrg;
    Cpu->sr[1] = 0x00000ABC;
  }
  /// The data side's translation for a debugger; ~0 when it fails.
  uint32_t translateData(uint32_t ea) {
    uint32_t flags = 2;
    uint64_t pa = iface().translateAddress(Cpu, ea, &flags);
    return flags ? ~0u : uint32_t(pa);
  }
  /// A PTE at entry \p k of the group at \p group.
  void pte(uint32_t group, unsigned k, uint32_t w0, uint32_t w1) {
    poke(group + 8 * k, w0);
    poke(group + 8 * k + 4, w1);
  }
};

TEST_F(Ppc750Translation, BlockTranslation) {
  struct Case {
    uint32_t Upper, Lower, Msr, Ea;
    bool Hit;
    uint32_t Pa, BlockSize;
  } cases[] = {
      // BL 0x7FF, Vs: 256 MiB at 0x80000000 to 0.
      {0x80001FFE, 0x00000002, MsrDR, 0x81234567, true, 0x01234567, 0x10000000},
      // The same pair is not in force in problem state (Vp clear).
      {0x80001FFE, 0x00000002, MsrDR | MsrPR, 0x81234567, false, 0, 0},
      // BL 0: 128 KiB.
      {0xFFF00002, 0x00F00001, MsrDR, 0xFFF01234, true, 0x00F01234, 0x20000},
      {0xFFF00002, 0x00F00001, MsrDR, 0xFFF21234, false, 0, 0},
      // Vp only.
      {0x00000001, 0x00400002, MsrDR | MsrPR, 0x0001FFFC, true, 0x0041FFFC,
       0x20000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Ea);
    Own->dbat[0][0] = c.Upper;
    Own->dbat[0][1] = c.Lower;
    Cpu->msr = c.Msr;
    BatParser bat(Cpu, c.Ea, 1);
    bat.parse();
    EXPECT_EQ(bat.hit, c.Hit);
    if (c.Hit) {
      EXPECT_EQ(bat.physicalAddress, c.Pa);
      EXPECT_EQ(bat.blockSize, c.BlockSize);
      EXPECT_EQ(bat.batIndex, 0u);
    }
  }
}

TEST_F(Ppc750Translation, LowerPairWinsAndKindsStayApart) {
  Own->dbat[2][0] = 0x00000002;
  Own->dbat[2][1] = 0x00200002;
  Own->dbat[5][0] = 0x00000002;
  Own->dbat[5][1] = 0x00400002;
  Cpu->msr = MsrDR | MsrIR;
  BatParser data(Cpu, 0x1234, 1);
  data.parse();
  EXPECT_EQ(data.batIndex, 2u);
  EXPECT_EQ(data.physicalAddress, 0x00201234u);
  BatParser fetch(Cpu, 0x1234, 0);
  fetch.parse();
  EXPECT_FALSE(fetch.hit);
}

TEST_F(Ppc750Translation, TranslationOffUsesTheAddress) {
  Own->dbat[0][0] = 0x00000002;
  Own->dbat[0][1] = 0x00400002;
  Cpu->msr = 0;
  EXPECT_EQ(translateData(0x1234), 0x1234u);
  Cpu->msr = MsrDR;
  EXPECT_EQ(translateData(0x1234), 0x00401234u);
}

TEST(Ppc750Hash, GroupAddresses) {
  // SR1 VSID 0xABC, EA 0x12345678: page index 0x2345, primary hash 0x29F9.
  uint32_t primary = PTEParser::HashFunc_primary(0xABC, 0x2345);
  EXPECT_EQ(primary, 0x29F9u);
  uint32_t secondary = PTEParser::HashFunc_secondary(0xABC, 0x2345);
  EXPECT_EQ(PTEParser::getPTEGAddress(primary, 0x00100000), 0x00107E40u);
  EXPECT_EQ(PTEParser::getPTEGAddress(secondary, 0x00100000), 0x00108180u);
  EXPECT_EQ(PTEParser::getPTEGAddress(primary, 0x00400003), 0x00427E40u);
  EXPECT_EQ(PTEParser::getPTEGAddress(secondary, 0x00400003), 0x00418180u);
  // HTABMASK bounds the index: any hash stays inside the 64 KiB table.
  for (uint32_t hash : {0u, 0x7FFFFu, 0xFFFFFFFFu})
    EXPECT_LT(PTEParser::getPTEGAddress(hash, 0x00100000) - 0x00100000u,
              0x10000u);
}

TEST(Ppc750Hash, ProtectionByKey) {
  // {pp, key, read, write}
  const bool table[4][2][2] = {{{true, true}, {false, false}},
                               {{true, true}, {true, false}},
                               {{true, true}, {true, true}},
                               {{true, false}, {true, false}}};
  for (uint32_t pp = 0; pp < 4; ++pp)
    for (int key = 0; key < 2; ++key) {
      SCOPED_TRACE(pp * 2 + key);
      EXPECT_EQ(PTEParser::IsReadable(pp, key), table[pp][key][0]);
      EXPECT_EQ(PTEParser::IsWritable(pp, key), table[pp][key][1]);
    }
}

TEST_F(Ppc750Translation, PrimaryAndSecondaryGroups) {
  struct Case {
    uint32_t Group, W0;
    bool Found;
  } cases[] = {
      {0x00107E40, 0x80055E08, true},  // primary, H clear
      {0x00108180, 0x80055E48, true},  // secondary, H set
      {0x00107E40, 0x80055E48, false}, // H set in the primary group
      {0x00108180, 0x80055E08, false}, // H clear in the secondary group
      {0x00107E40, 0x00055E08, false}, // not valid
  };
  Cpu->msr = MsrDR;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.W0);
    for (uint32_t a = 0x00100000; a < 0x00110000; a += 4)
      poke(a, 0);
    iface().invalidateAtc(Cpu, 0, 0, 0);
    std::memset(Own->tlb, 0, sizeof Own->tlb);
    pte(c.Group, 3, c.W0, 0x00345002);
    uint32_t pa = translateData(0x12345678);
    EXPECT_EQ(pa, c.Found ? 0x00345678u : ~0u);
    EXPECT_EQ(peek(c.Group + 28), c.Found ? 0x00345102u : 0x00345002u);
  }
}

TEST_F(Ppc750Translation, LoadsAndStoresKeepReferencedAndChanged) {
  flatBats();
  Own->dbat[0][0] = 0; // data through the page table
  pte(0x00107E40, 0, 0x80055E08, 0x00345002);
  load(0x1000, {"lwz r4, 0 ( r3 )", "stw r5, 4 ( r3 )", "stw r5, 8 ( r3 )"});
  setReg(3, 0x12345678 & ~0xFFFu);
  setReg(5, 0xCAFEF00D);
  poke(0x00345000, 0x11223344);
  setMsr(MsrIR | MsrDR);
  step(1);
  EXPECT_EQ(reg(4), 0x11223344u);
  EXPECT_EQ(peek(0x00107E44), 0x00345102u); // R
  step(1);
  EXPECT_EQ(peek(0x00345004), 0xCAFEF00Du);
  EXPECT_EQ(peek(0x00107E44), 0x00345182u); // R and C
  // Served by the TLB, the write walks the table again.
  poke(0x00107E44, 0x00345002);
  iface().invalidateAtc(Cpu, 0, 0, 0);
  step(1);
  EXPECT_EQ(peek(0x00107E44), 0x00345182u);
  EXPECT_EQ(pc(), 0x100Cu);
}

TEST_F(Ppc750Translation, FaultsRaiseDataStorage) {
  struct Case {
    const char *Text;
    uint32_t Sr, Pp, Msr;
    uint32_t Dsisr;
  } cases[] = {
      // No entry: a page-table miss.
      {"lwz r4, 0 ( r3 )", 0x00000123, 2, MsrIR | MsrDR, 0x40000000},
      // Key 1 (Kp, problem state) on PP 0: protection.
      {"lwz r4, 0 ( r3 )", 0x20000ABC, 0, MsrIR | MsrDR | MsrPR, 0x08000000},
      // Key 0 on PP 3: stores are refused.
      {"stw r4, 0 ( r3 )", 0x00000ABC, 3, MsrIR | MsrDR, 0x0A000000},
      {"stw r4, 0 ( r3 )", 0x00000123, 2, MsrIR | MsrDR, 0x42000000},
      // A direct-store segment.
      {"lwz r4, 0 ( r3 )", 0x80000ABC, 2, MsrIR | MsrDR, 0x08000000},
  };
  flatBats();
  Own->dbat[0][0] = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    SCOPED_TRACE(c.Sr);
    std::memset(Own->tlb, 0, sizeof Own->tlb);
    Cpu->sr[1] = c.Sr;
    pte(0x00107E40, 0, 0x80055E08, 0x00345000 | c.Pp);
    load(0x1000, {c.Text});
    setReg(3, 0x12345678);
    setMsr(c.Msr);
    setPc(0x1000);
    step(1);
    EXPECT_EQ(pc(), 0x300u);
    EXPECT_EQ(Cpu->srr[0], 0x1000u);
    EXPECT_EQ(Own->dsisr, c.Dsisr);
    EXPECT_EQ(Own->dar, (0x12345678u + 7) & ~7u);
    EXPECT_EQ(Cpu->msr, c.Msr & ~powerpc::ppc750::GenericClearMask);
  }
}

TEST_F(Ppc750Translation, FetchFaultsRaiseInstructionStorage) {
  struct Case {
    uint32_t IbatLower, Sr;
    uint32_t Srr1Cause;
  } cases[] = {
      {0x00000000, 0x00000ABC, 0x08000000}, // BAT PP 0
      {~0u, 0x10000ABC, 0x18000000},        // no-execute segment
      {~0u, 0x00000123, 0x40000000},        // no entry
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Srr1Cause);
    Cpu->sr[1] = c.Sr;
    std::memset(Own->tlb, 0, sizeof Own->tlb);
    pte(0x00107E40, 0, 0x80055E08, 0x00345002);
    if (c.IbatLower != ~0u) {
      Own->ibat[0][0] = 0x10001FFE; // 256 MiB at 0x10000000
      Own->ibat[0][1] = c.IbatLower;
    } else {
      Own->ibat[0][0] = 0;
    }
    setMsr(MsrIR | MsrDR);
    setPc(0x12345678 & ~3u);
    step(1);
    EXPECT_EQ(pc(), 0x400u);
    EXPECT_EQ(Cpu->srr[0], 0x12345678u & ~3u);
    EXPECT_EQ(Cpu->srr[1] & 0x78000000u, c.Srr1Cause);
  }
}

TEST_F(Ppc750Translation, WalkOverUnmappedMemoryMisses) {
  Own->sdr1 = 0x40000000; // nothing mapped there
  Cpu->msr = MsrDR;
  EXPECT_EQ(translateData(0x12345678), ~0u);
  EXPECT_GE(logged("Unable to read physical address 0x4000"), 1);
}

TEST_F(Ppc750Translation, TlbInvalidation) {
  Cpu->msr = MsrDR;
  pte(0x00107E40, 0, 0x80055E08, 0x00345002);
  EXPECT_EQ(translateData(0x12345678), 0x00345678u);
  // Now from the TLB, though the entry is gone from the table.
  pte(0x00107E40, 0, 0, 0);
  EXPECT_EQ(translateData(0x12345678), 0x00345678u);
  poke(0x1000, 0x7C001A64); // tlbie with rB r3

  setReg(3, 0x12345000);
  Cpu->msr = 0;
  setPc(0x1000);
  step(1);
  Cpu->msr = MsrDR;
  EXPECT_EQ(translateData(0x12345678), ~0u);
}

TEST_F(Ppc750Translation, SegmentWriteTakesEffectAtOnce) {
  flatBats();
  Own->dbat[0][0] = 0; // data through the page table
  pte(0x00107E40, 0, 0x80055E08, 0x00345002);
  poke(0x00345000, 0x11223344);
  load(0x1000, {"lwz r4, 0 ( r3 )", "mtsr r6, 1", "lwz r5, 0 ( r3 )"});
  setReg(3, 0x12345000);
  setReg(6, 0x00000ABD); // a VSID without a page-table entry
  setMsr(MsrIR | MsrDR);
  step(3);
  EXPECT_EQ(reg(4), 0x11223344u);
  EXPECT_EQ(pc(), 0x300u);
  EXPECT_EQ(Cpu->srr[0], 0x1008u);
  EXPECT_EQ(reg(5), 0u);
}

TEST_F(Ppc750Translation, DebuggerFlags) {
  Cpu->msr = MsrDR;
  uint32_t flags = 1;
  EXPECT_EQ(iface().translateAddress(Cpu, 0x1234, &flags), 0u);
  EXPECT_EQ(flags, 0u);
  Cpu->msr = 0;
  EXPECT_EQ(iface().translateAddress(Cpu, 0x1234, nullptr), 0x1234u);
  Cpu->msr = MsrDR;
  Cpu->sr[0] = 0x80000000;
  flags = 2;
  EXPECT_EQ(iface().translateAddress(Cpu, 0x1234, &flags), 0u);
  EXPECT_EQ(flags, 1u);
}

} // namespace
} // namespace ppc750test
} // namespace vorn
