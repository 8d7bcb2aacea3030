//===- GrAmbaPortDma.cpp - DMA engine of the router's AMBA ports ----------===//
//
// Received packets are stored through the next RX descriptor of the first
// matching channel; packets to send are gathered through the next enabled
// TX descriptor, the channels taking turns, and leave after the time they
// take at the port's rate. Each descriptor, header and data block moves in
// one memory transaction. A failed descriptor read counts as a disabled
// descriptor, and without a memory reference the engine touches no memory.
//
// RMAP replies queued by the port's target go out before DMA traffic.
//
//===----------------------------------------------------------------------===//

#include "GrSpwRouter/GrSpwRouter.h"

#include "vorn/Buffer.h"
#include "vorn/Event.h"
#include "vorn/Logging.h"
#include "vorn/Memory/DeviceDma.h"
#include "vorn/SpwRmap.h"

#include <cstring>

namespace vorn {
namespace grlib {
namespace spw {

namespace {

// Moves packets between a router port and DMA channels in simulated memory. ambaPortReceivePkt
// sorts an incoming packet into time-code, RMAP or DMA work, and the DMA path ends in
// ambaPortStorePacketToChan. Sending is a loop: scheduling latches a descriptor in the port's Tx
// fields and posts the send event, and ambaPortSendScheduledPacket sends from those fields, writes
// the descriptor back and schedules again. SendPending keeps the loop to one outstanding packet,
// so the Tx fields stay valid until the event has used them. Both directions share the port's
// single transaction record and its table address registers, which advance after each completed
// descriptor.
const char *const Rule = "==================================================";

// Moves Units << Log2 bytes, so 4 units with Log2 2 are a 16-byte TX descriptor and Log2 0 counts
// plain bytes. Buffer is the source when Write is true and the destination otherwise. A false
// result covers both a missing reference and a failed transaction; callers that must tell them
// apart test the reference first.
bool access(GrSpwRouter *R, GrAmbaPort *P, bool Write, uint32_t Address,
            void *Buffer, uint32_t Units, unsigned Log2) {
  if (!P->MemAccess.Obj || !P->MemAccess.Iface) {
    vorn_logError(R, "(AMBA port %u) Memory interface not configured",
                  unsigned(P->Index));
    return false;
  }
  return vorn_dmaBlock(&P->MemAccess, &P->Mt, Write, Address, Buffer, Units,
                       Log2);
}

// Adds one byte time for each full seven bytes, by integer division: 70 bytes count as 80, while 6
// bytes stay 6. The rate enters as its low 32 bits and the product is formed in 64 bits.
uint64_t transferNs(const GrAmbaPort *P, uint64_t Bytes) {
  return (Bytes + Bytes / 7) * uint32_t(P->NsPerByte);
}

void postSend(GrSpwRouter *R, GrAmbaPort *P, uint64_t Delay) {
  // Returning before SendPending is set matters: with no time source no event would ever clear the
  // flag, and ambaPortStartTransmission would refuse work from then on.
  if (!R->Super.TimeSource)
    return;
  P->SendPending = 1;
  // At infinite speed the delay is ignored and the event goes on the stack, where only SendPending
  // shows that it is waiting.
  if (P->InfiniteSpeed)
    vorn_eventPostStack(R->Super.TimeSource, P->SendEvent, voSE_Cpu);
  else
    vorn_eventPostNanos(R->Super.TimeSource, P->SendEvent, int64_t(Delay),
                        voSE_Cpu);
}

void logTxDescriptor(GrSpwRouter *R, const GrAmbaPort *P) {
  vorn_logInfo(R, "  Flags:           0x%.8x", P->TxFlags);
  vorn_logInfo(R, "  Header Address:  0x%.8x", P->TxHAddr);
  vorn_logInfo(R, "  Data Length:     0x%.8x", P->TxDLength);
  vorn_logInfo(R, "  Data Addrress:   0x%.8x", P->TxDAddr);
}

// Accepts a time-code only if its low six bits are one more than those of Time, modulo 64. After
// 0x3F the expected value is 0. Only an accepted code sets the status bit and can interrupt.
void receiveTimecode(GrSpwRouter *R, GrAmbaPort *P, vorn_SpwPacket *Pkt) {
  unsigned i = P->Index;
  if (!(P->Ctrl & (1u << 11))) {
    vorn_logWarning(R, "(AMBA port %u) Received time-code while timecode "
                       "reception is disabled",
                    i);
    return;
  }
  if (vorn_buffLen(&Pkt->Data) == 0) {
    vorn_logWarning(R, "(AMBA port %u) Timecode packet too small.", i);
    return;
  }
  uint8_t t = vorn_buffReadableData(&Pkt->Data)[0];
  vorn_logWarning(R, "(AMBA port %u) Processing timecode %d", i, int(t));
  // Kept for the warning below, since Time is overwritten before the message is printed.
  uint32_t counter = P->Time & 0x3Fu;
  if ((t & 0x3Fu) != ((P->Time + 1) & 0x3Fu)) {
    // Adopting the received value resynchronises the counter: if 5 is held and 9 arrives, 9 is
    // rejected but stored, so a following 10 is accepted.
    P->Time = (P->Time & ~0x3Fu) | (t & 0x3Fu);
    vorn_logWarning(R, "(AMBA port %u) Invalid time code: current %d received "
                       "%d",
                    i, int(counter), int(t & 0x3F));
    return;
  }
  // Here the whole byte is stored, so its top two bits land in bits 7:6 of Time; the mismatch path
  // above replaces the low six bits only.
  P->Time = t;
  P->Status |= 1u;
  // Both control bits must be set for an interrupt, but the status bit is set either way.
  if ((P->Ctrl & (1u << 3)) && (P->Ctrl & (1u << 8)))
    ambaPortRaiseInterrupt(R, P);
}

} // namespace

// Gives code outside this file the same access path, and so the same transaction record, as the
// DMA engine.
bool ambaPortAccess(GrSpwRouter *R, GrAmbaPort *P, bool Write,
                    uint32_t Address, void *Buffer, uint32_t Units,
                    unsigned Log2) {
  return access(R, P, Write, Address, Buffer, Units, Log2);
}

// Tests no enable bits; each caller in this file checks its own before calling. Without a usable
// interrupt interface the request is logged and dropped, not kept for later.
void ambaPortRaiseInterrupt(GrSpwRouter *R, GrAmbaPort *P) {
  if (!P->IrqCtrl.Obj || !P->IrqCtrl.Iface ||
      !P->IrqCtrl.Iface->raiseInterrupt) {
    vorn_logError(R, "(AMBA port %u) Irq Interface not set", unsigned(P->Index));
    return;
  }
  P->IrqCtrl.Iface->raiseInterrupt(P->IrqCtrl.Obj, P->Interrupt);
}

// The order of the tests decides who gets a packet: length checks come first, then the RMAP
// target, then promiscuous storage, then address matching. An RMAP packet therefore goes to an
// active target even in promiscuous mode. Packet types other than time-code, data and early end
// are ignored silently.
void ambaPortReceivePkt(GrSpwRouter *R, GrAmbaPort *P, void *,
                        vorn_SpwPacket *Pkt) {
  unsigned i = P->Index;
  if (Pkt->PacketType == voSPT_TimeCode) {
    receiveTimecode(R, P, Pkt);
    return;
  }
  if (Pkt->PacketType != voSPT_Data && Pkt->PacketType != voSPT_EarlyEndPacket)
    return;
  if (P->LogRxPkt) {
    vorn_logInfo(R, "%s", Rule);
    vorn_logInfo(R, "(AMBA port %u) SpaceWire Packet received", i);
    spwLogPacket(R, Pkt);
    vorn_logInfo(R, "%s", Rule);
  }
  uint32_t n = vorn_buffLen(&Pkt->Data);
  bool promiscuous = P->Ctrl & (1u << 5);
  if (n == 0) {
    vorn_logError(R, "(AMBA port %u) Received a data packet of size 0", i);
    return;
  }
  // One-byte packets must be handled before the protocol test, which reads byte 1. Promiscuous
  // mode still stores them; otherwise they are dropped and status bit 8 records it.
  if (n == 1) {
    vorn_logError(R, "(AMBA port %u) Packet of length 1 found.", i);
    if (promiscuous) {
      ambaPortStorePackeToFirstChan(R, P, &Pkt->Data, Pkt->PacketType);
      return;
    }
    vorn_logDebugFunc(R, "(AMBA port %u) Packet shorter than 2 chars: "
                         "discarded.",
                      i);
    P->Status |= 1u << 8;
    return;
  }
  // The target takes packets only when bits 31 and 16 are both set. Anything whose second byte is
  // not 1 falls through to the DMA channels.
  if ((P->Ctrl & (1u << 31)) && (P->Ctrl & (1u << 16))) {
    vorn_logDebugFunc(R, "(AMBA port %u) RMAP enabled checking protocol id", i);
    uint8_t protocol = vorn_buffReadableData(&Pkt->Data)[1];
    if (protocol == 1) {
      vorn_logDebugFunc(R, "(AMBA port %u) RMAP packet detected, forwarded to "
                           "RMAP target",
                        i);
      ambaPortRmapPacketHandle(R, P, &Pkt->Data, Pkt->PacketType, Pkt->Flags);
      return;
    }
    vorn_logDebugFunc(R,
                      "(AMBA port %u) RMAP active, protocol id (%u) != RMAP "
                      "(1), packet forwarded to dma engine",
                      i, unsigned(protocol));
  } else {
    vorn_logDebugFunc(R, "(AMBA port %u) RMAP not active, packet forwarded to "
                         "dma engine",
                      i);
  }
  if (promiscuous) {
    vorn_logDebugFunc(R, "(AMBA port %u) Promiscuous Mode enabled", i);
    ambaPortStorePackeToFirstChan(R, P, &Pkt->Data, Pkt->PacketType);
    return;
  }
  // The result is ignored, so a packet that no channel matches is dropped with just a debug
  // message.
  ambaPortStorePackeToMatchingChan(R, P, &Pkt->Data, Pkt->PacketType);
}

// Bits 7:0 of the register are the address and bits 15:8 a mask whose set bits are not compared.
// With DefaultAddr 0x01FE the mask is 0x01, so 0xFE and 0xFF match while 0xFD differs in bit 1 and
// does not.
bool ambaPortAddrMatchDefault(GrSpwRouter *, GrAmbaPort *P, uint8_t Address) {
  return ((Address ^ P->DefaultAddr) & ~(P->DefaultAddr >> 8) & 0xFFu) == 0;
}

// Tries channels from 0 upwards and stops at the first match. Data must hold at least one byte, as
// byte 0 is the address compared.
int ambaPortStorePackeToMatchingChan(GrSpwRouter *R, GrAmbaPort *P,
                                     const vorn_Buff *Data, uint32_t Type) {
  unsigned i = P->Index;
  uint8_t a = vorn_buffReadableData(Data)[0];
  unsigned channels = ambaPortChannelCount(P);
  vorn_logDebugFunc(R, "(AMBA port %u) Storing the packet to the first "
                       "matching channel.",
                    i);
  vorn_logDebugFunc(R, "(AMBA port %u) Loop %d channels.", i, int(channels));
  for (unsigned c = 0; c < channels; ++c) {
    if (!(P->DmaCtrl[c] & 2u)) {
      vorn_logDebugFunc(R, "(AMBA port %u): Channel %d not enabled.", i, int(c));
      continue;
    }
    uint32_t reg;
    // Bit 13 selects the channel's own address register over the port default; both use the same
    // address and mask layout.
    if (P->DmaCtrl[c] & (1u << 13)) {
      vorn_logDebugFunc(R, "(AMBA port %u) Channel %d use separate address.", i,
                        int(c));
      reg = P->DmaChannelAddr[c];
    } else {
      vorn_logDebugFunc(R, "(AMBA port %u) Channel %d use default address.", i,
                        int(c));
      reg = P->DefaultAddr;
    }
    uint32_t address = reg & 0xFFu, mask = (reg >> 8) & 0xFFu;
    vorn_logDebugFunc(R,
                      "(AMBA port %u) Matching 0x%X against address=0x%X "
                      "mask=0x%X.",
                      i, unsigned(a), address, mask);
    if (((a ^ address) & ~mask & 0xFFu) == 0) {
      vorn_logDebugFunc(R, "(AMBA port %u) Selected channel: %d.", i, int(c));
      ambaPortStorePacketToChan(R, P, Data, Type, uint8_t(c));
      // The index tells which channel was selected, not that the packet was stored: if that
      // channel has no descriptor ready the packet is lost, and later matching channels are not
      // tried.
      return int(c);
    }
  }
  vorn_logDebugFunc(R, "(AMBA port %u) No channel can handle address %d.", i,
                    int(a));
  return -1;
}

// Ignores the address byte and takes the lowest enabled channel. As with address matching, the
// returned index means selected, not stored.
int ambaPortStorePackeToFirstChan(GrSpwRouter *R, GrAmbaPort *P,
                                  const vorn_Buff *Data, uint32_t Type) {
  unsigned i = P->Index;
  unsigned channels = ambaPortChannelCount(P);
  vorn_logDebugFunc(R, "(AMBA port %u) Storing the packet to the first enabled "
                       "channel.",
                    i);
  vorn_logDebugFunc(R, "(AMBA port %u) Loop %d channels.", i, int(channels));
  for (unsigned c = 0; c < channels; ++c)
    if (P->DmaCtrl[c] & 2u) {
      vorn_logDebugFunc(R, "(AMBA port %u) Selected channel: %d.", i, int(c));
      ambaPortStorePacketToChan(R, P, Data, Type, uint8_t(c));
      return int(c);
    }
  vorn_logDebugFunc(R, "(AMBA port %u) No channel enabled.", i);
  return -1;
}

void ambaPortStorePacketToChan(GrSpwRouter *R, GrAmbaPort *P,
                               const vorn_Buff *Data, uint32_t Type,
                               uint8_t Channel) {
  unsigned i = P->Index;
  // A reference, so the changes to bits 11 and 6 below go straight into the channel's control
  // register.
  uint32_t &ctrl = P->DmaCtrl[Channel];
  if (!(ctrl & (1u << 11))) {
    vorn_logDebugFunc(R, "(AMBA port %u) No rx descriptors available.", i);
    return;
  }
  uint32_t &table = P->DmaRxDescTableAddr[Channel];
  uint32_t d = table;
  vorn_logDebugFunc(R, "(AMBA port %u) Reading rx descriptor at address 0x%X.",
                    i, d);
  // Tested ahead of the read because a failed read counts as a disabled descriptor and would clear
  // bit 11. A missing memory reference thus leaves the channel's registers as they were.
  if (!P->MemAccess.Obj || !P->MemAccess.Iface) {
    vorn_logError(R, "(AMBA port %u) Memory interface not configured", i);
    return;
  }
  uint32_t words[2] = {0, 0};
  if (!access(R, P, false, d, words, 2, 2)) {
    vorn_logWarning(R, "(AMBA port %u) Transaction to read RX descriptor from "
                       "address 0x%.8x failed.",
                    i, d);
    // Zeroing discards anything a failed read left behind, so the enable test below sees bit 25
    // clear.
    words[0] = words[1] = 0;
  }
  if (P->LogRxHeader) {
    vorn_logInfo(R, "(AMBA port %u) Read Rx descriptor from address 0x%.8x:", i,
                 d);
    vorn_logInfo(R, "  Flags:           0x%.8x", words[0]);
    vorn_logInfo(R, "  Data Address:    0x%.8x", words[1]);
  }
  if (!(words[0] & (1u << 25))) {
    vorn_logDebugFunc(R, "(AMBA port %u) The descriptor is not enabled "
                         "(word0=%d).",
                      i, int(words[0]));
    // Clearing bit 11 makes later packets stop at the first test, without reading the descriptor
    // again, for as long as the bit stays clear. The table address does not move.
    ctrl &= ~(1u << 11);
    return;
  }
  uint32_t n = vorn_buffLen(Data);
  // The limit has 25 bits, so the stored length can't reach the flags from bit 25 upwards.
  uint32_t m = P->DmaRxMaxLen[Channel] & 0x01FFFFFFu;
  uint32_t k = n, truncated = 0;
  if (n > m) {
    vorn_logDebugFunc(R, "(AMBA port %u) Packet of size %lu truncated to %lu: "
                         "it exceed maximum size.",
                      i, static_cast<unsigned long>(n),
                      static_cast<unsigned long>(m));
    k = m;
    truncated = 1u << 31;
  }
  // Keeps the interrupt and wrap bits (27 and 26) and drops enable bit 25, which marks the
  // descriptor as used. For flags 0x0E000000 and a 300-byte packet with a limit of 256, the result
  // is 0x8C000100: truncated, length 256. A packet with an early end also gets bit 28.
  uint32_t w0 = (words[0] & 0x0C000000u) | truncated |
                (Type == voSPT_EarlyEndPacket ? 0x10000000u : 0u) | k;
  vorn_logDebugFunc(R, "(AMBA port %u) Storing packet of size %lu at address "
                       "0x%.8x.",
                    i, static_cast<unsigned long>(n), words[1]);
  // With a limit of 0 there is nothing to write, yet the descriptor is still completed. A failed
  // data write is likewise only logged. The cast is needed because the buffer parameter serves
  // reads too; on a write it is the source.
  if (k && !access(R, P, true, words[1],
                   const_cast<uint8_t *>(vorn_buffReadableData(Data)), k, 0))
    vorn_logWarning(R, "(AMBA port %u) Transaction to write RX packet data to "
                       "address 0x%.8x failed.",
                    i, words[1]);
  if (P->LogRxHeader) {
    vorn_logInfo(R, "(AMBA port %u) Updating Rx descriptor at address 0x%.8x:",
                 i, d);
    vorn_logInfo(R, "  Flags:           0x%.8x", w0);
    vorn_logInfo(R, "  Data Address:    0x%.8x", words[1]);
  }
  uint32_t back[2] = {w0, words[1]};
  // Written after the data, so that a descriptor found with its enable bit clear already has its
  // bytes in memory.
  if (!access(R, P, true, d, back, 2, 2))
    vorn_logWarning(R, "(AMBA port %u) Transaction to write RX descriptor to "
                       "address 0x%.8x failed.",
                    i, d);
  ctrl |= 1u << 6;
  // The descriptor and the channel must both ask for the interrupt; the channel's bit 6 is set
  // regardless.
  if ((w0 & (1u << 27)) && (ctrl & (1u << 3))) {
    vorn_logDebugFunc(R, "(AMBA port %u) Raise interrupt for rx transfer.", i);
    ambaPortRaiseInterrupt(R, P);
  }
  // The selector in bits 9:3 picks one of 128 eight-byte descriptors in a 1 KiB table. The wrap
  // bit sends it back to 0 early.
  if (w0 & (1u << 26)) {
    table &= ~0x3F8u;
    vorn_logDebugFunc(R, "Selector Wrap: %u", 0u);
  } else {
    // Masking to seven bits wraps at the table end: 0x40000008 becomes 0x40000010, and 0x400003F8
    // becomes 0x40000000 without carrying into the base.
    uint32_t selector = (((table >> 3) & 0x7Fu) + 1) & 0x7Fu;
    table = (table & ~0x3F8u) | selector << 3;
    vorn_logDebugFunc(R, "Selector incremented: %u", selector);
  }
}

// Does nothing while a send is outstanding, because the latched descriptor belongs to TxCurrChan
// and changing that would complete the wrong channel's descriptor. The new work is found when the
// current send ends and schedules again.
void ambaPortStartTransmission(GrSpwRouter *R, GrAmbaPort *P, uint8_t Channel) {
  if (P->SendPending || vorn_eventIsScheduled(P->SendEvent))
    return;
  P->TxCurrChan = Channel;
  ambaPortScheduleTransmission(R, P, false);
}

// Posts at most one send event. Next is true after a finished send, to move on to the following
// channel, and false on a fresh start, to begin with the channel just enabled.
void ambaPortScheduleTransmission(GrSpwRouter *R, GrAmbaPort *P, bool Next) {
  unsigned i = P->Index;
  if (!ambaPortRmapOutgoingQueueEmpty(R, P)) {
    vorn_logDebugFunc(R, "(AMBA port %u) Scheduling Rmap transmission.", i);
    // The head is only looked at for its length; ambaPortSendScheduledPacket removes it when the
    // event fires.
    vorn_Propval head = vorn_listNodeGetVal(vorn_listGetHead(&P->RmapReplies));
    uint32_t n = vorn_buffLen(&head.Buffer);
    uint64_t delay = transferNs(P, n);
    vorn_logDebugFunc(R, "(AMBA port %u) Rmap transmission of size %u "
                         "scheduled in %lu ns.",
                      i, unsigned(n), static_cast<unsigned long>(delay));
    P->TxType = 1;
    postSend(R, P, delay);
    // Leaves TxCurrChan alone, so RMAP replies sent in between don't cost a DMA channel its turn
    // at this point.
    return;
  }
  unsigned channels = ambaPortChannelCount(P);
  if (Next)
    P->TxCurrChan = uint8_t((P->TxCurrChan + 1) % channels);
  vorn_logDebugFunc(R, "(AMBA port %u) Scheduling DMA transmission starting "
                       "from channel %d",
                    i, int(P->TxCurrChan));
  // Each round either returns or clears one channel's enable bit, so the loop ends after at most
  // one descriptor read per channel.
  for (;;) {
    unsigned found = channels;
    for (unsigned step = 0; step < channels; ++step) {
      // Starts at the current channel and wraps: with four channels and TxCurrChan 2 the order is
      // 2, 3, 0, 1.
      unsigned c = (P->TxCurrChan + step) % channels;
      if (P->DmaCtrl[c] & 1u) {
        found = c;
        break;
      }
    }
    if (found == channels) {
      vorn_logDebugFunc(R, "(AMBA port %u) No enabled channels found.", i);
      return;
    }
    P->TxCurrChan = uint8_t(found);
    vorn_logDebugFunc(R, "(AMBA port %u) Selected TxChan: %u.", i, found);
    uint32_t d = P->DmaTxDescTableAddr[found];
    vorn_logDebugFunc(R, "(AMBA port %u) Reading tx descriptor at address "
                         "0x%.8x.",
                      i, d);
    uint32_t w[4] = {0, 0, 0, 0};
    if (!access(R, P, false, d, w, 4, 2)) {
      vorn_logWarning(R, "(AMBA port %u) Transaction to read TX header from "
                         "address 0x%.8x failed.",
                      i, d);
      std::memset(w, 0, sizeof w);
    }
    // Latched for the send event, which works from this copy; later changes to the descriptor in
    // memory don't affect the packet.
    P->TxFlags = w[0];
    P->TxHAddr = w[1];
    P->TxDLength = w[2];
    P->TxDAddr = w[3];
    if (P->LogTxHeader) {
      vorn_logInfo(R, "(AMBA port %u) Read Tx descriptor from address 0x%.8x:",
                   i, d);
      logTxDescriptor(R, P);
    }
    if (!(w[0] & (1u << 12))) {
      vorn_logDebugFunc(R, "(AMBA port %u) The descriptor is not enabled %u.",
                        i, w[0]);
      // A channel whose next descriptor is disabled is switched off, and the search resumes with
      // the others.
      P->DmaCtrl[found] &= ~1u;
      continue;
    }
    // Header and data lengths only; CRC bytes are not timed. A 4-byte header with 100 data bytes
    // gives 104, which transferNs counts as 118.
    uint64_t n = (w[2] & 0xFFFFFFu) + (w[0] & 0xFu);
    uint64_t delay = transferNs(P, n);
    vorn_logDebugFunc(R, "(AMBA port %u) Dma transmission of size %lu "
                         "scheduled in %lu ns.",
                      i, static_cast<unsigned long>(n),
                      static_cast<unsigned long>(delay));
    P->TxType = 0;
    postSend(R, P, delay);
    return;
  }
}

// The send event counts as pending until the packet has gone, so that a
// transmitter-enable write made while it goes (by a device that answers at
// once) posts nothing more: the scheduling at the end picks the work up.
void ambaPortSendScheduledPacket(GrSpwRouter *R, GrAmbaPort *P) {
  unsigned i = P->Index;
  if (P->TxType == 1) {
    vorn_logDebugFunc(R, "(AMBA port %u) Sending scheduled Rmap packet.", i);
    if (ambaPortRmapOutgoingQueueEmpty(R, P)) {
      vorn_logError(R, "(AMBA port %u) Invalid packet in rmap queue. Packet "
                       "will be ignored.",
                    i);
    } else {
      // Taking the value out of the list leaves this function to dispose of it. The packet merely
      // borrows the buffer, so it is disposed once, through the reply.
      vorn_Propval reply = vorn_listRemoveHead(&P->RmapReplies);
      vorn_SpwPacket pkt = {};
      pkt.PacketType = voSPT_Data;
      pkt.Data = reply.Buffer;
      if (P->Send)
        P->Send(R, P, &pkt);
      vorn_buffDispose(&reply.Buffer);
    }
    // Must come before scheduling, which sets the flag again if it posts; clearing it afterwards
    // would hide the new event.
    P->SendPending = 0;
    ambaPortScheduleTransmission(R, P, true);
    return;
  }
  if (P->TxType != 0) {
    P->SendPending = 0;
    return;
  }
  // The modulo keeps the index inside the per-channel arrays.
  unsigned c = P->TxCurrChan % AmbaPortChannels;
  uint32_t w0 = P->TxFlags, w1 = P->TxHAddr, w2 = P->TxDLength,
           w3 = P->TxDAddr;
  vorn_logDebugFunc(R, "(AMBA port %u) Sending scheduled dma packet.", i);
  uint32_t h = w0 & 0xFu, len = w2 & 0xFFFFFFu;
  // An empty descriptor sends nothing, even with CRC bits set, but is still written back and
  // stepped over below.
  if (h + len == 0) {
    vorn_logDebugFunc(R, "(AMBA port %u) Skipping tx descriptor since overall "
                         "length is 0.",
                      i);
  } else {
    // A header CRC needs a header, whereas the data CRC bit adds its byte even when there is no
    // data.
    uint32_t headerCrc = h > 0 ? (w0 >> 16) & 1u : 0;
    uint32_t dataCrc = (w0 >> 17) & 1u;
    // With a 4-byte header, 100 data bytes and both CRCs the size is 106: header at 0 to 3, its
    // CRC at 4, data from 5 to 104 and the data CRC at 105.
    uint32_t size = len + h + headerCrc + dataCrc;
    uint8_t *bytes = spwPayloadBegin(P->TxPayload, size);
    uint32_t at = h;
    if (h > 0) {
      vorn_logDebugFunc(R, "(AMBA port %u) Reading header at address 0x%.8x "
                           "size %d.",
                        i, w1, int(h));
      if (!access(R, P, false, w1, bytes, h, 0))
        vorn_logWarning(R, "(AMBA port %u) Transaction to read TX header data "
                           "from address 0x%.8x failed.",
                        i, w1);
      if (headerCrc) {
        vorn_logDebugFunc(R, "(AMBA port %u) Appending header crc.", i);
        // Bits 11:8 give the number of leading header bytes left out of the CRC: with h 8 and s 2
        // it covers bytes 2 to 7. If nothing remains the CRC byte is 0, but it still takes its
        // place.
        uint32_t s = (w0 >> 8) & 0xFu;
        bytes[h] = s < h ? vorn_spwRmapCRC(bytes + s, h - s) : 0;
        at = h + 1;
      }
    }
    if (len > 0) {
      vorn_logDebugFunc(R, "(AMBA port %u) Reading data at address 0x%.8x size "
                           "%d.",
                        i, w3, int(len));
      // As with the header, a failed read is logged and the packet goes out anyway.
      if (!access(R, P, false, w3, bytes + at, len, 0))
        vorn_logWarning(R, "(AMBA port %u) Transaction to read TX data from "
                           "address 0x%.8x failed.",
                        i, w3);
    }
    if (dataCrc) {
      vorn_logDebugFunc(R, "(AMBA port %u) Appending data crc at %d.", i,
                        int(at + len));
      bytes[at + len] = len ? vorn_spwRmapCRC(bytes + at, len) : 0;
    }
    vorn_SpwPacket pkt = {};
    pkt.PacketType = voSPT_Data;
    pkt.Data = spwPayloadWindow(P->TxPayload, size);
    if (P->LogTxPkt) {
      vorn_logInfo(R, "%s", Rule);
      vorn_logInfo(R, "(AMBA port %u) SpaceWire Packet transmitted", i);
      spwLogPacket(R, &pkt);
      vorn_logInfo(R, "%s", Rule);
    }
    if (P->Send)
      P->Send(R, P, &pkt);
    vorn_buffDispose(&pkt.Data);
  }
  uint32_t &table = P->DmaTxDescTableAddr[c];
  uint32_t d = table;
  if (P->LogTxHeader) {
    vorn_logInfo(R, "(AMBA port %u) write Tx descriptor to address 0x%.8x.", i,
                 d);
    logTxDescriptor(R, P);
  }
  // The mask clears enable bit 12 along with bit 15 and everything above bit 17, so 0x0003F004 is
  // written back as 0x00036004. Interrupt and wrap bits stay, and the other three words return
  // unchanged.
  uint32_t back[4] = {w0 & 0x00036FFFu, w1, w2, w3};
  if (!access(R, P, true, d, back, 4, 2))
    vorn_logWarning(R, "(AMBA port %u) Transaction to write TX descriptor to "
                       "address 0x%.8x failed.",
                    i, d);
  P->DmaCtrl[c] |= 1u << 5;
  // As on reception, descriptor and channel must both request the interrupt.
  if ((w0 & (1u << 14)) && (P->DmaCtrl[c] & (1u << 2))) {
    vorn_logDebugFunc(R, "(AMBA port %u) Raise interrupt for tx transfer.", i);
    ambaPortRaiseInterrupt(R, P);
  }
  if (w0 & (1u << 13)) {
    table &= ~0x3F0u;
    vorn_logDebugFunc(R, "(AMBA port %u) Selector Wrap: %u", i, 0u);
  } else {
    // TX descriptors take 16 bytes, so the selector is bits 9:4 and counts 64 entries in the same
    // 1 KiB: 0x400003F0 steps to 0x40000000.
    uint32_t selector = (((table >> 4) & 0x3Fu) + 1) & 0x3Fu;
    table = (table & ~0x3F0u) | selector << 4;
    vorn_logDebugFunc(R, "(AMBA port %u) Selector incremented: %u", i, selector);
  }
  P->SendPending = 0;
  ambaPortScheduleTransmission(R, P, true);
}

// Advances the low six bits before sending and leaves the upper bits alone, so a Time of 0x7F
// sends 0x40. The counter moves on even when there is no Send hook.
void ambaPortSendScheduledTimecode(GrSpwRouter *R, GrAmbaPort *P) {
  unsigned i = P->Index;
  vorn_logDebugFunc(R, "(AMBA port %u) Transmitting time code %d.", i,
                    int(P->Time));
  P->Time = (P->Time & ~0x3Fu) | ((P->Time + 1) & 0x3Fu);
  vorn_SpwPacket pkt = {};
  pkt.PacketType = voSPT_TimeCode;
  pkt.Data = vorn_buffCreate(1);
  vorn_buffWritableData(&pkt.Data)[0] = uint8_t(P->Time);
  if (P->Send)
    P->Send(R, P, &pkt);
  else
    vorn_logWarning(R, "(AMBA port %u) Uplink port not setted. Time-code send "
                       "fails",
                    i);
  vorn_buffDispose(&pkt.Data);
  // Cleared on both paths, so the request bit does not stay set when no hook took the time-code.
  P->Ctrl &= ~(1u << 4);
}

} // namespace spw
} // namespace grlib
} // namespace vorn
