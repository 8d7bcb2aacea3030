//===- SparcRegisterAccessTest.cpp - Registers through the interfaces -----===//

#include "SparcTestSupport.h"

#include "Support/EventTestSupport.h"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::sparctest;

namespace sparc_register_access_test {
namespace {

/// Points i_pc and i_npc at entries of a pre-decoded page mapped at \p va.
struct DecodedPage {
  ext_ir_t Entries[4] = {};
  // Sets vi_diff so that Entries[0] stands for va. Each 16-byte entry adds 4 to the address, and
  // i_pc starts at entry 1, so a va of 0x40001000 gives pc 0x40001004 and npc 0x40001008.
  void enter(cpu_t *cpu, uint32_t va) {
    cpu->vi_diff = intptr_t(va) - intptr_t(uintptr_t(&Entries[0]) / 4);
    cpu->i_pc = &Entries[1];
    cpu->i_npc = &Entries[2];
  }
};

TEST(SparcProgramCounters, SetPcEntersTheRebindStateWithNpcFollowing) {
  CpuPtr cpu = newCpu();
  DecodedPage page;
  page.enter(cpu.get(), 0x40001000);
  EXPECT_EQ(sparc::getPc(cpu.get()), 0x40001004u);
  EXPECT_EQ(sparc::getNPc(cpu.get()), 0x40001008u);

  // Setting pc alone also moves npc, to pc + 4, and leaves the decoded page for the two rebind
  // entries.
  sparc::setPc(cpu.get(), 0x2000);
  EXPECT_EQ(cpu->i_pc, &cpu->RebindPC);
  EXPECT_EQ(cpu->i_npc, &cpu->RebindNPC);
  EXPECT_EQ(sparc::getPc(cpu.get()), 0x2000u);
  EXPECT_EQ(sparc::getNPc(cpu.get()), 0x2004u);
}

TEST(SparcProgramCounters, SetNPcKeepsTheCurrentPc) {
  CpuPtr cpu = newCpu();
  DecodedPage page;
  page.enter(cpu.get(), 0x40001000);
  // The pc existed only as a position in the page, so it has to be worked out before i_pc is moved
  // to RebindPC; otherwise 0x40001004 would be lost.
  sparc::setNPc(cpu.get(), 0x5000);
  EXPECT_EQ(sparc::getPc(cpu.get()), 0x40001004u);
  EXPECT_EQ(sparc::getNPc(cpu.get()), 0x5000u);
  EXPECT_EQ(cpu->i_pc, &cpu->RebindPC);
}

TEST(SparcProgramCounters, OnePastRebindNpcMeansNpcPlusFour) {
  CpuPtr cpu = newCpu();
  cpu->npc = 0x100;
  // A decoy: the position one past RebindNPC must yield npc + 4, which is 0x104, and not this
  // value.
  cpu->BranchTarget = 0xDEAD;
  cpu->i_npc = &cpu->RebindNPC + 1;
  EXPECT_EQ(sparc::getNPc(cpu.get()), 0x104u);
  // i_pc at RebindNPC: the pc is npc.
  cpu->i_pc = &cpu->RebindNPC;
  EXPECT_EQ(sparc::getPc(cpu.get()), 0x100u);
}

TEST(SparcSpr, IdsOfTheCpuInterface) {
  CpuPtr cpu = newCpu();
  struct Case {
    unsigned Id;
    uint64_t Written, Read;
  } cases[] = {
      {0, 0x11, 0x11},           // %y
      {2, 0x1FF, 0x1FF},         // %wim, no mask here
      {3, 0x4000000F, 0x4000000F}, // %tbr, no mask here
      {6, 0xC0000000, 0xC0000000}, // %fsr
      {7, 5, 0},                 // none
  };
  for (const Case &c : cases) {
    // These ids store the value unmasked, unlike setWim and setTbr of the SPARC interface. Id 7
    // names no register, so its write is dropped and it reads as 0.
    sparc::setSpr(cpu.get(), c.Id, c.Written);
    EXPECT_EQ(sparc::getSpr(cpu.get(), c.Id), c.Read) << c.Id;
  }
  // The psr is tested apart because writing it also switches the window: the low five bits of
  // 0x00F000C3 are 3, so gpr_map_win must follow to gpr_map[3].
  sparc::setSpr(cpu.get(), 1, 0x00F000C3);
  EXPECT_EQ(sparc::getSpr(cpu.get(), 1), 0x00F000C3u);
  EXPECT_EQ(cpu->gpr_map_win, cpu->gpr_map[3]);
}

TEST(SparcSpr, PcIdsStoreTheFieldsWithoutRebinding) {
  CpuPtr cpu = newCpu();
  DecodedPage page;
  page.enter(cpu.get(), 0x40001000);
  // Writes go to the pc and npc fields, while reads are worked out from i_pc and i_npc. The new
  // values therefore stay invisible until setPc rebinds.
  sparc::setSpr(cpu.get(), 4, 0x9000);
  sparc::setSpr(cpu.get(), 5, 0x9004);
  EXPECT_EQ(sparc::getSpr(cpu.get(), 4), 0x40001004u);
  EXPECT_EQ(sparc::getSpr(cpu.get(), 5), 0x40001008u);
  EXPECT_EQ(cpu->pc, 0x9000u);
  sparc::setPc(cpu.get(), 0x9000);
  EXPECT_EQ(sparc::getSpr(cpu.get(), 4), 0x9000u);
}

TEST(SparcGpr, CurrentWindowAndG0) {
  CpuPtr cpu = newCpu();
  emu__sparcSetPsr(cpu.get(), 2);
  sparc::setGpr(cpu.get(), 8, 0x1122334455667788ull);
  EXPECT_EQ(sparc::getGpr(cpu.get(), 8), 0x55667788u);
  // Each window adds 16 registers, so register 8 of window 2 lies at 2 * 16 = 32. Only the low 32
  // bits of the written value are kept.
  EXPECT_EQ(cpu->gprs[32], 0x55667788u);
  // Register 0 always reads as zero on SPARC, so the write must have no effect.
  sparc::setGpr(cpu.get(), 0, 5);
  EXPECT_EQ(sparc::getGpr(cpu.get(), 0), 0u);
}

TEST(SparcGprDeathTest, IdsAbove31AreFatal) {
  CpuPtr cpu = newCpu();
  // Each EXPECT_DEATH statement runs in a child process, so one fatal error does not stop the
  // checks after it.
  EXPECT_DEATH(sparc::getGpr(cpu.get(), 32), "invalid reg id");
  EXPECT_DEATH(sparc::setGpr(cpu.get(), 32, 0), "invalid reg id");
  EXPECT_DEATH(sparc::setGpr(cpu.get(), -1, 0), "invalid reg id");
  EXPECT_DEATH(sparc::getAsr(cpu.get(), 32), "invalid asr");
  EXPECT_DEATH(sparc::setAsr(cpu.get(), 32, 0), "invalid asr");
  EXPECT_DEATH(sparc::getWindowedReg(nullptr, 0, 8),
               "requested windowed register from null cpu");
  EXPECT_DEATH(sparc::getWindowedReg(cpu.get(), 0, 32), "invalid register");
}

TEST(SparcIface, WindowedRegisters) {
  CpuPtr cpu = newCpu();
  const vorn_SparcIface &iface = sparc::sparcIface();
  EXPECT_EQ(iface.getWindowCount(cpu.get()), 8);
  emu__sparcSetPsr(cpu.get(), 4);
  iface.setWindowedReg(cpu.get(), 4, 8, 0xAB);
  // Window -1 means the current one, which the psr write above set to 4.
  EXPECT_EQ(iface.getWindowedReg(cpu.get(), -1, 8), 0xABu);
  iface.setWindowedReg(cpu.get(), 3, 8, 0xCD);
  // Neighbouring windows overlap: the outs of window 3 are the ins of window 2, so register 8 of
  // the one is register 24 of the other.
  EXPECT_EQ(iface.getWindowedReg(cpu.get(), 2, 24), 0xCDu);
  EXPECT_EQ(iface.getWindowedReg(cpu.get(), 9, 8), 0xABu) << "9: current";
}

TEST(SparcIface, OutOfRangeWritesTouchNothing) {
  CpuPtr cpu = newCpu();
  // This second CPU serves only as a buffer for the register values before the writes.
  CpuPtr before = newCpu();
  std::memcpy(before->gprs, cpu->gprs, sizeof(cpu->gprs));
  const vorn_SparcIface &iface = sparc::sparcIface();
  iface.setWindowedReg(cpu.get(), 8, 8, 1);
  // Reads take -1 as the current window, but writes refuse it just like window 8, the first one
  // past the end.
  iface.setWindowedReg(cpu.get(), -1, 8, 1);
  iface.setWindowedReg(cpu.get(), 0, 32, 1);
  EXPECT_EQ(std::memcmp(before->gprs, cpu->gprs, sizeof(cpu->gprs)), 0);
  EXPECT_EQ(cpu->g[0], 0u);
  sparc::setFpr32(cpu.get(), 32, 1);
  // A double takes two neighbouring singles, and 31 would need a single 32 that does not exist, so
  // the write is dropped and the read gives 0.
  sparc::setFpr64(cpu.get(), 31, 1);
  EXPECT_EQ(sparc::getFpr64(cpu.get(), 31), 0u);
  EXPECT_EQ(cpu->asr[0], 0u);
}

TEST(SparcIface, MaskedWritesOfTbrAndWim) {
  CpuPtr cpu = newCpu();
  const vorn_SparcIface &iface = sparc::sparcIface();
  // With eight windows only the low eight bits of wim count, so 0x1FF is stored as 0xFF.
  iface.setWim(cpu.get(), 0x1FF);
  EXPECT_EQ(iface.getWim(cpu.get()), 0xFFu);
  // The low four bits of tbr are dropped: 0x4000087F becomes 0x40000870.
  iface.setTbr(cpu.get(), 0x4000087F);
  EXPECT_EQ(iface.getTbr(cpu.get()), 0x40000870u);
  iface.setPsr(cpu.get(), 0x00400081);
  EXPECT_EQ(iface.getPsr(cpu.get()), 0x00400081u);
  iface.setFsr(cpu.get(), 0x12345678);
  EXPECT_EQ(iface.getFsr(cpu.get()), 0x12345678u);
}

// These stubs are never called; the tests only compare their addresses.
void asrHook(void *, uint32_t) {}
void asiHandler(void *, vorn_MemTransaction *) {}

TEST(SparcIface, HandlersAreInstalledOnlyForTheirRange) {
  CpuPtr cpu = newCpu();
  const vorn_SparcIface &iface = sparc::sparcIface();
  // ASR 0 is %y and takes no hooks, so both calls must leave the null entries alone.
  iface.setAsrReadHandler(cpu.get(), 0, asrHook);
  iface.setAsrWriteHandler(cpu.get(), 0, asrHook);
  EXPECT_EQ(cpu->asr_read_handler[0], nullptr);
  EXPECT_EQ(cpu->asr_write_handler[0], nullptr);
  iface.setAsrReadHandler(cpu.get(), 31, asrHook);
  iface.setAsrWriteHandler(cpu.get(), 17, asrHook);
  EXPECT_EQ(cpu->asr_read_handler[31], asrHook);
  EXPECT_EQ(cpu->asr_write_handler[17], asrHook);
  iface.setAsrReadHandler(cpu.get(), 32, asrHook); // ignored, no overrun
  EXPECT_EQ(cpu->asr_write_handler[0], nullptr);

  void *handler = reinterpret_cast<void *>(asiHandler);
  // The arguments are the ASI, then 1 for write or 0 for read. Filling the write slot must leave
  // the read slot of the same ASI empty.
  iface.setAsiHandler(cpu.get(), 0x1C, 1, handler);
  iface.setAsiProbeHandler(cpu.get(), 0x1C, handler);
  EXPECT_EQ(cpu->asi_handler[1][0x1C], asiHandler);
  EXPECT_EQ(cpu->asi_handler[0][0x1C], nullptr);
  EXPECT_EQ(cpu->asi_probe_handler[0x1C], asiHandler);
  iface.setAsiHandler(cpu.get(), 256, 0, handler);
  // The direction can only be 0 or 1, so 2 is refused, as is ASI 256 above.
  iface.setAsiHandler(cpu.get(), 0, 2, handler);
  EXPECT_EQ(cpu->asi_handler[0][0], nullptr);
}

TEST(SparcIface, TheCsrIsMissingAndSaysSoOncePerProcessForReads) {
  // Two CPUs show that the single read warning is not counted per CPU. Since it appears once per
  // process, no test that runs earlier in the same process may read the CSR.
  CpuPtr a = newCpu(), b = newCpu("cpu1");
  eventtest::LogCapture log;
  const vorn_SparcIface &iface = sparc::sparcIface();
  EXPECT_EQ(iface.getCsr(a.get()), 0u);
  EXPECT_EQ(iface.getCsr(b.get()), 0u);
  EXPECT_EQ(iface.getCsr(a.get()), 0u);
  EXPECT_EQ(log.count(voLL_Warning, "no CSR available"), 1u);
  // Writes have no such limit, so each of the two logs its own error.
  iface.setCsr(a.get(), 1);
  iface.setCsr(b.get(), 1);
  EXPECT_EQ(log.count(voLL_Error, "no CSR available"), 2u);
}

TEST(SparcTraps, EnableAndDisableFlipEt) {
  CpuPtr cpu = newCpu();
  sparc::enableTraps(cpu.get());
  EXPECT_EQ(emu__sparcGetPsrEt(cpu.get()), 1u);
  sparc::disableTraps(cpu.get());
  EXPECT_EQ(emu__sparcGetPsrEt(cpu.get()), 0u);
}

} // namespace
} // namespace sparc_register_access_test
