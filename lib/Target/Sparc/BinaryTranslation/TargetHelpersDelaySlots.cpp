//===- TargetHelpersDelaySlots.cpp - Delay slots on a block's exits -------===//
//
// A block ends with its delayed transfer and the delay slot after it; the
// delay-slot instruction is emitted once on each exit where it runs, just
// before that exit's pc/npc update. A short forward branch that the block
// goes on past (an inner branch) has no exits: each of its ways goes on
// with the rest of the block from the instruction it leads to. While it is emitted instrIndex stays
// the transfer's, so a trap in it counts the transfer but not itself, and
// its npc is the target of the exit being taken. A delay slot that never
// runs (ba,a and bn,a) or that is itself a transfer (a couple, which runs
// outside the block) is left out of the block when it is fetched.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/BinaryTranslation/DelaySlot.h"
#include "Target/Sparc/BinaryTranslation/TargetHelpers.h"

#include "vorn/Assert.h"

using namespace asmjit;

namespace emugen {

namespace {

/// The live registers of a jmpl exit's slot lookup.
constexpr uint64_t kJmplExitLive = 0xf7;

/// sethi 0, %g0.
constexpr uint32_t kNop = 0x01000000;

} // namespace

bool BTTargetInfo::mustAnnulLastInstruction(const InstructionInfo *branch,
                                            const InstructionInfo *next) const {
  return next->has(II_Branch) ||
         delaySlotType(branch->flags) == DelaySlotAnnulled;
}

void BTTargetInfo::emitDelaySlot(InstructionState &state, bool taken) {
  const InstructionInfo &slot = *state.delaySlotInfo;
  VORN_ASSERT(slot.emit != nullptr, "");
  state.instr = state.delaySlotInstr;
  state.info = &slot;
  state.pcOffset += state.branchInfo->size;
  state.npcOffset = state.pcOffset + slot.size;
  runtime.emitInstrStart(slot, state);
  state.inDelaySlot = true;
  state.delaySlotTaken = taken;
  held.enterDelaySlot(runtime.afterDelaySlot(state, taken));
  if (!held.allowed || !keepsHeldRegisters(state.instr))
    flushHeld();
  if (!keepsHeldRegisters(state.instr)) {
    iccToRecord();
    iccWritten();
  }
  // The way back adds the steps up to the slot's end.
  iccMarkAhead =
      taken && runtime.loop.active ? int32_t(state.instrIndex + 2) : 0;
  slot.emit(runtime, state);
  iccMarkAhead = 0;
  if (!held.kept)
    held.forgetAll();
  held.leaveDelaySlot();
  state.pcOffset += slot.size;
  state.npcOffset = state.pcOffset + 4;
  if (taken)
    ++state.instrIndex;
  runtime.emitInstrEnd(slot, state);
}

void BTTargetInfo::fallthroughUpdate(InstructionState &state) {
  uint32_t type = delaySlotType(state.branchInfo->flags);
  if (type == DelaySlotExecuted && state.delaySlotInfo) {
    emitDelaySlot(state, false);
    ++state.instrIndex;
    if (runtime.continuePath(state, pageOffset(state, state.pcOffset)))
      return;
    emitExitPcNPc(pageOffset(state, state.pcOffset),
                  pageOffset(state, state.npcOffset));
    runtime.emitUpdatePcBaseRelative(state.blockPa, int64_t(state.pcOffset));
    runtime.emitBlockEnd(*state.delaySlotInfo, state, false, true);
    return;
  }
  // Without the delay slot in the block the exit is to the delay slot;
  // past an annulled one, to the instruction after it.
  held.enterPath();
  uint64_t skip = type == DelaySlotExecuted ? 4 : 8;
  if (skip == 8 &&
      runtime.continuePath(state, pageOffset(state, state.pcOffset + 8)))
    return;
  emitExitPcNPc(pageOffset(state, state.pcOffset + skip),
                pageOffset(state, state.npcOffset + skip));
  if (skip == 8)
    runtime.emitInstructionAtcCheck(state, state.blockPa,
                                    int64_t(state.pcOffset + 8));
  runtime.emitUpdatePcBaseRelative(state.blockPa,
                                   int64_t(state.pcOffset + skip));
  runtime.emitBlockEnd(*state.branchInfo, state, false, false);
}

void BTTargetInfo::relativeBranchUpdate(InstructionState &state,
                                        long displacement) {
  uint64_t base = (state.blockPa + state.branchOffset) & 0xfff;
  int64_t disp = int32_t(uint32_t(state.branchDisplacement));
  uint32_t target = uint32_t(state.branchTarget);
  if (delaySlotType(state.branchInfo->flags) == DelaySlotAnnulled) {
    held.enterPath();
    if (runtime.loop.active) {
      runtime.emitLoopBack(state);
      return;
    }
    emitExitPcNPc(target, target + 4);
    runtime.emitUpdatePcBaseRelative(base, disp);
    runtime.emitBlockEnd(*state.branchInfo, state, true, true);
    return;
  }
  if (state.delaySlotInfo) {
    emitDelaySlot(state, true);
    // A side branch that has the taken slot leaves through it.
    if (runtime.sideLooksUp(state)) {
      runtime.emitSideExit(state, target);
      return;
    }
    if (!runtime.isSideBranch(state) && runtime.continuePath(state, target)) {
      return;
    }
    if (runtime.loop.active) {
      runtime.emitLoopBack(state);
      return;
    }
    emitExitPcNPc(target, target + 4);
    runtime.emitUpdatePcBaseRelative(base, disp);
    runtime.emitBlockEnd(*state.delaySlotInfo, state, true, true);
    return;
  }
  // The delay slot runs outside the block, with the target as npc.
  held.enterPath();
  emitExitPcNPc(pageOffset(state, state.pcOffset + 4),
                pageOffset(state, state.branchOffset) + uint32_t(displacement));
  runtime.emitBlockEnd(*state.branchInfo, state, true, false);
}

void BTTargetInfo::emitJumpToKnown(InstructionState &state,
                                   uint32_t offset) {
  // eax has the jump's target. Where it is the known one (a call's return
  // point, as it is unless the routine or a device changed %o7), the exit
  // is the one through the not-taken slot, which links to that target's
  // block: it lies on the block's page, which pcBaseReg maps. Elsewhere
  // the jump goes on as any other, from the same table.
  Label elsewhere = as().newLabel();
  as().lea(x86::ecx, x86::ptr(x86::rdx, int32_t(offset)));
  as().cmp(x86::eax, x86::ecx);
  as().jne(elsewhere);
  const HeldRegisters::Table table = held.table();
  const Runtime::PendingExit pending = runtime.pendingExit;
  emitExitPcNPc(offset, offset + 4);
  runtime.emitBlockEnd(*state.delaySlotInfo, state, false, true);
  as().bind(elsewhere);
  held.setTable(table);
  runtime.pendingExit = pending;
}

bool BTTargetInfo::slotKeepsJumpTarget(const InstructionState &state) const {
  return state.delaySlotInfo && state.delaySlotInstr == kNop &&
         !runtime.traceInstructions;
}

void BTTargetInfo::absoluteBranchUpdate(InstructionState &state,
                                        x86::Gp targetReg) {
  // branchAbsolute stored the target before the delay slot could change
  // the register it came from; a nop slot emits no code, so eax keeps it.
  x86::Mem loadTarget = cpuDword(offsetof(cpu_t, JmplLoadTarget));
  if (state.delaySlotInfo) {
    bool kept = slotKeepsJumpTarget(state);
    if (kept)
      as().mov(x86::eax, targetReg.r32());
    emitDelaySlot(state, true);
    if (!kept)
      as().mov(x86::eax, loadTarget);
    uint32_t known = 0;
    if (runtime.returnsToCall(state, known))
      emitJumpToKnown(state, known);
    else if (runtime.block.predictedJump != Runtime::BlockCode::NoSide)
      emitJumpToKnown(state, runtime.block.predictedJump);
    runtime.emitUpdatePcBaseAbsolute(x86::eax);
    state.inDelaySlot = false;
    runtime.emitBlockEnd(*state.delaySlotInfo, state, x86::eax, kJmplExitLive);
    return;
  }
  emitWritePc(pageOffset(state, state.branchOffset + 4));
  as().mov(x86::eax, loadTarget);
  as().mov(cpuDword(kNpcOffset), x86::eax);
  runtime.emitUpdatePcBaseRelative(state.blockPa + state.branchOffset, 4);
  runtime.emitBlockEnd(*state.branchInfo, state, true, true);
}

} // namespace emugen
