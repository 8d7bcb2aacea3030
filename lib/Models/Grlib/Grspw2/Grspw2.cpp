//===- Grspw2.cpp - GRSPW2 frame, registers, link states and time codes ---===//
//
// The register bank is decoded by offset; the per-channel registers repeat
// every 0x20 bytes from 0x20. Link changes store the new state and the
// status field before the peer hears of them, so a peer may answer from
// inside the notification and a whole start-up completes in one call.
//
//===----------------------------------------------------------------------===//

#include "Grspw2.h"
#include "GrlibDevice.h"

#include "vorn/DeviceIface.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Memory/DeviceDma.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vorn {
namespace grlib {
namespace spw {

// Does nothing unless a complete interrupt controller reference is connected. The enable bits are
// not looked at here; a caller tests them first, as receiveTimecode does.
void raiseInterrupt(Grspw2 &G) {
  if (G.IrqCtrl.Obj && G.IrqCtrl.Iface && G.IrqCtrl.Iface->raiseInterrupt)
    G.IrqCtrl.Iface->raiseInterrupt(G.IrqCtrl.Obj, G.Interrupt);
}

void dma(Grspw2 &G, bool Write, uint32_t Address, void *Host, uint64_t Count,
         unsigned Log2Unit) {
  // G.Dma is one transaction record kept in the device and reused from block to block; create
  // fills in its initiator once.
  vorn_dmaBlock(&G.MemAccess, &G.Dma, Write, Address, Host, Count, Log2Unit);
}

void sendToUplink(Grspw2 &G, const vorn_Buff &Payload, uint32_t Type) {
  if (!G.uplinkConnected() || !G.Uplink[0].Iface->receive)
    return;
  vorn_SpwPacket packet;
  // Zeroing the whole packet is what leaves the CRC flags clear; just the type and the data are
  // set afterwards.
  std::memset(&packet, 0, sizeof packet);
  packet.PacketType = Type;
  // No reference is taken for the packet, so the caller still owns Payload and disposes it after
  // the call, as sendScheduledTimecode does.
  packet.Data = Payload;
  G.Uplink[0].Iface->receive(G.Uplink[0].Obj, &G, &packet);
}

void cancelPendingSend(Grspw2 &G) {
  if (!G.sendPending())
    return;
  vorn_logWarning(&G,
                  "!The current version do not model the partial transfer "
                  "happening!");
  // A stack post made from another scheduler thread waits for the quantum
  // end and counts as scheduled until then: the deschedule cancels it, so
  // no entry is left to skip. One already on the stack queue stays there.
  bool onStackQueue = G.SendOnStack && !vorn_eventIsScheduled(G.SendEvent);
  // The test for a stack entry has to come before this call. Once descheduled, a heap post would
  // look the same as a stack post and would be counted as a stale entry.
  vorn_eventDeschedule(G.SendEvent);
  if (onStackQueue)
    ++G.StaleStackEntries;
  // Together with the deschedule this makes sendPending() false, so a second cancel returns early
  // and counts nothing twice.
  G.SendOnStack = false;
}

// Moves the controller to State, tells the peer on Port and withdraws a waiting packet when the
// new state is not Run. The peer may call back into remoteLinkStateChange during the notification,
// so G.LinkState can already be a later state than State when the call returns.
void setLinkState(Grspw2 &G, unsigned Port, vorn_SpwLinkState State,
                  bool Log) {
  if (Log)
    vorn_logDebugFunc(&G, "Link on port %d changed to state %d", int(Port),
                      int(State));
  G.LinkState = State;
  // Mirrors the state into bits 21-23 of the status register and leaves the rest alone. Ready,
  // which is 2, gives 0x00400000.
  G.Status = (G.Status & ~StsLinkMask) | ((uint32_t(State) & 7u) << StsLinkShift);
  if (G.uplinkConnected(Port) && G.Uplink[Port].Iface->signalLinkStateChange)
    G.Uplink[Port].Iface->signalLinkStateChange(G.Uplink[Port].Obj, State);
  if (State != voSLS_Run)
    cancelPendingSend(G);
}

// Withdraws the waiting packet, then disables transmission on the channels that asked to stop on a
// link error. The other channels keep their enable bit.
void handleLinkError(Grspw2 &G) {
  vorn_logDebugFunc(&G, "Link error");
  cancelPendingSend(G);
  for (uint32_t &dmaCtl : G.DmaControl) {
    if (!(dmaCtl & DmaStopOnLinkError))
      continue;
    dmaCtl &= ~DmaTxEnable;
    // The abort mark is set on a stopped channel when control bit 13 requests it; software clears
    // it by writing a one, see writeDmaControl.
    if (G.Control & CtlLinkErrorMark)
      dmaCtl |= DmaLinkErrorAbort;
  }
}

uint32_t advanceSelector(Grspw2 &G, uint32_t Reg, bool Wrap, unsigned K,
                         unsigned Size) {
  // The mask covers the descriptor index inside the table. With K = 0 and Size = 16 it is 0x3F0:
  // 1024 bytes, 64 descriptors. Bits above it are the table base and bits below it are kept as
  // they are.
  uint32_t selectorMask = ((1024u << K) - 1) & ~(Size - 1);
  uint32_t selector = 0;
  if (Wrap) {
    vorn_logDebugFunc(&G, "Selector Wrap: %d", 0);
  } else {
    // The second mask drops the carry, so the last descriptor is followed by the first. With mask
    // 0x3F0, 0x40000010 becomes 0x40000020 and 0x400003F0 becomes 0x40000000, base untouched.
    selector = ((Reg & selectorMask) + Size) & selectorMask;
    vorn_logDebugFunc(&G, "Selector incremented: %d", int(selector / Size));
  }
  return (Reg & ~selectorMask) | selector;
}

// Takes a time code from the link into the time register. Disabled reception, an empty payload or
// filtered control flags leave both the time and the tick status unchanged.
void receiveTimecode(Grspw2 &G, const vorn_Buff &Payload) {
  if (!(G.Control & CtlTimeRxEnable)) {
    vorn_logWarning(&G, "Received time-code while timecode reception is "
                        "disabled");
    return;
  }
  if (vorn_buffLen(&Payload) == 0) {
    vorn_logWarning(&G, "Timecode packet too small.");
    return;
  }
  uint8_t code = vorn_buffReadableData(&Payload)[0];
  vorn_logWarning(&G, "Processing timecode %d", int(code));
  // Bits 6 and 7 are control flags. With the filter on, a code that has either of them set is
  // dropped; with it off, the flags are stored in Time along with the counter.
  if ((code & 0xC0u) && (G.Control & CtlTimeFlagFilter)) {
    vorn_logWarning(&G,
                    "Data not considered a time code (control flags: %d %d, "
                    "CTRL.TF=%d, INTCTRL.IR=%d)",
                    int(code >> 7), int((code >> 6) & 1u),
                    int(G.Control & CtlTimeFlagFilter), 0);
    return;
  }
  // A valid code is one ahead of the current time modulo 64, so after 0x3F the expected value is
  // 0. The flag bits take no part in the comparison.
  if ((code & 0x3Fu) == ((G.Time + 1) & 0x3Fu)) {
    // The tick is recorded even when no interrupt follows; the line is raised only if both the
    // general enable and the tick-out enable are set.
    G.Status |= StsTickOut;
    if ((G.Control & CtlInterruptEnable) && (G.Control & CtlTickOutInterrupt))
      raiseInterrupt(G);
  } else {
    vorn_logWarning(&G, "Invalid time code: current %d received %d",
                    int(G.Time & 0x3Fu), int(code & 0x3Fu));
  }
  // The code is stored even when it was out of sequence, which resynchronises the counter. At time
  // 5 a received 9 gives no tick, but the 10 after it does.
  G.Time = code;
}

namespace {

#define FIELD(Name) VORN_OFFSETOF(Grspw2, Name)

/// Nanoseconds per byte from the transmit clock, the divisor byte and the
/// data rate. A byte rate of 0 counts as the lowest one, one byte a second.
void updateLinkSpeed(Grspw2 &G, uint32_t DivisorByte) {
  // Adding one keeps the division defined for a divisor byte of 0. At 10 MHz, divisor 0 and data
  // rate 1 this gives 1250000 bytes a second, thus 800 ns per byte; divisor 9 gives 8000 ns.
  uint64_t bitRate = uint64_t(G.Frequency) / (DivisorByte + 1);
  uint64_t byteRate = bitRate / 8 * G.DataRate;
  if (byteRate == 0)
    byteRate = 1;
  // Rates above one byte per nanosecond are stored as 0, meaning that a transfer takes no time.
  G.NsPerByte = byteRate > 1000000000u ? 0 : 1000000000u / byteRate;
  vorn_logDebugFunc(nullptr,
                    "Update uplink speed: ClockDiv %u; BitRate %lu; Ns/Bit %lu.",
                    unsigned(DivisorByte),
                    static_cast<unsigned long>(bitRate * G.DataRate),
                    static_cast<unsigned long>(G.NsPerByte));
}

void postTimecode(Grspw2 &G) {
  // Software can clear the tick-in bit and set it again before the event fires. That second rising
  // edge is absorbed here, so at most one time code is waiting.
  if (vorn_eventIsScheduled(G.TimecodeEvent))
    return;
  // The delay is the time of two bytes on the link, 1600 ns at 800 ns per byte.
  int64_t ns = int64_t(2 * G.NsPerByte);
  vorn_logDebugFunc(&G, "Time-code transmission scheduled in %lu ns",
                    static_cast<unsigned long>(ns));
  if (!G.Super.TimeSource) {
    vorn_logSimError(&G, "no time source: the time code cannot be sent");
    return;
  }
  vorn_eventPostNanos(G.Super.TimeSource, G.TimecodeEvent, ns, voSE_Cpu);
}

void writeControl(Grspw2 &G, uint32_t V) {
  uint32_t old = G.Control;
  // The two masks split the register without overlap: kept bits come from the old value, the
  // others from V. The result is stored before the link is touched because a peer answering from
  // inside setLinkState makes remoteLinkStateChange read the new autostart and disable bits.
  G.Control = (old & CtlKept) | (V & CtlWritable);
  // The link reacts only when one of the disable, start or autostart bits changes. Writing the
  // same three bits again neither restarts nor stops it.
  if ((V & 7u) != (old & 7u)) {
    switch (G.LinkState) {
    case voSLS_Connecting:
    case voSLS_Run:
      if (V & CtlLinkDisable)
        setLinkState(G, 0, voSLS_Ready, true);
      break;
    case voSLS_Ready:
      if (V & CtlLinkDisable)
        break;
      // An explicit start does not depend on the peer. Autostart does, so the peer is asked for
      // its present state: it may have announced its start before this bit was set, and would not
      // announce it again.
      if (V & CtlLinkStart) {
        setLinkState(G, 0, voSLS_Connecting, true);
      } else if ((V & CtlAutostart) && G.uplinkConnected() &&
                 G.Uplink[0].Iface->getOtherSideLinkState) {
        vorn_SpwLinkState other =
            G.Uplink[0].Iface->getOtherSideLinkState(G.Uplink[0].Obj);
        if (other == voSLS_Started || other == voSLS_Connecting ||
            other == voSLS_Run)
          setLinkState(G, 0, voSLS_Connecting, true);
      }
      break;
    default:
      break;
    }
  }
  // A time code is requested by the rising edge of the tick-in bit. The bit stays set until
  // sendScheduledTimecode or a control write clears it.
  if (!(old & CtlTickIn) && (G.Control & CtlTickIn))
    postTimecode(G);
}

// Combines three kinds of bits: those in 0xF831FA1F take the written value, those in 0x00CE01E0
// are cleared by writing a one, and the remaining 0x07000400 ignore the write. Old 0x61 written
// with 0x21 gives 0x41: enable stays, packet-sent is cleared and packet-received survives.
void writeDmaControl(Grspw2 &G, unsigned N, uint32_t V) {
  uint32_t old = G.DmaControl[N];
  G.DmaControl[N] =
      ((old & 0x07CE05E0u) | (V & 0xF831FA1Fu)) & (~V | 0xFF31FE1Fu);
  // Tested on the written value and not on a change, so writing the enable bit again while it is
  // set calls startTransmit again. The new register value is already stored by then.
  if (V & DmaTxEnable)
    startTransmit(G, N);
}

/// The register's storage at Offset, or null for a hole.
uint32_t *registerAt(Grspw2 &G, uint64_t Offset) {
  // The last register is channel 3's address register at 0x90. This limit keeps the channel number
  // computed below within the four-entry arrays.
  if (Offset & 3 || Offset > 0x90)
    return nullptr;
  switch (Offset) {
  case 0x00: return &G.Control;
  case 0x04: return &G.Status;
  case 0x08: return &G.NodeAddress;
  case 0x0C: return &G.ClockDiv;
  case 0x10: return &G.DestKey;
  case 0x14: return &G.Time;
  case 0x18:
  case 0x1C: return nullptr;
  default: break;
  }
  // Offset 0x4C, for example, is 0x2C past the first channel: channel 1, register 0x0C, thus
  // DmaRxTable[1].
  unsigned n = unsigned(Offset - 0x20) / 0x20;
  switch ((Offset - 0x20) % 0x20) {
  case 0x00: return &G.DmaControl[n];
  case 0x04: return &G.DmaRxMaxLen[n];
  case 0x08: return &G.DmaTxTable[n];
  case 0x0C: return &G.DmaRxTable[n];
  case 0x10: return &G.DmaAddr[n];
  default: return nullptr;
  }
}

// Applies a write with the masks and side effects of the register. Offset must be one that
// registerAt accepts, since the channel number is not checked here: memWrite tests it first, and
// the property writers use fixed offsets and a checked index.
void writeRegister(Grspw2 &G, uint64_t Offset, uint32_t V) {
  switch (Offset) {
  case 0x00: writeControl(G, V); return;
  // Writing a one clears a status bit, and just within StsClearable. The link state and the
  // descriptor size codes cannot be changed this way.
  case 0x04: G.Status &= ~(V & StsClearable); return;
  case 0x08: G.NodeAddress = V; return;
  case 0x0C:
    G.ClockDiv = V & 0xFFFFu;
    // Sixteen bits are stored, but only the low byte sets the transmit speed.
    updateLinkSpeed(G, G.ClockDiv & 0xFFu);
    return;
  case 0x10: G.DestKey = V & 0xFFu; return;
  case 0x14: G.Time = V & 0xFFu; return;
  default: break;
  }
  unsigned n = unsigned(Offset - 0x20) / 0x20;
  switch ((Offset - 0x20) % 0x20) {
  case 0x00: writeDmaControl(G, n, V); return;
  case 0x04:
    G.DmaRxMaxLen[n] = (G.DmaRxMaxLen[n] & ~0x01FFFFFCu) | (V & 0x01FFFFFCu);
    return;
  // The low four bits lie below the 16-byte descriptor step and keep their old value; the receive
  // table keeps three bits for its 8-byte step.
  case 0x08: G.DmaTxTable[n] = (G.DmaTxTable[n] & 0xFu) | (V & ~0xFu); return;
  case 0x0C: G.DmaRxTable[n] = (G.DmaRxTable[n] & 7u) | (V & ~7u); return;
  case 0x10: G.DmaAddr[n] = V; return;
  default: return;
  }
}

void memRead(void *Obj, vorn_MemTransaction *Mt) {
  Grspw2 &g = *self(Obj);
  // An unexpected size is logged and the access still proceeds on the full 32-bit register.
  // memWrite does the same.
  if ((Mt->Size & 3) != 2)
    vorn_logError(&g, "got read transaction of size %d", int(Mt->Size));
  uint32_t *reg = registerAt(g, Mt->Offset);
  // Holes such as 0x18, misaligned offsets and offsets past 0x90 read as 0 after the error is
  // logged.
  if (!reg) {
    vorn_logTargetError(&g,
                        "The software attempts to read from an unmapped "
                        "address (0x%lx)",
                        static_cast<unsigned long>(Mt->Offset));
    Mt->Value = 0;
    Mt->Cycles = 0;
    return;
  }
  Mt->Value = *reg;
  Mt->Cycles = 0;
}

void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  Grspw2 &g = *self(Obj);
  if ((Mt->Size & 3) != 2)
    vorn_logError(&g, "got write transaction of size %d", int(Mt->Size));
  Mt->Cycles = 0;
  // registerAt serves only as the validity test here. The value is stored through writeRegister,
  // since writing to the returned pointer would bypass the masks and the link, speed and transmit
  // actions.
  if (!registerAt(g, Mt->Offset)) {
    vorn_logTargetError(&g,
                        "The software attempts to write to an unmapped "
                        "address (0x%lx)",
                        static_cast<unsigned long>(Mt->Offset));
    return;
  }
  writeRegister(g, Mt->Offset, uint32_t(Mt->Value));
}

void sendScheduledTimecode(vorn_Event *Ev) {
  Grspw2 &g = *self(Ev->Obj);
  vorn_logDebugFunc(&g, "Transmitting time code %d.", int(g.Time));
  // The counter advances modulo 64 and keeps the two flag bits, so 0xBF becomes 0x80. It advances
  // even when no uplink is connected.
  g.Time = (g.Time & 0xC0u) | ((g.Time + 1) & 0x3Fu);
  if (g.uplinkConnected()) {
    vorn_Buff b = vorn_buffCreate(1);
    vorn_buffWritableData(&b)[0] = uint8_t(g.Time);
    sendToUplink(g, b, voSPT_TimeCode);
    vorn_buffDispose(&b);
  } else {
    vorn_logWarning(&g, "Uplink port not setted. Time-code send fails");
  }
  // Cleared whether or not the code could be sent, so the next write of the bit is a rising edge
  // again and posts a new time code.
  g.Control &= ~CtlTickIn;
}

// Follows the peer's link state. When this side starts against an idle peer of the same model with
// autostart, it goes to Connecting, the peer answers Connecting, this side goes to Run and the
// peer follows. The peer's own Run then finds this side running and changes nothing, which ends
// the recursion.
void remoteLinkStateChange(Grspw2 &G, vorn_SpwLinkState Remote) {
  vorn_logDebugFunc(&G, "Remote link state changed to %d", int(Remote));
  switch (Remote) {
  case voSLS_Ready:
    // A peer falling back to Ready during Run is a link error: this side tries to reconnect, and
    // the channels that asked for it stop transmitting.
    if (G.LinkState == voSLS_Run) {
      setLinkState(G, 0, voSLS_Connecting, true);
      handleLinkError(G);
    }
    break;
  case voSLS_Connecting:
    vorn_logDebugFunc(&G, "AS: %d", int((G.Control >> 2) & 1u));
    // Comparing both bits at once requires autostart to be set and disable to be clear. Without
    // that, an idle link ignores a connecting peer.
    if (G.LinkState == voSLS_Ready &&
        (G.Control & (CtlLinkDisable | CtlAutostart)) == CtlAutostart) {
      vorn_logDebugFunc(&G, "Using AS");
      setLinkState(G, 0, voSLS_Connecting, true);
    } else if (G.LinkState == voSLS_Connecting) {
      setLinkState(G, 0, voSLS_Run, true);
    }
    break;
  case voSLS_Run:
    if (G.LinkState == voSLS_Connecting)
      setLinkState(G, 0, voSLS_Run, true);
    break;
  default:
    break;
  }
}

// --- SpaceWire ports ------------------------------------------------------

template <unsigned Port> void portReceive(void *Obj, void *, vorn_SpwPacket *P) {
  receivePacket(*self(Obj), P, Port);
}
void portSignal(void *Obj, vorn_SpwLinkState State) {
  remoteLinkStateChange(*self(Obj), State);
}
vorn_SpwLinkState portState(void *Obj) {
  return vorn_SpwLinkState(self(Obj)->LinkState);
}
template <unsigned Port> void portConnect(void *Obj, vorn_SpwPortIfaceRef Peer) {
  Grspw2 &g = *self(Obj);
  // The reference is stored first because uplinkConnected() below has to see the new peer.
  // Connecting either port puts the single link state back to Ready and withdraws a waiting
  // packet.
  g.Uplink[Port] = Peer;
  vorn_logDebugFunc(&g, "Link on port %d changed to state %d", int(Port), 2);
  g.LinkState = voSLS_Ready;
  g.Status = (g.Status & ~StsLinkMask) | (2u << StsLinkShift);
  if (g.uplinkConnected(Port) && Peer.Iface->signalLinkStateChange)
    Peer.Iface->signalLinkStateChange(Peer.Obj, voSLS_Ready);
  cancelPendingSend(g);
}
template <unsigned Port> void portDisconnect(void *Obj) {
  Grspw2 &g = *self(Obj);
  // With the reference gone, nothing is signalled to the former peer. The state becomes
  // ErrorReset, which is 0, so clearing the status field is enough.
  g.Uplink[Port] = vorn_SpwPortIfaceRef{nullptr, nullptr};
  vorn_logDebugFunc(&g, "Link on port %d changed to state %d", int(Port), 0);
  g.LinkState = voSLS_ErrorReset;
  g.Status &= ~StsLinkMask;
  cancelPendingSend(g);
}
uint64_t portTimeToSend(void *Obj, uint64_t Bytes) {
  // Adds one byte time for each full seven bytes: 70 bytes count as 80, or 64000 ns at 800 ns per
  // byte. Fewer than seven bytes add nothing.
  return (Bytes + Bytes / 7) * self(Obj)->NsPerByte;
}

// The array index is the port number and must match the template argument of the entry.
vorn_SpwPortIface PortIfaces[Ports] = {
    {portReceive<0>, portSignal, portState, portConnect<0>, portDisconnect<0>,
     portTimeToSend},
    {portReceive<1>, portSignal, portState, portConnect<1>, portDisconnect<1>,
     portTimeToSend}};

// --- Reset, creation, disposal ----------------------------------------

void reset(void *Obj, int) {
  Grspw2 &g = *self(Obj);
  // Set before the peer is notified. The reset value has start, autostart and disable clear, so a
  // peer that answers at once cannot move the link out of Ready.
  g.Control = CtlReset;
  bool connected = g.uplinkConnected();
  g.LinkState = connected ? voSLS_Ready : voSLS_ErrorReset;
  // The descriptor counts enter the status register as two-bit codes, and the table sizes are read
  // back from there. A changed count property therefore takes effect at the next reset.
  g.Status = (connected ? 2u << StsLinkShift : 0u) |
             (uint32_t(g.TxDescNum & 3u) << 24) |
             (uint32_t(g.RxDescNum & 3u) << 26);
  if (connected && g.Uplink[0].Iface->signalLinkStateChange)
    g.Uplink[0].Iface->signalLinkStateChange(g.Uplink[0].Obj, voSLS_Ready);
  cancelPendingSend(g);
  g.NodeAddress = 0xFE;
  g.ClockDiv = 0;
  g.DestKey = 0;
  g.Time = 0;
  // Read from the status register built above, so these must follow it.
  unsigned ktx = g.txSizeCode(), krx = g.rxSizeCode();
  for (unsigned n = 0; n < Channels; ++n) {
    g.DmaControl[n] = 0;
    // These registers are only partly cleared. The maximum length, the table bases and the low 16
    // address bits survive a reset, while the descriptor index returns to 0; size code 1 clears
    // the low 11 bits of a table register.
    g.DmaRxMaxLen[n] &= 0x01FFFFFCu;
    g.DmaTxTable[n] &= ~((1024u << ktx) - 1);
    g.DmaRxTable[n] &= ~((1024u << krx) - 1);
    g.DmaAddr[n] &= 0xFFFFu;
  }
  updateLinkSpeed(g, 0);
}

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  // The zeroed memory leaves references null and the send flags clear. No constructor runs on it,
  // which is why the deque is held by pointer and created separately.
  void *mem = std::calloc(1, sizeof(Grspw2));
  if (!mem)
    return nullptr;
  Grspw2 *g = static_cast<Grspw2 *>(mem);
  g->DataRate = 1;
  g->Frequency = 10000000;
  g->Interrupt = DefaultInterrupt;
  g->Pnp.Config = VORN_AMBA_PNP_IDENT(0x01, 0x029, 0, DefaultInterrupt);
  g->Pnp.Bar = 0x0000FFF1;
  g->RmapQueue = new (std::nothrow) std::deque<vorn_Buff>();
  if (!g->RmapQueue) {
    std::free(g);
    return nullptr;
  }
  g->SendEvent = vorn_eventPublish("Grspw2.sendPacket", g, sendScheduledPacket);
  g->TimecodeEvent =
      vorn_eventPublish("Grspw2.sendTimecode", g, sendScheduledTimecode);
  g->Dma.InitiatorType = voIT_Device;
  g->Dma.Initiator = &g->Super;
  // Has to come last: reset uses the frequency and data rate set above, and cancelPendingSend asks
  // about the send event, which must be published by then.
  reset(g, 0);
  return &g->Super;
}

void dispose(void *Obj) {
  Grspw2 *g = self(Obj);
  // Both events carry this object as their argument, so they are descheduled before anything they
  // use is released.
  vorn_eventDeschedule(g->SendEvent);
  vorn_eventDeschedule(g->TimecodeEvent);
  // Deleting the queue alone would not give up the buffer references it holds, so they are
  // disposed one by one first.
  for (vorn_Buff &b : *g->RmapQueue)
    vorn_buffDispose(&b);
  delete g->RmapQueue;
  spwPayloadDispose(g->TxPayload);
  std::free(g);
}

// --- Property writers -----------------------------------------------------

void writeFrequency(void *Obj, vorn_Propval Val, int) {
  Grspw2 &g = *self(Obj);
  g.Frequency = uint32_t(vorn_asUnsigned(Val));
  // The time per byte is a stored result, so a new frequency or data rate must recompute it with
  // the divisor in force. A frequency of 0 ends up at one byte a second.
  updateLinkSpeed(g, g.ClockDiv & 0xFFu);
}
void writeDataRate(void *Obj, vorn_Propval Val, int) {
  Grspw2 &g = *self(Obj);
  uint8_t rate = uint8_t(vorn_asUnsigned(Val));
  // The value is cut to eight bits before the test, so 256 also counts as 0 and becomes 1.
  g.DataRate = rate ? rate : 1;
  updateLinkSpeed(g, g.ClockDiv & 0xFFu);
}
void writeInterrupt(void *Obj, vorn_Propval Val, int) {
  Grspw2 &g = *self(Obj);
  uint64_t line = vorn_asUnsigned(Val);
  if (line > 30) {
    vorn_logError(&g, "Interrupt %u not valid, defaulting to %u",
                  unsigned(line), unsigned(DefaultInterrupt));
    line = DefaultInterrupt;
  }
  g.Interrupt = uint8_t(line);
  g.Pnp.Config = (g.Pnp.Config & ~0x1Fu) | uint32_t(line);
}
// Setting a register property acts like a write by the software: masks apply, ones written to the
// status register clear bits, and control changes may move the link.
template <uint64_t Offset> void writeRegProp(void *Obj, vorn_Propval Val, int) {
  writeRegister(*self(Obj), Offset, uint32_t(vorn_asUnsigned(Val)));
}
template <uint64_t Offset> void writeChanProp(void *Obj, vorn_Propval Val,
                                              int Idx) {
  if (Idx < 0 || Idx >= int(Channels))
    return;
  // Offset belongs to channel 0 and the index adds 0x20 per channel: 0x24 with index 2 is 0x64,
  // the maximum length register of channel 2.
  writeRegister(*self(Obj), Offset + 0x20u * unsigned(Idx),
                uint32_t(vorn_asUnsigned(Val)));
}

// Returns the device's own record, so a later change of the interrupt property shows through the
// same pointer.
vorn_ApbPnp *apbPnp(void *Obj) { return &self(Obj)->Pnp; }

vorn_MemAccessIface AccessIface = {nullptr, memRead, memWrite, nullptr,
                                   nullptr, nullptr, nullptr};
vorn_ApbIface ApbIface = {apbPnp};
vorn_DeviceIface DeviceIface = {reset, mapApbDevice<Grspw2>};
vorn_ResetIface ResetIface = {reset};

void prop(vorn_Class *Cls, const char *Name, int Offset, vorn_Type Kind,
          int Count, vorn_PropWriter Wr, const char *Doc) {
  vorn_addProperty(Cls, Name, Offset, Kind, Count, Wr, nullptr, Doc);
}

} // namespace

