//===- SpwPacketInjector.cpp - Hand-written SpaceWire packets -------------===//
//
// "inject" hands its packet to the uplink whatever the link state; an
// uplink that is not connected is a command error. The handshake is
// reduced: connect makes the injector Connecting, and a peer that is
// Connecting or Run makes it Run; a peer falling back to Ready takes a
// running injector back to Connecting.
//
//===----------------------------------------------------------------------===//

#include "Spw/SpwPacketInjector.h"

#include "BusRegistration.h"

#include "vorn/Buffer.h"
#include "vorn/Commands.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/SpwLinkStateMachine.h"

#include <cstddef>
#include <cstring>

namespace vorn {
namespace bus {
namespace spw {

namespace {

// Turns hexadecimal text into data packets for the uplink and logs the bytes of packets coming
// back. Sending is synchronous: injectCmd parses the text, builds the packet, calls the peer's
// receive and releases the buffer before it returns. Separately, connect, disconnect and the
// peer's signals move LinkState, and tell reports each such move to the peer, which may answer
// from inside that call.
SpwInjector *self(void *Obj) { return static_cast<SpwInjector *>(Obj); }

// Letters and decimal digits are separate ranges in the character set, hence the offset of 10: 'c'
// gives 2 + 10 = 12.
unsigned digit(char C) {
  if (C >= '0' && C <= '9')
    return unsigned(C - '0');
  if (C >= 'a' && C <= 'f')
    return unsigned(C - 'a' + 10);
  if (C >= 'A' && C <= 'F')
    return unsigned(C - 'A' + 10);
  return 0;
}

void tell(SpwInjector *Inj, vorn_SpwLinkState State) {
  if (vorn_spwIsConnected(Inj->uplink) && Inj->uplink.Iface->signalLinkStateChange)
    Inj->uplink.Iface->signalLinkStateChange(Inj->uplink.Obj, State);
}

// Only the payload is logged, not the type or flags, and the packet stays the caller's.
void receive(void *Obj, void *, vorn_SpwPacket *Pkt) {
  std::string text =
      hexText(vorn_buffReadableData(&Pkt->Data), vorn_buffLen(&Pkt->Data));
  vorn_logInfo(Obj, "Received: %s", text.c_str());
}

void signalLinkStateChange(void *Obj, vorn_SpwLinkState Peer) {
  SpwInjector *inj = self(Obj);
  vorn_SpwLinkState own = inj->LinkState;
  vorn_SpwLinkState next = own;
  // Pairs not listed here change nothing. In particular no signal leads out of ErrorReset; connect
  // does that.
  if (Peer == voSLS_Ready && own == voSLS_Run)
    next = voSLS_Connecting;
  else if (Peer == voSLS_Connecting &&
           (own == voSLS_Connecting || own == voSLS_Ready))
    next = voSLS_Run;
  else if (Peer == voSLS_Run && own == voSLS_Connecting)
    next = voSLS_Run;
  if (next == own)
    return;
  // The new state is stored before the peer hears of it, since its answer can re-enter this
  // function. If A is Connecting and injector B connects, A goes to Run and tells B, B goes to Run
  // and tells A, and A finds nothing to change, which ends the exchange.
  inj->LinkState = next;
  tell(inj, next);
}

// Seen from the caller, this object is the other side, so its own state is the answer.
vorn_SpwLinkState getOtherSideLinkState(void *Obj) {
  return self(Obj)->LinkState;
}

void connect(void *Obj, vorn_SpwPortIfaceRef Peer) {
  SpwInjector *inj = self(Obj);
  // Both members are set before tell, which sends through uplink and may bring a nested signal
  // that reads LinkState.
  inj->uplink = Peer;
  inj->LinkState = voSLS_Connecting;
  tell(inj, voSLS_Connecting);
}

// The uplink reference is kept; tell still needs it to report the reset.
void disconnect(void *Obj) {
  SpwInjector *inj = self(Obj);
  inj->LinkState = voSLS_ErrorReset;
  tell(inj, voSLS_ErrorReset);
}

// Counts one nanosecond per byte, so 1024 bytes take 1024 ns.
uint64_t timeToSendPacketNs(void *, uint64_t Bytes) { return Bytes; }

vorn_SpwPortIface PortIface = {receive,    signalLinkStateChange,
                               getOtherSideLinkState, connect,
                               disconnect, timeToSendPacketNs};

int injectCmd(vorn_Object *Obj, void *Interp, int Argc,
              const vorn_CmdArg *Argv) {
  SpwInjector *inj = self(Obj);
  const vorn_CmdArg *arg = vorn_classCmdGetOption(Argc, Argv, "data");
  // A missing or differently typed argument counts as empty text, which parses to no bytes and
  // sends an empty packet.
  const char *text =
      arg && (arg->Type == voCOK_String || arg->Type == voCOK_Path) &&
              arg->String
          ? arg->String
          : "";
  std::vector<uint8_t> bytes;
  if (!bytesFromHex(text, bytes))
    return vorn_raiseCmdError(Interp,
                              "Data string must be an even number of characters.");
  if (!vorn_spwIsConnected(inj->uplink) || !inj->uplink.Iface->receive)
    return vorn_raiseCmdError(Interp, "No SpaceWire device connected to uplink.");
  vorn_SpwPacket pkt;
  std::memset(&pkt, 0, sizeof(pkt));
  pkt.PacketType = voSPT_Data;
  pkt.Data = vorn_buffCreate(uint32_t(bytes.size()));
  // An empty vector may have a null data pointer, which memcpy does not accept even for length 0.
  if (!bytes.empty())
    std::memcpy(vorn_buffWritableData(&pkt.Data), bytes.data(), bytes.size());
  inj->uplink.Iface->receive(inj->uplink.Obj, inj, &pkt);
  // The buffer is released once receive returns, so a peer that queues the packet must hold its
  // own reference.
  vorn_buffDispose(&pkt.Data);
  return 0;
}

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  SpwInjector *inj = new SpwInjector();
  std::memset(static_cast<void *>(inj), 0, sizeof(*inj));
  // The link state is initialised after the clearing, which would otherwise overwrite it.
  vorn_spwLsmInit(&inj->LinkState);
  return &inj->Super;
}

void dispose(void *Obj) { delete self(Obj); }

} // namespace

bool bytesFromHex(const char *Text, std::vector<uint8_t> &Bytes) {
  size_t length = std::strlen(Text);
  // An odd length is refused before Bytes is cleared, so the caller's vector is unchanged on
  // failure.
  if (length % 2 != 0)
    return false;
  Bytes.clear();
  // The largest pair, "ff", gives 15 * 16 + 15 = 255 and fits a byte. In "0x10" the x counts as 0,
  // so the result is the two bytes 0 and 16.
  for (size_t i = 0; i < length; i += 2)
    Bytes.push_back(uint8_t(digit(Text[i]) * 16 + digit(Text[i + 1])));
  return true;
}

std::string hexText(const uint8_t *Data, uint32_t Length) {
  static const char Digits[] = "0123456789abcdef";
  std::string text;
  // Widening to size_t first keeps the doubling from wrapping in 32 bits.
  text.reserve(size_t(Length) * 2);
  for (uint32_t i = 0; i < Length; ++i) {
    // The high half comes first: 0xa5 gives index 10, then 5, and so "a5".
    text += Digits[Data[i] >> 4];
    text += Digits[Data[i] & 15];
  }
  return text;
}

void initSpwInjector() {
  vorn_Class *cls = vorn_registerClass("SpwInjector", create, dispose);
  if (!cls)
    return;
  vorn_addInterface(cls, "SpwPortIface", "SpwPortIface", &PortIface, 0,
                    "SpaceWire port interface");
  vorn_addInterfaceReference(cls, "uplink", VORN_OFFSETOF(SpwInjector, uplink),
                             "SpwPortIface", 1, 0, nullptr, nullptr,
                             "Other end port interface");
  vorn_addPort(cls, "uplink", "SpwPortIface", "Link port");
  void *cmd = vorn_createClassCmd(cls, "inject", "Inject bytes", injectCmd);
  // The name has to match the one injectCmd looks up.
  vorn_classCmdAddParam(cmd, "data", voCOK_String, 1, "Data in hex");
}

} // namespace spw
} // namespace bus
} // namespace vorn
