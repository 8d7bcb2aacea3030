//===- RunServices.h - Statistics, steps, event lock and exit jump --------===//
//
// Small services the interpreter and generated code call: the instruction
// class statistics, the step counts, the event lock and the jump that
// leaves a run.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_INTERPRETER_RUNSERVICES_H
#define VORN_TARGET_SPARC_INTERPRETER_RUNSERVICES_H

#include "Target/Common/PublishedSteps.h"
#include "Target/Sparc/SparcCpu.h"

#include "vorn/Cpu.h"
#include "vorn/Event.h"
#include "vorn/Logging.h"

#include <csetjmp>
#include <cstdint>

namespace vorn {
namespace sparc {
namespace interp {

/// The counter of a statistics class, or null for a class without one.
inline uint64_t *statCounter(cpu_t *cpu, int cls) {
  vorn_ExecutionStatistics &s = cpu->Super.Stats;
  if (cls >= voSC_AluInstr && cls <= voSC_FloatInstr)
    return &s.InstrClassCounter[cls];
  if (cls == voSC_ExecutedTranslatedBlocks)
    return &s.ExecutedTranslatedBlocks;
  if (cls == voSC_ExecutedTranslatedInstrs)
    return &s.ExecutedTranslatedInstructions;
  return nullptr;
}

} // namespace interp
} // namespace sparc
} // namespace vorn

inline void emu__incrementStatBy(cpu_t *cpu, int cls, uint64_t n) {
  if (uint64_t *c = vorn::sparc::interp::statCounter(cpu, cls))
    *c += n;
}
inline void emu__incrementStat(cpu_t *cpu, int cls) {
  emu__incrementStatBy(cpu, cls, 1);
}
inline void emu__clearStat(cpu_t *cpu, int cls) {
  if (uint64_t *c = vorn::sparc::interp::statCounter(cpu, cls))
    *c = 0;
}

inline uint64_t emu__getSteps(cpu_t *cpu) {
  return uint64_t(cpu->Super.Super.Steps);
}
inline void emu__setSteps(cpu_t *cpu, uint64_t steps) {
  vorn::cpu::publishSteps(cpu->Super.Super, int64_t(steps));
}
inline void emu__incSteps(cpu_t *cpu) {
  vorn::cpu::addSteps(cpu->Super.Super, 1);
}
inline void emu__incIdleSteps(cpu_t *cpu) { ++cpu->Super.IdleSteps; }
inline void emu__stall(cpu_t *cpu, uint64_t cycles) {
  vorn_logInfo(cpu, "stalling");
  vorn::cpu::addSteps(cpu->Super.Super, int64_t(cycles));
}
inline uint64_t emu__getEvent(cpu_t *cpu) {
  return uint64_t(cpu->Super.Super.NextEvent);
}

inline void emu__lock(cpu_t *cpu) { vorn_eventLock(&cpu->Super.Super); }
inline void emu__unlock(cpu_t *cpu) { vorn_eventUnlock(&cpu->Super.Super); }
inline bool emu__tryLock(cpu_t *cpu) {
  return vorn_eventTryLock(&cpu->Super.Super) != 0;
}

/// Sets the run's exit point: 0 now, the code of a later emu__longjmp when
/// it lands there. A macro, since the frame that calls setjmp must stay
/// live while the point is used.
#define emu__setjmp(cpu) vorn_setjmp(&(cpu)->Super.jmpbuf)
[[noreturn]] inline void emu__longjmp(vorn_jmp_buf_t *buf, int code) {
  vorn_longjmp(buf, code);
}

inline vorn_CpuExitReason emu__getForceExitStatus(cpu_t *cpu) {
  return cpu->Super.ForceReturnResult;
}
inline uint32_t emu__getStickyFlags(cpu_t *cpu) {
  return cpu->Super.StickyFlags;
}

#endif
