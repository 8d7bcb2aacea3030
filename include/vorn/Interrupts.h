/*===- Interrupts.h - Raising interrupt levels and acknowledging them -*- C -*-===*\
|*                                                                            *|
|* Interrupt controllers and processors publish "IrqCtrlIface" to have      *|
|* levels raised and lowered; a processor tells its controller through the  *|
|* controller's "IrqClientIface" which level it took and when its mask      *|
|* changed.                                                                  *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_INTERRUPTS_H
#define VORN_INTERRUPTS_H

#include "vorn/Object.h"
#include "vorn/Support/Compiler.h"

#include <stdint.h>

VORN_EXTERN_C_BEGIN

typedef struct vorn_IrqCtrlIface {
  void (*raiseInterrupt)(void *Obj, uint8_t Irq);
  void (*lowerInterrupt)(void *Obj, uint8_t Irq);
} vorn_IrqCtrlIface;

typedef struct vorn_IrqClientIface {
  /* Called with the memory space's device lock held. */
  void (*ackInterrupt)(void *Obj, uint8_t Irq);
  void (*updateInterrupts)(void *Obj);
} vorn_IrqClientIface;

typedef struct vorn_IrqClientIfaceRef {
  vorn_Object *Obj;
  vorn_IrqClientIface *Iface;
} vorn_IrqClientIfaceRef;

VORN_EXTERN_C_END

#endif
