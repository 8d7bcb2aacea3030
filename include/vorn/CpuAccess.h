/*===- CpuAccess.h - Model-independent access to processors -------*- C -*-===*\
|*                                                                            *|
|* Commands, debuggers and models read and change a processor through these  *|
|* plain forwarders without knowing which model it is. The vorn_cpu         *|
|* functions go through the CpuIface of the class's virtual table, the      *|
|* vorn_sparc, vorn_ppc and vorn_arm functions through the architecture     *|
|* interface found by name, and the vorn_machine functions through the      *|
|* MachineIface of a machine class's virtual table.                          *|
|*                                                                            *|
|* The functions trust their caller: an object of the wrong kind stops the  *|
|* program with an assertion naming the function, and a missing table or    *|
|* interface aborts. They run on the thread that owns the processor, except *|
|* vorn_postCallback, which any thread may call.                             *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_CPUACCESS_H
#define VORN_CPUACCESS_H

#include "vorn/Compiler.h"
#include "vorn/Cpu.h"
#include "vorn/CpuIface.h"
#include "vorn/Event.h"
#include "vorn/TimeSource.h"

#include <stdint.h>


VORN_EXTERN_C_BEGIN

/* The hook of an ancillary state register access: the processor and the
 * word of the executing instruction. */
typedef void (*vorn_SparcAsrHandler)(void *Cpu, uint32_t Instruction);

/* "SparcIface", in the interface's order. Slots 3 and 20 install an ASI
 * handler, whose type the SPARC model defines. */
typedef struct vorn_SparcIface {
  int (*getWindowCount)(void *Obj);
  uint32_t (*getWindowedReg)(void *Obj, int Window, unsigned Reg);
  void (*setWindowedReg)(void *Obj, int Window, unsigned Reg, uint32_t Value);
  void (*setAsiHandler)(void *Obj, unsigned Asi, int Write, void *Handler);
  uint32_t (*getAsr)(void *Obj, unsigned Asr);
  void (*setAsr)(void *Obj, unsigned Asr, uint32_t Value);
  void (*setAsrReadHandler)(void *Obj, unsigned Asr,
                            vorn_SparcAsrHandler Handler);
  void (*setAsrWriteHandler)(void *Obj, unsigned Asr,
                             vorn_SparcAsrHandler Handler);
  uint32_t (*getPsr)(void *Obj);
  void (*setPsr)(void *Obj, uint32_t Value);
  uint32_t (*getTbr)(void *Obj);
  void (*setTbr)(void *Obj, uint32_t Value);
  uint32_t (*getWim)(void *Obj);
  void (*setWim)(void *Obj, uint32_t Value);
  uint32_t (*getNPc)(void *Obj);
  void (*setNPc)(void *Obj, uint32_t Value);
  uint32_t (*getFsr)(void *Obj);
  void (*setFsr)(void *Obj, uint32_t Value);
  uint32_t (*getCsr)(void *Obj);
  void (*setCsr)(void *Obj, uint32_t Value);
  void (*setAsiProbeHandler)(void *Obj, unsigned Asi, void *Handler);
} vorn_SparcIface;

/* "PowerPCIface": the leading slots, in the interface's order. */
typedef struct vorn_PowerPCIface {
  uint32_t (*getXER)(void *Obj);
  void (*setXER)(void *Obj, uint32_t Value);
  uint32_t (*getCR)(void *Obj);
  void (*setCR)(void *Obj, uint32_t Value);
  uint64_t (*getMSR)(void *Obj);
  void (*setMSR)(void *Obj, uint64_t Value);
  uint64_t (*getReserveAddress)(void *Obj);
  void (*setReserveAddress)(void *Obj, uint64_t Address);
  int (*isReservationBitSet)(void *Obj);
  void (*clearAddressReservation)(void *Obj);
  uint32_t (*getCTR)(void *Obj);
  void (*setCTR)(void *Obj, uint32_t Value);
  uint64_t (*getLR)(void *Obj);
  void (*setLR)(void *Obj, uint64_t Value);
  uint32_t (*getFPSCR)(void *Obj);
  void (*setFPSCR)(void *Obj, uint32_t Value);
} vorn_PowerPCIface;

/* "ArmIface": no processor implements it; only the positions and argument
 * shapes of slots 2 to 11 are fixed. */
typedef struct vorn_ArmIface {
  void (*Reserved0)(void);
  void (*Reserved1)(void);
  uint32_t (*getExecMode)(void *Obj);
  void (*setExecMode)(void *Obj, uint32_t Mode);
  uint32_t (*getAPSR)(void *Obj);
  void (*setAPSR)(void *Obj, uint32_t Value);
  uint32_t (*getFPSCR)(void *Obj);
  void (*setFPSCR)(void *Obj, uint32_t Value);
  uint32_t (*getFPEXC)(void *Obj);
  void (*setFPEXC)(void *Obj, uint32_t Value);
  uint32_t (*getFPINST)(void *Obj, uint32_t Index);
  void (*setFPINST)(void *Obj, uint32_t Index, uint32_t Value);
} vorn_ArmIface;

