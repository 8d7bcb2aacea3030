//===- SrmmuAsiTest.cpp - MMU registers, flushes, probes and the bypass ---===//

#include "MmuTestSupport.h"

#include "Target/Sparc/Mmu/SrmmuAsi.h"

using namespace vorn;
using namespace vorn::mmutest;

namespace {

using SrmmuAsiTest = MmuTest;

// Drives the MMU registers, the flush and probe space and the bypass space through the processor's
// ASI reads and writes, then checks registers, cached translations, counters and log. The flush
// tests plant translations with fillAtc, perform one write and ask atcEmpty whether they are gone.
// Where a starting state must not cause a flush or a log message of its own, the tests set the
// processor's fields directly instead of writing the register.
constexpr uint32_t Control = 0, CtxtPtr = 1, Ctxt = 2, Fsr = 3, Far = 4;

/// Fills one read entry of each set, so that a flush shows.
void fillAtc(cpu_t *cpu) {
  // Static, so that a pointer to it left in the ATC entries stays valid after the return.
  static uint32_t page[1024];
  for (vorn_ATC &atc : cpu->atc) {
    // The slot follows from the page number, 0x5000 >> 12 = 5, and bit 5 of readValid marks that
    // slot as filled.
    atcSetPage(atc.readEntries[5], 0x5000, page);
    atc.readValid[0] |= 1u << 5;
  }
  cpu->MMURdTLB[0] = {0x80000000u, 0x80000000u};
}

bool atcEmpty(const cpu_t *cpu) {
  // Looks only at the entries that fillAtc plants. False means that at least one of them is left,
  // not that all are.
  return cpu->atc[0].readEntries[5].Tag == AtcEmptyTag &&
         cpu->atc[1].readEntries[5].Tag == AtcEmptyTag &&
         cpu->MMURdTLB[0].va == 0xffffffffu;
}

TEST_F(SrmmuAsiTest, RegistersReadBackWhatTheyKeep) {
  Cpu->MMUCtrlReg = 0xF0000000u; // what create gave the fixed bits
  struct Case {
    uint32_t Reg, Write, Read;
  } cases[] = {
      {Control, 0xFFFFFFFF, 0xF0000003u}, // only E and NF are writable
      {Control, 0x00000002, 0xF0000002u},
      {CtxtPtr, 0x12345670, 0x12345670u},
      {Ctxt, 0xFFFFFFFF, 0xFFFFFFFFu}, // all 32 bits kept
      {Ctxt, 0x00000005, 0x00000005u},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Reg << " " << std::hex << c.Write);
    writeMmu(c.Reg, c.Write);
    EXPECT_EQ(readMmu(c.Reg), c.Read);
    EXPECT_EQ(kvorn__sparcAsiRead(Cpu, (c.Reg << 8) | 0xfc, 2, AsiRegisters),
              c.Read)
        << "the low eight address bits are ignored";
  }
  // The counts equal the rows for each register in the table, so the two reads in each pass add
  // nothing.
  EXPECT_EQ(Cpu->MMUCtrlWrites, 2u);
  EXPECT_EQ(Cpu->MMUCtxtPtrWrites, 1u);
  EXPECT_EQ(Cpu->MMUCtxtWrites, 2u);
  EXPECT_EQ(vorn_readValueUnsigned(&Cpu->Super.Super.Super,
                                   "stats.mmuCtxtWrites", 0),
            2u);
  // The pointer written above, 0x12345670, has its two low bits clear, so the reserved bits
  // message must not appear.
  EXPECT_FALSE(logged("MMU Ctxt Table Ptr"));
}

TEST_F(SrmmuAsiTest, FaultRegistersAreReadOnlyAndTheStatusClearsOnRead) {
  Cpu->MMUFaultStatReg = 0x0000032E;
  Cpu->MMUFaultAddrReg = 0x12345678;
  writeMmu(Fsr, 0);
  writeMmu(Far, 0);
  EXPECT_TRUE(logged("Write to MMU FSR ignored (SPARCv8 book, p.258)"));
  EXPECT_TRUE(logged("Write to MMU FAR ignored (SPARCv8 book, p.258)"));
  // The address is read both before and after the status, to show that clearing the one leaves the
  // other alone.
  EXPECT_EQ(readMmu(Far), 0x12345678u);
  EXPECT_EQ(readMmu(Fsr), 0x0000032Eu);
  EXPECT_EQ(readMmu(Fsr), 0u) << "the first read cleared it";
  EXPECT_EQ(readMmu(Far), 0x12345678u) << "the address stays";
}

