//===- SparcTranslatorBench.cpp - Cost and speed of the SPARC translator --===//
//
// A LEON5 over RAM in the memory plug-in, with the translator installed:
//   - translation cost: host time per block and per instruction of
//     translating a 20-instruction block of integer code again and again
//     (its fragment cleared between rounds);
//   - MIPS of three loops with translation on (threshold 16) and off, in
//     the same run: the integer loop of the interpreter benchmark, a
//     floating-point loop (single and double adds, multiplies, a divide and
//     conversions on finite values) and a load/store loop (every width,
//     signed and unsigned, on one data page, so every access hits the ATC);
//   - the run time's own share, with a stand-in emitter (one host add per
//     instruction): the cost of making and installing a block of 20, and
//     the MIPS of such a block chained to itself (prologue, event check and
//     exit slot once per 21 steps).
// Instructions whose emitters are not written stay with the interpreter:
// the cost line says how many instructions a block really took.
// Pin it to one core: taskset -c N build/bench/SparcTranslatorBench
// With the argument "translation" it measures the translation cost alone,
// as a profiler wants it (perf record, valgrind --tool=callgrind).
//
//===----------------------------------------------------------------------===//

#include "BenchBoard.h"
#include "MemoryPluginLoader.h"

#include "Target/Common/CpuOperations.h"
#include "Target/Common/Runtime/Translator.h"
#include "Target/Sparc/BinaryTranslation/Decoder.h"
#include "Target/Sparc/BinaryTranslation/InstructionState.h"
#include "Target/Sparc/SparcTranslatedEntry.h"
#include "Target/Sparc/BinaryTranslation/TranslatorInstallation.h"
#include "Target/Sparc/Leon5/Leon5Cpu.h"
#include "Target/Sparc/Sparc32Isa.h"
#include "Target/Sparc/SparcRegisterAccess.h"
#include "Target/Sparc/SparcAtc.h"
#include "Target/Sparc/SparcRegisters.h"

#include "vorn/BinaryTranslationIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Memory/CodeFragment.h"
#include "vorn/Memory/CodeFragmentManager.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Objsys.h"
#include "vorn/Propval.h"

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using benchboard::Clock;
using benchboard::seconds;
constexpr uint32_t Base = 0x40000000, Size = 0x100000;
constexpr uint64_t Frequency = 50000000;

struct Machine {
  vorn_Object *Ms, *Ram;
  cpu_t *Cpu;

  Machine() {
    vorn_Object *o = benchboard::createBoard("Leon5", Base, Size, Ms, Ram);
    Cpu = vorn::sparc::sparcCpu(o);
    vorn::cpu::setFreqD(Cpu, double(Frequency));
  }
  ~Machine() { vorn_objsysClearObjects(); }

  emugen::Runtime &runtime() { return *static_cast<emugen::Runtime *>(Cpu->RT); }
  void load(uint32_t addr, const std::vector<std::string> &lines) {
    benchboard::loadLines(Ms, addr, lines, vorn::sparc::sparc32Isa::assemble);
  }
  void start(uint32_t pc) {
    vorn::sparc::setPc(Cpu, pc);
    vorn::sparc::setSpr(Cpu, 1, PsrS | PsrEf);
  }
  int64_t steps() const { return Cpu->Super.Super.Steps; }
};

// The interpreter benchmark's loop: a load, an add, a store, a counter and
// the branch back.
const std::vector<std::string> IntegerLoop = {
    "sethi 0x100040, %o0", // %o0 = 0x40010000
    "or %g0, 0, %o2",
    "ld [ %o0 + 0 ], %o1", "add %o1, 1, %o1", "st %o1, [ %o0 + 0 ]",
    "add %o2, 1, %o2",     "subcc %o2, %g0, %g0", "bne -5",
    "xor %o1, %o2, %o3"};

// Single and double arithmetic on 1.0 and 0.5 (floating-point translation
// switched on), which stay finite and
// normal: the host's results are the SPARC ones without a routine.
const std::vector<std::string> FloatLoop = {
    "sethi 0x100040, %o0", "sethi 0xfe000, %o3", // 1.0f
    "st %o3, [ %o0 + 0 ]", "sethi 0xfc000, %o3", // 0.5f
    "st %o3, [ %o0 + 4 ]", "ld [ %o0 + 0 ], %f0", "ld [ %o0 + 4 ], %f1",
    "fstod %f0, %f6", "fstod %f1, %f8", "or %g0, 0, %o2",
    // The loop starts with an integer form: the target of a branch to a
    // floating-point form gets no profile counter.
    "add %o2, 1, %o2", "fadds %f0, %f1, %f2", "fmuls %f2, %f1, %f3",
    "fsubs %f3, %f1, %f4", "faddd %f6, %f8, %f10", "fmuld %f10, %f8, %f12",
    "fdivd %f12, %f6, %f14", "fdtos %f14, %f5", "subcc %o2, %g0, %g0", "bne -9",
    "fmovs %f5, %f16"};

