//===- CpuEventSlots.h - Where a processor keeps its notification ids -----===//
//
// Every processor record has an array Events of the notification ids it
// publishes, indexed by these slots; an id of 0 means the notification is
// off.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_COMMON_CPUEVENTSLOTS_H
#define VORN_TARGET_COMMON_CPUEVENTSLOTS_H

enum CpuEventSlot : unsigned {
  TrapEntryEvent = 0,
  ErrorModeEvent = 1,
  TrapExitEvent = 2,
  ModeSwitchEvent = 3,
  ResetEvent = 4
};

#endif
