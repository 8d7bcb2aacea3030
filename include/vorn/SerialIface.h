/*===- SerialIface.h - Byte-wide serial lines between models ------*- C -*-===*\
|*                                                                            *|
|* UARTs, consoles and the models that sit between them exchange bytes      *|
|* through this record. A UART publishes it (often under the name           *|
|* "UartIface") for the bytes it receives; a console publishes it as        *|
|* "SerialIface" for the bytes a UART transmits. Callers rely on no result. *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_SERIALIFACE_H
#define VORN_SERIALIFACE_H

#include <stdint.h>

typedef struct vorn_SerialIface {
  /* Takes one byte. */
  void (*write)(void *Obj, uint8_t Byte);
  /* Clear to send: the peer can take the next byte. */
  void (*cts)(void *Obj);
} vorn_SerialIface;

#endif
