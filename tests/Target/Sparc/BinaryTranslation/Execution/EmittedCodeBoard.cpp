//===- EmittedCodeBoard.cpp - Host code made by the translator, run -------===//

#include "EmittedCodeBoard.h"

#include "Target/Sparc/BinaryTranslation/Decoder.h"
#include "Target/Sparc/BinaryTranslation/TranslatorInstallation.h"
#include "Target/Sparc/SparcTranslatedEntry.h"

#include "vorn/Memory/CodeFragment.h"
#include "vorn/Memory/CodeFragmentManager.h"
#include "vorn/Interfaces.h"
#include "vorn/Memory/PDCIface.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Objsys.h"

#include <csetjmp>
#include <cstddef>
#include <cstring>

using namespace asmjit;

namespace vorn {
namespace bttest {

namespace {

// Builds host code through the processor's one Runtime and runs it via the entry stub. Hand-made
// code goes through begin, then emitBlock or direct emission, then finish and run, in that order,
// because begin resets the Runtime that the later steps fill. Guest words instead go from
// runTranslated through translatedBlock and runBlock to run. Both paths end in run, which tells a
// normal return from a long jump out and records either in an Outcome.
constexpr uint64_t BoardCodeBytes = 64 * 1024;

// The operand is relative to rdi, which holds the cpu_t pointer in emitted code; n = 2 addresses
// the word 8 bytes past g.
x86::Mem boardGlobal(unsigned n) {
  return x86::dword_ptr(x86::rdi, int32_t(offsetof(cpu_t, g) + 4 * n));
}

} // namespace

void emitIncrementG1(emugen::Runtime &rt, emugen::InstructionState &) {
  rt.assembler.inc(boardGlobal(1));
}

void emitTrap10(emugen::Runtime &rt, emugen::InstructionState &state) {
  rt.target.emitCpuUpdateForCall(state);
  rt.spillBeforeCall(0);
  rt.emitCall(state, rt.target.getTrapFunc(10), 10);
  rt.restoreAfterCall(0);
}

// Reads branchInfo and branchInstr, which emitBlock sets just before it calls the emitter.
void emitBranchOnG2(emugen::Runtime &rt, emugen::InstructionState &state) {
  const emugen::InstructionInfo &record = *state.branchInfo;
  // The cast to int32_t keeps backward transfers negative when widened: 0xfffffff4 becomes -12,
  // not 4294967284.
  int64_t displacement =
      int32_t(record.branchTargetDecode(0, state.branchInstr));
  if (record.has(emugen::II_Always)) {
    rt.branchRelative(state, displacement);
    return;
  }
  if (record.has(emugen::II_Never)) {
    rt.fallThrough(state);
    return;
  }
  Label notTaken = rt.assembler.newLabel();
  rt.assembler.cmp(boardGlobal(2), 0);
  rt.assembler.je(notTaken);
  rt.branchRelative(state, displacement);
  rt.assembler.bind(notTaken);
  rt.fallThrough(state);
}

// Returns a changed copy, so the decoder's own record keeps its emitter. An Instr and the state
// hold only pointers to the copy, so the caller must keep it alive while the block is emitted.
emugen::InstructionInfo recordWith(uint32_t word, emugen::EmitFunction emit) {
  const emugen::InstructionInfo *found = emugen::decode(0, word);
  EXPECT_NE(found, nullptr) << std::hex << word;
  emugen::InstructionInfo record = found ? *found : emugen::InstructionInfo{};
  record.emit = emit;
  record.size = 4;
  return record;
}

void EmittedCodeBoard::SetUp() {
  // Comes before the base SetUp so that the processor made there owns a Runtime.
  emugen::installTranslator();
  ASSERT_NO_FATAL_FAILURE(TranslatedCodeBoard::SetUp());
  Rt = static_cast<emugen::Runtime *>(Cpu->RT);
  ASSERT_NE(Rt, nullptr);
  ASSERT_NE(Rt->fragments, nullptr);
}

emugen::InstructionState EmittedCodeBoard::begin(uint32_t pa) {
  Rt->reset();
  Rt->blockVa = pa;
  // Labels belong to the code being assembled, so they are made anew after each reset; finish
  // binds them.
  Rt->exitNotTakenSlot = Rt->assembler.newLabel();
  Rt->exitTakenSlot = Rt->assembler.newLabel();
  return emugen::InstructionState(pa);
}

// Needs at least one instruction, since the exit takes the last record. A branch ends the loop:
// its emitter gets the delay slot through the state, and later entries are not emitted here.
void EmittedCodeBoard::emitBlock(emugen::InstructionState &state,
                                 const std::vector<Instr> &instrs) {
  Rt->emitBlockStart(uint32_t(instrs.size()), state.blockPa);
  for (size_t i = 0; i < instrs.size(); ++i) {
    const emugen::InstructionInfo &record = *instrs[i].Record;
    state.npcOffset += 4;
    state.instr = instrs[i].Word;
    state.instrIndex = i;
    state.info = &record;
    Rt->emitInstrStart(record, state);
    if (record.has(emugen::II_Branch)) {
      state.branchOffset = state.pcOffset;
      state.hasBranch = true;
      state.branchInstr = instrs[i].Word;
      state.branchInfo = &record;
      if (i + 1 < instrs.size()) {
        state.delaySlotInfo = instrs[i + 1].Record;
        state.delaySlotInstr = instrs[i + 1].Word;
      }
      record.emit(*Rt, state);
      return;
    }
    record.emit(*Rt, state);
    state.pcOffset += 4;
  }
  // For a block at page offset 0x40 with three instructions, pc gets 0x4c and npc 0x50. The sum is
  // not masked again, so a block ending with its page gives 0x1000.
  uint32_t page = uint32_t(state.blockPa & 0xfff);
  Rt->target.emitWritePc(page + uint32_t(state.pcOffset));
  Rt->target.emitWriteNPc(page + uint32_t(state.pcOffset) + 4);
  Rt->emitUpdatePcBaseRelative(state.blockPa, int64_t(state.pcOffset));
  Rt->emitBlockEnd(*instrs.back().Record, state, false, false);
}

uint8_t *EmittedCodeBoard::finish() {
  // Still emits code, so it must precede the layout and relocation below.
  Rt->emitExitSlots();
  EXPECT_EQ(Rt->code.flatten(), kErrorOk);
  EXPECT_EQ(Rt->code.resolveUnresolvedLinks(), kErrorOk);
  uint8_t *data = memory::CodeFragmentManager::allocRaw(BoardCodeBytes, true);
  EXPECT_NE(data, nullptr);
  EXPECT_EQ(Rt->code.relocateToBase(uint64_t(uintptr_t(data))), kErrorOk);
  EXPECT_LE(Rt->code.codeSize(), BoardCodeBytes);
  EXPECT_EQ(Rt->code.copyFlattenedData(data, BoardCodeBytes), kErrorOk);
  return data;
}

uint32_t EmittedCodeBoard::assemble(const char *text) {
  return vorn_assemble(&Cpu->Super.Super.Super, text);
}

Outcome EmittedCodeBoard::runTranslated(const std::vector<uint32_t> &words,
                                        int64_t steps) {
  constexpr uint32_t Unimp = 0;
  for (size_t i = 0; i < words.size(); ++i)
    setPhys(CodePage + 4 * uint32_t(i), words[i]);
  // Word 0 bounds the block: after three words it lies at CodePage + 12.
  setPhys(CodePage + 4 * uint32_t(words.size()), Unimp);
  return runBlock(translatedBlock(), steps, steps + 1000000);
}

memory::CodeFragment *EmittedCodeBoard::translatedBlock() {
  Rt->translate(CodePage, CodePage, 1024);
  memory::CodeFragment *f =
      Rt->fragments->findFragment(int(Cpu->Super.CPUId), CodePage);
  EXPECT_TRUE(f && f->Code.Data) << "no block";
  return f && f->Code.Data ? f : nullptr;
}

// A null fragment gives an empty Outcome, whose zero Trap looks like a clean run; the failure was
// already recorded by translatedBlock.
Outcome EmittedCodeBoard::runBlock(memory::CodeFragment *f, int64_t steps,
                                   int64_t nextEvent) {
  if (!f)
    return Outcome();
  // run takes the page for the entry stub from pc, so pc must be set first.
  Cpu->pc = CodePage;
  Cpu->npc = CodePage + 4;
  Cpu->Super.BlockSteps = steps;
  Cpu->Super.Super.Steps = steps;
  // Another thread may lower it meanwhile, as an event posted from there
  // does.
  __atomic_store_n(&Cpu->Super.Super.NextEvent, nextEvent, __ATOMIC_RELAXED);
  Cpu->Super.State = voCS_Nominal;
  return run(f->Code.Data);
}

void EmittedCodeBoard::emitExit() {
  Rt->assembler.mov(x86::eax, 0);
  Rt->assembler.jmp(Imm(reinterpret_cast<void *>(&__emu__exit_bt_mode)));
}

// Calls begin, which discards any block still being emitted, so finish that one first.
void EmittedCodeBoard::installStandIn(uint32_t pa, unsigned global) {
  begin(pa);
  Rt->assembler.mov(
      x86::dword_ptr(x86::rdi, int32_t(offsetof(cpu_t, g) + 4 * global)), 7);
  Rt->target.emitWriteAbsolutePcNPc(pa);
  emitExit();
  uint8_t *marker = finish();
  vorn_PDCIface *pdc = static_cast<vorn_PDCIface *>(
      vorn_getInterface(&Ms->Super, "PDCIface", 0));
  ASSERT_NE(pdc, nullptr);
  pdc->installTrampolineForCpu(&Ms->Super, int(Cpu->Super.CPUId), pa,
                               reinterpret_cast<void (*)(void *)>(marker));
}

Outcome EmittedCodeBoard::run(uint8_t *code) {
  Outcome out;
  int left = vorn_setjmp(&Cpu->Super.jmpbuf);
  if (left == 0) {
    // out is first written once the stub has returned, so a long jump back finds its initial
    // values intact.
    out.Result = kvorn__dotramp(Cpu, atc(), Cpu->pc & 0xfffff000u, code);
    return out;
  }
  out.Left = left;
  // An event is no trap: the trap fields stay 0 and the PSR is left alone.
  if (left == voCER_Event)
    return out;
  // The trap type is bits 4 to 11 of tbr: low bits 0x070 give 7.
  out.Trap = (Cpu->tbr >> 4) & 0xff;
  out.TrapPc = __emu_getgpr(Cpu, 17);
  out.TrapNpc = __emu_getgpr(Cpu, 18);
  out.TrapPsr = sparc::getPsr(Cpu);
  // Comes last because it replaces the window pointer, through which %l1 and %l2 were read, and
  // the icc. Setting ET lets a later run trap again.
  emu__sparcSetPsr(Cpu, PsrS | PsrEt);
  return out;
}

} // namespace bttest
} // namespace vorn
