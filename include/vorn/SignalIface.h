/*===- SignalIface.h - One digital line driven high or low --------*- C -*-===*\
|*                                                                            *|
|* A signal line offers raise and lower; whoever drives the line calls them *|
|* on the SignalIface of the receiving end (an input pin, a reset line).    *|
|*                                                                            *|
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
