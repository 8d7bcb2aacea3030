//===- SparcRegistersTest.cpp - Windows, PSR, FSR and the register helpers ===//

#include "SparcTestSupport.h"

#include "vorn/CpuNotifications.h"
#include "vorn/Support/Checksums.h"
#include "vorn/Notifications.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace vorn;
using namespace vorn::sparctest;

namespace {

// Checks the SPARC register state by writing it through one helper and reading it back through
// another or from the raw record. Each test builds its own zero-filled record, so nothing carries
// over between tests. PSR writes are the centre: they split the word into the stored psr, the
// condition codes in HostFlags and the window pointer gpr_map_win, and getPsr joins the first two
// again. The window tests rest on one rule: register r from 8 up in window w is gprs[(16w + r - 8)
// % 128], so window 7 register 24 lands on cell 0.
TEST(SparcWindowMap, InsAreTheOutsOfTheNextWindowAndWindow7WrapsToWindow0) {
  CpuPtr cpu = newCpu();
  struct Case {
    unsigned Window, Reg;
    uint32_t *Cell;
  } cases[] = {
      {0, 0, &cpu->g[0]},     {5, 7, &cpu->g[7]},
      {0, 8, &cpu->gprs[0]},  {0, 23, &cpu->gprs[15]},
      {0, 24, &cpu->gprs[16]}, {3, 8, &cpu->gprs[48]},
      {2, 24, &cpu->gprs[48]}, {7, 8, &cpu->gprs[112]},
      {7, 24, &cpu->gprs[0]}, {7, 31, &cpu->gprs[7]},
  };
  for (const Case &c : cases)
    EXPECT_EQ(cpu->gpr_map[c.Window][c.Reg], c.Cell)
        << "window " << c.Window << " reg " << c.Reg;
  // The record starts with CWP 0, so its current-window pointer must already name the first row.
  EXPECT_EQ(cpu->gpr_map_win, cpu->gpr_map[0]);
}

// Reads and writes of the globals and the window go through separate tables. Entry 0 of the write
// table points at a scratch cell, so a store to g0 needs no test of the register number and still
// leaves g[0] alone.
TEST(SparcWindowMap, TheWriteTwinIsTheMapButForG0WhichGoesToTheSink) {
  CpuPtr cpu = newCpu();
  for (unsigned w = 0; w < SparcWindows; ++w)
    for (unsigned r = 0; r < 32; ++r)
      EXPECT_EQ(cpu->gpr_write_map[w][r],
                r == 0 ? &cpu->G0Sink : cpu->gpr_map[w][r])
          << "window " << w << " reg " << r;
}

TEST(SparcWindowMap, ItsChecksumIsTheStandardCrc32) {
  // This is the published check value of CRC-32 for the nine digits; the length 9 leaves out the
  // terminating null.
  EXPECT_EQ(vorn::crc32("123456789", 9), 0xCBF43926u);
  CpuPtr a = newCpu(), b = newCpu("cpu1");
  // The map holds addresses, so each record has its own.
  EXPECT_NE(sparc::windowMapCrc(a.get()), sparc::windowMapCrc(b.get()));
  // The sum runs over the raw pointer bytes of the read map; the write map is not part of it.
  EXPECT_EQ(sparc::windowMapCrc(a.get()),
            vorn::crc32(a->gpr_map, sizeof(a->gpr_map)));
}

TEST(SparcPsr, WritingAllOnesKeepsImplVerAndEcAndSetsTheRest) {
  CpuPtr cpu = newCpu();
  cpu->psr = 0x12000000; // impl 1, ver 2, EC clear
  emu__sparcSetPsr(cpu.get(), 0xFFFFFFFF);
  uint32_t psr = sparc::getPsr(cpu.get());
  // From the top: 0x12 is kept, icc becomes F, EC (bit 13) stays clear, EF gives 0x1000, PIL
  // 0xF00, and S, PS and ET 0xE0. The five low bits written as 0x1F come back as 7, since there
  // are eight windows.
  EXPECT_EQ(psr, 0x12F01FE7u);
  EXPECT_EQ(psr & PsrCwpMask, 7u);
  EXPECT_EQ((psr >> 8) & 0xF, 15u);
  EXPECT_EQ(cpu->psr & PsrIccMask, 0u) << "icc lives in HostFlags";
  EXPECT_EQ(cpu->Super.HostFlags, HostFlagN | HostFlagZ | HostFlagV | HostFlagC);
  // The pointer has to move with CWP, or register access would go on using the old window.
  EXPECT_EQ(cpu->gpr_map_win, cpu->gpr_map[7]);
}

TEST(SparcPsr, ConditionCodesRoundTripThroughHostFlags) {
  for (uint32_t icc = 0; icc < 16; ++icc) {
    CpuPtr cpu = newCpu();
    // 0x80 is the S bit. It is the one bit expected in the stored psr below, which shows that icc
    // went to HostFlags and left no copy behind.
    emu__sparcSetPsr(cpu.get(), 0x80 | (icc << 20));
    EXPECT_EQ(emu__sparcGetPsrN(cpu.get()), (icc >> 3) & 1) << icc;
    EXPECT_EQ(emu__sparcGetPsrZ(cpu.get()), (icc >> 2) & 1) << icc;
    EXPECT_EQ(emu__sparcGetPsrV(cpu.get()), (icc >> 1) & 1) << icc;
    EXPECT_EQ(emu__sparcGetPsrC(cpu.get()), icc & 1) << icc;
    EXPECT_EQ(cpu->psr, 0x80u);
    EXPECT_EQ(sparc::getPsr(cpu.get()), 0x80 | (icc << 20));
  }
  CpuPtr cpu = newCpu();
  // 0xA is binary 1010 in the order N, Z, V, C, hence N and V.
  emu__sparcSetPsr(cpu.get(), 0xA << 20);
  EXPECT_EQ(cpu->Super.HostFlags, HostFlagN | HostFlagV);
}

// Trap entry and RETT write the PSR with icc as HostFlags has it, which
// translated code may leave with other host flag bits set: the result must
// be that of a write of getPsr's icc, the other bits cleared.
TEST(SparcPsr, AWriteKeepingIccEqualsAWriteOfTheCurrentIcc) {
  struct Case {
    uint64_t hostFlags;
    uint32_t value;
  };
  const Case cases[] = {
      {0, PsrS | PsrEt | 3},
      {HostFlagN | HostFlagC, PsrS | PsrPs | 6},
      {0xFFFFFFFFFFFFFFFFull, PsrS | 0xF00 | 1},
      {0x8D5, 0xFFFFFFFF},           // every host flag of an x86 compare
      {HostFlagZ | 0x4, 0x00F00000 | PsrEf}, // icc bits of value ignored
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.hostFlags);
    CpuPtr kept = newCpu(), written = newCpu();
    // Both records start in supervisor mode and window 2, so a value that changes S or CWP
    // exercises the same transition in each.
    kept->psr = written->psr = 0x12000000 | PsrS | 2;
    kept->Super.HostFlags = written->Super.HostFlags = c.hostFlags;
    // The icc must be taken before the write, as the write replaces the HostFlags it is derived
    // from.
    uint32_t icc = sparc::getPsr(written.get()) & PsrIccMask;
    emu__sparcSetPsrKeepingIcc(kept.get(), c.value);
    emu__sparcSetPsr(written.get(), (c.value & ~PsrIccMask) | icc);
    EXPECT_EQ(kept->psr, written->psr);
    EXPECT_EQ(kept->Super.HostFlags, written->Super.HostFlags);
    // Equality with the twin would also hold if both kept stray host bits, so their absence is
    // checked on its own. For 0x8D5 the bits 0x10 and 0x04 have to go.
    EXPECT_EQ(kept->Super.HostFlags & ~(HostFlagN | HostFlagZ | HostFlagV | HostFlagC),
              0u);
    // Each record has its own map, so the pointers themselves differ; their offsets from the start
    // of the map can be compared.
    EXPECT_EQ(kept->gpr_map_win - &kept->gpr_map[0][0],
              written->gpr_map_win - &written->gpr_map[0][0]);
  }
}