/* A processor of a machine; both members null for none. */
typedef struct vorn_CpuRef {
  vorn_Object *Obj;
  vorn_CpuIface *Iface;
} vorn_CpuRef;

/* "MachineIface", in the interface's order; the machine comes first. */
typedef struct vorn_MachineIface {
  /* Every processor, then every other device, with that kind. */
  void (*reset)(void *Obj, int Kind);
  /* Runs all processors for Duration simulated nanoseconds; 0 when the
   * time was reached or asyncStop was called, else the stopping reason. */
  vorn_CpuExitReason (*run)(void *Obj, uint64_t Duration);
  /* Steps one processor, keeping the others in time; the index is not
   * validated. */
  vorn_CpuExitReason (*step)(void *Obj, int CpuIndex, uint64_t Steps);
  vorn_CpuRef (*getCurrentCpu)(void *Obj);
  vorn_CpuRef (*getCpu)(void *Obj, unsigned Idx);
  /* Simulated nanoseconds. */
  uint64_t (*getTime)(void *Obj);
  /* The processor that was running when run returned. */
  int (*getCurrentCpuId)(void *Obj);
  /* Only raises a flag: run ends at its next quantum boundary. Safe from
   * another thread or a signal handler. */
  void (*asyncStop)(void *Obj);
} vorn_MachineIface;

/* The virtual table of a machine class begins with its MachineIface. */
typedef struct vorn_MachineVTable {
  vorn_MachineIface *Machine;
} vorn_MachineVTable;

/* --- Generic processor functions ----------------------------------------- */

VORN_API uint64_t vorn_cpuGetFreq(void *Cpu);
VORN_API uint64_t vorn_cpuGetReg(void *Cpu, unsigned Reg);
VORN_API void vorn_cpuSetReg(void *Cpu, unsigned Reg, uint64_t Value);
VORN_API float vorn_cpuGetFpr32(void *Cpu, unsigned Reg);
VORN_API uint32_t vorn_cpuGetFpr32Bits(void *Cpu, unsigned Reg);
VORN_API void vorn_cpuSetFpr32(void *Cpu, unsigned Reg, float Value);
VORN_API void vorn_cpuSetFpr32Bits(void *Cpu, unsigned Reg, uint32_t Bits);
VORN_API double vorn_cpuGetFpr64(void *Cpu, unsigned Reg);
VORN_API uint64_t vorn_cpuGetFpr64Bits(void *Cpu, unsigned Reg);
VORN_API void vorn_cpuSetFpr64(void *Cpu, unsigned Reg, double Value);
VORN_API void vorn_cpuSetFpr64Bits(void *Cpu, unsigned Reg, uint64_t Bits);
/* The cycles (steps) of the request that did not run; 0 when all ran. */
VORN_API uint64_t vorn_cpuRun(void *Cpu, uint64_t Cycles);
VORN_API uint64_t vorn_cpuStep(void *Cpu, uint64_t Steps);
/* The physical address goes to *Pa; the result is the flags word as the
 * translation left it (0 translated). */
VORN_API int vorn_cpuTranslateAddress(void *Cpu, uint64_t Va, uint32_t Flags,
                                      uint64_t *Pa);
/* 1, with *Pa untouched, on processors without a rooted translation. */
VORN_API int vorn_cpuTranslateAddressWithRootPointer(void *Cpu, uint64_t Va,
                                                     uint32_t Flags,
                                                     uint64_t *Pa,
                                                     uint64_t Root);
VORN_API void vorn_cpuReset(void *Cpu, int Kind);
VORN_API void vorn_cpuSetPc(void *Cpu, uint64_t Pc);
VORN_API uint64_t vorn_cpuGetPc(void *Cpu);
VORN_API uint64_t vorn_cpuGetSpr(void *Cpu, unsigned Reg);
VORN_API void vorn_cpuSetSpr(void *Cpu, unsigned Reg, uint64_t Value);
VORN_API void vorn_cpuEnableTraps(void *Cpu);
VORN_API void vorn_cpuDisableTraps(void *Cpu);
VORN_API void *vorn_cpuGetMachine(void *Cpu);
/* Flags bit 0: leave the processor's run (does not return); else the trap
 * is made pending. */
VORN_API void vorn_cpuRaiseTrap(void *Cpu, int Trap, unsigned Flags);

/* --- Machines ------------------------------------------------------------ */

VORN_API void vorn_machineReset(void *Machine, int Kind);
/* The advance of the machine's "quantaStart" over the run. */
VORN_API uint64_t vorn_machineRun(void *Machine, uint64_t Steps);

