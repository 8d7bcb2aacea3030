/*===- Mil1553Iface.h - MIL-STD-1553 messages, bus and device tables -*- C -*-===*\
|*                                                                            *|
|* A 1553 transfer crosses the bus as a sequence of calls, one per word      *|
|* group: a command word, a block of data words or a status word. A device   *|
|* (bus controller or remote terminal) puts each group on the bus through    *|
|* the bus's "Mil1553BusIface"; the bus checks the sequence and hands the    *|
|* group, inside that call, to the "Mil1553DevIface" of the device that must *|
|* see it. The message record and the words it points to belong to the      *|
|* sender and live only for the duration of the call: a receiver copies the  *|
|* words it keeps.                                                           *|
|*                                                                            *|
|* A reference whose Obj or Iface is null is not connected. The records     *|
|* cross plug-in borders: field and operation order are frozen.             *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_MIL1553IFACE_H
#define VORN_MIL1553IFACE_H

#include "vorn/Assert.h"
#include "vorn/Compiler.h"
#include "vorn/Object.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What one message carries. */
typedef VORN_CODES(vorn_Mil1553MsgType){
    voMT_Cmd = 0,  /* one command word */
    voMT_Data = 1, /* 1 to 32 data words */
    voMT_Stat = 2  /* one status word */
} vorn_Mil1553MsgType;

/* Bits of vorn_Mil1553Msg::Flags; 0 means present on both channels. */
#define VORN_MIL1553_NOT_ON_A (1u << 0)
#define VORN_MIL1553_NOT_ON_B (1u << 1)

/* One group of words put on the bus in one call. WordCount is the real
   number of words (a 32-word data block carries 32, although its command's
   count field is 0). Data holds each word as its 16 bits appear on the bus,
   in host byte order. Senders write Reserved as 0. */
typedef struct vorn_Mil1553Msg {
  uint8_t WordCount;
  uint32_t MsgType; /* vorn_Mil1553MsgType */
  uint32_t Reserved;
  uint16_t *Data;
  uint32_t Flags;
} vorn_Mil1553Msg;

/* Handed to the bus controller each time the bus returns to idle. */
typedef struct vorn_Mil1553BusIdleInfo {
  int32_t Reserved; /* always 0 */
} vorn_Mil1553BusIdleInfo;

#if __SIZEOF_POINTER__ == 8
VORN_STATIC_ASSERT(offsetof(vorn_Mil1553Msg, MsgType) == 4, "vorn_Mil1553Msg");
VORN_STATIC_ASSERT(offsetof(vorn_Mil1553Msg, Reserved) == 8, "vorn_Mil1553Msg");
VORN_STATIC_ASSERT(offsetof(vorn_Mil1553Msg, Data) == 16, "vorn_Mil1553Msg");
VORN_STATIC_ASSERT(offsetof(vorn_Mil1553Msg, Flags) == 24, "vorn_Mil1553Msg");
VORN_STATIC_ASSERT(sizeof(vorn_Mil1553Msg) == 32, "vorn_Mil1553Msg");
#endif

/* The fields of a command word: bits 15-11 terminal address (31 is the
   broadcast address), bit 10 transmit (the terminal sends), bits 9-5
   subaddress (0 and 31 mark a mode command), bits 4-0 word count (0 stands
   for 32) or, for a mode command, the mode code. */
#define VORN_MIL1553_BROADCAST 31u

static inline unsigned vorn_mil1553CmdAddress(uint16_t W) {
  return (W >> 11) & 0x1Fu;
}
static inline unsigned vorn_mil1553CmdTransmit(uint16_t W) {
  return (W >> 10) & 1u;
}
static inline unsigned vorn_mil1553CmdSubaddress(uint16_t W) {
  return (W >> 5) & 0x1Fu;
}
static inline unsigned vorn_mil1553CmdCountOrCode(uint16_t W) {
  return W & 0x1Fu;
}
static inline int vorn_mil1553CmdIsModeCode(uint16_t W) {
  unsigned sa = vorn_mil1553CmdSubaddress(W);
  return sa == 0 || sa == 31;
}

typedef struct vorn_Mil1553BusIface vorn_Mil1553BusIface;
typedef struct vorn_Mil1553DevIface vorn_Mil1553DevIface;

typedef struct vorn_Mil1553BusIfaceRef {
  vorn_Object *Obj;
  vorn_Mil1553BusIface *Iface;
} vorn_Mil1553BusIfaceRef;

typedef struct vorn_Mil1553DevIfaceRef {
  vorn_Object *Obj;
  vorn_Mil1553DevIface *Iface;
} vorn_Mil1553DevIfaceRef;

/* Implemented by the bus ("Mil1553BusIface"); Obj is the bus. */
struct vorn_Mil1553BusIface {
  /* Attaches Dev as remote terminal Rt (0-31) and calls its connect. */
  void (*connect)(void *Obj, int Rt, vorn_Mil1553DevIfaceRef Dev);
  /* Detaches the terminal at Rt and calls its disconnect. */
  void (*disconnect)(void *Obj, int Rt);
  /* Raises the statistics notification and starts a new report window. */
  void (*reportStats)(void *Obj);
  /* Puts one message on the bus; checked and routed within the call. */
  void (*send)(void *Obj, void *Sender, vorn_Mil1553Msg *Msg);
  /* Turn the per-message notification on and off. */
  void (*enableSendEvents)(void *Obj);
  void (*disableSendEvents)(void *Obj);
  /* Makes Bc the bus controller: the previous one's disconnect and the new
     one's connect are called with Rt -1. */
  void (*setBusController)(void *Obj, vorn_Mil1553DevIfaceRef Bc);
};

/* Implemented by bus controllers and remote terminals ("Mil1553DevIface");
   Obj is the device. Rt is the terminal address, or -1 for the controller. */
struct vorn_Mil1553DevIface {
  /* The device was attached to Bus; it keeps Bus to send. */
  void (*connect)(void *Obj, vorn_Mil1553BusIfaceRef Bus, int Rt);
  void (*disconnect)(void *Obj, vorn_Mil1553BusIfaceRef Bus, int Rt);
  /* A message routed to the device: commands and data words to terminals,
     status words and terminal data to the controller. */
  void (*receive)(void *Obj, vorn_Mil1553Msg *Msg);
  /* On the bus controller only, each time the bus returns to idle; may be
     null. */
  void (*busEnteredIdle)(void *Obj, vorn_Mil1553BusIdleInfo *Info);
};

#ifdef __cplusplus
}
#endif

#endif
