//===- SpwCcsdsAdapter.cpp - SpaceWire packets over host UDP --------------===//
//
// The receive socket binds the local address "rxHost", the IPv4 loopback
// address unless the user names another, so that nothing off this host
// reaches the simulation by default. It is watched by the asynchronous I/O
// thread, which runs the receive callback on the adapter's time source: all
// SpaceWire traffic, the link-state event and the property writers run on
// the simulation side and take no lock. Sockets are opened when the UDP
// side starts and closed when it stops.
//
// The I/O thread may not post events, and a callback it hands over runs
// only when the time source next dispatches: on a processor busy with
// guest code and with nothing posted, not before its next simulated
// second. While the UDP side runs, the receive tick therefore stays posted
// one period ahead on the adapter's time source; it does nothing itself.
//
// The link-state machine advances at most one step per call; a change is
// reported to the peer by an event on the stack queue, which reports the
// state current when it runs. Without a time source the peer is told at
// once. Whichever end of the link is connected first, the adapter leaves
// Ready by its own link start once the peer has one.
//
//===----------------------------------------------------------------------===//

#include "Spw/SpwCcsdsAdapter.h"

#include "BusRegistration.h"

#include "vorn/AsyncIO.h"
#include "vorn/Buffer.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/SpwLinkStateMachine.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <sys/socket.h>
#include <vector>