TEST_F(SrmmuAsiTest, RegistersAboveFourAreNothing) {
  // Removes what SetUp may have logged, so that the empty log below speaks for these accesses
  // alone.
  Log.clear();
  vorn_MemTransaction mt{};
  mt.Va = 5 << 8;
  mt.Value = 0xABCD;
  srmmu::registerRead(Cpu, &mt);
  EXPECT_EQ(mt.Value, 0xABCDu) << "the value as the caller left it";
  // A stale value is planted in the processor's own transaction, so the 0 below shows that the
  // load does not return leftovers.
  Cpu->MT.Value = 0xABCD;
  EXPECT_EQ(readMmu(5), 0u) << "the load's caller leaves 0";
  writeMmu(5, 0xFFFFFFFF);
  writeMmu(0xFF, 0xFFFFFFFF);
  EXPECT_TRUE(Log.empty());
  EXPECT_EQ(Cpu->MMUCtrlReg, 0u);
  EXPECT_EQ(Cpu->MMUCtxtReg, 0u);
}

TEST_F(SrmmuAsiTest, ReservedBitsOfTheContextTablePointer) {
  // The last digit, 3, sets both reserved bits; they read back as 0.
  writeMmu(CtxtPtr, 0x12345673);
  EXPECT_TRUE(logged("MMU Ctxt Table Ptr written with reserved bits "
                     "non-zero\n\tNOTE: See SPARCv8 book p254)"));
  EXPECT_EQ(readMmu(CtxtPtr), 0x12345670u) << "written all the same";
}