TEST(SparcPsr, SingleFlagWritersChangeOneBit) {
  CpuPtr cpu = newCpu();
  // The arguments come in the order N, Z, V, C, so 1, 0, 1, 0 gives 0xA.
  emu__sparcSetPsrIcc(cpu.get(), 1, 0, 1, 0);
  EXPECT_EQ(sparc::getPsr(cpu.get()), 0xAu << 20);
  // This call sets the lowest icc bit, C: 1010 becomes 1011, and clearing N then leaves 0011.
  emu__sparcSetPsrO(cpu.get(), 1);
  emu__sparcSetPsrN(cpu.get(), 0);
  EXPECT_EQ(sparc::getPsr(cpu.get()), 0x3u << 20);
  // Setting Z turns 0011 into 0111, and clearing V gives 0101.
  emu__sparcSetPsrZ(cpu.get(), 1);
  emu__sparcSetPsrV(cpu.get(), 0);
  EXPECT_EQ(sparc::getPsr(cpu.get()), 0x5u << 20);
}

TEST(SparcPsr, FieldReaders) {
  CpuPtr cpu = newCpu();
  emu__sparcSetPsr(cpu.get(), PsrEf | PsrPs | 5);
  EXPECT_EQ(emu__sparcGetPsrEf(cpu.get()), 1u);
  EXPECT_EQ(emu__sparcGetPsrPs(cpu.get()), 1u);
  EXPECT_EQ(emu__sparcGetPsrEt(cpu.get()), 0u);
  EXPECT_EQ(emu__sparcGetPsrCwp8(cpu.get()), 5u);
}

