/*===- CpuIface.h - The operations every processor model offers ---*- C -*-===*\
|*                                                                            *|
|* A processor class publishes one vorn_CpuIface and reaches it through the *|
|* first member of its class virtual table (vorn_CpuVTable, found with       *|
|* vorn_getVTable). The runtime calls processors only through these tables: *|
|* the scheduler, for instance, calls purgeDirtyPages at a quantum end for a *|
|* processor that stopped to synchronise before it runs the quantum again.   *|
|*                                                                            *|
|* Plug-ins are compiled against the slot order: it must not change.         *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_CPUIFACE_H
#define VORN_CPUIFACE_H

#include "vorn/Clock.h"
#include "vorn/Compiler.h"
#include "vorn/MemAccess.h"

#include <stddef.h>
#include <stdint.h>

VORN_EXTERN_C_BEGIN

/* Why a processor left its run. */
typedef enum vorn_CpuExitReason {
  voCER_Normal = 0,
  voCER_Trap = 2,
  voCER_Halt = 3,
  voCER_Event = 4,
  voCER_Break = 5,
  voCER_WatchR = 6,
  voCER_WatchW = 7,
  voCER_Early = 8,
  voCER_Panic = 9,
  voCER_Sync = 10
} vorn_CpuExitReason;

/* Whether a processor runs, is halted or waits for an interrupt. */
typedef enum vorn_CpuState {
  voCS_Nominal = 0,
  voCS_Halted = 1,
  voCS_Idling = 2
} vorn_CpuState;

typedef enum vorn_PowerState { voPS_Off = 0, voPS_On = 1 } vorn_PowerState;

/* The static description of a processor model (getCPUInfo). */
typedef struct vorn_CpuInfo {
  const char *ArchName;
  const char *ModelName;
  unsigned VASize;
  unsigned PASize;
  unsigned VATypeSize;
  unsigned PATypeSize;
  unsigned GPRCount;
  unsigned FPRCount;
  vorn_Endian InstructionEndianess;
  vorn_Endian DataEndianess;
  unsigned NumInstructionSets;
  const char *const *InstructionSetNames;
} vorn_CpuInfo;

/* The Flags of invalidateAtc: the parts (fetch, read, write) and the
 * privilege sets whose entries go; 0 drops everything. With
 * voATC_PhysicalPages, Addr and Pages name physical pages: the entries onto
 * them go, whichever virtual pages they were reached through. */
enum {
  voATC_Fetch = 0x1,
  voATC_Read = 0x2,
  voATC_Write = 0x4,
  voATC_UserSet = 0x8,
  voATC_SupervisorSet = 0x10,
  voATC_PhysicalPages = 0x40
};

