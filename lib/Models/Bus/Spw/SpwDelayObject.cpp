//===- SpwDelayObject.cpp - Delaying SpaceWire packets per direction ------===//
//
// Direction d (1 or 2) enters through "SpwPortIfaceD" and is delivered to
// "LinkD" by the event "vorn.delayObjReceiveD", posted on the time source
// of the node on LinkD. One event delivers one packet; it is posted again
// for the new head while the queue is not empty, so packets leave in
// arrival order even when the delay was lowered in between. The queues are
// list properties, packet types included, so a snapshot keeps the packets
// in flight as they were sent: a delayed time code stays a time code.
//
// A node without a time source has no time to wait for: its packets are
// handed on at once, with one warning for the object.
//
//===----------------------------------------------------------------------===//

#include "Spw/SpwDelayObject.h"

#include "BusRegistration.h"

#include "vorn/Buffer.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/List.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Time.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace vorn {
namespace bus {
namespace spw {

namespace {

// Keeps two independent packet directions, numbered 0 and 1. A packet comes in through a port
// table's receive entry, enqueue spreads it over the five lists of Queue[Dir], and the direction's
// event later runs deliverHead, which rebuilds the packet and passes it to Link[Dir]. The lists
// have to grow and shrink together, and postHead posts the event for the oldest entry only. The
// port functions are templates because the interface passes them no direction.
SpwDelayObject *self(void *Obj) { return static_cast<SpwDelayObject *>(Obj); }

// The receiver's clock stamps, posts and checks a packet, so the three times are on one scale. An
// unset link gives null as well, and its packets take the path without delay.
vorn_TimeSource *clockOf(SpwDelayObject *Delay, unsigned Dir) {
  vorn_Object *node = Delay->Link[Dir].Obj;
  return node ? node->TimeSource : nullptr;
}

// Pkt stays the caller's: nothing is released here. A link that is not connected or has no receive
// function drops the packet silently.
void deliver(SpwDelayObject *Delay, unsigned Dir, void *Sender,
             vorn_SpwPacket *Pkt) {
  vorn_SpwPortIfaceRef link = Delay->Link[Dir];
  if (vorn_spwIsConnected(link) && link.Iface->receive)
    link.Iface->receive(link.Obj, Sender, Pkt);
}

// Reads the oldest entry without removing it; deliverHead does that. With A due at 900 and B, sent
// later under a lowered delay, due at 400, B is not posted before A has left.
void postHead(SpwDelayObject *Delay, unsigned Dir, vorn_TimeSource *Clock) {
  vorn_ListNode *head = vorn_listGetHead(&Delay->Queue[Dir].TimeStamps);
  if (!head)
    return;
  int64_t due = vorn_listNodeGetVal(head).i64;
  vorn_logDebugFunc(Delay, "Delay receiving by %lu nanoseconds",
                    static_cast<unsigned long>(due));
  vorn_eventPostNanosAbsolute(Clock, Delay->Event[Dir], due, voSE_Cpu);
}

// The zeroed payload is what deliverHead relies on when takeHead finds no entry: a null buffer or
// object, or the number 0.
vorn_Propval value(vorn_Type Type) {
  vorn_Propval v;
  std::memset(&v, 0, sizeof(v));
  v.Typ = Type;
  return v;
}

void enqueue(SpwDelayObject *Delay, unsigned Dir, void *Sender,
             vorn_SpwPacket *Pkt) {
  vorn_logDebugFunc(Delay, "Received SpaceWire packet");
  vorn_TimeSource *clock = clockOf(Delay, Dir);
  if (!clock) {
    if (!Delay->WarnedNoClock)
      vorn_logWarning(Delay, "No time source on the receiving node: packets "
                             "are delivered without delay");
    Delay->WarnedNoClock = true;
    deliver(Delay, Dir, Sender, Pkt);
    return;
  }
  SpwDelayQueue &queue = Delay->Queue[Dir];
  // The delay in force now is fixed into the stamp, so changing it later leaves queued packets
  // alone. At 2,000,000 ns with a delay of 0.5 s the packet is due at 2,000,000 + 500,000,000 =
  // 502,000,000 ns.
  int64_t due = int64_t(double(vorn_getNanos(clock)) + Delay->Delay[Dir] * 1e9);

  vorn_Propval buffer = value(voTY_Buffer);
  // The queue needs its own reference, because the sender may dispose of its buffer as soon as
  // receive returns, as the injector's inject command does.
  buffer.Buffer = vorn_buffCopy(&Pkt->Data);
  vorn_listAppend(&queue.Buffers, buffer);
  vorn_Propval flags = value(voTY_U8);
  flags.u8 = Pkt->Flags;
  vorn_listAppend(&queue.Flags, flags);
  vorn_Propval stamp = value(voTY_I64);
  stamp.i64 = due;
  vorn_listAppend(&queue.TimeStamps, stamp);
  vorn_Propval sender = value(voTY_Obj);
  sender.Obj = static_cast<vorn_Object *>(Sender);
  vorn_listAppend(&queue.Senders, sender);
  vorn_Propval type = value(voTY_U8);
  type.u8 = uint8_t(Pkt->PacketType);
  vorn_listAppend(&queue.Types, type);

  // All five entries are in place before the event is posted. An event already scheduled belongs
  // to an older head, and deliverHead posts again for what is left after it.
  if (!vorn_eventIsScheduled(Delay->Event[Dir]))
    postHead(Delay, Dir, clock);
}

/// The head of \p List, removed; an empty value of \p Type when the list
/// is shorter than the time stamps (a queue edited through its properties).
vorn_Propval takeHead(vorn_List *List, vorn_Type Type) {
  if (!vorn_listGetHead(List))
    return value(Type);
  return vorn_listRemoveHead(List);
}

void deliverHead(SpwDelayObject *Delay, unsigned Dir) {
  vorn_logDebugFunc(Delay, "Delayed send");
  SpwDelayQueue &queue = Delay->Queue[Dir];
  vorn_ListNode *head = vorn_listGetHead(&queue.TimeStamps);
  if (!head)
    return;
  vorn_TimeSource *clock = clockOf(Delay, Dir);
  if (!clock)
    return;
  // An entry whose stamp is still ahead of the clock stays whole in the queue, and the end of this
  // function posts the event for it again.
  if (vorn_listNodeGetVal(head).i64 > int64_t(vorn_getNanos(clock))) {
    vorn_logWarning(Delay->Link[Dir].Obj, "Receive was called before its time");
  } else {
    // One entry leaves each list, so that the new heads again describe a single packet.
    vorn_listRemoveHead(&queue.TimeStamps);
    vorn_Propval buffer = takeHead(&queue.Buffers, voTY_Buffer);
    vorn_Propval flags = takeHead(&queue.Flags, voTY_U8);
    vorn_Propval sender = takeHead(&queue.Senders, voTY_Obj);
    vorn_Propval type = takeHead(&queue.Types, voTY_U8);
    vorn_SpwPacket pkt;
    std::memset(&pkt, 0, sizeof(pkt));
    // Type 0 stands for a missing entry and becomes a data packet.
    pkt.PacketType = type.u8 ? type.u8 : uint32_t(voSPT_Data);
    pkt.Flags = flags.u8;
    // A missing buffer becomes an empty one, so the receiver has a buffer to read and the dispose
    // below has one to release.
    if (buffer.Typ == voTY_Buffer && buffer.Buffer.data0)
      pkt.Data = buffer.Buffer;
    else
      pkt.Data = vorn_buffCreate(0);
    deliver(Delay, Dir, sender.Typ == voTY_Obj ? sender.Obj : nullptr, &pkt);
    // The queue's reference ends here, after the receiver has returned; a receiver that keeps the
    // data has to take its own.
    vorn_buffDispose(&pkt.Data);
  }
  if (vorn_listGetHead(&queue.TimeStamps))
    postHead(Delay, Dir, clock);
}

template <unsigned Dir> void delayObjReceive(vorn_Event *Ev) {
  deliverHead(self(Ev->Obj), Dir);
}

template <unsigned Dir>
void spwPortIfaceReceive(void *Obj, void *Sender, vorn_SpwPacket *Pkt) {
  enqueue(self(Obj), Dir, Sender, Pkt);
}

// State changes are not queued, so they can overtake packets: one signalled right after a packet
// arrives while that packet still waits.
template <unsigned Dir>
void spwPortIfaceSignalLinkStateChange(void *Obj, vorn_SpwLinkState State) {
  vorn_logDebugFunc(Obj, "Other side link state changed");
  vorn_SpwPortIfaceRef link = self(Obj)->Link[Dir];
  if (vorn_spwIsConnected(link) && link.Iface->signalLinkStateChange)
    link.Iface->signalLinkStateChange(link.Obj, State);
}

template <unsigned Dir>
vorn_SpwLinkState spwPortIfaceGetOtherSideLinkState(void *Obj) {
  vorn_SpwPortIfaceRef link = self(Obj)->Link[Dir];
  if (vorn_spwIsConnected(link) && link.Iface->getOtherSideLinkState)
    return link.Iface->getOtherSideLinkState(link.Obj);
  // With nobody on the link to ask, the caller sees the reset state and not a running link.
  return voSLS_ErrorReset;
}

// The far node is given Peer itself, not this object, and Link is left as it is.
template <unsigned Dir>
void spwPortIfaceConnect(void *Obj, vorn_SpwPortIfaceRef Peer) {
  vorn_SpwPortIfaceRef link = self(Obj)->Link[Dir];
  if (vorn_spwIsConnected(link) && link.Iface->connect)
    link.Iface->connect(link.Obj, Peer);
}

// Neither Link nor the queue is cleared, so packets already waiting keep their place and their
// event.
template <unsigned Dir> void spwPortIfaceDisconnect(void *Obj) {
  vorn_SpwPortIfaceRef link = self(Obj)->Link[Dir];
  if (vorn_spwIsConnected(link) && link.Iface->disconnect)
    link.Iface->disconnect(link.Obj);
}

// The receiver's own figure goes back unchanged; the configured delay is not added to it.
template <unsigned Dir>
uint64_t spwPortIfaceTimeToSendPacketNs(void *Obj, uint64_t Bytes) {
  vorn_SpwPortIfaceRef link = self(Obj)->Link[Dir];
  if (vorn_spwIsConnected(link) && link.Iface->timeToSendPacketNs)
    return link.Iface->timeToSendPacketNs(link.Obj, Bytes);
  return 0;
}

// The initialisers are positional, so their order has to follow the fields of vorn_SpwPortIface.
template <unsigned Dir> vorn_SpwPortIface portTable() {
  return {spwPortIfaceReceive<Dir>, spwPortIfaceSignalLinkStateChange<Dir>,
          spwPortIfaceGetOtherSideLinkState<Dir>, spwPortIfaceConnect<Dir>,
          spwPortIfaceDisconnect<Dir>, spwPortIfaceTimeToSendPacketNs<Dir>};
}

// Dir counts from 0 while the published names count from 1: portTable<0> serves SpwPortIface1,
// Link1 and vorn.delayObjReceive1.
vorn_SpwPortIface PortIface1 = portTable<0>();
vorn_SpwPortIface PortIface2 = portTable<1>();

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  SpwDelayObject *delay = new SpwDelayObject();
  // Clearing comes before the events and lists are made, as it would wipe their handles
  // afterwards. Delays start at 0, and even then a packet goes through the queue and the event if
  // the receiver has a clock.
  std::memset(static_cast<void *>(delay), 0, sizeof(*delay));
  delay->Event[0] =
      vorn_eventPublish("vorn.delayObjReceive1", delay, delayObjReceive<0>);
  delay->Event[1] =
      vorn_eventPublish("vorn.delayObjReceive2", delay, delayObjReceive<1>);
  for (SpwDelayQueue &queue : delay->Queue) {
    queue.TimeStamps = vorn_listCreate(voTY_I64);
    queue.Buffers = vorn_listCreate(voTY_Buffer);
    queue.Flags = vorn_listCreate(voTY_U8);
    queue.Senders = vorn_listCreate(voTY_Obj);
    queue.Types = vorn_listCreate(voTY_U8);
  }
  // Super is the first member, which lets self turn the object pointer back with a plain cast.
  return &delay->Super;
}

void dispose(void *Obj) {
  SpwDelayObject *delay = self(Obj);
  // The list handles live inside the object, so the lists are disposed of before it is deleted.
  for (SpwDelayQueue &queue : delay->Queue) {
    vorn_listDispose(&queue.TimeStamps);
    vorn_listDispose(&queue.Buffers);
    vorn_listDispose(&queue.Flags);
    vorn_listDispose(&queue.Senders);
    vorn_listDispose(&queue.Types);
  }
  delete delay;
}

} // namespace

void registerSpwDelayObject() {
  vorn_Class *cls = vorn_registerClass("SpwDelayObject", create, dispose);
  if (!cls)
    return;
  vorn_addInterface(cls, "SpwPortIface1", "SpwPortIface", &PortIface1, 0,
                    "SpaceWire port interface");
  vorn_addInterface(cls, "SpwPortIface2", "SpwPortIface", &PortIface2, 0,
                    "SpaceWire port interface");
  vorn_addInterfaceReference(cls, "Link1",
                             VORN_OFFSETOF(SpwDelayObject, Link[0]),
                             "SpwPortIface", 1, 0, nullptr, nullptr,
                             "Other end port interface");
  vorn_addInterfaceReference(cls, "Link2",
                             VORN_OFFSETOF(SpwDelayObject, Link[1]),
                             "SpwPortIface", 1, 0, nullptr, nullptr,
                             "Other end port interface");
  // The names cross over: the node on Link1 sends through SpwPortIface2, whose packets go to
  // Link2, and the other way round.
  vorn_addPort(cls, "Link1", "SpwPortIface2", "spw port");
  vorn_addPort(cls, "Link2", "SpwPortIface1", "spw port");
  struct ListProperty {
    const char *Name;
    size_t Member;
    const char *Doc;
  };
  // Member is relative to one SpwDelayQueue; the loop below adds the position of the queue.
  // "flags2", for instance, is Queue[1].Flags.
  const ListProperty lists[] = {
      {"buffer", offsetof(SpwDelayQueue, Buffers), "Packet data buffer"},
      {"flags", offsetof(SpwDelayQueue, Flags), "Packet flags"},
      {"timeStamps", offsetof(SpwDelayQueue, TimeStamps),
       "Time in nanoseconds when to receive the packet"},
      {"senders", offsetof(SpwDelayQueue, Senders), "Packet sender"},
      {"types", offsetof(SpwDelayQueue, Types), "Packet type"},
  };
  for (unsigned dir = 0; dir < 2; ++dir) {
    std::string suffix = std::to_string(dir + 1);
    vorn_addProperty(cls, ("delay" + suffix).c_str(),
                     int(offsetof(SpwDelayObject, Delay) + dir * sizeof(double)),
                     voTY_Double, 1, nullptr, nullptr, "Delay in seconds");
  }
  for (const ListProperty &list : lists)
    for (unsigned dir = 0; dir < 2; ++dir) {
      std::string name = list.Name + std::to_string(dir + 1);
      size_t offset = offsetof(SpwDelayObject, Queue) +
                      dir * sizeof(SpwDelayQueue) + list.Member;
      vorn_addProperty(cls, name.c_str(), int(offset), voTY_List, 1, nullptr,
                       nullptr, list.Doc);
    }
}

} // namespace spw
} // namespace bus
} // namespace vorn
