/*===- GpioBusIface.h - A shared set of 64 general-purpose lines ---*- C -*-===*\
|*                                                                            *|
|* A controller changes bus lines under a mask through the bus's            *|
|* GpioBusIface; when any line changed, the bus tells every connected       *|
|* client through its GpioClientIface with the new 64-bit level and the     *|
|* mask of the lines that changed.                                          *|
|*                                                                            *|
|* The records cross plug-in borders: the operation order is frozen.        *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_GPIOBUSIFACE_H
#define VORN_GPIOBUSIFACE_H

#include "vorn/Object.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vorn_GpioBusIface {
  /* The lines under Mask take the bits of Value; the others stay. */
  void (*setGpioBits)(void *Bus, uint64_t Value, uint64_t Mask);
  uint64_t (*getGpioBits)(void *Bus, uint64_t Mask);
} vorn_GpioBusIface;

typedef struct vorn_GpioClientIface {
  void (*gpioBitsChanged)(void *Client, uint64_t Bits, uint64_t Changed);
} vorn_GpioClientIface;

typedef struct vorn_GpioBusIfaceRef {
  vorn_Object *Obj;
  vorn_GpioBusIface *Iface;
} vorn_GpioBusIfaceRef;

#ifdef __cplusplus
}
#endif

#endif
