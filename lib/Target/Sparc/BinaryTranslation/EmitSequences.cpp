//===- EmitSequences.cpp - Host sequences the emitters share --------------===//

#include "Target/Sparc/BinaryTranslation/EmitSequences.h"

#include "Target/Sparc/SparcCpu.h"
#include "Target/Sparc/SparcRegisters.h"

#include "vorn/Assert.h"

using namespace asmjit;

namespace emugen {

x86::Mem cpuField(Runtime &runtime, size_t offset, uint32_t bytes) {
  return x86::ptr(runtime.regalloc.cpuReg, int32_t(offset), bytes);
}

x86::Mem hostFlags(Runtime &runtime) {
  VORN_ASSERT(runtime.target.icc.inRecord,
              "HostFlags read where only the icc slot has icc");
  return cpuField(runtime, offsetof(cpu_t, Super.HostFlags), 8);
}

namespace {

x86::Mem iccSlot(unsigned byte, uint32_t bytes) {
  return x86::ptr(x86::rbp, BTTargetInfo::IccSlot + int32_t(byte), bytes);
}

x86::Mem recordFlags(Runtime &runtime, uint32_t bytes = 8) {
  return cpuField(runtime, offsetof(cpu_t, Super.HostFlags), bytes);
}

/// HostFlags := V (in bit 3 of al) beside the low flag byte (in ah), by
/// a byte-swapped store of ax, which changes no flag. The bytes above
/// hold no flag and stay as they are; the frequent readers (branches,
/// the carry, the slot) read the low two bytes alone, which the store
/// forwards to.
void emitRecordOfV8AndAh(Runtime &runtime) {
  runtime.assembler.movbe(recordFlags(runtime, 2), x86::ax);
}

/// HostFlags := the slot, in the layout the capture into HostFlags makes.
void emitSlotToRecord(Runtime &runtime) {
  x86::Assembler &as = runtime.assembler;
  as.movzx(x86::eax, iccSlot(0, 1));
  as.lea(x86::eax, x86::ptr(0, x86::rax, 3));
  as.mov(x86::ah, iccSlot(1, 1));
  emitRecordOfV8AndAh(runtime);
}

/// The slot := HostFlags.
void emitRecordToSlot(Runtime &runtime) {
  x86::Assembler &as = runtime.assembler;
  as.bt(recordFlags(runtime, 2), Imm(__builtin_ctz(HostFlagV)));
  as.setc(x86::al);
  as.mov(x86::ah, recordFlags(runtime, 1));
  as.mov(iccSlot(0, 2), x86::ax);
}

/// HostFlags := the host flags, which stay as they are; rax is scratch.
void emitCaptureToRecord(Runtime &runtime, bool afterTest) {
  x86::Assembler &as = runtime.assembler;
  if (afterTest) {
    as.lahf();
    as.movzx(x86::eax, x86::ah);
    as.mov(recordFlags(runtime), x86::rax);
    return;
  }
  as.seto(x86::al);
  as.lea(x86::eax, x86::ptr(0, x86::rax, 3));
  as.lahf();
  emitRecordOfV8AndAh(runtime);
}

/// Guest register \p n where it is now: its host register, or the record.
Operand guestOperand(BTTargetInfo &target, unsigned n) {
  if (n == 0)
    return Imm(0);
  int holder = target.held.holder(n);
  if (holder != HeldRegisters::None)
    return target.runtime.regalloc.mapColor(RS_32, unsigned(holder));
  return target.gprCell(n);
}

/// The step count's register, \p ahead more, plus the place after the
/// compare that icc is now, the loop's last counting 0 as the round's
/// start has it (and as the next round's start has it on the way back,
/// \p ahead its steps): what the icc slot holds where HostFlags has icc
/// instead. rax is scratch where the sum is not the register.
x86::Gp emitIccMark(BTTargetInfo &target, int32_t ahead = 0) {
  x86::Gp steps =
      target.runtime.regalloc.mapColor(RS_64, unsigned(target.stepsHost));
  unsigned next = target.icc.compare + 1;
  bool roundStart = next == target.compares.count &&
                    (ahead != 0 || !target.icc.pastLast);
  int32_t add = ahead + int32_t(roundStart ? 0 : next);
  if (!add)
    return steps;
  target.runtime.assembler.lea(x86::rax, x86::ptr(steps, add));
  return x86::rax;
}

/// HostFlags := the deferred compare of the guest registers' values;
/// where a call out may have come since the compare, only where the icc
/// slot does not mark HostFlags as having icc (BTTargetInfo::IccPlace).
/// rax is scratch, and the host flags.
void emitCompareToRecord(Runtime &runtime) {
  BTTargetInfo &target = runtime.target;
  x86::Assembler &as = runtime.assembler;
  Label done = as.newLabel();
  if (!target.icc.compared) {
    if (target.icc.held)
      as.cmp(iccSlot(0, 8), Imm(1));
    else
      as.cmp(emitIccMark(target), iccSlot(0, 8));
    as.je(done);
  }
  target.emitDeferredCompare();
  emitCaptureToRecord(runtime, false);
  as.bind(done);
}

} // namespace

void emitFlagCapture(Runtime &runtime, bool afterTest) {
  runtime.target.emitIccCapture(afterTest);
}

void BTTargetInfo::emitIccCapture(bool afterTest, bool intoRecord) {
  // C, Z and N by lahf into ah, V by seto; for HostFlags they become
  // V << 11 | the low flag byte by moves that change no flag, so that the
  // flags stay live.
  x86::Assembler &as = runtime.assembler;
  if (icc.slotted && !intoRecord) {
    as.seto(x86::al);
    as.lahf();
    as.mov(iccSlot(0, 2), x86::ax);
    icc.inSlot = true;
    icc.inRecord = false;
    return;
  }
  if (icc.deferred && !intoRecord) {
    // The compare, the one setter: its branch reads the host flags, and
    // every way out makes HostFlags from its operands (a compare with 0
    // may be a test, whose flags are the compare's).
    icc.inRecord = false;
    icc.compared = true;
    if (compareCopy != -1 && compare().copied) {
      Operand first = guestOperand(*this, compare().first);
      if (compareCopy == CopyInFrame) {
        if (first.isMem()) {
          as.mov(x86::eax, first.as<x86::Mem>());
          first = x86::eax;
        }
        as.mov(x86::dword_ptr(x86::rbp, YSlot), first.as<x86::Gp>());
        return;
      }
      x86::Gp copy = runtime.regalloc.mapColor(RS_32, unsigned(compareCopy));
      if (first.isReg())
        as.mov(copy, first.as<x86::Gp>());
      else
        as.mov(copy, first.as<x86::Mem>());
    }
    return;
  }
  iccWritten();
  emitCaptureToRecord(runtime, afterTest);
}

void BTTargetInfo::emitDeferredCompare() {
  x86::Assembler &as = runtime.assembler;
  const Compare &compare = this->compare();
  Operand first = guestOperand(*this, compare.first);
  if (compareCopy != -1 && compare.copied)
    first = compareCopy == CopyInFrame
                ? Operand(x86::dword_ptr(x86::rbp, YSlot))
                : Operand(runtime.regalloc.mapColor(RS_32,
                                                    unsigned(compareCopy)));
  Operand second = compare.immediate ? Operand(Imm(compare.constant))
                                     : guestOperand(*this, compare.second);
  if (compare.rewinds) {
    // eax := rs1 before the operation, which then runs again on it.
    if (first.isReg() && second.isImm())
      as.lea(x86::eax,
             x86::ptr(first.as<x86::Gp>().r64(),
                      compare.adds ? -compare.constant : compare.constant));
    else if (first.isReg())
      as.mov(x86::eax, first.as<x86::Gp>());
    else
      as.mov(x86::eax, first.as<x86::Mem>());
    bool rewound = first.isReg() && second.isImm();
    if (!rewound)
      as.emit(compare.adds ? x86::Inst::kIdSub : x86::Inst::kIdAdd, x86::eax,
              second);
    as.emit(compare.adds ? x86::Inst::kIdAdd : x86::Inst::kIdCmp, x86::eax,
            second);
    return;
  }
  x86::Gp left = x86::eax;
  if (first.isReg() && !second.isMem())
    left = first.as<x86::Gp>();
  else if (first.isImm())
    as.mov(x86::eax, first.as<Imm>());
  else if (first.isReg())
    as.mov(x86::eax, first.as<x86::Gp>());
  else
    as.mov(x86::eax, first.as<x86::Mem>());
  if (second.isImm())
    as.cmp(left, second.as<Imm>());
  else if (second.isReg())
    as.cmp(left, second.as<x86::Gp>());
  else
    as.cmp(left, second.as<x86::Mem>());
}

void BTTargetInfo::iccToRecord() {
  if (icc.inRecord)
    return;
  emitIccOut();
  icc.inRecord = true;
}

void BTTargetInfo::emitIccOut() {
  if (icc.inRecord)
    return;
  if (icc.deferred)
    emitCompareToRecord(runtime);
  else
    emitSlotToRecord(runtime);
}

void BTTargetInfo::emitIccBack() {
  if (icc.held) {
    // HostFlags has icc, which the call may have written; the ways out
    // after it look at the slot, as the code that did not call out has
    // icc only in the compare.
    if (icc.marked && !icc.inRecord) {
      as().mov(x86::qword_ptr(x86::rbp, IccSlot), 1);
      icc.compared = false;
    }
    return;
  }
  if (icc.deferred && !icc.inRecord) {
    // HostFlags, which the call may have written, has icc up to the next
    // compare: in this round, or past the way back that the delay slot
    // after the last compare goes on to, in the next.
    bool afterLast = icc.compared && icc.compare + 1 == compares.count;
    icc.compared = false;
    as().mov(x86::ptr(x86::rbp, IccSlot, 8),
             emitIccMark(*this, afterLast ? iccMarkAhead : 0));
    return;
  }
  if (icc.inSlot)
    emitRecordToSlot(runtime);
}

void BTTargetInfo::startHeldCompare(uint32_t word, unsigned position,
                                    unsigned accesses) {
  compares.at[0] = compareOf(word, position);
  compares.count = 1;
  icc.deferred = true;
  icc.held = true;
  icc.marked = accesses > 1;
  icc.compare = 0;
  icc.compared = false;
}

void BTTargetInfo::emitHeldCompareStart() {
  if (icc.marked)
    as().mov(x86::qword_ptr(x86::rbp, IccSlot), 0);
}

void BTTargetInfo::iccToSlot() {
  if (icc.inSlot || icc.deferred)
    return;
  emitRecordToSlot(runtime);
  icc.inSlot = true;
}

void BTTargetInfo::emitIccEntry() {
  if (icc.deferred) {
    // The round entered has icc in HostFlags.
    as().mov(x86::ptr(x86::rbp, IccSlot, 8), emitIccMark(*this));
    return;
  }
  emitRecordToSlot(runtime);
  icc.inSlot = true;
  icc.inRecord = false;
}

std::pair<x86::Mem, unsigned> BTTargetInfo::iccFlag(unsigned hostBit) {
  if (icc.deferred)
    iccToRecord();
  if (icc.inRecord)
    return hostBit >= 8 ? std::pair{recordFlags(runtime, 1).cloneAdjusted(1),
                                    hostBit - 8}
                        : std::pair{recordFlags(runtime, 1), hostBit};
  // V is the slot's first byte, the flags byte of lahf its second.
  if (hostBit >= 8)
    return {iccSlot(0, 1), 0};
  return {iccSlot(1, 1), hostBit};
}

void emitFttWrite(Runtime &runtime, uint32_t ftt) {
  x86::Mem fsr = cpuField(runtime, offsetof(cpu_t, fsr), 4);
  runtime.assembler.and_(fsr, Imm(int32_t(~FsrFtt.mask())));
  runtime.assembler.or_(fsr, Imm(int32_t(ftt << FsrFtt.Shift)));
}

void emitCarryLoad(Runtime &runtime, bool flagsLive) {
  if (flagsLive)
    return;
  x86::Assembler &as = runtime.assembler;
  // A deferred compare's carry is in HostFlags once made there.
  if (runtime.target.icc.deferred)
    runtime.target.iccToRecord();
  if (!runtime.target.icc.inRecord) {
    // The slot's second byte is the flags byte of lahf.
    as.bt(iccSlot(0, 2), Imm(8 + __builtin_ctz(HostFlagC)));
    return;
  }
  as.bt(recordFlags(runtime, 2), Imm(__builtin_ctz(HostFlagC)));
}

void emitTrapCall(Runtime &runtime, InstructionState &state, unsigned trap,
                  uint64_t liveRegs) {
  BTTargetInfo &target = runtime.target;
  target.emitCpuUpdateForCall(state);
  runtime.spillBeforeCall(liveRegs);
  runtime.emitCall(state, target.getTrapFunc(trap), trap);
  runtime.restoreAfterCall(liveRegs);
  target.emitStepsAfterCall();
}

void emitLowWord(Runtime &runtime, x86::Gp narrow, x86::Gp wide) {
  x86::Assembler &as = runtime.assembler;
  // A 32-bit move clears the upper half.
  as.mov(narrow.r32(), wide.r32());
}

} // namespace emugen