// The subscriber's argument is the vector to append to, so the callback needs no global state;
// each entry is the old mode, then the new one.
void recordModeSwitch(void *arg, vorn_Object *, void *info) {
  auto *seen = static_cast<std::vector<std::pair<uint32_t, uint32_t>> *>(arg);
  auto *m = static_cast<vorn_ModeSwitchInfo *>(info);
  seen->push_back({m->OldMode, m->NewMode});
}

TEST(SparcPsr, AChangeOfSupervisorModeIsNotifiedBeforeTheWrite) {
  CpuPtr cpu = newCpu();
  std::vector<std::pair<uint32_t, uint32_t>> seen;
  vorn_Object *obj = object(cpu.get());
  // The slot holds the id of the published notification, and zero in it switches the notification
  // off.
  cpu->Events[ModeSwitchEvent] =
      vorn_publishNotification(VORN_CPU_MODE_SWITCH_NOTIFICATION, obj);
  vorn_subscribeNotification(VORN_CPU_MODE_SWITCH_NOTIFICATION, obj, &seen,
                             recordModeSwitch);
  // Storing the field directly sets the starting mode without passing through the code that
  // notifies.
  cpu->psr = PsrS;
  emu__sparcSetPsr(cpu.get(), PsrS | 3); // same S
  EXPECT_TRUE(seen.empty());
  emu__sparcSetPsr(cpu.get(), 0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], std::make_pair(1u, 0u));
  // Switched off: no notification.
  cpu->Events[ModeSwitchEvent] = 0;
  // This is a real change from user to supervisor mode, so the unchanged count is due to the
  // zeroed slot alone.
  emu__sparcSetPsr(cpu.get(), PsrS);
  EXPECT_EQ(seen.size(), 1u);
  // The subscription holds the address of the local vector and must end before that goes out of
  // scope.
  vorn_unsubscribeNotification(VORN_CPU_MODE_SWITCH_NOTIFICATION, obj,
                               recordModeSwitch);
}

TEST(SparcWindows, SaveAndRestoreMoveTheWindowAndKeepTheConditionCodes) {
  CpuPtr cpu = newCpu();
  emu__sparcSetPsr(cpu.get(), PsrS | (0x5u << 20));
  // A save counts CWP down, so window 0 wraps to 7; the increment further on wraps back to 0.
  emu__sparcDecCwp(cpu.get());
  EXPECT_EQ(cpu->psr & PsrCwpMask, 7u);
  EXPECT_EQ(cpu->gpr_map_win, cpu->gpr_map[7]);
  EXPECT_EQ(sparc::getPsr(cpu.get()) & PsrIccMask, 0x5u << 20);
  emu__sparcIncCwp(cpu.get());
  EXPECT_EQ(cpu->psr & PsrCwpMask, 0u);
  EXPECT_EQ(emu__sparcCwpInc(7), 0u);
  EXPECT_EQ(emu__sparcCwpDec(0), 7u);
}

TEST(SparcIntegerRegisters, G0StaysZeroAndPairsAreHighThenLow) {
  CpuPtr cpu = newCpu();
  __emu_setgpr(cpu.get(), 0, 0x1234);
  EXPECT_EQ(__emu_getgpr(cpu.get(), 0), 0u);
  // In a pair starting at g0 the high half is dropped, while the low half still reaches g1.
  __emu_setgpr64(cpu.get(), 0, 0xAAAAAAAABBBBBBBBull);
  EXPECT_EQ(cpu->g[0], 0u);
  EXPECT_EQ(cpu->g[1], 0xBBBBBBBBu);
  __emu_setgpr64(cpu.get(), 8, 0x0102030405060708ull);
  EXPECT_EQ(__emu_getgpr(cpu.get(), 8), 0x01020304u);
  EXPECT_EQ(__emu_getgpr(cpu.get(), 9), 0x05060708u);
  EXPECT_EQ(__emu_getgpr64(cpu.get(), 8), 0x0102030405060708ull);
  // The forced write bypasses the sink and changes the real g0 cell.
  emu__forceSetReg(cpu.get(), 0, 9);
  EXPECT_EQ(cpu->g[0], 9u);
}

