/*===- Cpu.h - The header every processor record begins with ------*- C -*-===*\
|*                                                                            *|
|* Every processor model starts its object record with vorn_Cpu: the time   *|
|* source, run state, the jump buffer that leaves the interpreter, the      *|
|* statistics, the memory connections and the acceleration state that the  *|
|* shared processor support (run, step, clock, branch arcs, code patterns)  *|
|* works on. The memory models, the scheduler and the object system read   *|
|* processors through this one declaration.                                 *|
|*                                                                            *|
|* Plug-ins are compiled against the layout: member order and widths must   *|
|* not change.                                                               *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_CPU_H
#define VORN_CPU_H

#include "vorn/Compiler.h"
#include "vorn/CpuIface.h"
#include "vorn/DeviceIface.h"
#include "vorn/MemAccess.h"
#include "vorn/TimeSource.h"

#include <setjmp.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

VORN_EXTERN_C_BEGIN

/* Where a processor's run is left by a long jump; the value passed is the
 * exit reason. */
typedef struct vorn_jmp_buf_t {
  jmp_buf Buf;
} vorn_jmp_buf_t;

/* The landing point is the compiler's: its five words at the start of Buf,
 * the code the jump carries in the word after them. It saves no signal mask
 * and unwinds no cancellation handlers, which the C library's pair does on
 * every trap. vorn_setjmp gives 0 when set and the code (1 for 0) when a
 * vorn_longjmp lands; the jump is never inlined, as it must not lie in the
 * function that sets the point. Under the thread and address sanitizers the
 * C library's pair stays, as they follow the stack through it only. */
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define VORN_LIBRARY_LONG_JUMP 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define VORN_LIBRARY_LONG_JUMP 1
#endif
#endif

#ifdef VORN_LIBRARY_LONG_JUMP
#define vorn_setjmp(jb) setjmp((jb)->Buf)
__attribute__((noinline, noreturn, unused)) static void
vorn_longjmp(vorn_jmp_buf_t *jb, int code) {
  longjmp(jb->Buf, code ? code : 1);
}
#else
#define VORN_JUMP_CODE_OFFSET (5 * sizeof(void *))
static inline int vorn_jumpCode(const vorn_jmp_buf_t *jb) {
  int code;
  memcpy(&code, (const char *)jb->Buf + VORN_JUMP_CODE_OFFSET, sizeof code);
  return code;
}
#define vorn_setjmp(jb)                                                    \
  (__builtin_setjmp((void **)(void *)(jb)->Buf) ? vorn_jumpCode(jb) : 0)
__attribute__((noinline, noreturn, unused)) static void
vorn_longjmp(vorn_jmp_buf_t *jb, int code) {
  code = code ? code : 1;
  memcpy((char *)jb->Buf + VORN_JUMP_CODE_OFFSET, &code, sizeof code);
  __builtin_longjmp((void **)(void *)jb->Buf, 1);
}
#endif

/* The statistics classes: InstrClassCounter, then the translated-code
 * counts. */
enum {
  voSC_AluInstr = 0,
  voSC_MemInstr = 1,
  voSC_BranchInstr = 2,
  voSC_FloatInstr = 3,
  voSC_ExecutedTranslatedBlocks = 4,
  voSC_ExecutedTranslatedInstrs = 5
};

