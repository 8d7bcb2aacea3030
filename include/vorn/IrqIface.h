/*===- IrqIface.h - Interrupt lines between devices and processors -*- C -*-===*\
|*                                                                            *|
|* A device raises and lowers its interrupt lines through the IrqCtrlIface   *|
|* of its interrupt controller; a controller drives the interrupt levels of  *|
|* a processor through the processor's IrqCtrlIface (registered as          *|
|* "IrqIface"). A processor that takes interrupt trap `level` acknowledges   *|
|* it through the IrqClientIface its "irqClient" reference holds, under the  *|
|* memory space's device lock, and asks the controller to re-evaluate when   *|
|* the guest changes its interrupt mask state.                              *|
|*                                                                            *|
|* The records cross plug-in borders: the operation order is frozen.         *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_IRQIFACE_H
#define VORN_IRQIFACE_H

#include "vorn/Object.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vorn_IrqCtrlIface {
  void (*raiseInterrupt)(void *Obj, uint8_t Irq);
  void (*lowerInterrupt)(void *Obj, uint8_t Irq);
} vorn_IrqCtrlIface;

typedef struct vorn_IrqClientIface {
  void (*ackInterrupt)(void *Obj, uint8_t Level);
  void (*updateInterrupts)(void *Obj);
} vorn_IrqClientIface;

typedef struct vorn_IrqCtrlIfaceRef {
  vorn_Object *Obj;
  vorn_IrqCtrlIface *Iface;
} vorn_IrqCtrlIfaceRef;

typedef struct vorn_IrqClientIfaceRef {
  vorn_Object *Obj;
  vorn_IrqClientIface *Iface;
} vorn_IrqClientIfaceRef;

#ifdef __cplusplus
}
#endif

#endif
