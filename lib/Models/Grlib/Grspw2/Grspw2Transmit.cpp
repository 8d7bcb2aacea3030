//===- Grspw2Transmit.cpp - GRSPW2 descriptor and RMAP reply transmission -===//
//
// At most one transmission is in flight: the posted send event. Its
// descriptor is copied when it is scheduled and not read again; queued RMAP
// replies go before any further descriptor. The channels are served round
// robin, the search starting one channel past the one last sent.
//
//===----------------------------------------------------------------------===//

#include "Grspw2.h"

#include "vorn/Buffer.h"
#include "vorn/Event.h"
#include "vorn/Logging.h"
#include "vorn/SpwPayloadBlock.h"
#include "vorn/SpwRmap.h"

namespace vorn {
namespace grlib {
namespace spw {
namespace {

// One byte time is added for every 7 full bytes: 64 bytes count as 64 + 9 = 73, and fewer than 7
// add nothing.
uint64_t transferNs(const Grspw2 &G, uint64_t Bytes) {
  return (Bytes + Bytes / 7) * G.NsPerByte;
}

void post(Grspw2 &G, uint64_t Ns) {
  vorn_TimeSource *ts = G.Super.TimeSource;
  if (!ts) {
    vorn_logSimError(&G, "no time source: the transmitter cannot run");
    return;
  }
  if (G.InfiniteSpeed) {
    // Marks the stack entry as current, so that sendScheduledPacket does not take it for a
    // cancelled one.
    G.SendOnStack = true;
    vorn_eventPostStack(ts, G.SendEvent, voSE_Cpu);
  } else {
    vorn_eventPostNanos(ts, G.SendEvent, int64_t(Ns), voSE_Cpu);
  }
}

// Works from the fields scheduleTransmission copied. The channel's table pointer must still name
// the same descriptor, since the status is written there before the pointer moves on.
void sendDescriptor(Grspw2 &G) {
  vorn_logDebugFunc(&G, "Sending scheduled dma packet.");
  unsigned n = G.TxCurrChan % Channels;
  uint32_t info = G.TxFlags;
  uint32_t h = info & TxHeaderLength;
  uint32_t d = G.TxDLength & 0xFFFFFFu;
  bool hc = info & TxHeaderCrc, dc = info & TxDataCrc;
  // Number of leading header bytes the header CRC skips. With 16 header bytes and a skip of 2 it
  // covers 14 bytes and lands at index 16; a skip of the whole header gives 0.
  uint32_t k = (info >> 8) & 0xFu;
  // Nothing goes out, yet the descriptor is still written back, counted as sent and passed.
  if (h + d == 0) {
    vorn_logDebugFunc(&G, "Skipping tx descriptor since overall length is 0.");
  } else {
    // Without header bytes there is no header CRC either. With 16 header and 32 data bytes and
    // both CRCs, data starts at 17, the total is 50 and the data CRC is at 49.
    uint32_t headerPart = h ? h + (hc ? 1 : 0) : 0;
    uint32_t len = d + (dc ? 1 : 0) + headerPart;
    uint8_t *p = spwPayloadBegin(G.TxPayload, len);
    if (h) {
      vorn_logDebugFunc(&G, "Reading header at address 0x%X size %d.",
                        G.TxHAddr, int(h));
      dma(G, false, G.TxHAddr, p, h, 0);
      if (hc) {
        vorn_logDebugFunc(&G, "Appending header crc.");
        p[h] = k < h ? vorn_spwRmapCRC(p + k, h - k) : 0;
      }
    }
    if (d) {
      vorn_logDebugFunc(&G, "Reading data at address 0x%X size %d.", G.TxDAddr,
                        int(d));
      dma(G, false, G.TxDAddr, p + headerPart, d, 0);
    }
    if (dc) {
      vorn_logDebugFunc(&G, "Appending data crc at %d.", int(len - 1));
      p[len - 1] = vorn_spwRmapCRC(p + headerPart, d);
    }
    vorn_Buff b = spwPayloadWindow(G.TxPayload, len);
    sendToUplink(G, b, voSPT_Data);
    vorn_buffDispose(&b);
  }
  // The last three words return as they were when scheduled, overwriting any change software made
  // to them since.
  uint32_t words[4] = {info & TxWriteBack, G.TxHAddr, G.TxDLength, G.TxDAddr};
  dma(G, true, G.DmaTxTable[n], words, 4, 2);
  G.DmaControl[n] |= DmaPacketSent;
  if ((info & TxInterrupt) && (G.DmaControl[n] & DmaTxInterrupt)) {
    vorn_logDebugFunc(&G, "Raise interrupt for tx transfer.");
    G.DmaControl[n] |= DmaTxRaised;
    raiseInterrupt(G);
  }
  G.DmaTxTable[n] =
      advanceSelector(G, G.DmaTxTable[n], info & TxWrap, G.txSizeCode(), 16);
}

void sendRmapReply(Grspw2 &G) {
  vorn_logDebugFunc(&G, "Sending scheduled Rmap packet.");
  if (G.RmapQueue->empty()) {
    vorn_logError(&G, "Invalid packet in rmap queue. Packet will be ignored.");
    return;
  }
  // The handle leaves the queue here, so this function must dispose of it after sending.
  vorn_Buff b = G.RmapQueue->front();
  G.RmapQueue->pop_front();
  sendToUplink(G, b, voSPT_Data);
  vorn_buffDispose(&b);
}

} // namespace

void startTransmit(Grspw2 &G, unsigned Channel) {
  if (!G.uplinkConnected()) {
    vorn_logDebugFunc(nullptr,
                      "Uplink port not available. Please connect the device.");
    return;
  }
  if (G.LinkState != voSLS_Run) {
    handleLinkError(G);
    return;
  }
  // A running transmission schedules its successor when it ends, so newly enabled channels are
  // found then.
  if (G.sendPending())
    return;
  G.TxCurrChan = uint8_t(Channel);
  scheduleTransmission(G, false);
}

void postRmapPacket(Grspw2 &G, const vorn_Buff &Reply) {
  // Queued before the link checks, so a reply that cannot go out now waits for the next
  // scheduling. The caller keeps its own buffer.
  G.RmapQueue->push_back(vorn_buffCopy(&Reply));
  if (!G.uplinkConnected()) {
    vorn_logDebugFunc(nullptr,
                      "Uplink port not available. Please connect the device.");
    return;
  }
  if (G.LinkState != voSLS_Run) {
    handleLinkError(G);
    return;
  }
  if (G.sendPending())
    return;
  G.TxCurrChan = 0;
  scheduleTransmission(G, false);
}

// Posts one send event or, with no work left, none, which ends the chain until startTransmit or
// postRmapPacket begins it again.
void scheduleTransmission(Grspw2 &G, bool Advance) {
  if (!G.RmapQueue->empty()) {
    vorn_logDebugFunc(&G, "Scheduling Rmap transmission.");
    uint32_t len = vorn_buffLen(&G.RmapQueue->front());
    uint64_t ns = transferNs(G, len);
    vorn_logDebugFunc(&G, "Rmap transmission of size %u scheduled in %lu ns.",
                      len, static_cast<unsigned long>(ns));
    G.TxType = TxRmapReply;
    post(G, ns);
    return;
  }
  // The two-bit field holds the channel count minus one, so 0 to 3 mean 1 to 4 channels.
  unsigned channels = ((G.Control >> 27) & 3u) + 1;
  unsigned start = G.TxCurrChan % channels;
  if (Advance) {
    start = (start + 1) % channels;
    G.TxCurrChan = uint8_t(start);
  }
  vorn_logDebugFunc(&G, "Scheduling DMA transmission starting from channel %d",
                    int(start));
  // Visits each channel once, wrapping around: a start of 2 with 4 channels gives 2, 3, 0, 1.
  for (unsigned i = 0; i < channels; ++i) {
    unsigned n = (start + i) % channels;
    if (!(G.DmaControl[n] & DmaTxEnable))
      continue;
    G.TxCurrChan = uint8_t(n);
    vorn_logDebugFunc(&G, "Selected TxChan: %d.", int(n));
    vorn_logDebugFunc(&G, "Reading tx descriptor at address 0x%X.",
                      G.DmaTxTable[n]);
    uint32_t words[4] = {0, 0, 0, 0};
    dma(G, false, G.DmaTxTable[n], words, 4, 2);
    G.TxFlags = words[0];
    G.TxHAddr = words[1];
    G.TxDLength = words[2];
    G.TxDAddr = words[3];
    if (!(G.TxFlags & TxEnable)) {
      vorn_logDebugFunc(&G, "The descriptor is not enabled %d.",
                        int(G.TxFlags));
      // A disabled descriptor stops its channel until the bit is set again; the search goes on
      // with the next one.
      G.DmaControl[n] &= ~DmaTxEnable;
      continue;
    }
    // The time is based on header and data bytes alone; appended CRC bytes are not counted.
    uint64_t len = (G.TxFlags & TxHeaderLength) + (G.TxDLength & 0xFFFFFFu);
    uint64_t ns = transferNs(G, len);
    vorn_logDebugFunc(&G, "Dma transmission of size %lu scheduled in %lu ns.",
                      static_cast<unsigned long>(len),
                      static_cast<unsigned long>(ns));
    G.TxType = TxDescriptor;
    post(G, ns);
    return;
  }
  vorn_logDebugFunc(&G, "No enabled channels found.");
}

void sendScheduledPacket(vorn_Event *Ev) {
  Grspw2 &g = *self(Ev->Obj);
  // A stack entry whose send was cancelled runs all the same: skip it.
  if (!g.SendOnStack && g.StaleStackEntries) {
    --g.StaleStackEntries;
    return;
  }
  // Cleared before the next scheduling, which may set it again for a new stack entry; clearing it
  // later would make that entry look cancelled.
  g.SendOnStack = false;
  if (g.TxType == TxRmapReply)
    sendRmapReply(g);
  else
    sendDescriptor(g);
  scheduleTransmission(g, true);
}

} // namespace spw
} // namespace grlib
} // namespace vorn