/* The shared code updates only AccumulatedTime; the models the rest. */
typedef struct vorn_ExecutionStatistics {
  uint64_t InstrClassCounter[4];
  uint64_t ExecutedTranslatedBlocks;
  uint64_t ExecutedTranslatedInstructions;
  uint64_t GeneratedBlocks;
  uint64_t TranslatedInstructions;
  uint64_t ConnectedChains;
  uint64_t ExecutedTrampolines;
  uint64_t BlocksWithoutBranches;
  uint64_t BlocksWithoutAnnulledBranches;
  uint64_t BlocksWithAnnulledBranches;
  uint64_t BlocksIndirectBranches;
  uint64_t BlocksRelativeBranches;
  uint64_t BlocksWithUncondBranches;
  uint64_t BlocksWithoutUncondBranches;
  uint64_t AtcFetchHits;
  uint64_t AtcReadHits;
  uint64_t AtcWriteHits;
  uint64_t AtcFetchMisses;
  uint64_t AtcReadMisses;
  uint64_t AtcWriteMisses;
  uint64_t AtcFullFlushes;
  uint64_t AtcUserPageEvictions;
  uint64_t AtcSuperPageEvictions;
  uint64_t MMUFlushes;
  uint64_t SyncOps;
  uint64_t LastBlockPageVA;
  uint64_t LastBlockPA;
  uint64_t EarlyReturns;
  uint64_t AtcFetchIRMisses;
  uint64_t BypassReads;
  uint64_t BypassWrites;
  uint64_t ForceCacheMissReads;
  uint64_t ForceCacheMissWrites;
  uint64_t TrapsRaised;
  uint64_t InterruptsTaken;
  uint64_t EndOfPageFallthroughs;
  uint64_t AccumulatedTime; /* host ns in runs, with config.measureExecTime */
  uint64_t AccumulatedSyncTime;
  uint64_t CasaCount;
} vorn_ExecutionStatistics;

/* "ExecIface" of the processor models. */
typedef struct vorn_TargetExecutionIface {
  void (*profileCounterOverflow)(void *Obj, uint64_t Pa);
  void (*wrotePage)(void *Obj, uint64_t Pa, uint64_t Len);
  void *(*getRawRuntime)(void *Obj);
} vorn_TargetExecutionIface;

typedef struct vorn_TargetExecutionIfaceRef {
  vorn_Object *Obj;
  vorn_TargetExecutionIface *Iface;
} vorn_TargetExecutionIfaceRef;

/* One entry of a processor's table of call operations. */
typedef struct vorn_CallOp {
  void *Data;
  void (*Call)(void *Cpu, void *Data);
} vorn_CallOp;

/* The code-pattern trie (vorn/Target/CodePattern.h). */
struct RootPattern;

/* Flags bits; cleared at the start of every run. */
enum {
  voCF_ExitRun = 1u << 0,    /* leave the run at the next event check */
  voCF_ForcedExit = 1u << 1  /* leave with ForceReturnResult */
};

/* StickyFlags bits; they survive runs. */
enum {
  voSF_KeepRunningWhenHalted = 1u << 0,
  voSF_Profiling = 1u << 1
};

typedef struct vorn_Cpu {
  vorn_TimeSource Super;
  int64_t IdleSteps;
  vorn_CpuState State;
  vorn_jmp_buf_t jmpbuf;
  uint32_t Flags;
  uint32_t CPUId; /* index of the IR arrays and fragment maps of a page */
  int32_t CPUType;
  uint32_t CPUIndex;
  vorn_PowerState PowerState;
  uint32_t StickyFlags;
  int64_t NullEventID;
  int64_t EnterHaltedEventID;
  uint8_t EnableExecutionTimeStat;
  vorn_ExecutionStatistics Stats;
  vorn_TargetExecutionIfaceRef Target;
  uint64_t BlockPC;
  uint64_t BlockSteps;
  vorn_Object *memSpace;
  vorn_MemAccessIfaceRef memAccess;
  vorn_ResetIfaceRef memReset;
  /* Branch-arc counter cache (vorn/Target/BranchArcCache.h). */
  intptr_t bac_i_diff;
  void *branchArcCache;
  uint64_t bacValidity[32];
  /* Guest condition codes in the host flag layout. */
  uint64_t HostFlags;
  vorn_CpuExitReason ForceReturnResult;
  struct RootPattern *CodePatterns;
  uint8_t ExitOnSync;
  vorn_MemTransaction *fetchTransaction;
  vorn_MemTransaction *readTransaction;
  vorn_MemTransaction *writeTransaction;
  vorn_CpuExitReason ExitReason;
  uint64_t SkipNextIdleTag;
  size_t CallOpsSize;
  size_t CallOpsCapacity;
  vorn_CallOp *CallOps;
  int64_t BreakpointTimeStamp;
  int64_t ReadWatchpointTimeStamp;
  int64_t WriteWatchpointTimeStamp;
} vorn_Cpu;

VORN_STATIC_ASSERT(offsetof(vorn_Cpu, Super) == 0,
                   "a processor record is a time source");

VORN_EXTERN_C_END

#endif
