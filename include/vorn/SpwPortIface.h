/*===- SpwPortIface.h - The table of one SpaceWire port -----------*- C -*-===*\
|*                                                                            *|
|* A SpaceWire port (a codec, a router port, an adapter end) publishes one   *|
|* vorn_SpwPortIface per port and holds its peer in a vorn_SpwPortIfaceRef.  *|
|* Connecting two ports calls connect on both, each with the other as its   *|
|* peer; disconnecting calls disconnect on both. Packets and their payloads *|
|* belong to the caller for the duration of the call (see SpwPacket.h).     *|
|*                                                                            *|
|* A reference whose Obj or Iface is null is not connected. The records     *|
|* cross plug-in borders: operation order is frozen.                        *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_SPWPORTIFACE_H
#define VORN_SPWPORTIFACE_H

#include "vorn/Object.h"
#include "vorn/SpwPacket.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vorn_SpwPortIface vorn_SpwPortIface;

typedef struct vorn_SpwPortIfaceRef {
  vorn_Object *Obj;
  vorn_SpwPortIface *Iface;
} vorn_SpwPortIfaceRef;

/* Obj is the object that owns the port. */
struct vorn_SpwPortIface {
  /* One packet or time code; Sender is the object that handed it over. */
  void (*receive)(void *Obj, void *Sender, vorn_SpwPacket *Pkt);
  /* The peer reports its own new link state. */
  void (*signalLinkStateChange)(void *Obj, vorn_SpwLinkState State);
  /* This port's own link state, as its peer sees it. */
  vorn_SpwLinkState (*getOtherSideLinkState)(void *Obj);
  /* Stores Peer as the other end and starts the link. */
  void (*connect)(void *Obj, vorn_SpwPortIfaceRef Peer);
  /* Forgets the peer; the link returns to ErrorReset. */
  void (*disconnect)(void *Obj);
  /* Nanoseconds to transmit a packet of Bytes bytes; may be null. */
  uint64_t (*timeToSendPacketNs)(void *Obj, uint64_t Bytes);
};

#ifdef __cplusplus
}
#endif

#endif
