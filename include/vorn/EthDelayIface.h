/*===- EthDelayIface.h - Delaying one device on an Ethernet link --*- C -*-===*\
|*                                                                            *|
|* An Ethernet link publishes "LinkDelayIface": it routes the traffic of one  *|
|* device attached to it through a delay object, which holds each frame for   *|
|* the given number of seconds of simulated time.                             *|
|*                                                                            *|
|* The record crosses plug-in borders: the operation order is frozen.         *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_ETHDELAYIFACE_H
#define VORN_ETHDELAYIFACE_H

#include "vorn/Object.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vorn_EthDelayIface {
  void (*addDelay)(vorn_Object *Link, vorn_Object *Device,
                   vorn_Object *DelayObject, double Seconds);
} vorn_EthDelayIface;

#ifdef __cplusplus
}
#endif

#endif