void registerGrSpw2Class() {
  vorn_Class *cls = vorn_registerClass("Grspw2", create, dispose);
  if (!cls)
    return;
  prop(cls, "pnp.config", FIELD(Pnp.Config), voTY_U32, 1, nullptr,
       "Pnp configuration");
  prop(cls, "pnp.bar", FIELD(Pnp.Bar), voTY_U32, 1, nullptr, "Pnp BAR");
  prop(cls, "config.transmitter.frequency", FIELD(Frequency), voTY_U32, 1,
       writeFrequency, "SpaceWire transmitter frequency in Hz");
  prop(cls, "config.transmitter.dataRate", FIELD(DataRate), voTY_U8, 1,
       writeDataRate, "SpaceWire port datarate: 1=single, 2=double,...");
  prop(cls, "config.dma.rxdescnum", FIELD(RxDescNum), voTY_U8, 1, nullptr,
       "Number of rx descriptors");
  prop(cls, "config.dma.txdescnum", FIELD(TxDescNum), voTY_U8, 1, nullptr,
       "Number of tx descriptors");
  prop(cls, "config.interrupt", FIELD(Interrupt), voTY_U8, 1, writeInterrupt,
       "The interrupt index");
  prop(cls, "config.realCrcCheck", FIELD(RealCrcCheck), voTY_U8, 1, nullptr,
       "Set to use real crc check instead of packet crc flags");
  prop(cls, "config.infiniteSpeed", FIELD(InfiniteSpeed), voTY_U8, 1, nullptr,
       "Set to use infinite speed for transfers.");
  prop(cls, "regs.control", FIELD(Control), voTY_U32, 1, writeRegProp<0x00>,
       "Control register");
  prop(cls, "regs.statusIrqSrc", FIELD(Status), voTY_U32, 1,
       writeRegProp<0x04>, "Status / Interrupt-source register");
  prop(cls, "regs.nodeAddress", FIELD(NodeAddress), voTY_U32, 1,
       writeRegProp<0x08>, "Node address register");
  prop(cls, "regs.clockDiv", FIELD(ClockDiv), voTY_U32, 1, writeRegProp<0x0C>,
       "Clock Divisor register");
  prop(cls, "regs.destKey", FIELD(DestKey), voTY_U32, 1, writeRegProp<0x10>,
       "Destination Key register");
  prop(cls, "regs.time", FIELD(Time), voTY_U32, 1, writeRegProp<0x14>,
       "Time register");
  prop(cls, "regs.dmaControl", FIELD(DmaControl), voTY_U32, Channels,
       writeChanProp<0x20>, "Dma control registers");
  prop(cls, "regs.dmaRxMaxLen", FIELD(DmaRxMaxLen), voTY_U32, Channels,
       writeChanProp<0x24>, "Dma rx maximum length registers");
  prop(cls, "regs.dmaTxDescTableAddr", FIELD(DmaTxTable), voTY_U32, Channels,
       nullptr, "Dma transmit descriptor table address registers");
  prop(cls, "regs.dmaRxDescTableAddr", FIELD(DmaRxTable), voTY_U32, Channels,
       writeChanProp<0x2C>, "Dma receive descriptor table address registers");
  prop(cls, "regs.dmaAddr", FIELD(DmaAddr), voTY_U32, Channels,
       writeChanProp<0x30>, "Dma address registers");
  prop(cls, "internal.uplinkNsPerByte", FIELD(NsPerByte), voTY_U32, 1, nullptr,
       "Transmitter speed");
  prop(cls, "internal.linkState", FIELD(LinkState), voTY_I32, 1, nullptr,
       "Link state");
  prop(cls, "internal.txCurrChan", FIELD(TxCurrChan), voTY_U8, 1, nullptr,
       "Channel scheduled for transmission");
  prop(cls, "internal.txFlags", FIELD(TxFlags), voTY_U32, 1, nullptr,
       "Flags for the scheduled dma engine transfer");
  prop(cls, "internal.txHAddr", FIELD(TxHAddr), voTY_U32, 1, nullptr,
       "Header address for the scheduled dma engine transfer");
  prop(cls, "internal.txDLength", FIELD(TxDLength), voTY_U32, 1, nullptr,
       "Data length for the scheduled dma engine transfer");
  prop(cls, "internal.txDAddr", FIELD(TxDAddr), voTY_U32, 1, nullptr,
       "Data address for the scheduled dma engine transfer");
  prop(cls, "internal.txType", FIELD(TxType), voTY_U8, 1, nullptr,
       "Scheduled transmission type (dma engine/rmap)");

  vorn_addInterface(cls, "MemAccessIface", "MemAccessIface", &AccessIface, 0,
                    "Memory Access Interface");
  vorn_addInterface(cls, "ApbIface", "ApbIface", &ApbIface, 0, "Apb interface");
  vorn_addInterface(cls, "DeviceIface", "DeviceIface", &DeviceIface, 0,
                    "Device interface");
  // Registered as an array with the record size as its stride, so the index selects the port's own
  // receive, connect and disconnect functions.
  vorn_addInterfaceArray(cls, "SpwPortIface", "SpwPortIface", &PortIfaces[0],
                         Ports, sizeof(vorn_SpwPortIface),
                         "SpaceWire ports interfaces");
  vorn_addInterface(cls, "ResetIface", "ResetIface", &ResetIface, 0, "");

  vorn_addInterfaceReference(cls, "memory", FIELD(Memory), "MemoryIface", 1, 0,
                             grlib::refuseMemoryProperty, nullptr,
                             "Memory used for DMA accesses (deprecated)");
  vorn_addInterfaceReference(cls, "memAccess", FIELD(MemAccess),
                             "MemAccessIface", 1, 0, nullptr, nullptr,
                             "Memory used for DMA accesses");
  vorn_addInterfaceReference(cls, "irqCtrl", FIELD(IrqCtrl), "IrqCtrlIface", 1,
                             0, nullptr, nullptr, "Irq controller");
  vorn_addInterfaceReference(cls, "spwUplink", FIELD(Uplink), "SpwPortIface",
                             Ports, 0, nullptr, nullptr,
                             "SpaceWire devices connected to the port");
}

} // namespace spw
} // namespace grlib
} // namespace vorn

void vorn_pluginInit(void) { vorn::grlib::spw::registerGrSpw2Class(); }
