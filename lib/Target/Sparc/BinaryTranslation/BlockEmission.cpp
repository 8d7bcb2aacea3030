//===- BlockEmission.cpp - Prologue, instruction hooks and block exits ----===//
//
// A block's code is its prologue, its instructions, its exits, padding to
// 16 bytes and then the two 8-byte exit slots (not taken, taken), which
// hold the address the exit goes to: its way out of translated code until
// linking rewrites a slot with a neighbour's code address. Every exit
// jumps through a slot, so that linking changes data, never code; only the
// prologue's early exit and the exit to a run-time target jump to the exit
// routine directly. An exit to another page looks the target's pre-decoded slot up
// and enters its translated code when a trampoline is there.
//
// An exit through a slot stores pc and npc only on its way out, in a stub
// of the cold section that the unlinked slot holds (then the routine
// __emu__exit_bt_mode_normal): a linked neighbour needs neither, as every
// block stores pc and npc itself before anything reads them, and its
// prologue stores its own start when it leaves at once for an event. An
// exit to a run-time target likewise stores them on every way but the jump
// into the target's translated code.
//
// What the exits through a slot leave in host registers, clean, is handed
// to the block the slot links to: one translated after them that reads
// those first loads them at its linked entry, and an exit whose registers
// agree enters past the loads (CodeFragment::HeldEntry).
//
//===----------------------------------------------------------------------===//

#include "Target/Common/Runtime/Translator.h"

#include "Target/Sparc/BinaryTranslation/TargetHelpers.h"
#include "Target/Sparc/Interpreter/Profiling.h"
#include "Target/Sparc/Interpreter/Tracing.h"
#include "Target/Sparc/SparcTranslatedEntry.h"

#include <algorithm>
#include <cstdio>

using namespace asmjit;

