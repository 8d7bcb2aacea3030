//===- SpwPcap.cpp - Capturing SpaceWire traffic to PCAPNG ----------------===//
//
// The node on "out" sends through "InboundSpwPortIface": its packets are
// recorded as inbound and handed to "in". The node on "in" sends through
// "OutboundSpwPortIface": recorded as outbound, handed to "out". Each
// packet is one enhanced packet block stamped with the capture object's
// own time in nanoseconds; without a time source the stamp is 0, with one
// warning for the object. A capture object without a file still passes
// all traffic.
//
//===----------------------------------------------------------------------===//

#include "Spw/SpwPcap.h"

#include "BusRegistration.h"

#include "vorn/Buffer.h"
#include "vorn/Commands.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Pcapng.h"
#include "vorn/Time.h"

#include <cstddef>
#include <cstring>

namespace vorn {
namespace bus {
namespace spw {

namespace {

// Sits between two nodes and writes a copy of each passing packet to a capture file. Side holds
// the port operations once and is instantiated twice with the members out and in swapped, giving
// one table per direction. A packet entering a table goes through record and then on to the
// opposite node with its sender unchanged; the other calls are forwarded without being recorded.
// connectCmd ties both nodes to the object, and create writes the file's leading blocks before any
// packet can follow.
SpwPcap *self(void *Obj) { return static_cast<SpwPcap *>(Obj); }

void record(SpwPcap *Cap, const vorn_SpwPacket *Pkt, uint32_t Direction) {
  // Leaving first means that an object without a file does not warn about a missing clock either.
  if (!Cap->File)
    return;
  uint64_t now = 0;
  if (Cap->Super.TimeSource) {
    now = vorn_getNanos(Cap->Super.TimeSource);
  } else if (!Cap->WarnedNoClock) {
    vorn_logWarning(Cap, "No time source: packets are captured at time 0");
    Cap->WarnedNoClock = true;
  }
  // The same length is given twice because the packet is stored whole, with nothing cut off.
  uint32_t len = vorn_buffLen(&Pkt->Data);
  pcapng_epb_write(Cap->File, 0, now, len, len,
                   vorn_buffReadableData(&Pkt->Data), Direction);
}

/// The port operations of one side: \p Out is the member that receives
/// what enters here, \p In the member this side's sender is kept in.
template <vorn_SpwPortIfaceRef SpwPcap::*Out, vorn_SpwPortIfaceRef SpwPcap::*In,
          uint32_t Direction>
struct Side {
  static void receive(void *Obj, void *Sender, vorn_SpwPacket *Pkt) {
    SpwPcap *cap = self(Obj);
    // Recording comes before forwarding, so a reply sent from inside the receiver's call lands in
    // the file after the packet that caused it. A packet with no receiver is recorded too.
    record(cap, Pkt, Direction);
    vorn_SpwPortIfaceRef out = cap->*Out;
    if (vorn_spwIsConnected(out) && out.Iface->receive)
      out.Iface->receive(out.Obj, Sender, Pkt);
  }
  static void signalLinkStateChange(void *Obj, vorn_SpwLinkState State) {
    vorn_SpwPortIfaceRef out = self(Obj)->*Out;
    if (vorn_spwIsConnected(out) && out.Iface->signalLinkStateChange)
      out.Iface->signalLinkStateChange(out.Obj, State);
  }
  static vorn_SpwLinkState getOtherSideLinkState(void *Obj) {
    vorn_SpwPortIfaceRef out = self(Obj)->*Out;
    if (vorn_spwIsConnected(out) && out.Iface->getOtherSideLinkState)
      return out.Iface->getOtherSideLinkState(out.Obj);
    // This is the answer when the opposite node is absent or has no such function.
    return voSLS_ErrorReset;
  }
  static void connect(void *Obj, vorn_SpwPortIfaceRef Peer) {
    SpwPcap *cap = self(Obj);
    // The caller's port is kept as the target of the other direction. The opposite node is then
    // given Peer itself, not this object, which connectCmd has to correct afterwards.
    cap->*In = Peer;
    vorn_SpwPortIfaceRef out = cap->*Out;
    if (vorn_spwIsConnected(out) && out.Iface->connect)
      out.Iface->connect(out.Obj, Peer);
  }
  // Only the opposite node is told; out and in keep their values.
  static void disconnect(void *Obj) {
    vorn_SpwPortIfaceRef out = self(Obj)->*Out;
    if (vorn_spwIsConnected(out) && out.Iface->disconnect)
      out.Iface->disconnect(out.Obj);
  }
  static uint64_t timeToSendPacketNs(void *Obj, uint64_t Bytes) {
    vorn_SpwPortIfaceRef out = self(Obj)->*Out;
    if (vorn_spwIsConnected(out) && out.Iface->timeToSendPacketNs)
      return out.Iface->timeToSendPacketNs(out.Obj, Bytes);
    // Without an opposite node to ask, sending is taken to need no time.
    return 0;
  }
  // The order has to follow the fields of vorn_SpwPortIface, as the initialisers are positional.
  static vorn_SpwPortIface table() {
    return {receive,  signalLinkStateChange, getOtherSideLinkState,
            connect,  disconnect,            timeToSendPacketNs};
  }
};

using OutboundSide = Side<&SpwPcap::out, &SpwPcap::in, voPCAP_Outbound>;
using InboundSide = Side<&SpwPcap::in, &SpwPcap::out, voPCAP_Inbound>;

// The two tables have static lifetime because their addresses are published by the class and
// handed to the nodes by connectCmd.
vorn_SpwPortIface SpwPortOutIface = OutboundSide::table();
vorn_SpwPortIface SpwPortInIface = InboundSide::table();

vorn_Object *create(const char *Name, int32_t Argc,
                    const vorn_CreateArg *Args) {
  SpwPcap *cap = new SpwPcap();
  std::memset(static_cast<void *>(cap), 0, sizeof(*cap));
  const char *path = nullptr;
  // If "file" is given more than once, the last string value wins.
  for (int32_t i = 0; i < Argc; ++i)
    if (Args[i].Key && std::strcmp(Args[i].Key, "file") == 0 &&
        Args[i].Val.Typ == voTY_String)
      path = Args[i].Val.String;
  // A missing or empty name is logged, yet the object is still returned; File stays null from the
  // clearing above.
  if (!path || !*path) {
    vorn_logError(nullptr, "Filename not specified");
    return &cap->Super;
  }
  // Binary mode keeps the block bytes free of newline translation, and an existing file is
  // emptied.
  cap->File = std::fopen(path, "wb");
  if (!cap->File) {
    vorn_logError(nullptr, "Could not open '%s' for writing", path);
    return &cap->Super;
  }
  // PCAPNG wants the section header first and the interface description ahead of the packet blocks
  // that refer to it.
  pcapng_shb_write(cap->File, "vorn");
  pcapng_idb_write(cap->File, SpwPcapLinkType, 0, Name ? Name : "", 9);
  // Flushing puts the leading blocks on disk even if no packet ever follows.
  std::fflush(cap->File);
  return &cap->Super;
}

void dispose(void *Obj) {
  SpwPcap *cap = self(Obj);
  // Closing also writes out packet blocks still buffered, as record does not flush.
  if (cap->File)
    std::fclose(cap->File);
  delete cap;
}

vorn_SpwPortIfaceRef portOption(int Argc, const vorn_CmdArg *Argv,
                                const char *Name) {
  const vorn_CmdArg *arg = vorn_classCmdGetOption(Argc, Argv, Name);
  if (!arg || arg->Type != voCOK_Iface || !arg->Iface.Obj || !arg->Iface.Iface)
    return {nullptr, nullptr};
  // The argument carries an untyped pointer, so the published type name is checked before the
  // cast; calling through a table of another type would run the wrong functions.
  const char *type = vorn_typenameForInterface(arg->Iface.Obj, arg->Iface.Iface);
  if (!type || std::strcmp(type, "SpwPortIface") != 0)
    return {nullptr, nullptr};
  return {arg->Iface.Obj, static_cast<vorn_SpwPortIface *>(arg->Iface.Iface)};
}

int connectCmd(vorn_Object *Obj, void *Interp, int Argc,
               const vorn_CmdArg *Argv) {
  vorn_SpwPortIfaceRef a = portOption(Argc, Argv, "outbound");
  vorn_SpwPortIfaceRef b = portOption(Argc, Argv, "inbound");
  // Both ports are checked before anything changes, so a refused command leaves the existing
  // connection alone.
  if (!vorn_spwIsConnected(a) || !vorn_spwIsConnected(b))
    return vorn_raiseCmdError(Interp, "invalid interface");
  vorn_SpwPortIfaceRef inbound = {Obj, &SpwPortInIface};
  vorn_SpwPortIfaceRef outbound = {Obj, &SpwPortOutIface};
  // These calls fill out with a and in with b, so that signals sent during the connects below
  // already find their way through. On a fresh object the first forwards nothing, as in is still
  // unset, while the second tells a that its peer is b.
  InboundSide::connect(Obj, a);
  OutboundSide::connect(Obj, b);
  // The end nodes are connected last, so that the capture object replaces whatever peer they were
  // given above. Otherwise a would go on sending straight to b, past the capture.
  if (b.Iface->connect)
    b.Iface->connect(b.Obj, outbound);
  if (a.Iface->connect)
    a.Iface->connect(a.Obj, inbound);
  return 0;
}

} // namespace

void initSpwPcap() {
  vorn_Class *cls = vorn_registerClass("SpwPCAP", create, dispose);
  if (!cls)
    return;
  // "new" belongs to the class object, whose class is the meta class.
  void *newCmd = vorn_classGetCmd(cls, "new");
  if (!newCmd)
    newCmd = vorn_classGetCmd(cls->Super.Class, "new");
  // The parameter has the same name as the key that create searches for.
  if (newCmd)
    vorn_classCmdAddParam(newCmd, "file", voCOK_String, 1, "PCAP file");
  vorn_addInterface(cls, "OutboundSpwPortIface", "SpwPortIface",
                    &SpwPortOutIface, 0, "Outbound SpaceWire port interface");
  vorn_addInterface(cls, "InboundSpwPortIface", "SpwPortIface",
                    &SpwPortInIface, 0, "Inbound SpaceWire port interface");
  vorn_addInterfaceReference(cls, "out", VORN_OFFSETOF(SpwPcap, out),
                             "SpwPortIface", 1, 0, nullptr, nullptr,
                             "Other end port interface");
  vorn_addInterfaceReference(cls, "in", VORN_OFFSETOF(SpwPcap, in),
                             "SpwPortIface", 1, 0, nullptr, nullptr,
                             "Other end port interface");
  // The node on out sends towards in and therefore pairs with the inbound table; the node on in
  // pairs with the outbound one.
  vorn_addPort(cls, "out", "InboundSpwPortIface", "Outbound port");
  vorn_addPort(cls, "in", "OutboundSpwPortIface", "Inbound port");
  void *cmd = vorn_createClassCmd(cls, "connect",
                                  "Connect SpW nodes through this one",
                                  connectCmd);
  // Both names have to match those connectCmd passes to portOption.
  vorn_classCmdAddParam(cmd, "outbound", voCOK_Iface, 1, "Outbound target");
  vorn_classCmdAddParam(cmd, "inbound", voCOK_Iface, 1, "Inbound target");
}

} // namespace spw
} // namespace bus
} // namespace vorn