TEST_F(SrmmuAsiTest, WhatDropsTheCachedTranslations) {
  struct Case {
    const char *Name;
    bool Enabled;
    uint32_t Reg, Before, Write;
    bool Drops;
  } cases[] = {
      {"context, MMU disabled", false, Ctxt, 0, 1, false},
      {"context, MMU enabled", true, Ctxt, 0, 1, true},
      {"same context, MMU enabled", true, Ctxt, 1, 1, false},
      {"table pointer, disabled", false, CtxtPtr, 0, 0x100, false},
      {"table pointer, enabled", true, CtxtPtr, 0, 0x100, true},
      {"same table pointer but reserved bits", true, CtxtPtr, 0x100, 0x101,
       false},
      {"enabling", false, Control, 0, 1, true},
      {"disabling", true, Control, 1, 0, true},
      {"no-fault bit only", true, Control, 1, 3, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    // Set directly, as writeMmu could itself flush. In the Control rows Before then overwrites
    // this value, so Enabled and Before have to agree there.
    Cpu->MMUCtrlReg = c.Enabled ? srmmu::CtrlEnable : 0;
    (c.Reg == Ctxt ? Cpu->MMUCtxtReg : c.Reg == CtxtPtr ? Cpu->MMUCtxtPtrReg
                                                        : Cpu->MMUCtrlReg) =
        c.Before;
    fillAtc(Cpu);
    uint64_t flushes = Cpu->Super.Stats.AtcFullFlushes;
    // Starts at the other rebind slot, so that a move to RebindPC can be seen.
    Cpu->i_pc = &Cpu->RebindNPC;
    writeMmu(c.Reg, c.Write);
    EXPECT_EQ(atcEmpty(Cpu), c.Drops);
    EXPECT_EQ(Cpu->Super.Stats.AtcFullFlushes - flushes, c.Drops ? 1u : 0u);
    // The loop never clears this flag, so the third row also requires that the 1 from the second
    // row does not outlast the next write.
    EXPECT_EQ(Cpu->RebindNeeded, c.Drops ? 1u : 0u);
    EXPECT_EQ(Cpu->i_pc == &Cpu->RebindPC, c.Drops)
        << "the instruction position is rebound";
  }
}

TEST_F(SrmmuAsiTest, SwitchingTheMmuIsLogged) {
  Cpu->pc = 0x40001234;
  writeMmu(Control, 1);
  EXPECT_TRUE(logged("MMU enabled, pc = 40001234"));
  // Writing the same value again is no switch, so the count below stays at one.
  writeMmu(Control, 1);
  EXPECT_EQ(countLogged("MMU enabled"), 1);
  writeMmu(Control, 0);
  EXPECT_TRUE(logged("MMU disabled"));
}

TEST_F(SrmmuAsiTest, EveryFlushTypeFlushesEverything) {
  for (unsigned type = 0; type < 16; ++type) {
    SCOPED_TRACE(type);
    Log.clear();
    fillAtc(Cpu);
    Cpu->MMUWrTLB[1] = {0x80000000u, 0x80000000u};
    uint64_t flushes = Cpu->Super.Stats.MMUFlushes;
    uint64_t full = Cpu->Super.Stats.AtcFullFlushes;
    // The type sits in address bits 8 to 11: type 5 uses address 0x10003500.
    kvorn__sparcAsiWrite(Cpu, 0x10003000 | (type << 8), 0, 2, AsiFlushProbe);
    EXPECT_TRUE(atcEmpty(Cpu));
    EXPECT_EQ(Cpu->MMUWrTLB[1].va, 0xffffffffu);
    EXPECT_EQ(Cpu->MMUWrTLB[1].pa, ~uint64_t(0));
    EXPECT_EQ(Cpu->Super.Stats.MMUFlushes, flushes + 1);
    EXPECT_EQ(Cpu->Super.Stats.AtcFullFlushes, full + 1);
    EXPECT_EQ(Cpu->RebindNeeded, 1u);
    // Types above 4 are reported, yet the checks above hold for them too: they flush everything
    // like the rest.
    EXPECT_EQ(logged("Bad SRMMU flush type = " + std::to_string(type)),
              type > 4);
  }
}

TEST_F(SrmmuAsiTest, ProbesReturnTheEntryAndTouchNothing) {
  uint64_t page = dataPage();
  uint64_t at = map(0x10003000, page, 3);
  // Context 0 already has its level 1 table from map, so this entry goes into the same table at
  // index 0x20, and the mapping above stays intact.
  setPhys(entryAddress(0, 0x20000000, 1), 0x12345670); // invalid, ET 0
  enableMmu();
  Cpu->MMUFaultStatReg = 0;
  struct Case {
    const char *Name;
    uint32_t Va;
    uint32_t Entry;
  } cases[] = {
      {"a PTE", 0x10003000, pte(page, 3)},
      {"entire probe type in the address", 0x10003400, pte(page, 3)},
      {"invalid entry comes back unchanged", 0x20000000, 0x12345670},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(kvorn__sparcAsiRead(Cpu, c.Va, 2, AsiFlushProbe), c.Entry);
  }
  // A load through this PTE would set its referenced bit; a probe must leave the entry in memory
  // as it was.
  EXPECT_EQ(phys(at) & (srmmu::PteReferenced | srmmu::PteModified), 0u);
  EXPECT_EQ(Cpu->MMUFaultStatReg, 0u);
  // Neither RAM nor the device covers 0x90000000, so reading the context entry fails. The probe
  // then answers 0 and records no fault.
  writeMmu(CtxtPtr, uint32_t(0x90000000 >> 4));
  EXPECT_EQ(kvorn__sparcAsiRead(Cpu, 0x10003000, 2, AsiFlushProbe), 0u)
      << "an unreadable context table";
  EXPECT_EQ(Cpu->MMUFaultStatReg, 0u);
}

TEST_F(SrmmuAsiTest, BypassReachesPhysicalMemoryUntranslated) {
  uint64_t page = dataPage(), alias = dataPage();
  // With RAM pages at 0x40010000 and 0x40011000, a translated access to the first would land in
  // the second, which the check on alias would reveal.
  map(uint32_t(page), alias, 3); // the same address translates elsewhere
  enableMmu();
  kvorn__sparcAsiWrite(Cpu, uint32_t(page + 4), 0xCAFEF00D, 2, AsiBypass);
  EXPECT_EQ(phys(page + 4), 0xCAFEF00Du);
  EXPECT_EQ(phys(alias + 4), 0u);
  EXPECT_EQ(kvorn__sparcAsiRead(Cpu, uint32_t(page + 4), 2, AsiBypass),
            0xCAFEF00Du);
  // MT still describes the bypass read just made, so it is examined before another access reuses
  // it.
  EXPECT_EQ(Cpu->MT.Flags & (1u << 1), 1u << 1) << "passed uncached";
  EXPECT_EQ(Cpu->MT.Pa, page + 4);
  // Both counts are checked before the device read below, which is a further bypass read.
  EXPECT_EQ(Cpu->Super.Stats.BypassReads, 1u);
  EXPECT_EQ(Cpu->Super.Stats.BypassWrites, 1u);
  EXPECT_EQ(Cpu->MMUFaultStatReg, 0u);
  // No page table entry maps the device, so with the MMU on this value can only come from an
  // untranslated access.
  EXPECT_EQ(kvorn__sparcAsiRead(Cpu, DeviceBase + 8, 2, AsiBypass),
            0xD0000008u);
}

} // namespace