namespace emugen {

namespace {

/// The live registers of an exit's slot lookup: everything but rdx and r8.
constexpr uint64_t kExitLookupLive = 0xf7;

size_t statOffset(size_t counter) {
  return offsetof(cpu_t, Super.Stats) + counter;
}

void *exitRoutine() { return reinterpret_cast<void *>(&__emu__exit_bt_mode); }

template <class F> void *address(F *f) { return reinterpret_cast<void *>(f); }

} // namespace

void Runtime::emitBlockStart(uint32_t count, uint64_t pa) {
  x86::Assembler &a = assembler;
  liveFlagsInstr = -1;
  // Translated code has the window's addresses in windowOutsReg and
  // windowInsReg from its entry on (kvorn__dotramp) wherever it goes, so
  // a block loads them only after a call out that may move the window. An
  // exit to itself enters past the loads of the registers its loop head
  // holds.
  target.reloadWindowMapAfterCalls();
  linkedEntry = a.newLabel();
  assembler.markEntry(linkedEntry);
  a.bind(linkedEntry);
  x86::Gp stepsHost = regalloc.mapColor(RS_64, unsigned(target.StepsHost));
  if (target.stepsInRecord)
    a.mov(cpuQword(kStepsOffset), stepsHost);
  target.startAtcHints(loop.active);
  if (target.pageRun.count)
    target.claimPageRunHints();
  if (target.storeForwards.count)
    target.claimStoreForwardHints();
  // A block that another block's exit enters with its first reads in host
  // registers loads them here on every other way in.
  bool handedOver = !loop.active && takesHandOff();
  if (loop.active || handedOver) {
    HeldRegisters &held = target.held;
    held.setTable(loop.active ? loop.head : block.entry);
    for (unsigned n = 1; n < HeldRegisters::GuestCount; ++n)
      if (held.holder(n) != HeldRegisters::None) {
        target.emitGprLoad(regalloc.mapColor(RS_32, unsigned(held.holder(n))),
                           n);
        held.touched = uint16_t(held.touched | 1u << held.holder(n));
      }
  }
  if (handedOver) {
    heldEntry = a.newLabel();
    assembler.markEntry(heldEntry);
    a.bind(heldEntry);
  }
  target.stepsBias = int32_t(count);
  x86::Gp steps = x86::rax;
  if (target.stepsHost >= 0) {
    // The loop counts its steps in a register of its own, biased so that
    // the head compares it as it is.
    steps = stepsHost;
    a.add(steps, int32_t(count));
  }
  if (loop.active && (target.icc.slotted || target.icc.deferred))
    target.emitIccEntry();
  target.emitYEntry();
  if (target.pageRun.count)
    a.mov(x86::qword_ptr(x86::rbp, BTTargetInfo::RunLimitSlot), 0);
  loopEntry = a.newLabel();
  assembler.markEntry(loopEntry);
  a.bind(loopEntry);
  bool logs = logBlockEntries || traceBlock || traceInstructions;
  // The steps after the block, which the check compares.
  bool added = target.stepsHost < 0 && !target.stepsInRecord && !logs;
  if (added)
    a.lea(x86::rax, x86::ptr(stepsHost, int32_t(count)));
  else if (target.stepsHost < 0 && target.stepsInRecord)
    a.mov(x86::rax, cpuQword(kStepsOffset));
  else if (target.stepsHost < 0)
    a.mov(x86::rax, stepsHost);
  // BlockSteps is stored by each call out (emitCpuUpdateForCall), and here
  // only for the logs, which show it and Steps.
  if (logs) {
    a.mov(cpuQword(kBlockStepsOffset), x86::rax);
    target.emitStepsToRecord();
  }
  if (logBlockEntries || (traceBlock && pa == traceBlockPa)) {
    a.mov(cpuQword(statOffset(offsetof(vorn_ExecutionStatistics,
                                       LastBlockPageVA))),
          x86::rdx);
    a.mov(x86::rax, pa);
    a.mov(cpuQword(statOffset(offsetof(vorn_ExecutionStatistics,
                                       LastBlockPA))),
          x86::rax);
    spillBeforeCall(0);
    a.call(Imm(address(&kvorn__logLastBlock)));
    restoreAfterCall(0);
  }
  Label leave = a.newLabel();
  if (logBlockEntries || (traceBlock && pa == traceBlockPa))
    a.mov(x86::rax, cpuQword(kStepsOffset));
  if (target.stepsHost < 0 && !added)
    a.add(x86::rax, int32_t(count));
  if (target.pageRun.count) {
    target.emitPageRunCheck(steps, loop.head, leave);
  } else {
    a.cmp(steps, cpuQword(kNextEventOffset));
    a.ja(leave);
  }
  // A link from another block enters with pc and npc not stored.
  Section *hot = enterColdSection();
  a.bind(leave);
  target.emitHeldWriteBack(false);
  target.emitIccOut();
  // rax is free on the ways out of translated code, rcx on an exit.
  target.emitYOut(x86::rax);
  if (target.stepsHost >= 0)
    target.emitStepsFromHost(0);
  else if (target.stepsInRecord)
    a.mov(stepsHost, cpuQword(kStepsOffset));
  target.emitPcNPcNow(unsigned(pa & 0xfff), unsigned(pa & 0xfff) + 4);
  a.mov(x86::eax, 1);
  a.jmp(Imm(exitRoutine()));
  a.section(hot);
  if (countExecutedBlocks)
    target.emitCount(offsetof(vorn_ExecutionStatistics,
                              ExecutedTranslatedBlocks));
}

void Runtime::emitInstrStart(const InstructionInfo &record,
                             InstructionState &state) {
  if (perBlockJitTiming)
    std::fprintf(stderr, "\tinstruction %s\n", record.name);
  if (countExecutedInstructions)
    target.emitCount(offsetof(vorn_ExecutionStatistics,
                              ExecutedTranslatedInstructions));
  if (traceInstructions && state.blockPa == traceInstructionsPa) {
    liveFlagsInstr = -1;
    target.emitStepsToRecord();
    spillBeforeCall(0);
    assembler.call(Imm(address(&kvorn__logInstrStart)));
    restoreAfterCall(0);
  }
}

void Runtime::HandOff::add(const HeldRegisters::Table &at) {
  if (ways++ == 0) {
    table = at;
    return;
  }
  for (unsigned g = 0; g < HeldRegisters::GuestCount; ++g)
    if (table.host[g] != at.host[g])
      table.host[g] = HeldRegisters::None;
}

HeldRegisters::Table Runtime::handOffTable() const {
  // Only clean values in the registers that no exit or entry writes.
  const HeldRegisters &held = target.held;
  HeldRegisters::Table table;
  for (unsigned g = 1; g < HeldRegisters::GuestCount; ++g) {
    int host = held.holder(g);
    if (host != HeldRegisters::None && HeldRegisters::holdable(unsigned(host)) &&
        host != BTTargetInfo::StepsHost && host != held.spare &&
        !held.isDirty(g))
      table.host[g] = int8_t(host);
  }
  return table;
}

bool Runtime::takesHandOff() const {
  if (block.stepsInRecord || block.holdsNothing || logBlockEntries ||
      traceBlock || traceInstructions)
    return false;
  for (unsigned g = 1; g < HeldRegisters::GuestCount; ++g)
    if (block.entry.host[g] != HeldRegisters::None)
      return true;
  return false;
}

void Runtime::emitCrossPageEntry(InstructionState &state,
                                 Label notTranslated) {
  x86::Assembler &a = assembler;
  exitLookedUp = true;
  emitPendingPcNPc();
  a.mov(x86::eax, cpuDword(kPcOffset));
  // With an event due before the next instruction, a fetch that misses,
  // which may trap, is the run loop's after the event.
  target.emitMemFetchIR(state, RS_64, x86::rax, x86::eax, kExitLookupLive,
                        false, x86::Gp(), false, notTranslated);
  a.cmp(x86::dword_ptr(x86::rax, offsetof(ext_ir_t, inst.target)),
        int32_t(uint32_t(target.pseudoTrampoline)));
  a.jne(notTranslated);
  a.jmp(x86::qword_ptr(x86::rax, offsetof(ext_ir_t, extpar)));
}

void Runtime::emitBlockEnd(const InstructionInfo &, InstructionState &state,
                           bool taken, bool second, bool back,
                           bool marksIcc) {
  x86::Assembler &a = assembler;
  // The way back leaves icc in the slot for the loop head; its stub, the
  // way out when the loop's link to itself is undone, takes it from there.
  if (!back) {
    target.iccToRecord();
    target.emitYOut(x86::rax);
  }
  // StepsHost (or the record's Steps) is the block's start here, or the
  // loop's count, which the way back advances for the head.
  int32_t done = int32_t(state.instrIndex + 1);
  if (target.stepsHost < 0 && back && target.stepsInRecord)
    a.add(cpuQword(kStepsOffset), done);
  else if (target.stepsHost < 0)
    target.emitStepsAdvance(done);
  else if (back)
    a.add(regalloc.mapColor(RS_64, unsigned(target.stepsHost)), done);
  else
    target.emitStepsFromHost(done);
  if (marksIcc)
    a.mov(x86::ptr(x86::rbp, BTTargetInfo::IccSlot, 8),
          regalloc.mapColor(RS_64, unsigned(target.stepsHost)));

  Label exit = a.newLabel();
  (taken ? state.takenExitLabel : state.notTakenExitLabel) = exit;
  a.bind(exit);
  Label toSlot = a.newLabel();
  Label slot = taken ? exitTakenSlot : exitNotTakenSlot;

  if (logBlockEntries || (traceBlock && state.blockPa == traceBlockPa)) {
    emitPendingPcNPc();
    target.emitStepsToRecord();
    spillBeforeCall(0);
    a.mov(x86::rsi, x86::qword_ptr(slot));
    a.call(Imm(address(&kvorn__logExitBlockToTramp)));
    restoreAfterCall(0);
  }

  uint32_t branchPage = uint32_t((state.blockPa & 0xfff) + state.branchOffset);
  if (taken && second && chainBlocks &&
      ((branchPage ^ (branchPage + uint32_t(state.branchDisplacement))) &
       0xfffff000u)) {
    emitCrossPageEntry(state, toSlot);
    uint32_t branchVa = uint32_t(blockVa + state.branchOffset);
    target.installProfileForCallTarget(
        branchVa, branchVa + uint32_t(state.branchDisplacement));
  }
  // A way that runs off the end of the page goes on into the next page's
  // code, as one past a branch in the page's last two words does.
  bool offPageFall = block.offPageFall;
  block.offPageFall = false;
  if (!taken && chainBlocks && offPageFall) {
    emitCrossPageEntry(state, toSlot);
    uint32_t nextVa = uint32_t(blockVa + state.pcOffset);
    target.installProfileForCallTarget(nextVa - 4, nextVa);
  } else if (!taken && chainBlocks &&
             (branchPage == 0xff8 || branchPage == 0xffc)) {
    emitCrossPageEntry(state, toSlot);
    uint32_t branchVa = uint32_t(blockVa + state.branchOffset);
    target.installProfileForCallTarget(branchVa,
                                       branchVa + 4 + 4 * uint32_t(second));
  }
  // An unlinked slot holds the way out: the exit that makes the result 0,
  // after the stores of pc and npc when they are still to be made.
  a.bind(toSlot);
  // A way that looked a target up on another page, or called out to a
  // log, hands over nothing.
  bool handsOver = !back && !exitLookedUp &&
                   !(logBlockEntries ||
                     (traceBlock && state.blockPa == traceBlockPa));
  exitLookedUp = false;
  (taken ? takenHandOff : notTakenHandOff)
      .add(handsOver ? handOffTable() : HeldRegisters::Table());
  a.jmp(x86::qword_ptr(slot));
  (taken ? block.takenExit : block.notTakenExit) = exit;
  Label &stub = taken ? takenExitStub : notTakenExitStub;
  bool iccAway = target.icc.slotted || target.icc.deferred;
  StubExit &stubExit = taken ? takenStubExit : notTakenStubExit;
  if (pendingExit.pending && stub.isValid()) {
    // Another copy of this exit, on another way through the block.
    const HeldRegisters::Table now = target.held.table();
    VORN_ASSERT(stubExit.to.pcOffset == pendingExit.pcOffset &&
                    stubExit.to.npcOffset == pendingExit.npcOffset &&
                    stubExit.table.dirty == now.dirty &&
                    stubExit.iccFromSlot == (back && iccAway) &&
                    stubExit.stepsFromHost ==
                        (back && target.stepsHost >= 0),
                "the exits through one slot go alike");
    for (unsigned g = 0; g < HeldRegisters::GuestCount; ++g)
      VORN_ASSERT(!(now.dirty >> g & 1) ||
                      stubExit.table.host[g] == now.host[g],
                  "the exits through one slot go alike");
    pendingExit.pending = false;
  } else if (pendingExit.pending) {
    stubExit = {pendingExit, target.held.table(), back && iccAway,
                back && target.stepsHost >= 0};
    stub = a.newLabel();
    assembler.markEntry(stub);
    Section *hot = enterColdSection();
    a.bind(stub);
    // A loop's way back leaves its registers held for the head, and icc
    // in the slot.
    target.emitHeldWriteBack(false);
    target.emitYOut(x86::rax);
    if (stubExit.iccFromSlot) {
      // The slot's mark is the next round's start.
      target.icc.inRecord = false;
      target.icc.pastLast = false;
      // An outer round comes back with icc in HostFlags.
      if (block.tailAt)
        target.icc.compared = false;
      target.emitIccOut();
    }
    if (stubExit.stepsFromHost)
      target.emitStepsFromHost(0);
    // A loop's way back leaves the count in the record.
    if (target.stepsInRecord)
      a.mov(regalloc.mapColor(RS_64, unsigned(target.StepsHost)),
            cpuQword(kStepsOffset));
    emitPendingPcNPc();
    a.jmp(Imm(reinterpret_cast<void *>(&__emu__exit_bt_mode_normal)));
    a.section(hot);
  }
  // No code of this way out follows.
  target.held.dropAll();
}

void Runtime::emitLoopBack(InstructionState &state) {
  loop.back.seen = true;
  loop.back.table = target.held.table();
  target.iccToSlot();
  target.emitHeldMoves(loop.head);
  unsigned start = unsigned(state.blockPa & 0xfff);
  emitPendingPcNPc();
  pendingExit = {true, start, start + 4};
  emitBlockEnd(*state.branchInfo, state, true, true, true);
}

void Runtime::emitOuterBack(InstructionState &state) {
  const BTTargetInfo::IccPlace loopIcc = block.loopIcc;
  target.iccToRecord();
  if (loopIcc.deferred) {
    // The head's round finds icc in HostFlags until its compare, marked
    // by the step count it starts with.
    target.icc = loopIcc;
    target.icc.inRecord = false;
    target.icc.compared = false;
    target.icc.pastLast = false;
  } else if (loopIcc.slotted) {
    target.icc = BTTargetInfo::IccPlace();
    target.icc.slotted = true;
    target.iccToSlot();
  }
  target.emitHeldMoves(loop.head);
  // The outer round has moved the page run's bases.
  if (target.pageRun.count)
    assembler.mov(x86::qword_ptr(x86::rbp, BTTargetInfo::RunLimitSlot), 0);
  unsigned start = unsigned(state.blockPa & 0xfff);
  emitPendingPcNPc();
  pendingExit = {true, start, start + 4};
  emitBlockEnd(*block.records[block.tailAt - 2], state, true, true, true,
               loopIcc.deferred);
}

HeldRegisters::Table Runtime::loopHead(const HeldRegisters::Table &back,
                                       const HeldRegisters::Distances &live,
                                       uint32_t written) {
  HeldRegisters::Table head;
  uint32_t hosts = 0;
  // Those read at the head before they are written, nearest first: a
  // register that none holds there costs a load every round. Then those the
  // way back has dirty: one that none holds costs a store.
  auto take = [&](unsigned n) {
    int h = back.host[n];
    if (h == HeldRegisters::None || head.host[n] != HeldRegisters::None ||
        (hosts >> h & 1))
      return;
    head.host[n] = int8_t(h);
    hosts |= 1u << h;
  };
  unsigned order[HeldRegisters::GuestCount], count = 0;
  for (unsigned n = 1; n < HeldRegisters::GuestCount; ++n)
    if (live[n] > 0 && live[n] < HeldRegisters::Far)
      order[count++] = n;
  std::stable_sort(order, order + count,
                   [&](unsigned x, unsigned y) { return live[x] < live[y]; });
  for (unsigned k = 0; k < count; ++k)
    take(order[k]);
  for (unsigned n = 1; n < HeldRegisters::GuestCount; ++n)
    if (back.dirty >> n & 1)
      take(n);
  for (unsigned n = 1; n < HeldRegisters::GuestCount; ++n)
    if (head.host[n] != HeldRegisters::None && (written >> n & 1))
      head.dirty |= 1u << n;
  return head;
}

unsigned Runtime::wayBackCost(const HeldRegisters::Table &back,
                              const HeldRegisters::Table &head) {
  unsigned cost = 0;
  for (unsigned n = 1; n < HeldRegisters::GuestCount; ++n)
    cost += head.host[n] != HeldRegisters::None
                ? back.host[n] != head.host[n]
                : back.dirty >> n & 1;
  return cost;
}

void Runtime::emitPendingPcNPc() {
  if (!pendingExit.pending)
    return;
  pendingExit.pending = false;
  target.emitPcNPcNow(pendingExit.pcOffset, pendingExit.npcOffset);
}

void Runtime::emitExitSlots() {
  x86::Assembler &a = assembler;
  uint64_t exit = uint64_t(uintptr_t(&__emu__exit_bt_mode_normal));
  a.align(AlignMode::kCode, 16);
  a.bind(exitNotTakenSlot);
  if (notTakenExitStub.isValid())
    a.embedLabel(notTakenExitStub, 8);
  else
    a.embedUInt64(exit);
  a.bind(exitTakenSlot);
  if (takenExitStub.isValid())
    a.embedLabel(takenExitStub, 8);
  else
    a.embedUInt64(exit);
}

void Runtime::emitBlockEnd(const InstructionInfo &record,
                           InstructionState &state, x86::Gp targetAddress,
                           uint64_t liveRegs) {
  x86::Assembler &a = assembler;
  // rax holds the target; rcx is free at an exit. Only a loop keeps icc
  // in the slot or its steps in a register, and leaves so only through its
  // side exit, which has stored them.
  VORN_ASSERT(targetAddress.id() != x86::Gp::kIdCx && target.icc.inRecord,
              "");
  target.emitHeldWriteBack(true);
  target.emitYOut(x86::rcx);
  emitPendingPcNPc();
  if (target.stepsHost < 0)
    target.emitStepsAdvance(int32_t(state.instrIndex + 1));
  if (chainBlocks) {
    Label notEntered = a.newLabel();
    emitFetchIRBranchAndInstallProfile(record, state, targetAddress, liveRegs,
                                       notEntered);
    a.bind(notEntered);
  } else {
    target.emitWriteAbsolutePcNPc(targetAddress);
  }
  if (logBlockEntries) {
    target.emitStepsToRecord();
    spillBeforeCall(liveRegs);
    a.call(Imm(address(&kvorn__logExitBlock)));
    restoreAfterCall(liveRegs);
  }
  a.mov(x86::eax, 0);
  a.jmp(Imm(exitRoutine()));
  target.held.dropAll();
}

void Runtime::emitSideExit(InstructionState &state, uint32_t targetOffset) {
  target.iccToRecord();
  // The step count's register, if any, goes out before rax takes the
  // target.
  if (target.stepsHost >= 0)
    target.emitStepsFromHost(int32_t(state.instrIndex + 1));
  assembler.lea(x86::eax, x86::ptr(regalloc.pcBaseReg, int32_t(targetOffset)));
  // A target on another page is looked up in its own page, which the
  // code entered there runs with.
  if (targetOffset > 0xfff) {
    emitPendingPcNPc();
    emitUpdatePcBaseAbsolute(x86::eax);
  }
  emitBlockEnd(*state.delaySlotInfo, state, x86::rax, kExitLookupLive);
}

void Runtime::emitFetchIRBranchAndInstallProfile(const InstructionInfo &,
                                                 InstructionState &state,
                                                 x86::Gp addressReg,
                                                 uint64_t liveRegs,
                                                 Label &done) {
  x86::Assembler &a = assembler;
  Label notTrampoline = a.newLabel();
  // The code entered runs with pcBaseReg its page, which the exit has set
  // already: the tag compare takes it. A side exit stays on the block's
  // page, and so mostly does a jump through a table, but a return goes
  // back to its caller's.
  bool onBlockPage = !(state.absoluteBranch &&
                       BTTargetInfo::returnsToCaller(state.branchInstr));
  target.emitMemFetchIR(state, RS_64, x86::rax, addressReg, liveRegs, true,
                        x86::rdx, onBlockPage);
  a.cmp(x86::dword_ptr(x86::rax, offsetof(ext_ir_t, inst.target)),
        int32_t(uint32_t(target.pseudoTrampoline)));
  a.jne(notTrampoline);
  // r8 has the target.
  if (logBlockEntries) {
    target.emitWriteAbsolutePcNPc(x86::r8);
    target.emitStepsToRecord();
    a.push(x86::rax);
    a.push(x86::rax);
    spillBeforeCall(liveRegs);
    a.call(Imm(address(&kvorn__logExitBlock)));
    restoreAfterCall(liveRegs);
    a.pop(x86::rax);
    a.pop(x86::rax);
  }
  a.jmp(x86::qword_ptr(x86::rax, offsetof(ext_ir_t, extpar)));
  a.bind(notTrampoline);
  target.emitWriteAbsolutePcNPc(x86::r8);
  a.cmp(x86::dword_ptr(x86::rax, offsetof(ext_ir_t, inst.target)),
        int32_t(uint32_t(target.pseudoProfile)));
  a.jne(done);
  spillBeforeCall(0);
  a.call(Imm(address(&kvorn__installIndirectProfile)));
  restoreAfterCall(0);
}

void Runtime::emitFetchIRAndBranch(const InstructionInfo &,
                                   InstructionState &state, x86::Gp addressReg,
                                   uint64_t liveRegs, Label &notTranslated) {
  target.emitMemFetchIR(state, RS_64, x86::rax, addressReg, liveRegs);
  assembler.cmp(x86::dword_ptr(x86::rax, offsetof(ext_ir_t, inst.target)),
                int32_t(uint32_t(target.pseudoTrampoline)));
  assembler.jne(notTranslated);
}

void Runtime::emitInstructionAtcCheck(InstructionState &state, uint64_t base,
                                      int64_t offset) {
  if (!crossesPage(base, offset))
    return;
  emitPendingPcNPc();
  exitLookedUp = true;
  // pcBaseReg is the page of base: the address is its page offset plus
  // offset.
  assembler.mov(x86::rax, x86::rdx);
  assembler.add(x86::eax, int32_t((base & 0xfff) + uint64_t(offset)));
  target.emitMemFetchIR(state, RS_64, x86::rax, x86::eax, kExitLookupLive);
}

void Runtime::emitPcBaseReloadFromPc() {
  emitPendingPcNPc();
  assembler.mov(x86::edx, cpuDword(kPcOffset));
  assembler.and_(x86::edx, int32_t(0xfffff000u));
}

void Runtime::emitUpdatePcBaseRelative(uint64_t base, int64_t offset) {
  if (crossesPage(base, offset))
    emitPcBaseReloadFromPc();
}

void Runtime::emitUpdatePcBaseAbsolute(x86::Gp pc) {
  assembler.mov(x86::edx, pc.r32());
  assembler.and_(x86::edx, int32_t(0xfffff000u));
}

} // namespace emugen
