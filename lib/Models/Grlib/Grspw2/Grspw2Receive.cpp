//===- Grspw2Receive.cpp - GRSPW2 packet reception -------------------------===//
//
// Reception completes inside the peer's receive call: time codes go to the
// time-code receiver, RMAP commands to the RMAP target, everything else to
// the first DMA channel whose address matches, through its next receive
// descriptor.
//
//===----------------------------------------------------------------------===//

#include "Grspw2.h"

#include "vorn/Buffer.h"
#include "vorn/Logging.h"

namespace vorn {
namespace grlib {
namespace spw {

// The checks narrow down step by step: link state, missing packet, packet type, then length. The
// length tests must stay ahead of the RMAP test, which reads byte 1 and so needs at least two
// bytes.
void receivePacket(Grspw2 &G, vorn_SpwPacket *Packet, unsigned Port) {
  vorn_logDebugFunc(&G, "Received a packet on port %d.", int(Port));
  if (G.LinkState != voSLS_Run) {
    vorn_logError(&G,
                  "Received a packet on port %d while link is not running. "
                  "Ignoring it.",
                  int(Port));
    return;
  }
  if (!Packet)
    return;
  if (Packet->PacketType == voSPT_TimeCode) {
    receiveTimecode(G, Packet->Data);
    return;
  }
  // Other packet types are dropped without a log entry or a status bit.
  if (Packet->PacketType != voSPT_Data &&
      Packet->PacketType != voSPT_EarlyEndPacket)
    return;
  const vorn_Buff &payload = Packet->Data;
  uint32_t len = vorn_buffLen(&payload);
  if (len == 0) {
    vorn_logError(&G, "Received a data packet of size 0");
    return;
  }
  // A single byte carries no protocol id, so it never reaches the RMAP test. Promiscuous mode
  // keeps it in the first receive-enabled channel, with no address comparison.
  if (len == 1) {
    vorn_logError(&G, "Packet of length 1 found.");
    if (!(G.Control & CtlPromiscuous)) {
      vorn_logDebugFunc(&G, "Packet shorter than 2 chars: discarded.");
      G.Status |= StsOneBytePacket;
      return;
    }
    vorn_logDebugFunc(&G, "Storing the packet to the first enabled channel.");
    vorn_logDebugFunc(&G, "Loop %d channels.", int(Channels));
    for (unsigned n = 0; n < Channels; ++n) {
      if (G.DmaControl[n] & DmaRxEnable) {
        vorn_logDebugFunc(&G, "Selected channel: %d.", int(n));
        storeToChannel(G, payload, Packet->PacketType, n);
        return;
      }
    }
    vorn_logDebugFunc(&G, "No channel enabled.");
    return;
  }
  // Both control bits must be set before byte 1, the protocol id, is looked at. The target may
  // still pass the packet on to storeToMatchingChannel.
  if ((G.Control & CtlRmapAvailable) && (G.Control & CtlRmapEnable)) {
    vorn_logDebugFunc(&G, "RMAP enabled checking protocol id");
    if (vorn_buffReadableData(&payload)[1] == 1) {
      vorn_logDebugFunc(&G, "RMAP packet detected, forwarded to RMAP target");
      rmapTarget(G, *Packet);
      return;
    }
    vorn_logDebugFunc(
        &G, "RMAP active, protocol id != RMAP, packet forwarded to dma engine");
  } else {
    vorn_logDebugFunc(&G, "RMAP not active, packet forwarded to dma engine");
  }
  storeToMatchingChannel(G, payload, Packet->PacketType);
}

// The first match is final: if that channel has no usable descriptor the packet is dropped, and
// later channels with a matching address are not tried.
void storeToMatchingChannel(Grspw2 &G, const vorn_Buff &Payload,
                            uint32_t Type) {
  vorn_logDebugFunc(&G, "Storing the packet to the first matching channel.");
  if (vorn_buffLen(&Payload) == 0)
    return;
  uint8_t a = vorn_buffReadableData(&Payload)[0];
  vorn_logDebugFunc(&G, "Loop %d channels.", int(Channels));
  for (unsigned n = 0; n < Channels; ++n) {
    if (!(G.DmaControl[n] & DmaRxEnable)) {
      vorn_logDebugFunc(&G, "Channel %d not enabled.", int(n));
      continue;
    }
    // Either source has the same layout: address in bits 7 to 0, mask in bits 15 to 8.
    uint32_t reg;
    if (G.DmaControl[n] & DmaOwnAddress) {
      vorn_logDebugFunc(&G, "Channel %d use separate address.", int(n));
      reg = G.DmaAddr[n];
    } else {
      vorn_logDebugFunc(&G, "Channel %d use default address.", int(n));
      reg = G.NodeAddress;
    }
    vorn_logDebugFunc(&G, "Matching 0x%X against address=0x%X mask=0x%X.",
                      unsigned(a), reg & 0xFFu, (reg >> 8) & 0xFFu);
    if (addressMatches(a, reg)) {
      vorn_logDebugFunc(&G, "Selected channel: %d.", int(n));
      storeToChannel(G, Payload, Type, n);
      return;
    }
  }
  vorn_logDebugFunc(&G, "No channel can handle address %d.", int(a));
}

// Uses up one descriptor of channel N. The data is stored first, then the descriptor's status, and
// the interrupt comes last, so software that reacts to it finds both in place.
void storeToChannel(Grspw2 &G, const vorn_Buff &Payload, uint32_t Type,
                    unsigned N) {
  if (!(G.DmaControl[N] & DmaRxDescriptors)) {
    vorn_logDebugFunc(&G, "No rx descriptors available.");
    return;
  }
  uint32_t address = G.DmaRxTable[N];
  vorn_logDebugFunc(&G, "Reading rx descriptor at address 0x%X.", address);
  // Zero means not enabled, so a read that leaves the words untouched ends as a disabled
  // descriptor and stores nothing.
  uint32_t words[2] = {0, 0};
  dma(G, false, address, words, 2, 2);
  uint32_t old = words[0];
  if (!(old & RxEnable)) {
    vorn_logDebugFunc(&G, "The descriptor is not enabled (word0=%d).",
                      int(old));
    // The table pointer stays where it is. Further packets for this channel stop at the first test
    // until DmaRxDescriptors is set again.
    G.DmaControl[N] &= ~DmaRxDescriptors;
    return;
  }
  // The enable bit is not carried over, so the write-back hands the descriptor to software.
  uint32_t info = old & (RxWrap | RxInterrupt);
  uint32_t len = vorn_buffLen(&Payload);
  uint32_t max = G.DmaRxMaxLen[N];
  uint32_t stored = len;
  // With a maximum of 64, a packet of 100 bytes stores 64, and the descriptor reports length 64
  // with the truncation bit.
  if (len > max) {
    info |= RxTruncated;
    G.DmaControl[N] |= DmaTruncated;
    vorn_logDebugFunc(&G,
                      "Packet of size %lu truncated to %lu: it exceed maximum "
                      "size.",
                      static_cast<unsigned long>(len),
                      static_cast<unsigned long>(max));
    stored = max;
  }
  vorn_logDebugFunc(&G, "Storing packet of size %lu at address 0x%X.",
                    static_cast<unsigned long>(len), words[1]);
  if (stored)
    dma(G, true, words[1], const_cast<uint8_t *>(vorn_buffReadableData(&Payload)),
        stored, 0);
  if (Type == voSPT_EarlyEndPacket) {
    info |= RxErrorEnd;
    G.DmaControl[N] |= DmaErrorEnd;
  }
  words[0] = (stored & RxLength) | info;
  dma(G, true, address, words, 2, 2);
  G.DmaControl[N] |= DmaPacketReceived;
  // The descriptor and the channel must both ask for the interrupt.
  if ((words[0] & RxInterrupt) && (G.DmaControl[N] & DmaRxInterrupt)) {
    vorn_logDebugFunc(&G, "Raise interrupt for rx transfer.");
    G.DmaControl[N] |= DmaRxRaised;
    raiseInterrupt(G);
  }
  // A descriptor is two words, hence the step of 8 bytes; the wrap bit comes from the word as
  // fetched.
  G.DmaRxTable[N] =
      advanceSelector(G, G.DmaRxTable[N], old & RxWrap, G.rxSizeCode(), 8);
}

} // namespace spw
} // namespace grlib
} // namespace vorn