// Words, halfwords, bytes and a doubleword loaded and stored on the data
// page; the ATC holds that page from the first iteration on.
const std::vector<std::string> MemoryLoop = {
    "sethi 0x100040, %o0", "or %g0, 0, %o2",
    "ld [ %o0 + 0 ], %o1",   "add %o1, 1, %o1",     "st %o1, [ %o0 + 0 ]",
    "lduh [ %o0 + 2 ], %o3", "sth %o3, [ %o0 + 6 ]", "ldsb [ %o0 + 3 ], %o4",
    "stb %o4, [ %o0 + 9 ]",  "ldd [ %o0 + 0 ], %o4", "std %o4, [ %o0 + 16 ]",
    "ldub [ %o0 + 17 ], %o3", "add %o2, 1, %o2",    "subcc %o2, %g0, %g0",
    "bne -12",               "ldsh [ %o0 + 18 ], %o3"};

void translationCost() {
  Machine m;
  std::vector<std::string> block;
  for (int i = 0; i < 9; ++i) {
    block.push_back("add %g1, 1, %g1");
    block.push_back("or %g2, %g1, %g3");
  }
  block.push_back("subcc %g1, 100, %g0");
  block.push_back("bne -19");
  block.push_back("sethi 0, %g0");
  m.load(Base + 0x1000, block);
  m.start(Base + 0x1000);
  emugen::Runtime &rt = m.runtime();
  const uint64_t pa = Base + 0x1000;
  rt.translate(uint32_t(pa), pa, 1024);
  uint64_t took = m.Cpu->Super.Stats.TranslatedInstructions;
  const int rounds = 20000;
  auto t0 = Clock::now();
  for (int r = 0; r < rounds; ++r) {
    rt.fragments->clearPageFragments(int(m.Cpu->Super.CPUId), pa);
    rt.translate(uint32_t(pa), pa, 1024);
  }
  auto t1 = Clock::now();
  double perBlock = seconds(t0, t1) / rounds * 1e6;
  std::printf("translation of a %zu-instruction block: %.2f us per block, "
              "%.3f us per instruction fetched (%llu instructions taken "
              "into the block)\n",
              block.size(), perBlock, perBlock / double(block.size()),
              static_cast<unsigned long long>(took));
}

double loopMips(const char *name, const std::vector<std::string> &loop,
                bool translated) {
  Machine m;
  vorn_BinaryTranslationControlIface *bt =
      static_cast<vorn_BinaryTranslationControlIface *>(vorn_getInterface(
          &m.Cpu->Super.Super.Super, "BinaryTranslationIface", 0));
  if (bt && !translated)
    bt->disableBinaryTranslator(m.Cpu);
  // Floating-point forms are translated only when switched on, as
  // "enable-floating-point-translation" does.
  m.runtime().noFloatingPoint = false;
  // The loop is entered by falling into it, not by a call: its backward
  // branch's target is the only place a counter can make it hot.
  m.Cpu->ProfileOnPageBranchTargets = 1;
  m.load(Base, loop);
  m.start(Base);
  vorn::cpu::step(m.Cpu, 100000); // warm: decode, profile, translate
  const uint64_t n = 200000000;
  int64_t before = m.steps();
  auto t0 = Clock::now();
  vorn_CpuExitReason r = vorn::cpu::step(m.Cpu, n);
  auto t1 = Clock::now();
  double s = seconds(t0, t1);
  uint32_t word = 0;
  vorn_memoryReadPhys32(m.Ms, 0x40010000, &word);
  double mips = double(m.steps() - before) / s / 1e6;
  std::printf("%s loop, translation %s: %.0f MIPS (%lld steps in %.3f s, "
              "exit %d, counter %u, %llu blocks translated)\n",
              name, translated ? "on" : "off", mips,
              static_cast<long long>(m.steps() - before), s, int(r), word,
              static_cast<unsigned long long>(
                  m.Cpu->Super.Stats.GeneratedBlocks));
  return mips;
}

