/*===- SerialIface.h - Byte streams between UARTs and consoles ----*- C -*-===*\
|*                                                                            *|
|* A UART hands every transmitted byte to the SerialIface its "tx"           *|
|* reference holds (a console, a matcher, a logger); the peer hands received *|
|* bytes to the UART's own SerialIface (registered as "UartIface") one byte  *|
|* per call. cts is the peer's clear-to-send; callers expect no result.      *|
|*                                                                            *|
|* The record crosses plug-in borders: the operation order is frozen.        *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_SERIALIFACE_H
#define VORN_SERIALIFACE_H

#include "vorn/Object.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vorn_SerialIface {
  void (*write)(void *Obj, uint8_t Byte);
  void (*cts)(void *Obj);
} vorn_SerialIface;

typedef struct vorn_SerialIfaceRef {
  vorn_Object *Obj;
  vorn_SerialIface *Iface;
} vorn_SerialIfaceRef;

#ifdef __cplusplus
}
#endif

#endif