TEST(SparcFloatRegisters, DoublesAreEvenHighOddLow) {
  CpuPtr cpu = newCpu();
  // The lowest bit is set so that the two halves differ and a swap would show.
  __emu_setfpr64(cpu.get(), 2, 0x3FF0000000000001ull);
  EXPECT_EQ(cpu->fprs[2], 0x3FF00000u);
  EXPECT_EQ(cpu->fprs[3], 0x00000001u);
  EXPECT_EQ(__emu_getfpr64(cpu.get(), 2), 0x3FF0000000000001ull);
  __emu_setfpr(cpu.get(), 31, 7);
  EXPECT_EQ(__emu_getfpr(cpu.get(), 31), 7u);
}

TEST(SparcSpecialRegisters, WimTbrAndY) {
  CpuPtr cpu = newCpu();
  // WIM has one bit for each of the eight windows, so bit 8 is dropped.
  emu__sparcSetWim(cpu.get(), 0x1FF);
  EXPECT_EQ(emu__sparcGetWim(cpu.get()), 0xFFu);
  emu__sparcSetTbr(cpu.get(), 0x40000123);
  // The trap type occupies bits 4 to 11: 0x85 replaces the earlier 0x12 as 0x850. The base is kept
  // and the low four bits read as zero.
  emu__sparcSetTbrTt(cpu.get(), 0x85);
  EXPECT_EQ(emu__sparcGetTbr(cpu.get()), 0x40000850u);
  emu__sparcSetY(cpu.get(), 0xFFFFFFFF);
  // The 64-bit form extends with zeros; a sign extension would fill the upper half.
  EXPECT_EQ(emu__sparcGetY64(cpu.get()), 0xFFFFFFFFull);
  EXPECT_EQ(emu__sparcGetAsr(cpu.get(), 0), 0xFFFFFFFFu);
}

TEST(SparcFsr, FieldReadersExtractAndWritersReplace) {
  CpuPtr cpu = newCpu();
  // RD 2, TEM 0x15, NS 1, ver 5, ftt 3, qne 1, fcc 2, aexc 0x0A, cexc 0x11.
  uint32_t fsr = (2u << 30) | (0x15u << 23) | (1u << 22) | (5u << 17) |
                 (3u << 14) | (1u << 13) | (2u << 10) | (0x0Au << 5) | 0x11u;
  emu__sparcSetFsr(cpu.get(), fsr);
  EXPECT_EQ(emu__sparcGetFsrRD(cpu.get()), 2u);
  EXPECT_EQ(emu__sparcGetFsrRD8(cpu.get()), 2u);
  EXPECT_EQ(emu__sparcGetFsrTEM(cpu.get()), 0x15u);
  EXPECT_EQ(emu__sparcGetFsrNS(cpu.get()), 1u);
  EXPECT_EQ(emu__sparcGetFsrVer(cpu.get()), 5u);
  EXPECT_EQ(emu__sparcGetFsrFtt8(cpu.get()), 3u);
  EXPECT_EQ(emu__sparcGetFsrQne(cpu.get()), 1u);
  EXPECT_EQ(emu__sparcGetFsrFcc(cpu.get()), 2u);
  EXPECT_EQ(emu__sparcGetFsrAexc(cpu.get()), 0x0Au);
  EXPECT_EQ(emu__sparcGetFsrCexc8(cpu.get()), 0x11u);

  emu__sparcSetFsrFcc(cpu.get(), 1);
  emu__sparcSetFsrCexc8(cpu.get(), 0x02);
  emu__sparcSetFsrAexc(cpu.get(), 0x1F);
  emu__sparcSetFsrFtt(cpu.get(), 1);
  // The four fields are cleared before the new values go in, because a writer that merely ORed
  // would differ: fcc 2 with 1 would read 3, and cexc 0x11 with 0x02 would read 0x13.
  uint32_t expected = (fsr & ~(FsrFcc.mask() | FsrCexc.mask() | FsrAexc.mask() |
                               FsrFtt.mask())) |
                      (1u << 10) | 0x02u | (0x1Fu << 5) | (1u << 14);
  EXPECT_EQ(emu__sparcGetFsr(cpu.get()), expected);
}

} // namespace
