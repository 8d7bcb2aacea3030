/*===- SignalIface.h - A signal line driven high or low ------------*- C -*-===*\
|*                                                                            *|
|* A model that listens to a signal line publishes a SignalIface; whoever    *|
|* drives the line calls raise when it goes high and lower when it goes low. *|
|* The record crosses plug-in borders: the operation order is frozen.        *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_SIGNALIFACE_H
#define VORN_SIGNALIFACE_H

#include "vorn/Object.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vorn_SignalIface {
  void (*raise)(void *Obj);
  void (*lower)(void *Obj);
} vorn_SignalIface;

typedef struct vorn_SignalIfaceRef {
  vorn_Object *Obj;
  vorn_SignalIface *Iface;
} vorn_SignalIfaceRef;

#ifdef __cplusplus
}
#endif

#endif
