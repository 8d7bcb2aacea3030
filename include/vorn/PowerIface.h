/*===- PowerIface.h - Switching a model's power -------------------*- C -*-===*\
|*                                                                            *|
|* A model that can be switched off publishes "PowerIface". What power means  *|
|* is the model's own business: a processor that is off, for instance, does   *|
|* not execute until it is switched on again.                                 *|
|*                                                                            *|
|* The record crosses plug-in borders: the operation order is frozen.         *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_POWERIFACE_H
#define VORN_POWERIFACE_H

#include "vorn/CpuIface.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vorn_PowerIface {
  void (*powerOn)(void *Obj);
  void (*powerOff)(void *Obj);
  vorn_PowerState (*getPowerState)(void *Obj);
} vorn_PowerIface;

#ifdef __cplusplus
}
#endif

#endif
