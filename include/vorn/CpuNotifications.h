/*===- CpuNotifications.h - What processors tell subscribers ------*- C -*-===*\
|*                                                                            *|
|* Every processor publishes these notifications for itself. The trap pair    *|
|* is delivered only while the processor's trap events are enabled            *|
|* (CpuIface enableTrapEvents), the mode switch only while its mode-switch    *|
|* events are: both cost a call per event and are off by default.             *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_CPUNOTIFICATIONS_H
#define VORN_CPUNOTIFICATIONS_H

#include <stdint.h>

#define VORN_CPU_TRAP_ENTRY_NOTIFICATION "vorn.cpuTrapEntry"
#define VORN_CPU_TRAP_EXIT_NOTIFICATION "vorn.cpuTrapExit"
#define VORN_CPU_MODE_SWITCH_NOTIFICATION "vorn.modeSwitch"

/* The record of a trap entry or exit. */
typedef struct vorn_TrapEventInfo {
  uint32_t TrapId;
  uint64_t PC;
  uint64_t nPC;
} vorn_TrapEventInfo;

/* The record of a switch between the processor's execution modes. */
typedef struct vorn_ModeSwitchInfo {
  uint32_t OldMode;
  uint32_t NewMode;
} vorn_ModeSwitchInfo;

#endif
