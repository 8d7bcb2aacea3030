/*===- SpwPacket.h - SpaceWire packet record and link states ------*- C -*-===*\
|*                                                                            *|
|* The message record that SpaceWire ports hand each other, and the states  *|
|* of the link between two ports. A packet's payload is a vorn_Buff that the *|
|* sender keeps; a receiver takes its own reference to keep the bytes.      *|
|* Senders clear the whole record before filling it.                         *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_SPWPACKET_H
#define VORN_SPWPACKET_H

#include "vorn/Object.h"
#include "vorn/Propval.h"

#include <stdint.h>

typedef enum vorn_SpwPacketType {
  voSPT_Data = 1,           /* ended by a normal end of packet */
  voSPT_EarlyEndPacket = 2, /* ended by an error end of packet */
  voSPT_TimeCode = 3        /* Data holds the one time-code byte */
} vorn_SpwPacketType;

/* Bits of vorn_SpwPacket::Flags. */
enum {
  voSPF_HeaderCrcError = 1u,
  voSPF_DataCrcError = 2u
};

typedef struct vorn_SpwPacket {
  uint32_t PacketType; /* a vorn_SpwPacketType */
  vorn_Buff Data;      /* from the first address or cargo byte */
  uint8_t Flags;
} vorn_SpwPacket;

typedef VORN_CODES(vorn_SpwLinkState) {
  voSLS_ErrorReset = 0,
  voSLS_ErrorWait = 1,
  voSLS_Ready = 2,
  voSLS_Started = 3,
  voSLS_Connecting = 4,
  voSLS_Run = 5
} vorn_SpwLinkState;

typedef struct vorn_SpwPortIface vorn_SpwPortIface;

/* A peer port: not connected when Obj or Iface is null. */
typedef struct vorn_SpwPortIfaceRef {
  vorn_Object *Obj;
  vorn_SpwPortIface *Iface;
} vorn_SpwPortIfaceRef;

/* One SpaceWire port ("SpwPortIface"); Obj is the object owning the port. */
struct vorn_SpwPortIface {
  /* Delivers a packet or time code; the record and its payload stay the
     caller's, a receiver keeping the bytes takes its own reference. */
  void (*receive)(void *Obj, void *Sender, vorn_SpwPacket *Packet);
  /* The peer reports its own new link state. */
  void (*signalLinkStateChange)(void *Obj, vorn_SpwLinkState State);
  /* This port's own link state. */
  vorn_SpwLinkState (*getOtherSideLinkState)(void *Obj);
  /* Stores Peer as the other end and starts the link start-up. */
  void (*connect)(void *Obj, vorn_SpwPortIfaceRef Peer);
  /* Forgets the peer; the link state returns to ErrorReset. */
  void (*disconnect)(void *Obj);
  /* Nanoseconds to transmit Bytes; may be null. */
  uint64_t (*timeToSendPacketNs)(void *Obj, uint64_t Bytes);
};

#endif