/* --- Statistics and callbacks -------------------------------------------- */

/* Stat 0 to 3: the instruction classes; 4 executed translated blocks; 5
 * executed translated instructions. Others: assertion "invalid stat id". */
VORN_API uint64_t vorn_cpuGetStat(void *Cpu, int Stat);
VORN_API void vorn_cpuResetStat(void *Cpu, int Stat);
/* Queues Callback(Arg) on the thread-safe callback list of TS at its own
 * level; callable from any thread. */
VORN_API int vorn_postCallback(vorn_TimeSource *TS, vorn_AsyncCallback Callback,
                               void *Arg);

/* --- SPARC ("SparcIface") ------------------------------------------------ */

VORN_API int vorn_sparcGetWindowCount(void *Cpu);
VORN_API uint32_t vorn_sparcGetWindowedReg(void *Cpu, int Window,
                                           unsigned Reg);
VORN_API void vorn_sparcSetWindowedReg(void *Cpu, int Window, unsigned Reg,
                                       uint32_t Value);
VORN_API uint32_t vorn_sparcGetAsr(void *Cpu, unsigned Asr);
VORN_API void vorn_sparcSetAsr(void *Cpu, unsigned Asr, uint32_t Value);
/* Y is ancillary state register 0. */
VORN_API uint32_t vorn_sparcGetY(void *Cpu);
VORN_API void vorn_sparcSetY(void *Cpu, uint32_t Value);
VORN_API void vorn_sparcSetAsrReader(void *Cpu, unsigned Asr,
                                     vorn_SparcAsrHandler Handler);
VORN_API void vorn_sparcSetAsrWriter(void *Cpu, unsigned Asr,
                                     vorn_SparcAsrHandler Handler);
VORN_API uint32_t vorn_sparcGetPsr(void *Cpu);
VORN_API void vorn_sparcSetPsr(void *Cpu, uint32_t Value);
VORN_API uint32_t vorn_sparcGetTbr(void *Cpu);
VORN_API void vorn_sparcSetTbr(void *Cpu, uint32_t Value);
VORN_API uint32_t vorn_sparcGetWim(void *Cpu);
VORN_API void vorn_sparcSetWim(void *Cpu, uint32_t Value);
VORN_API uint32_t vorn_sparcGetNPc(void *Cpu);
VORN_API void vorn_sparcSetNPc(void *Cpu, uint32_t Value);

/* --- PowerPC ("PowerPCIface") -------------------------------------------- */

VORN_API uint32_t vorn_ppcGetXerReg(void *Cpu);
VORN_API void vorn_ppcSetXerReg(void *Cpu, uint32_t Value);
VORN_API uint32_t vorn_ppcGetCrReg(void *Cpu);
VORN_API void vorn_ppcSetCrReg(void *Cpu, uint32_t Value);
VORN_API uint64_t vorn_ppcGetMsrReg(void *Cpu);
VORN_API void vorn_ppcSetMsrReg(void *Cpu, uint64_t Value);
VORN_API uint64_t vorn_ppcGetReserveAddress(void *Cpu);
VORN_API void vorn_ppcSetReserveAddress(void *Cpu, uint64_t Address);
VORN_API int vorn_ppcIsReservationBitSet(void *Cpu);
VORN_API void vorn_ppcClearAddressReservation(void *Cpu);
VORN_API uint32_t vorn_ppcGetCtrReg(void *Cpu);
VORN_API void vorn_ppcSetCtrReg(void *Cpu, uint32_t Value);
VORN_API uint64_t vorn_ppcGetLrReg(void *Cpu);
VORN_API void vorn_ppcSetLrReg(void *Cpu, uint64_t Value);
VORN_API uint32_t vorn_ppcGetFpscrReg(void *Cpu);
VORN_API void vorn_ppcSetFpscrReg(void *Cpu, uint32_t Value);

/* --- ARM ("ArmIface") ---------------------------------------------------- */

VORN_API uint32_t vorn_armGetExecMode(void *Cpu);
VORN_API void vorn_armSetExecMode(void *Cpu, uint32_t Mode);
VORN_API uint32_t vorn_armGetAPSR(void *Cpu);
VORN_API void vorn_armSetAPSR(void *Cpu, uint32_t Value);
VORN_API uint32_t vorn_armGetFPSCR(void *Cpu);
VORN_API void vorn_armSetFPSCR(void *Cpu, uint32_t Value);
VORN_API uint32_t vorn_armGetFPEXC(void *Cpu);
VORN_API void vorn_armSetFPEXC(void *Cpu, uint32_t Value);
VORN_API uint32_t vorn_armGetFPINST(void *Cpu, uint32_t Index);
VORN_API void vorn_armSetFPINST(void *Cpu, uint32_t Index, uint32_t Value);

VORN_EXTERN_C_END

#endif
