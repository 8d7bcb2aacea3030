/*===- DeviceIface.h - Reset and mapping notices of devices -------*- C -*-===*\
|*                                                                            *|
|* A device that wants to hear about its own mappings publishes a            *|
|* "DeviceIface": the memory space calls mapDevice once per mapping, after   *|
|* its pages are set up. "ResetIface" is the reset alone, published under    *|
|* its own name so that whoever holds such a reference can reset the         *|
|* object. Kind 0 is a cold reset, 1 a warm one; other kinds pass through    *|
|* to the model.                                                             *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_DEVICEIFACE_H
#define VORN_DEVICEIFACE_H

#include "vorn/Object.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vorn_DeviceIface {
  void (*reset)(void *Obj, int Kind);
  void (*mapDevice)(void *Obj, uint64_t Address, uint64_t Length);
} vorn_DeviceIface;

typedef struct vorn_ResetIface {
  void (*reset)(void *Obj, int Kind);
} vorn_ResetIface;

typedef struct vorn_DeviceIfaceRef {
  vorn_Object *Obj;
  vorn_DeviceIface *Iface;
} vorn_DeviceIfaceRef;

typedef struct vorn_ResetIfaceRef {
  vorn_Object *Obj;
  vorn_ResetIface *Iface;
} vorn_ResetIfaceRef;

#ifdef __cplusplus
}
#endif

#endif