namespace vorn {
namespace bus {
namespace spw {

namespace {

constexpr const char *Loopback = "127.0.0.1";
constexpr unsigned MaxTargetAddresses = 16;

SpwCcsdsAdapter *self(void *Obj) { return static_cast<SpwCcsdsAdapter *>(Obj); }

char *copyText(const char *Text) {
  size_t n = std::strlen(Text) + 1;
  char *copy = static_cast<char *>(std::malloc(n));
  std::memcpy(copy, Text, n);
  return copy;
}

bool hasPeer(const SpwCcsdsAdapter *A) { return A->port.Obj != nullptr; }

void ccsdsAdapterUpdateLinkState(SpwCcsdsAdapter *A);

vorn_SpwLinkState peerState(const SpwCcsdsAdapter *A) {
  if (hasPeer(A) && A->port.Iface && A->port.Iface->getOtherSideLinkState)
    return A->port.Iface->getOtherSideLinkState(A->port.Obj);
  return voSLS_ErrorReset;
}

/// Tells the peer the current state. The adapter leaves Ready by its own
/// link start, which waits for no answer: a peer that is Ready already (it
/// was connected first and told its state before this side had a peer)
/// has nothing to answer, so the adapter then takes that step itself. A
/// peer still in ErrorReset would not hear it; it tells Ready when its own
/// connect runs.
void notifyPeer(SpwCcsdsAdapter *A) {
  if (!hasPeer(A) || !A->port.Iface || !A->port.Iface->signalLinkStateChange)
    return;
  A->port.Iface->signalLinkStateChange(A->port.Obj,
                                       vorn_SpwLinkState(A->linkState));
  if (A->linkState != voSLS_Ready || !hasPeer(A))
    return;
  vorn_SpwLinkState peer = peerState(A);
  if (peer >= voSLS_Ready && peer <= voSLS_Run)
    ccsdsAdapterUpdateLinkState(A);
}

void ccsdsAdapterLinkStateNotifyChangeEvHandler(vorn_Event *Ev) {
  SpwCcsdsAdapter *A = self(Ev->Obj);
  A->LinkStateEventPending = false;
  notifyPeer(A);
}

void ccsdsAdapterUpdateLinkState(SpwCcsdsAdapter *A) {
  vorn_SpwLinkState peer = peerState(A);
  vorn_SpwLinkState state = vorn_SpwLinkState(A->linkState);
  vorn_SpwLinkState old = state;
  int changed = vorn_spwLsmUpdate(&state, 1, 1, 0, hasPeer(A), peer);
  A->linkState = state;
  vorn_logDebugFunc(A, "Link state update (other side: %s) %s ==> %s",
                    vorn_spwLinkStateToStr(peer), vorn_spwLinkStateToStr(old),
                    vorn_spwLinkStateToStr(state));
  if (!changed || !hasPeer(A))
    return;
  if (!A->Super.TimeSource) {
    notifyPeer(A);
    return;
  }
  // Stack posts are not seen by vorn_eventIsScheduled: the flag tells.
  if (A->LinkStateEventPending || vorn_eventIsScheduled(A->LinkStateEvent))
    return;
  A->LinkStateEventPending = true;
  vorn_eventPostStack(A->Super.TimeSource, A->LinkStateEvent, voSE_Cpu);
}

// --- UDP side ----------------------------------------------------------------

void postReceiveTick(SpwCcsdsAdapter *A) {
  if (A->Super.TimeSource && !vorn_eventIsScheduled(A->ReceiveTickEvent))
    vorn_eventPostNanos(A->Super.TimeSource, A->ReceiveTickEvent,
                        AdapterReceiveTickNs, voSE_Cpu);
}

void receiveTickEvHandler(vorn_Event *Ev) {
  SpwCcsdsAdapter *A = self(Ev->Obj);
  if (A->enabled)
    postReceiveTick(A);
}

void closeSockets(SpwCcsdsAdapter *A) {
  delete A->RxSocket;
  A->RxSocket = nullptr;
  delete A->TxSocket;
  A->TxSocket = nullptr;
}

void ccsdsAdapterStopUDP(SpwCcsdsAdapter *A) {
  if (!A->RxSocket)
    return;
  vorn_eventDeschedule(A->ReceiveTickEvent);
  if (A->RxSocket->descriptor() >= 0)
    vorn_asyncSocketRemove(A->RxSocket->descriptor(), voASF_Read);
  vorn_logDebugFunc(nullptr, "Closing previous UDP connection");
  closeSockets(A);
}

void ccsdsAdapterAsyncCb(void *Arg);

void ccsdsAdapterStartUDP(SpwCcsdsAdapter *A) {
  A->enabled = 0;
  ccsdsAdapterStopUDP(A);
  vorn_logDebugFunc(A, "Starting UDP (port %u)", unsigned(A->rxUdpPort));
  A->RxSocket = new UDPSocket();
  A->TxSocket = new UDPSocket();
  A->RxSocket->setBlocking(false);
  bool bound = false;
  try {
    bound = A->RxSocket->bind(A->rxHost, A->rxUdpPort);
  } catch (const std::runtime_error &e) {
    vorn_logError(A, "%s: %s", e.what(), A->rxHost);
  }
  if (!bound) {
    vorn_logError(A, "Failed opening socket %d", int(A->rxUdpPort));
    closeSockets(A);
    return;
  }
  bool connected = false;
  try {
    connected = A->TxSocket->connect(A->txHost, A->txUdpPort);
  } catch (const std::runtime_error &e) {
    vorn_logError(A, "%s: %s", e.what(), A->txHost);
  }
  if (!connected) {
    vorn_logDebugFunc(A, "Failed to bind socket");
    closeSockets(A);
    return;
  }
  if (!A->Super.TimeSource) {
    vorn_logWarning(A, "No time source: cannot add async socket");
    vorn_logDebugFunc(A, "Failed to add async socket");
    closeSockets(A);
    return;
  }
  int fd = A->RxSocket->descriptor();
  if (vorn_asyncSocketAdd(A->Super.TimeSource, fd, voASF_Read,
                          ccsdsAdapterAsyncCb, A) != fd) {
    vorn_logError(A, "Cound not add async file listner");
    vorn_logDebugFunc(A, "Failed to add async socket");
    closeSockets(A);
    return;
  }
  vorn_logDebugFunc(A, "Udp started");
  A->enabled = 1;
  postReceiveTick(A);
}

void ccsdsAdapterAsyncCb(void *Arg) {
  SpwCcsdsAdapter *A = self(Arg);
  if (!A->RxSocket)
    return;
  // The real length of the waiting datagram, to tell a cut one.
  ssize_t whole = ::recv(A->RxSocket->descriptor(), nullptr, 0,
                         MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
  std::vector<uint8_t> data = A->RxSocket->receiveDatagram();
  if (data.empty()) {
    vorn_logWarning(A, "recv() returns 0");
    return;
  }
  if (whole > ssize_t(data.size()))
    vorn_logWarning(A, "Datagram of %ld bytes cut to %u bytes", long(whole),
                    unsigned(data.size()));
  uint32_t n = uint32_t(data.size());
  vorn_logDebugFunc(A, "Received UDP message (%u bytes)", unsigned(n));
  if (A->linkState != voSLS_Run) {
    vorn_logDebugFunc(A, "Adapter not in run state. Discarding.");
    return;
  }
  ++A->countRx;
  uint32_t t = A->targetAddrLength;
  vorn_SpwPacket pkt;
  std::memset(&pkt, 0, sizeof(pkt));
  pkt.PacketType = voSPT_Data;
  pkt.Data = vorn_buffCreate(n + t + 1);
  uint8_t *bytes = vorn_buffWritableData(&pkt.Data);
  std::memcpy(bytes, A->targetAddr, t);
  bytes[t] = A->protocolId;
  std::memcpy(bytes + t + 1, data.data(), n);
  vorn_logDebugFunc(A, "Forwarding SpaceWire packet (%d bytes)", int(n + t + 1));
  if (vorn_spwIsConnected(A->port) && A->port.Iface->receive)
    A->port.Iface->receive(A->port.Obj, A, &pkt);
  else
    vorn_logDebugFunc(A, "No SpaceWire device connected");
  vorn_buffDispose(&pkt.Data);
}

// --- SpaceWire port ----------------------------------------------------------

void spwPortIfaceReceive(void *Obj, void *, vorn_SpwPacket *Pkt) {
  SpwCcsdsAdapter *A = self(Obj);
  if (!A->enabled || A->linkState != voSLS_Run || !A->TxSocket)
    return;
  uint32_t len = vorn_buffLen(&Pkt->Data);
  if (len < 2)
    return;
  const uint8_t *bytes = vorn_buffReadableData(&Pkt->Data);
  if (!A->TxSocket->writeDatagram(len - 2, bytes + 2)) {
    vorn_logWarning(A, "Packet not send correctly");
    return;
  }
  vorn_logDebugFunc(A, "Forwarded %d bytes to %s:%u", int(len - 2), A->txHost,
                    unsigned(A->txUdpPort));
  ++A->countTx;
}

void spwPortIfaceSignalLinkStateChange(void *Obj, vorn_SpwLinkState) {
  ccsdsAdapterUpdateLinkState(self(Obj));
}

vorn_SpwLinkState spwPortIfaceGetOtherSideLinkState(void *Obj) {
  return vorn_SpwLinkState(self(Obj)->linkState);
}

void spwPortIfaceConnect(void *Obj, vorn_SpwPortIfaceRef Peer) {
  SpwCcsdsAdapter *A = self(Obj);
  const char *name = Peer.Obj ? vorn_nameForObject(Peer.Obj) : nullptr;
  vorn_logDebugFunc(A, "Connected to %s", name ? name : "");
  A->port = Peer;
  ccsdsAdapterUpdateLinkState(A);
}

void spwPortIfaceDisconnect(void *Obj) {
  SpwCcsdsAdapter *A = self(Obj);
  A->port = {nullptr, nullptr};
  ccsdsAdapterUpdateLinkState(A);
}

vorn_SpwPortIface PortIface[1] = {
    {spwPortIfaceReceive, spwPortIfaceSignalLinkStateChange,
     spwPortIfaceGetOtherSideLinkState, spwPortIfaceConnect,
     spwPortIfaceDisconnect, nullptr}};

// --- Properties --------------------------------------------------------------

vorn_Propval value(vorn_Type Type) {
  vorn_Propval v;
  std::memset(&v, 0, sizeof(v));
  v.Typ = Type;
  return v;
}

void writeRxUdpPort(void *Obj, vorn_Propval Val, int) {
  SpwCcsdsAdapter *A = self(Obj);
  uint16_t port = uint16_t(vorn_asUnsigned(Val));
  vorn_logInfo(A, "Rx UDP port set to %u", unsigned(port));
  if (port == A->rxUdpPort)
    return;
  A->rxUdpPort = port;
  if (A->enabled)
    ccsdsAdapterStartUDP(A);
}

vorn_Propval readRxUdpPort(void *Obj, int) {
  vorn_Propval v = value(voTY_U16);
  v.u16 = self(Obj)->rxUdpPort;
  return v;
}

void writeTxUdpPort(void *Obj, vorn_Propval Val, int) {
  SpwCcsdsAdapter *A = self(Obj);
  A->txUdpPort = uint16_t(vorn_asUnsigned(Val));
  vorn_logInfo(A, "Tx UDP port set to %u", unsigned(A->txUdpPort));
}

vorn_Propval readTxUdpPort(void *Obj, int) {
  vorn_Propval v = value(voTY_U16);
  v.u16 = self(Obj)->txUdpPort;
  return v;
}

/// Replaces the owned text \p Field by a copy of a string value; false,
/// leaving it, for a value that is no string.
bool replaceText(char *&Field, vorn_Propval Val) {
  if (Val.Typ != voTY_String || !Val.String)
    return false;
  char *copy = copyText(Val.String);
  std::free(Field);
  Field = copy;
  return true;
}

void ccsdsAdapterTxHostWr(void *Obj, vorn_Propval Val, int) {
  SpwCcsdsAdapter *A = self(Obj);
  if (!replaceText(A->txHost, Val)) {
    vorn_logError(A, "txHost takes a text");
    return;
  }
  vorn_logInfo(A, "Transmission Host configured to: %s", A->txHost);
}

vorn_Propval ccsdsAdapterTxHostRd(void *Obj, int) {
  vorn_Propval v = value(voTY_String);
  v.String = self(Obj)->txHost;
  return v;
}

void rxHostWr(void *Obj, vorn_Propval Val, int) {
  SpwCcsdsAdapter *A = self(Obj);
  if (!replaceText(A->rxHost, Val)) {
    vorn_logError(A, "rxHost takes a text");
    return;
  }
  vorn_logInfo(A, "Receive address configured to: %s", A->rxHost);
}

vorn_Propval rxHostRd(void *Obj, int) {
  vorn_Propval v = value(voTY_String);
  v.String = self(Obj)->rxHost;
  return v;
}

void writeTargetAddrLength(void *Obj, vorn_Propval Val, int) {
  SpwCcsdsAdapter *A = self(Obj);
  uint64_t length = vorn_asUnsigned(Val);
  if (length > MaxTargetAddresses) {
    vorn_logError(A, "Max rx target addresses: %u", MaxTargetAddresses);
    return;
  }
  A->targetAddrLength = uint8_t(length);
}

vorn_Propval readTargetAddrLength(void *Obj, int) {
  vorn_Propval v = value(voTY_U8);
  v.u8 = self(Obj)->targetAddrLength;
  return v;
}

void writeEnabled(void *Obj, vorn_Propval Val, int) {
  SpwCcsdsAdapter *A = self(Obj);
  uint8_t on = vorn_asUnsigned(Val) != 0;
  vorn_logInfo(A, "Enabled : %u", unsigned(on));
  if (on == A->enabled)
    return;
  if (on) {
    ccsdsAdapterStartUDP(A);
  } else {
    A->enabled = 0;
    ccsdsAdapterStopUDP(A);
  }
}

vorn_Propval readEnabled(void *Obj, int) {
  vorn_Propval v = value(voTY_U8);
  v.u8 = self(Obj)->enabled;
  return v;
}

// --- Life cycle ----------------------------------------------------------------

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  SpwCcsdsAdapter *A = new SpwCcsdsAdapter();
  std::memset(static_cast<void *>(A), 0, sizeof(*A));
  vorn_SpwLinkState state;
  vorn_spwLsmInit(&state);
  A->linkState = state;
  A->targetAddrLength = 1;
  A->protocolId = 2;
  A->rxUdpPort = 5789;
  A->txUdpPort = 5788;
  A->LinkStateEvent =
      vorn_eventPublish("SpwCcsdsAdapter.linkStateNotifyChange", A,
                        ccsdsAdapterLinkStateNotifyChangeEvHandler);
  A->ReceiveTickEvent = vorn_eventPublish("SpwCcsdsAdapter.receiveTick", A,
                                          receiveTickEvHandler);
  vorn_logDebugFunc(nullptr, "Created adapter (%p)", static_cast<void *>(A));
  A->txHost = copyText(Loopback);
  A->rxHost = copyText(Loopback);
  vorn_logInfo(A, "Transmission Host configured to: %s", A->txHost);
  return &A->Super;
}

void dispose(void *Obj) {
  SpwCcsdsAdapter *A = self(Obj);
  A->enabled = 0;
  ccsdsAdapterStopUDP(A);
  vorn_eventDeschedule(A->ReceiveTickEvent);
  vorn_logDebugFunc(nullptr, "Adapter destroyed (%p)", Obj);
  closeSockets(A);
  std::free(A->txHost);
  std::free(A->rxHost);
  delete A;
}

} // namespace

void registerAdapter() {
  vorn_Class *cls = vorn_registerClass("SpwCcsdsAdapter", create, dispose);
  if (!cls)
    return;
  vorn_addProperty(cls, "rxUdpPort", VORN_OFFSETOF(SpwCcsdsAdapter, rxUdpPort),
                   voTY_U16, 1, writeRxUdpPort, readRxUdpPort,
                   "Udp port used to receive.");
  vorn_addProperty(cls, "txUdpPort", VORN_OFFSETOF(SpwCcsdsAdapter, txUdpPort),
                   voTY_U16, 1, writeTxUdpPort, readTxUdpPort,
                   "Udp port used to send.");
  vorn_addPseudoProperty(cls, "txHost", voTY_String, 1, ccsdsAdapterTxHostWr,
                         ccsdsAdapterTxHostRd, ccsdsAdapterTxHostWr,
                         ccsdsAdapterTxHostRd, "Host to send the packets to.");
  vorn_addPseudoProperty(cls, "rxHost", voTY_String, 1, rxHostWr, rxHostRd,
                         rxHostWr, rxHostRd,
                         "Local address to receive on (default 127.0.0.1); "
                         "takes effect at the next start.");
  vorn_addProperty(cls, "targetAddr", VORN_OFFSETOF(SpwCcsdsAdapter, targetAddr),
                   voTY_U8, 16, nullptr, nullptr,
                   "Addresses to use to forard a packet received via UDP.");
  vorn_addProperty(cls, "targetAddrLength",
                   VORN_OFFSETOF(SpwCcsdsAdapter, targetAddrLength), voTY_U8, 1,
                   writeTargetAddrLength, readTargetAddrLength,
                   "Number of valid addresses in targetAddr array.");
  vorn_addProperty(cls, "protocolId", VORN_OFFSETOF(SpwCcsdsAdapter, protocolId),
                   voTY_U8, 1, nullptr, nullptr, "Protocol ID to be used.");
  vorn_addProperty(cls, "enabled", VORN_OFFSETOF(SpwCcsdsAdapter, enabled),
                   voTY_U8, 1, writeEnabled, readEnabled,
                   "Enable/Disable UDP. Required to change properties.");
  vorn_addProperty(cls, "count.Rx", VORN_OFFSETOF(SpwCcsdsAdapter, countRx),
                   voTY_U32, 1, nullptr, nullptr,
                   "Counter for received messages.");
  vorn_addProperty(cls, "count.Tx", VORN_OFFSETOF(SpwCcsdsAdapter, countTx),
                   voTY_U32, 1, nullptr, nullptr, "Counter for sent messages.");
  vorn_addInterfaceArray(cls, "SpwPortIface", "SpwPortIface", PortIface, 1,
                         sizeof(vorn_SpwPortIface),
                         "Input spacewire port interfaces");
  vorn_addInterfaceReference(cls, "port", VORN_OFFSETOF(SpwCcsdsAdapter, port),
                             "SpwPortIface", 1, 0, nullptr, nullptr,
                             "Connected SpaceWire device.");
  vorn_addProperty(cls, "internal.linkState",
                   VORN_OFFSETOF(SpwCcsdsAdapter, linkState), voTY_I32, 1,
                   nullptr, nullptr, "Holds the link state of the port");
}

} // namespace spw
} // namespace bus
} // namespace vorn
