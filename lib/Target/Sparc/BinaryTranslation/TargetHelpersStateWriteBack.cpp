//===- TargetHelpersStateWriteBack.cpp - pc, npc and Steps for call-outs --===//
//
// Inside a block pc and npc exist only as offsets known at translation
// time; they are stored, as pcBaseReg plus an offset, at exits and before
// every call into the processor model, together with Steps, the dirty
// held registers and icc where the icc slot has it. A trap in a
// delay slot sees npc at the exit being taken: the branch target, the
// jump target kept in JmplLoadTarget, or the next sequential address.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/BinaryTranslation/TargetHelpers.h"

#include "Target/Sparc/Interpreter/Events.h"
#include "Target/Sparc/Interpreter/Profiling.h"
#include "Target/Sparc/SparcAtc.h"
#include "Target/Sparc/SparcTraps.h"

#include "vorn/Assert.h"

using namespace asmjit;

namespace emugen {

void raiseTrap(cpu_t *cpu, unsigned trap) { emu__raiseTrap(cpu, trap); }

void enterIdle(cpu_t *cpu, unsigned tag) {
  if (tag != 0 && ((cpu->Super.SkipNextIdleTag >> (tag % 64)) & 1))
    return;
  cpu->Super.State = voCS_Idling;
  emu__enterIdleMode(cpu, 0);
}

x86::Assembler &BTTargetInfo::as() { return runtime.assembler; }

void BTTargetInfo::emitWritePc(unsigned offset) {
  as().mov(cpuDword(kPcOffset), x86::edx);
  as().add(cpuDword(kPcOffset), int32_t(offset));
}

void BTTargetInfo::emitWriteNPc(unsigned offset) {
  as().mov(cpuDword(kNpcOffset), x86::edx);
  as().add(cpuDword(kNpcOffset), int32_t(offset));
}

void BTTargetInfo::emitExitPcNPc(unsigned pcOffset, unsigned npcOffset) {
  // Whatever the exit leads to reads the guest registers from the record.
  emitHeldWriteBack(true);
  runtime.emitPendingPcNPc();
  runtime.pendingExit = {true, pcOffset, npcOffset};
}

void BTTargetInfo::emitPcNPcNow(unsigned pcOffset, unsigned npcOffset) {
  as().lea(x86::eax, x86::ptr(x86::rdx, int32_t(pcOffset)));
  as().mov(cpuDword(kPcOffset), x86::eax);
  as().lea(x86::eax, x86::ptr(x86::rdx, int32_t(npcOffset)));
  as().mov(cpuDword(kNpcOffset), x86::eax);
}

void BTTargetInfo::emitWritePc(x86::Gp value) {
  as().mov(cpuDword(kPcOffset), value.r32());
}

void BTTargetInfo::emitWriteNPc(x86::Gp value) {
  as().mov(cpuDword(kNpcOffset), value.r32());
}

void BTTargetInfo::emitWriteAbsolutePcNPc(uint64_t pc) {
  as().mov(cpuDword(kPcOffset), int32_t(uint32_t(pc)));
  as().mov(cpuDword(kNpcOffset), int32_t(uint32_t(pc + 4)));
}

void BTTargetInfo::emitWriteAbsolutePcNPc(x86::Gp pc) {
  as().mov(cpuDword(kPcOffset), pc.r32());
  as().mov(cpuDword(kNpcOffset), pc.r32());
  as().add(cpuDword(kNpcOffset), 4);
}

void BTTargetInfo::emitStepsAfterCall() {
  as().push(x86::rax);
  as().mov(x86::rax, cpuQword(kBlockStepsOffset));
  as().mov(cpuQword(kStepsOffset), x86::rax);
  emitIccBack();
  // The call had Y in the record, where it may have changed it.
  emitYEntry();
  as().pop(x86::rax);
}

void BTTargetInfo::emitYEntry() {
  if (!yDeferred)
    return;
  as().mov(x86::eax, cpuDword(offsetof(cpu_t, asr)));
  as().mov(x86::dword_ptr(x86::rbp, YSlot + 4), x86::eax);
}

void BTTargetInfo::emitYOut(x86::Gp scratch) {
  if (!yDeferred)
    return;
  bool kept = !scratch.isValid();
  x86::Gp y = kept ? x86::eax : scratch.r32();
  if (kept)
    as().push(x86::rax);
  as().mov(y, x86::dword_ptr(x86::rbp, YSlot + 4));
  as().mov(cpuDword(offsetof(cpu_t, asr)), y);
  if (kept)
    as().pop(x86::rax);
}

void BTTargetInfo::emitStepsFromHost(int32_t done) {
  x86::Gp steps = runtime.regalloc.mapColor(RS_64, unsigned(stepsHost));
  if (done != stepsBias)
    as().lea(steps, x86::ptr(steps, done - stepsBias));
}

void BTTargetInfo::emitStepsAdvance(int32_t done) {
  x86::Gp steps = runtime.regalloc.mapColor(RS_64, unsigned(StepsHost));
  if (stepsInRecord) {
    as().add(cpuQword(kStepsOffset), done);
    as().mov(steps, cpuQword(kStepsOffset));
  } else {
    as().add(steps, done);
  }
}

void BTTargetInfo::emitStepsToRecord() {
  if (stepsInRecord)
    return;
  x86::Gp steps = runtime.regalloc.mapColor(RS_64, unsigned(StepsHost));
  int32_t bias = stepsHost >= 0 ? stepsBias : 0;
  if (bias)
    as().lea(steps, x86::ptr(steps, -bias));
  as().mov(cpuQword(kStepsOffset), steps);
  if (bias)
    as().lea(steps, x86::ptr(steps, bias));
}

void BTTargetInfo::emitCpuUpdateForCall(InstructionState &state) {
  // Steps counts the instructions completed before this one; a delay slot
  // is emitted while instrIndex is still its transfer's, and the transfer
  // has completed, as it has when the interpreter runs the delay slot.
  // The block's start is in StepsHost, or the record's Steps in a block
  // that keeps it there (emitStepsAfterCall), or StepsHost less its bias
  // in a loop; BlockSteps keeps it through the call, and StepsHost,
  // callee-saved, keeps its own.
  uint64_t completed = state.instrIndex + (state.inDelaySlot ? 1 : 0);
  // The call may trap, or let a device or the run loop read them.
  emitHeldWriteBack(false);
  emitYOut();
  as().push(x86::rax);
  emitIccOut();
  if (stepsHost >= 0)
    as().lea(x86::rax, x86::ptr(runtime.regalloc.mapColor(RS_64, unsigned(stepsHost)),
                                -stepsBias));
  else if (stepsInRecord)
    as().mov(x86::rax, cpuQword(kStepsOffset));
  else
    as().mov(x86::rax, runtime.regalloc.mapColor(RS_64, unsigned(StepsHost)));
  as().mov(cpuQword(kBlockStepsOffset), x86::rax);
  as().add(x86::rax, int32_t(completed));
  as().mov(cpuQword(kStepsOffset), x86::rax);
  as().pop(x86::rax);
  if (!state.inDelaySlot) {
    emitWritePc(pageOffset(state, state.pcOffset));
    emitWriteNPc(pageOffset(state, state.npcOffset));
    return;
  }
  VORN_ASSERT(state.pcOffset != state.npcOffset,
              "istate.pcOffset != istate.npcOffset");
  emitWritePc(pageOffset(state, state.pcOffset));
  if (state.absoluteBranch) {
    as().mov(x86::eax, cpuDword(offsetof(cpu_t, JmplLoadTarget)));
    as().mov(cpuDword(kNpcOffset), x86::eax);
  } else if (state.delaySlotTaken) {
    emitWriteNPc(uint32_t(state.branchTarget));
  } else {
    emitWriteNPc(pageOffset(state, state.npcOffset));
  }
}

void *BTTargetInfo::getTrapFunc(unsigned) const {
  return reinterpret_cast<void *>(&raiseTrap);
}

void *BTTargetInfo::getIdleFunc() const {
  return reinterpret_cast<void *>(&enterIdle);
}

void BTTargetInfo::emitHashAddress(x86::Gp address) {
  as().mov(x86::eax, address.r32());
  as().shr(x86::eax, 12);
  as().and_(x86::eax, int32_t(AtcEntries - 1));
}

void BTTargetInfo::installProfileForCallTarget(unsigned pc, unsigned target) {
  cpu_t *cpu = runtime.cpu;
  VORN_ASSERT(cpu != nullptr, "");
  kvorn__installProfile(cpu, emu__currentAtc(cpu), pc, target, 0);
}

} // namespace emugen