/* 59 slots; the first argument is the processor. */
typedef struct vorn_CpuIface {
  void (*reset)(void *Obj, int Kind);
  vorn_CpuExitReason (*run)(void *Obj, uint64_t Cycles);
  vorn_CpuExitReason (*runUntil)(void *Obj, uint64_t Cycle);
  vorn_CpuExitReason (*step)(void *Obj, uint64_t Steps);
  vorn_CpuExitReason (*stepUntil)(void *Obj, uint64_t Steps, uint64_t Cycle);
  /* Leaves the processor's run; does not return to its caller. */
  void (*raiseTrap)(void *Obj, int Trap);
  void (*enterIdleMode)(void *Obj);
  /* Leaves the interpreter now with the reason. */
  void (*exitEmuCore)(void *Obj, vorn_CpuExitReason Reason);
  uint64_t (*getFreq)(void *Obj);
  int64_t (*getCycles)(void *Obj);
  int64_t (*getSteps)(void *Obj);
  vorn_CpuState (*getState)(void *Obj);
  void (*setPc)(void *Obj, uint64_t Pc);
  uint64_t (*getPc)(void *Obj);
  void (*setGpr)(void *Obj, int Reg, uint64_t Value);
  uint64_t (*getGpr)(void *Obj, unsigned Reg);
  void (*setFpr32)(void *Obj, unsigned Reg, uint32_t Bits);
  uint32_t (*getFpr32)(void *Obj, unsigned Reg);
  void (*setFpr64)(void *Obj, unsigned Reg, uint64_t Bits);
  uint64_t (*getFpr64)(void *Obj, unsigned Reg);
  void (*setSpr)(void *Obj, unsigned Reg, uint64_t Value);
  uint64_t (*getSpr)(void *Obj, unsigned Reg);
  int (*getRegId)(void *Obj, const char *Name);
  const char *(*getRegName)(void *Obj, int Reg);
  uint32_t (*assemble)(void *Obj, const char *Text);
  char *(*disassemble)(void *Obj, uint32_t Instruction);
  void (*enableTraps)(void *Obj);
  void (*disableTraps)(void *Obj);
  /* Drops cached translations of Pages pages from Addr; Flags 0: all. */
  void (*invalidateAtc)(void *Obj, uint64_t Addr, uint64_t Pages,
                        uint32_t Flags);
  /* May update *Flags. */
  uint64_t (*translateAddress)(void *Obj, uint64_t Va, uint32_t *Flags);
  vorn_PowerState (*getPowerState)(void *Obj);
  void (*setPowerState)(void *Obj, vorn_PowerState State);
  void (*enableTrapEvents)(void *Obj);
  void (*disableTrapEvents)(void *Obj);
  void (*enableErrorModeEvents)(void *Obj);
  void (*disableErrorModeEvents)(void *Obj);
  void *(*getMachine)(void *Obj);
  /* Makes a trap pending without leaving the run. */
  void (*raiseTrapNoJmp)(void *Obj, int Trap);
  const char *(*getTrapName)(void *Obj, int Trap);
  const vorn_CpuInfo *(*getCPUInfo)(void *Obj);
  int (*wakeUp)(void *Obj);
  void (*forceEarlyExit)(void *Obj);
  void *(*translateIRAddress)(void *Obj, uint64_t Va);
  void (*enableModeSwitchEvents)(void *Obj);
  void (*disableModeSwitchEvents)(void *Obj);
  void (*enableProfiling)(void *Obj);
  void (*disableProfiling)(void *Obj);
  void (*flushProfileCaches)(void *Obj);
  int64_t (*getIdleSteps)(void *Obj);
  int64_t (*getIdleCycles)(void *Obj);
  void (*enterHaltedMode)(void *Obj);
  /* The processor leaves its current run at its next check. */
  void (*forceSpecificExit)(void *Obj, vorn_CpuExitReason Reason);
  /* Drops translated code of pages another processor has written. */
  void (*purgeDirtyPages)(void *Obj);
  void (*invalidateFetchAtc)(void *Obj);
  /* Null on processors without it. */
  int (*translateAddressWithRoot)(void *Obj, uint64_t Va, uint32_t *Flags,
                                  uint64_t Root, uint64_t *Pa);
  vorn_CpuExitReason (*synchronizingRun)(void *Obj, uint64_t Cycles);
  vorn_CpuExitReason (*synchronizingRunUntil)(void *Obj, uint64_t Cycle);
  vorn_CpuExitReason (*synchronizingStep)(void *Obj, uint64_t Steps);
  vorn_CpuExitReason (*synchronizingStepUntil)(void *Obj, uint64_t Steps,
                                               uint64_t Cycle);
} vorn_CpuIface;

#ifdef __cplusplus
static_assert(sizeof(vorn_CpuIface) == 59 * sizeof(void *),
              "vorn_CpuIface has 59 slots");
static_assert(offsetof(vorn_CpuIface, exitEmuCore) == 7 * sizeof(void *) &&
                  offsetof(vorn_CpuIface, getPc) == 13 * sizeof(void *) &&
                  offsetof(vorn_CpuIface, invalidateAtc) ==
                      28 * sizeof(void *) &&
                  offsetof(vorn_CpuIface, purgeDirtyPages) ==
                      52 * sizeof(void *) &&
                  offsetof(vorn_CpuIface, invalidateFetchAtc) ==
                      53 * sizeof(void *),
              "vorn_CpuIface slot order");
#endif

struct vorn_IrqCtrlIface;
struct vorn_BinaryTranslationControlIface;

/* The class virtual table of processors (vorn_setVTable); Cpu comes first.
 * Translation is null for models without binary translation. */
typedef struct vorn_CpuVTable {
  vorn_CpuIface *Cpu;
  struct vorn_IrqCtrlIface *Irq;
  vorn_MemAccessIface *InvalidAccess;
  vorn_ClockIface *Clock;
  struct vorn_BinaryTranslationControlIface *Translation;
} vorn_CpuVTable;

VORN_EXTERN_C_END

#endif