void standIn(emugen::Runtime &rt, emugen::InstructionState &) {
  rt.assembler.add(asmjit::x86::dword_ptr(asmjit::x86::rdi,
                                          int32_t(offsetof(cpu_t, g) + 4)),
                   1);
}

void standInBranch(emugen::Runtime &rt, emugen::InstructionState &state) {
  rt.branchRelative(state,
                    int32_t(state.branchInfo->branchTargetDecode(
                        0, state.branchInstr)));
}

/// A block of 20 stand-ins and a ba back to its start (with a stand-in in
/// its delay slot) at pa, installed as block translation installs.
void installStandInBlock(Machine &m, uint64_t pa) {
  static const uint32_t ba = 0x10800000 | (uint32_t(-20) & 0x3fffff);
  static emugen::InstructionInfo add = [] {
    emugen::InstructionInfo r = *emugen::decode(0, 0x82006001);
    r.emit = standIn;
    return r;
  }();
  static emugen::InstructionInfo branch = [] {
    emugen::InstructionInfo r = *emugen::decode(0, ba);
    r.emit = standInBranch;
    return r;
  }();
  emugen::Runtime &rt = m.runtime();
  rt.reset();
  rt.blockVa = uint32_t(pa);
  rt.exitNotTakenSlot = rt.assembler.newLabel();
  rt.exitTakenSlot = rt.assembler.newLabel();
  const uint32_t n = 22;
  rt.emitBlockStart(n, pa);
  emugen::InstructionState state(pa);
  for (uint32_t i = 0; i < 21; ++i) {
    const emugen::InstructionInfo &r = i == 20 ? branch : add;
    state.npcOffset += 4;
    state.instrIndex = i;
    state.info = &r;
    rt.emitInstrStart(r, state);
    if (i == 20) {
      state.branchOffset = state.pcOffset;
      state.branchInstr = ba;
      state.branchInfo = &branch;
      state.delaySlotInfo = &add;
      state.delaySlotInstr = 0x82006001;
      state.hasBranch = true;
    }
    r.emit(rt, state);
    state.pcOffset += 4;
  }
  rt.installBlock(state, &branch, n, true, false);
}

void runtimeShare() {
  Machine m;
  m.start(Base + 0x3000);
  emugen::Runtime &rt = m.runtime();
  const uint64_t pa = Base + 0x3000;
  int cpuId = int(m.Cpu->Super.CPUId);
  const int rounds = 20000;
  auto t0 = Clock::now();
  for (int r = 0; r < rounds; ++r) {
    rt.fragments->clearPageFragments(cpuId, pa);
    installStandInBlock(m, pa);
  }
  auto t1 = Clock::now();
  double perBlock = seconds(t0, t1) / rounds * 1e6;
  std::printf("stand-in block of 22 instructions made and installed: %.2f us "
              "per block, %.3f us per instruction\n",
              perBlock, perBlock / 22);

  vorn::memory::CodeFragment *f = rt.fragments->findFragment(cpuId, pa);
  const int64_t steps = 400000000;
  m.Cpu->Super.Super.Steps = 0;
  m.Cpu->Super.Super.NextEvent = steps;
  auto t2 = Clock::now();
  uint32_t result = kvorn__dotramp(m.Cpu, emu__currentAtc(m.Cpu),
                                   uint32_t(pa) & 0xfffff000u, f->Code.Data);
  auto t3 = Clock::now();
  double s = seconds(t2, t3);
  std::printf("stand-in block chained to itself: %.0f MIPS (%lld steps in "
              "%.3f s, result %u)\n",
              double(m.Cpu->Super.Super.Steps) / s / 1e6,
              static_cast<long long>(m.Cpu->Super.Super.Steps), s, result);
}

} // namespace

int main(int argc, char **argv) {
  loadMemoryPlugin();
  emugen::installTranslator();
  vorn::sparc::leon5::registerClass();
  translationCost();
  if (argc > 1 && std::string(argv[1]) == "translation")
    return 0;
  runtimeShare();
  loopMips("integer", IntegerLoop, false);
  loopMips("integer", IntegerLoop, true);
  loopMips("floating-point", FloatLoop, false);
  loopMips("floating-point", FloatLoop, true);
  loopMips("load/store", MemoryLoop, false);
  loopMips("load/store", MemoryLoop, true);
  return 0;
}
