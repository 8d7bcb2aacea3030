/*===- SpwPortIface.h - The SpaceWire port interface --------------*- C -*-===*\
|*                                                                            *|
|* Every SpaceWire node (codec, router, adapter, tool) offers one table per  *|
|* port under the interface type "SpwPortIface". Connecting two ports calls  *|
|* connect on both sides, each with the other as peer; disconnecting calls   *|
|* disconnect on both. Packets are delivered synchronously: the receiver     *|
|* takes the packet inside the sender's receive call and may send again     *|
|* from within it. The record and its payload belong to the sender for the  *|
|* call; a receiver that keeps the bytes takes its own vorn_Buff reference. *|
|*                                                                            *|
|* A reference whose Obj or Iface is null is not connected. The table       *|
|* crosses plug-in borders: operation order is frozen.                      *|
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

/* One port; Obj is the object that owns the port. */
struct vorn_SpwPortIface {
  /* Delivers one packet or time code; Sender handed it over. */
  void (*receive)(void *Obj, void *Sender, vorn_SpwPacket *Pkt);
  /* The peer reports its own new link state. */
  void (*signalLinkStateChange)(void *Obj, vorn_SpwLinkState State);
  /* This port's own link state, as the peer sees its other side. */
  vorn_SpwLinkState (*getOtherSideLinkState)(void *Obj);
  /* Stores Peer as the other end and starts the link start-up. */
  void (*connect)(void *Obj, vorn_SpwPortIfaceRef Peer);
  /* Forgets the peer; the link state returns to ErrorReset. */
  void (*disconnect)(void *Obj);
  /* Nanoseconds to transmit Bytes bytes; may be null, never call it then. */
  uint64_t (*timeToSendPacketNs)(void *Obj, uint64_t Bytes);
};

static inline int vorn_spwIsConnected(vorn_SpwPortIfaceRef Ref) {
  return Ref.Obj != 0 && Ref.Iface != 0;
}

#ifdef __cplusplus
}
#endif

#endif
