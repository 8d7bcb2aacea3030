//===- EthDelayObject.cpp - Delaying the frames of one device -------------===//
//
// Frames handed to receive are queued with their due time and handed on to
// "Link" (the real PHY), in arrival order, by the event "vorn.delay" on
// the time source of the Link object. The queue is three properties of
// equal length (due times, frame buffers, and per frame a 20-byte vector:
// Flags most significant byte first, Sfd, the 15 preamble bytes), so a
// snapshot keeps the frames in flight. Every other PHY operation passes
// straight through.
//
// A Link object without a time source borrows this object's; when neither
// has one the frame cannot be timed and is handed on at once, with an
// error logged.
//
//===----------------------------------------------------------------------===//

#include "Ethernet/EthDelayObject.h"

#include "BusRegistration.h"

#include "vorn/Buffer.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/List.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Time.h"
#include "vorn/Vector.h"

#include <cstddef>
#include <cstring>

namespace vorn {
namespace bus {
namespace ethernet {

namespace {

// Holds back the frames bound for one PHY until a simulated delay has passed. connectDelayObject
// stores the real PHY and returns this object paired with its own interface table, so the caller's
// frames arrive in receive. receive appends one entry to each of three parallel lists and posts
// the event if none is scheduled; deliverHead removes one entry from each, rebuilds the frame,
// passes it on and posts the event for the next. The three lists must change together, because an
// entry is matched across them only by its position.
constexpr const char *ClassName = "EthDelayObject";
// Four bytes of Flags, one of Sfd and 15 of preamble make 4 + 1 + 15 = 20. receive writes the
// bytes in this order and deliverHead reads them by these offsets, so the two must change
// together.
constexpr uint32_t InfoLength = 20;
constexpr uint32_t SfdIndex = 4;
constexpr uint32_t PreambleIndex = 5;

// Super must stay the first member: create returns its address and self casts that address back to
// the whole object. registerEthDelayObject binds the fields after it, except EventId, by offset
// and declared type, so a changed field type needs a changed registration.
struct EthDelayObject {
  vorn_Object Super;
  vorn_PHYIfaceRef Link; ///< "Link": the PHY that receives the frames
  int64_t EventId;
  double Delay;          ///< "delay", seconds
  vorn_List TimeStamps;  ///< "timeStamps": i64 due times in nanoseconds
  vorn_List Buffers;     ///< "buffer": the frames' Data
  vorn_List Preambles;   ///< "preambles": u8 vectors of InfoLength bytes
};

EthDelayObject *self(void *Obj) { return static_cast<EthDelayObject *>(Obj); }

const char *nameOf(const vorn_Object *Obj) {
  const char *name = Obj ? vorn_nameForObject(Obj) : nullptr;
  return name ? name : "";
}

bool hasLink(const EthDelayObject *Delay) {
  return Delay->Link.Obj && Delay->Link.Iface;
}

/// The time source that times the frames, or null.
vorn_TimeSource *clock(EthDelayObject *Delay) {
  if (Delay->Link.Obj && Delay->Link.Obj->TimeSource)
    return Delay->Link.Obj->TimeSource;
  return Delay->Super.TimeSource;
}

// Posts the event for the oldest entry at its absolute due time, or nothing when the queue is
// empty. Looking at the head alone is enough while Delay stays the same, because later arrivals
// are then due no earlier.
void postAtHead(EthDelayObject *Delay, vorn_TimeSource *Clock) {
  vorn_ListNode *head = vorn_listGetHead(&Delay->TimeStamps);
  if (!head)
    return;
  vorn_eventPostNanosAbsolute(Clock, Delay->EventId,
                              vorn_listNodeGetVal(head).i64, voSE_Cpu);
}

int receive(void *Obj, vorn_EthFrame *Frame) {
  EthDelayObject *delay = self(Obj);
  if (!hasLink(delay))
    return 0;
  vorn_logDebugFunc(Obj, "Received frame for %s", nameOf(delay->Link.Obj));
  vorn_TimeSource *ts = clock(delay);
  if (!ts) {
    vorn_logError(Obj, "No time source to delay frames for %s: delivered "
                       "without delay",
                  nameOf(delay->Link.Obj));
    delay->Link.Iface->receive(delay->Link.Obj, Frame);
    return 0;
  }
  // Delay is in seconds: 0.5 at a clock of 2,000 ns gives 500,000,000 + 2,000 = 500,002,000 ns.
  // The sum is an absolute time, as the posting and the check in deliverHead expect.
  int64_t due = int64_t(delay->Delay * 1e9 + double(vorn_getNanos(ts)));

  vorn_Propval buffer = {};
  buffer.Typ = voTY_Buffer;
  // The sender may dispose its buffer as soon as the call returns, as injectCmd does, so the queue
  // holds one of its own until deliverHead has delivered it.
  buffer.Buffer = vorn_buffCopy(&Frame->Data);
  vorn_listAppend(&delay->Buffers, buffer);

  vorn_Propval stamp = {};
  stamp.Typ = voTY_I64;
  stamp.i64 = due;
  vorn_listAppend(&delay->TimeStamps, stamp);

  vorn_Propval info = {};
  info.Typ = voTY_Vector;
  info.Vector = vorn_vecCreate(voTY_U8);
  vorn_Propval byte = {};
  byte.Typ = voTY_U8;
  // Stores Flags from the top byte down: 0x01020304 becomes 01 02 03 04, which deliverHead shifts
  // back together.
  for (int shift = 24; shift >= 0; shift -= 8) {
    byte.u8 = uint8_t(Frame->Flags >> shift);
    vorn_vecPush(&info.Vector, byte);
  }
  byte.u8 = Frame->Sfd;
  vorn_vecPush(&info.Vector, byte);
  for (uint8_t preamble : Frame->Preamble) {
    byte.u8 = preamble;
    vorn_vecPush(&info.Vector, byte);
  }
  vorn_listAppend(&delay->Preambles, info);

  // An event that is already scheduled stands for an older head, and its handler posts the next
  // one, so a post is needed here only when none is pending.
  if (!vorn_eventIsScheduled(delay->EventId))
    postAtHead(delay, ts);
  return 0;
}

void deliverHead(vorn_Event *Ev) {
  EthDelayObject *delay = self(Ev->Obj);
  vorn_ListNode *head = vorn_listGetHead(&delay->TimeStamps);
  if (!head) {
    vorn_logError(delay, "Queue of delayed events is empty!");
    return;
  }
  int64_t due = vorn_listNodeGetVal(head).i64;
  vorn_logDebugFunc(delay, "Delayed send after %lu nanoseconds",
                    static_cast<unsigned long>(due));
  vorn_TimeSource *ts = clock(delay);
  if (!ts)
    return;
  // An event that comes early leaves the head in place, and the code after this branch posts it
  // again for the same due time.
  if (due > int64_t(vorn_getNanos(ts))) {
    vorn_logWarning(delay, "Receive was called before its time");
  } else {
    // One entry leaves each list before the checks, so the lists stay aligned even when this entry
    // turns out to be malformed.
    vorn_listRemoveHead(&delay->TimeStamps);
    vorn_Propval buffer = vorn_listRemoveHead(&delay->Buffers);
    vorn_Propval info = vorn_listRemoveHead(&delay->Preambles);
    // The lists are exposed as properties, so types and length are checked before bytes 0 to 19
    // are read.
    if (info.Typ != voTY_Vector || buffer.Typ != voTY_Buffer ||
        vorn_vecGetSize(&info.Vector) < InfoLength) {
      vorn_logError(delay, "Wrong data in delayed ethernet frame!");
      if (info.Typ == voTY_Vector)
        vorn_vecDispose(&info.Vector);
      if (buffer.Typ == voTY_Buffer)
        vorn_buffDispose(&buffer.Buffer);
      return;
    }
    const uint8_t *bytes =
        static_cast<const uint8_t *>(vorn_vecGetData(&info.Vector));
    vorn_EthFrame frame;
    std::memset(&frame, 0, sizeof(frame));
    frame.Flags = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 |
                  uint32_t(bytes[2]) << 8 | bytes[3];
    frame.Sfd = bytes[SfdIndex];
    std::memcpy(frame.Preamble, bytes + PreambleIndex, sizeof(frame.Preamble));
    frame.Data = buffer.Buffer;
    // Link is tested again because it may have changed while the frame was queued. Without a link
    // the frame is dropped, but its storage is still released.
    if (hasLink(delay))
      delay->Link.Iface->receive(delay->Link.Obj, &frame);
    // The receiver only borrows the frame: vector and buffer go as soon as it returns, so data
    // needed for longer must be copied there.
    vorn_vecDispose(&info.Vector);
    vorn_buffDispose(&buffer.Buffer);
  }
  if (vorn_listGetHead(&delay->TimeStamps))
    postAtHead(delay, ts);
}

// --- Pass-through operations ---------------------------------------------

void connected(void *Obj, vorn_EthernetIfaceRef Link) {
  // Link is passed on unchanged, so the PHY behind this object learns the link itself as its
  // partner and not the delay object.
  EthDelayObject *delay = self(Obj);
  if (hasLink(delay))
    delay->Link.Iface->connected(delay->Link.Obj, Link);
}

void disconnected(void *Obj, vorn_EthernetIfaceRef Link) {
  EthDelayObject *delay = self(Obj);
  if (hasLink(delay))
    delay->Link.Iface->disconnected(delay->Link.Obj, Link);
}

void up(void *Obj) {
  EthDelayObject *delay = self(Obj);
  if (hasLink(delay))
    delay->Link.Iface->up(delay->Link.Obj);
}

void down(void *Obj) {
  EthDelayObject *delay = self(Obj);
  if (hasLink(delay))
    delay->Link.Iface->down(delay->Link.Obj);
}

int send(void *Obj, vorn_EthFrame *Frame) {
  EthDelayObject *delay = self(Obj);
  return hasLink(delay) ? delay->Link.Iface->send(delay->Link.Obj, Frame) : 0;
}

uint32_t autoNegotiate(void *Obj, uint32_t Capabilities) {
  EthDelayObject *delay = self(Obj);
  return hasLink(delay)
             ? delay->Link.Iface->autoNegotiate(delay->Link.Obj, Capabilities)
             : 0;
}

void autoNegotiateDone(void *Obj, uint32_t Capabilities) {
  EthDelayObject *delay = self(Obj);
  if (hasLink(delay))
    delay->Link.Iface->autoNegotiateDone(delay->Link.Obj, Capabilities);
}

// The entries are positional and must follow the member order of PHYIface. Only receive queues;
// the others forward at once.
PHYIface DelayTable = {connected, disconnected, up,           down,
                       send,      receive,      autoNegotiate, autoNegotiateDone};

// --- Life cycle ------------------------------------------------------------

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  EthDelayObject *delay = new EthDelayObject();
  // Leaves Link unconnected and Delay at 0. It has to come before the event and the lists are
  // created, or it would wipe their handles.
  std::memset(static_cast<void *>(delay), 0, sizeof(*delay));
  delay->EventId = vorn_eventPublish("vorn.delay", delay, deliverHead);
  delay->TimeStamps = vorn_listCreate(voTY_I64);
  delay->Buffers = vorn_listCreate(voTY_Buffer);
  delay->Preambles = vorn_listCreate(voTY_Vector);
  return &delay->Super;
}

void dispose(void *Obj) {
  EthDelayObject *delay = self(Obj);
  vorn_listDispose(&delay->TimeStamps);
  vorn_listDispose(&delay->Buffers);
  // The queued vectors are released while their nodes can still be read, so before the list itself
  // goes.
  for (vorn_ListNode *node = vorn_listGetHead(&delay->Preambles); node;
       node = vorn_listGetNext(node)) {
    vorn_Propval info = vorn_listNodeGetVal(node);
    if (info.Typ == voTY_Vector)
      vorn_vecDispose(&info.Vector);
  }
  vorn_listDispose(&delay->Preambles);
  delete delay;
}

} // namespace

bool isEthDelayObject(vorn_Object *Obj) {
  return Obj && !Obj->IsClassObject &&
         std::strcmp(vorn_nameForClass(vorn_classForObject(Obj)), ClassName) ==
             0;
}

vorn_PHYIfaceRef connectDelayObject(vorn_Object *DelayObject,
                                    vorn_PHYIfaceRef Phy, double Seconds) {
  // self casts without checking, so the class test must come first. The null pair tells
  // routeThroughDelay to leave its table entry alone.
  if (!isEthDelayObject(DelayObject))
    return {nullptr, nullptr};
  EthDelayObject *delay = self(DelayObject);
  delay->Link = Phy;
  delay->Delay = Seconds;
  vorn_logDebugFunc(DelayObject, "Connected to %s", nameOf(Phy.Obj));
  return {DelayObject, &DelayTable};
}

void registerEthDelayObject() {
  vorn_Class *cls = vorn_registerClass(ClassName, create, dispose);
  if (!cls)
    return;
  vorn_addInterface(cls, "PHYIface", "vorn::PHYIface", &DelayTable, 0,
                    "PHYIface interface");
  vorn_addInterfaceReference(cls, "Link", VORN_OFFSETOF(EthDelayObject, Link),
                             "vorn::PHYIface", 1, 0, nullptr, nullptr,
                             "Other end port interface");
  vorn_addPort(cls, "Link", "PHYIface", "Link port");
  vorn_addProperty(cls, "delay", VORN_OFFSETOF(EthDelayObject, Delay),
                   voTY_Double, 1, nullptr, nullptr, "Delay in seconds");
  vorn_addProperty(cls, "buffer", VORN_OFFSETOF(EthDelayObject, Buffers),
                   voTY_List, 1, nullptr, nullptr, "Packet data buffer");
  vorn_addProperty(cls, "timeStamps", VORN_OFFSETOF(EthDelayObject, TimeStamps),
                   voTY_List, 1, nullptr, nullptr,
                   "Time in nanoseconds when to receive the packet");
  vorn_addProperty(cls, "preambles", VORN_OFFSETOF(EthDelayObject, Preambles),
                   voTY_List, 1, nullptr, nullptr,
                   "Packet info: [0-3] flags, [4] sfd, [5-19] preambles");
}

} // namespace ethernet
} // namespace bus
} // namespace vorn
