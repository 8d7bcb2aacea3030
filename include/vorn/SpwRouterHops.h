/*===- SpwRouterHops.h - Packets passing from router to router ---*- C -*-===*\
|*                                                                            *|
|* A router that forwards a packet calls the receive operation of the port   *|
|* at the other end, and when that port belongs to another router (or to    *|
|* the same one) the packet would go on from within that call, one nesting  *|
|* per hop: a packet that loops through the network would never return and  *|
|* would exhaust the host's stack. Routers take every packet they receive   *|
|* through vorn_spwRouterReceive instead, which routes it at once when it   *|
|* comes from a device, and queues it when it comes from a router that is   *|
|* routing the same packet record on this thread: the router pass that     *|
|* began the chain then runs the queued passes one after the other when its *|
|* own pass ends, so that a chain of routers takes no more stack than one.  *|
|* A packet forwarded by a router as its last act thus arrives exactly as   *|
|* before, within the sender's receive call.                                *|
|*                                                                            *|
|* A packet and its copies pass through at most VORN_SPW_MAX_ROUTER_PASSES  *|
|* routers; the router that would take it once more drops it with a        *|
|* warning naming the port, once per packet.                                *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_SPWROUTERHOPS_H
#define VORN_SPWROUTERHOPS_H

#include "vorn/Compiler.h"
#include "vorn/SpwPacket.h"

VORN_EXTERN_C_BEGIN

/* Far above the diameter of any real SpaceWire network, and above the
   number of routers a packet distributed over a few levels reaches. */
#define VORN_SPW_MAX_ROUTER_PASSES 4096u

/* One router pass: routes Pkt, which arrived on Port of Router. */
typedef void (*vorn_SpwRouteFunc)(void *Router, unsigned Port, void *Sender,
                                  vorn_SpwPacket *Pkt);

/* Routes Pkt through Route now, or queues the pass behind the router pass
   that is routing the same record on this thread. Returns once every pass
   of the chain it began has run. */
VORN_API void vorn_spwRouterReceive(void *Router, unsigned Port, void *Sender,
                                    vorn_SpwPacket *Pkt,
                                    vorn_SpwRouteFunc Route);

VORN_EXTERN_C_END

#endif
