/*===- CanIface.h - CAN frames, bus and device interfaces ---------*- C -*-===*\
|*                                                                            *|
|* A CAN device (a controller model) sends a frame through the CanBusIface   *|
|* of its bus; the bus delivers it, inside that call, to the CanDevIface of  *|
|* every other device connected to it. The frame record belongs to the       *|
|* sender and lives only for the duration of the call: a receiver copies    *|
|* the bytes it keeps, and may set bit 31 of Flags in the sender's record.   *|
|*                                                                            *|
|* A reference whose Obj or Iface is null is not connected. The records     *|
|* cross plug-in borders: field and operation order are frozen.             *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_CANIFACE_H
#define VORN_CANIFACE_H

#include "vorn/Object.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Bits of vorn_CanFrame::Flags besides the identifier. */
#define VORN_CAN_ID_MASK 0x1FFFFFFFu      /* bits 28-0: the identifier */
#define VORN_CAN_STANDARD_ID_SHIFT 18     /* an 11-bit one sits in 28-18 */
#define VORN_CAN_EXTENDED (1u << 29)      /* 29-bit identifier format */
#define VORN_CAN_REMOTE (1u << 30)        /* remote frame: no data bytes */
#define VORN_CAN_RECEIVER_MARK (1u << 31) /* set by receivers; read by none */

/* One CAN frame. Length is the data length code, 0-15; values above 8
 * mean 8 data bytes, of which min(Length, 8) in Data are meaningful. */
typedef struct vorn_CanFrame {
  uint8_t Data[8];
  uint32_t Flags;
  uint8_t Length;
} vorn_CanFrame;

typedef struct vorn_CanBusIface vorn_CanBusIface;
typedef struct vorn_CanDevIface vorn_CanDevIface;

typedef struct vorn_CanBusIfaceRef {
  vorn_Object *Obj;
  vorn_CanBusIface *Iface;
} vorn_CanBusIfaceRef;

typedef struct vorn_CanDevIfaceRef {
  vorn_Object *Obj;
  vorn_CanDevIface *Iface;
} vorn_CanDevIfaceRef;

/* Implemented by a bus ("CanBusIface"); Obj is the bus. */
struct vorn_CanBusIface {
  /* Adds Dev and calls its connected with this bus. */
  void (*connect)(void *Obj, vorn_CanDevIfaceRef Dev);
  /* Removes Dev from the bus. */
  void (*disconnect)(void *Obj, vorn_CanDevIfaceRef Dev);
  /* Puts one frame on the bus; delivered to every device but Sender
   * within the call. */
  void (*send)(void *Obj, void *Sender, vorn_CanFrame *Frame);
  void (*enableSendEvents)(void *Obj);
  void (*disableSendEvents)(void *Obj);
  /* Raises the statistics notification and starts a new report window. */
  void (*reportStats)(void *Obj);
  /* An acceptance-filter request on behalf of Dev. */
  void (*setFilter)(void *Obj, vorn_CanDevIfaceRef Dev, int Kind, uint32_t Code,
                    uint32_t Mask);
};

/* Implemented by a device ("CanDevIface"); Obj is the device. */
struct vorn_CanDevIface {
  /* The device was added to Bus; it keeps Bus to send. */
  void (*connected)(void *Obj, vorn_CanBusIfaceRef Bus);
  /* The device was removed from its bus. */
  void (*disconnected)(void *Obj);
  /* One frame sent by another device. */
  void (*receive)(void *Obj, vorn_CanFrame *Frame);
};

/* Connects Dev to Bus through the bus's connect, and nothing else. */
static inline void vorn_canConnect(vorn_CanBusIfaceRef Bus,
                                   vorn_CanDevIfaceRef Dev) {
  Bus.Iface->connect(Bus.Obj, Dev);
}

#ifdef __cplusplus
}
#endif

#endif
