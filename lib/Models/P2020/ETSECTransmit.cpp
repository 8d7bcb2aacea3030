//===- ETSECTransmit.cpp - eTSEC transmit path ------------------------------===//
//
// Ring selection (single ring, priority, weighted round robin), one pass on
// a ring (descriptor collection, frame assembly, checksum insertion, CRC),
// statistics and descriptor write-back. A collection that comes back round
// a wrapped ring to the descriptor it began at stops there, so a ring of
// ready descriptors without a last one keeps its entries for a later pass
// instead of collecting for ever. A frame whose data cannot be read is
// dropped with its collected entries; its descriptors stay as they were.
// So is a frame of more descriptors or bytes than any real frame has, so
// that the guest's descriptors never size what the model allocates.
//
//===----------------------------------------------------------------------===//

#include "ETSEC.h"

#include "vorn/Buffer.h"
#include "vorn/Event.h"
#include "vorn/Support/Checksums.h"

#include <algorithm>
#include <cstring>

namespace vorn {
namespace p2020 {
namespace eth {
namespace {

// Builds Ethernet frames from guest descriptors and sends them to the attached PHY. A pass starts
// from a TSTAT write or from transmitEvent, which pollEvent also uses, and transmitOnRingN does
// the work for one ring. Descriptors gather in PendingTx, which outlives the call, so a frame
// whose last descriptor is not ready yet is continued by a later pass. TBPTR moves as descriptors
// are collected, but their flags are written back only after the frame has been handed on. The
// halt bits in TSTAT link the passes to the scheduler, which skips halted rings.
constexpr uint16_t TxReady = 0x8000;
constexpr uint16_t TxWrap = 0x2000;
constexpr uint16_t TxInterrupt = 0x1000;
constexpr uint16_t TxLast = 0x0800;
constexpr uint16_t TxControlBlock = 0x0200;
// Checked before a descriptor is added, so a frame of exactly 1024 is accepted and a ready one
// after that drops the frame.
constexpr size_t MaxFrameDescriptors = 1024;
// Compared with the sum of the descriptor lengths, before a preamble or control block is taken
// off.
constexpr uint64_t MaxFrameBytes = 0x10000;

// Ring 0 is the highest of the enable bits: ring 0 tests 0x8000 and ring 7 tests 0x0100.
bool ringEnabled(const ETSEC *E, unsigned N) {
  return E->TQUEUE & (0x8000u >> N);
}
bool ringHalted(const ETSEC *E, unsigned N) {
  return E->TSTAT & (0x80000000u >> N);
}
// Four one-byte weights share a register, the lowest ring in the top byte. Ring 5 is read from
// TR47WT shifted right by 16.
uint8_t ringWeight(const ETSEC *E, unsigned N) {
  uint32_t w = N < 4 ? E->TR03WT : E->TR47WT;
  return uint8_t(w >> (24 - 8 * (N % 4)));
}
// The rings share the upper half in TBASEH; the mask keeps the address on an 8-byte boundary.
uint64_t descriptorAddress(const ETSEC *E, unsigned N) {
  return (uint64_t(E->TBASEH) << 32) | (E->TBPTR[N] & ~7u);
}

uint16_t be16(const uint8_t *P) { return uint16_t(P[0] << 8 | P[1]); }
uint32_t be32(const uint8_t *P) {
  return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 |
         P[3];
}
void putBe16(uint8_t *P, uint16_t V) {
  P[0] = uint8_t(V >> 8);
  P[1] = uint8_t(V);
}

/// Decodes the eight descriptor bytes in memory order.
TxInfo decode(uint64_t Addr, const uint8_t *B, bool LittleEndian) {
  TxInfo t;
  t.Addr = Addr;
  if (LittleEndian) {
    std::memcpy(&t.Flags, B, 2);
    std::memcpy(&t.Length, B + 2, 2);
    std::memcpy(&t.Pointer, B + 4, 4);
  } else {
    t.Flags = be16(B);
    t.Length = be16(B + 2);
    t.Pointer = be32(B + 4);
  }
  return t;
}

// Must be given the same byte order as the decode of that descriptor, or the fields go back to
// guest memory swapped.
void encode(const TxInfo &T, uint8_t *B, bool LittleEndian) {
  if (LittleEndian) {
    std::memcpy(B, &T.Flags, 2);
    std::memcpy(B + 2, &T.Length, 2);
    std::memcpy(B + 4, &T.Pointer, 4);
  } else {
    putBe16(B, T.Flags);
    putBe16(B + 2, T.Length);
    B[4] = uint8_t(T.Pointer >> 24);
    B[5] = uint8_t(T.Pointer >> 16);
    B[6] = uint8_t(T.Pointer >> 8);
    B[7] = uint8_t(T.Pointer);
  }
}

/// Inserts the TCP/UDP and IPv4 header checksums; never reads or writes
/// past the Len bytes of the frame.
void insertChecksums(const ETSEC *E, uint8_t *F, uint32_t Len) {
  // The 34 bytes are a 14-byte Ethernet header and a minimal 20-byte IPv4 header, which covers the
  // fixed offsets read below up to the destination address.
  if (!(E->TCTRL & 0x6000) || Len < 34)
    return;
  uint16_t type = be16(F + 12);
  if (type == 0x8100)
    type = be16(F + 16);
  if (type != 0x0800)
    return;
  // The low nibble counts 32-bit words, so a first byte of 0x45 gives a 20-byte header.
  uint32_t h = (F[14] & 0xFu) * 4;
  uint32_t total = be16(F + 16);
  uint8_t protocol = F[23];
  // Protocol 17 is UDP and 6 is TCP. Without total >= h the subtraction below would wrap to a huge
  // segment length.
  if (E->TCTRL & 0x2000 && (protocol == 17 || protocol == 6) && total >= h) {
    uint32_t segLen = total - h;
    uint32_t start = 14 + h;
    uint32_t field = protocol == 17 ? 6 : 16;
    // The segment must lie inside the frame and be long enough to hold its checksum field. With h
    // = 20 and total = 60, segLen is 40 and start 34, so Len must be at least 74.
    if (start + segLen <= Len && segLen >= field + 2) {
      // The pseudo-header is both IPv4 addresses, a zero byte, the protocol and the segment
      // length; it enters the sum but is not sent.
      uint8_t pseudo[12];
      std::memcpy(pseudo, F + 26, 8);
      pseudo[8] = 0;
      pseudo[9] = protocol;
      putBe16(pseudo + 10, uint16_t(segLen));
      uint32_t sum = addChecksumWords(0, pseudo, 12);
      uint16_t c = checksumWithout(sum, F + start, segLen, field);
      // In UDP over IPv4 a zero checksum means that none was computed, so a computed zero is sent
      // as its ones' complement equivalent.
      if (protocol == 17 && c == 0)
        c = 0xFFFF;
      putBe16(F + start + field, c);
    }
  }
  if (E->TCTRL & 0x4000) {
    if (h == 0) {
      putBe16(F + 24, 0xFFFF);
    } else if (14 + h <= Len && h >= 12) {
      putBe16(F + 24, checksumWithout(0, F + 14, h, 10));
    }
  }
}

// The buckets are tested in rising order, so each needs just its upper bound: 1518 counts as TRMAX
// and 1519 as TRMGV. A length above 1522 enters no bucket.
void countFrame(Counters &S, uint32_t L) {
  if (L == 64)
    ++S.TR64;
  else if (L <= 127)
    ++S.TR127;
  else if (L <= 255)
    ++S.TR255;
  else if (L <= 511)
    ++S.TR511;
  else if (L <= 1023)
    ++S.TR1K;
  else if (L <= 1518)
    ++S.TRMAX;
  else if (L <= 1522)
    ++S.TRMGV;
}

} // namespace

void countFrameLength(Counters &S, uint32_t L) { countFrame(S, L); }

void transmitOnRingN(ETSEC *E, uint8_t Ring) {
  // The mask keeps the index within the eight rings whatever the caller passes.
  unsigned n = Ring & 7;
  if (!ringEnabled(E, n)) {
    vorn_logTrace(E, "Transmitter queue is disabled");
    return;
  }
  // Sampled once, so that descriptors are decoded and written back in the same byte order.
  bool little = E->DMACTRL & DmaLittleEndian;
  // May already hold entries from an earlier pass. TBPTR has moved beyond those, so they are not
  // read again.
  std::vector<TxInfo> &pending = *E->PendingTx;
  uint64_t addr = descriptorAddress(E, n);
  vorn_logTrace(E, "Load TX desc ring: %d addr: %lx", int(n),
                (unsigned long)addr);
  const uint64_t start = addr;
  for (;;) {
    uint8_t raw[8];
    if (!dma(E, false, addr, raw, 8))
      break;
    TxInfo t = decode(addr, raw, little);
    vorn_logTrace(E, "Loading TX desc: %x %x %x %x", unsigned(addr),
                  unsigned(t.Flags), unsigned(t.Length), unsigned(t.Pointer));
    // TBPTR is left at this descriptor, so the next pass looks at the same slot again.
    if (!(t.Flags & TxReady))
      break;
    if (pending.size() == MaxFrameDescriptors) {
      vorn_logSimError(E, "frame continues past %u descriptors, dropping",
                       unsigned(MaxFrameDescriptors));
      pending.clear();
      return;
    }
    pending.push_back(t);
    // The wrap flag marks the end of the ring, and the pointer returns to the base instead of
    // advancing by 8.
    if (t.Flags & TxWrap)
      E->TBPTR[n] = E->TBASE[n] & ~7u;
    else
      E->TBPTR[n] += 8;
    addr = descriptorAddress(E, n);
    if (t.Flags & TxLast)
      break;
    if (addr == start)
      break; // round the whole ring without a last descriptor
  }
  if (pending.empty()) {
    vorn_logTrace(E, "No descriptors in buffer");
    return;
  }
  // The frame is incomplete; its entries stay in PendingTx for the next call.
  if (!(pending.back().Flags & TxLast))
    return;

  const TxInfo &first = pending.front();
  uint64_t length = 0;
  for (const TxInfo &t : pending)
    length += t.Length;
  if (length > MaxFrameBytes) {
    vorn_logSimError(E, "frame of %llu bytes is longer than %llu, dropping",
                     (unsigned long long)length,
                     (unsigned long long)MaxFrameBytes);
    pending.clear();
    return;
  }
  bool preamble = false, controlBlock = false;
  unsigned p = 0;
  // One flag has two meanings. It announces a control block in interface modes 1 and 2 or when bit
  // 0x40 of MACCFG[1] is clear, and otherwise a user preamble whose length is in bits 12 to 15:
  // 0x7240 gives p = 7.
  if (first.Flags & TxControlBlock) {
    if (E->InterfaceMode == 1 || E->InterfaceMode == 2 ||
        !(E->MACCFG[1] & 0x40)) {
      controlBlock = true;
    } else {
      preamble = true;
      p = (E->MACCFG[1] >> 12) & 0xF;
    }
  }
  // A preamble is followed by one start-of-frame byte, hence p + 1. These bytes are not frame
  // data, and a frame no longer than skip ends up with length 0 instead of wrapping.
  uint32_t skip = controlBlock ? 8 : preamble ? p + 1 : 0;
  length = length > skip ? length - skip : 0;

  vorn_EthFrame frame = {};
  // Four bytes are added for the CRC and short frames are padded to 64: a length of 42 gives 64
  // and a length of 100 gives 104. The memset makes the padding zero.
  uint32_t bufLen = uint32_t(std::max<uint64_t>(length + 4, 64));
  frame.Data = vorn_buffCreate(bufLen);
  uint8_t *data = vorn_buffWritableData(&frame.Data);
  std::memset(data, 0, bufLen);

  bool ok = true;
  uint32_t filled = 0;
  for (size_t i = 0; i < pending.size() && ok; ++i) {
    const TxInfo &t = pending[i];
    vorn_logTrace(E, "Descriptor at %lx with length %d", (unsigned long)t.Addr,
                  int(t.Length));
    uint64_t from = t.Pointer;
    uint32_t count = t.Length;
    if (i == 0) {
      from |= uint64_t(E->TBDBPH) << 32;
      if (preamble) {
        vorn_logTrace(E, "User defined preamble");
        vorn_logTrace(E, "Reading preamble of size %d", int(p));
        // p comes from a four-bit field, so 15 bytes are enough.
        uint8_t bytes[15] = {};
        if (!dma(E, false, from, bytes, p)) {
          vorn_logError(E, "Preamble read failed");
          ok = false;
          break;
        }
        // Short preambles are aligned to the end of a seven-byte field, so p = 5 starts at index
        // 2. The flag value 0x1E0 equals (7 << 6) | 0x20, which is what the other branch would
        // compute for seven bytes.
        if (p <= 6) {
          frame.Flags = 0x1E0;
          std::memcpy(frame.Preamble + (7 - p), bytes, p);
        } else {
          frame.Flags = (uint32_t(p) << 6) | 0x20;
          std::memcpy(frame.Preamble, bytes, p);
        }
        if (!dma(E, false, from + p, &frame.Sfd, 1)) {
          vorn_logError(E, "SDF read failed");
          ok = false;
          break;
        }
      }
      // Limited to the length of the first buffer, so that count cannot wrap below zero.
      uint32_t s = std::min<uint32_t>(skip, count);
      from += s;
      count -= s;
      vorn_logTrace(E, "Reading TX frame from %x", unsigned(t.Pointer + s));
    }
    // Keeps the copy within the frame buffer whatever the descriptors add up to.
    count = std::min<uint32_t>(count, bufLen - filled);
    if (!dma(E, false, from, data + filled, count)) {
      vorn_logError(E, "Memory read failed");
      ok = false;
      break;
    }
    filled += count;
  }
  if (!ok) {
    // The dropped frame's entries go too: kept, they would lead every
    // later frame into the same failing read.
    vorn_buffDispose(&frame.Data);
    pending.clear();
    return;
  }

  // Has to come before the CRC, which covers the checksum bytes. The length passed leaves out
  // padding and CRC.
  insertChecksums(E, data, uint32_t(std::min<uint64_t>(length, bufLen - 4)));
  if (E->LogTraffic)
    vorn_logSimInfo(E, "Transmitt frame with length %d", int(bufLen));
  // The CRC covers the padding too and goes into the last four bytes, lowest byte first.
  if (E->GenerateCrc) {
    uint32_t crc = crc32(data, bufLen - 4);
    for (int i = 0; i < 4; ++i)
      data[bufLen - 4 + i] = uint8_t(crc >> (8 * i));
  }
  // Without a PHY the frame is still counted and its descriptors completed, so the guest's ring
  // keeps moving.
  if (E->PHY.Obj && E->PHY.Iface && E->PHY.Iface->send)
    E->PHY.Iface->send(E->PHY.Obj, &frame);
  countFrame(E->Stats, bufLen);
  E->Stats.TBYT += bufLen;
  E->Stats.TPKT += 1;
  vorn_buffDispose(&frame.Data);

  // Marks the ring halted after a frame. The weighted loop in transmitEvent sees this through
  // ringHalted and drops the ring's remaining credit.
  E->TSTAT |= 0x80000000u >> n;
  if (pending.back().Flags & TxInterrupt)
    errorEvent(E, EvTransmit);
  E->TSTAT |= 0x8000u >> n;
  // Works on copies. Zero flags clear the ready bit and so return the descriptor to the guest,
  // with length and pointer unchanged.
  for (TxInfo t : pending) {
    t.Flags = 0;
    uint8_t raw[8];
    encode(t, raw, little);
    dma(E, true, t.Addr, raw, 8);
  }
  pending.clear();
  postTransmit(E);
}

void transmitEvent(vorn_Event *Ev) {
  ETSEC *e = self(Ev->Obj);
  if (!(e->MACCFG[0] & MacTxEnable))
    return;
  // Zero serves ring 0 alone, 0x2 takes the rings in order and 0x4 uses weights. The value 0x6
  // also takes the ordered branch, because bit 0x2 is tested first.
  uint32_t scheduling = e->TCTRL & 0x6;
  if (scheduling == 0) {
    if (!ringEnabled(e, 0)) {
      vorn_logSimInfo(e, "TxBD ring 0 is not queried for transmission. In "
                         "effect the transmit queue is disabled. ");
      return;
    }
    vorn_logTrace(e, "Transmit, without scheduling");
    transmitOnRingN(e, 0);
  } else if (scheduling & 0x2) {
    vorn_logTrace(e, "Transmit, with scheduling");
    // Lower rings go first, with one pass per ring.
    for (uint8_t n = 0; n < 8; ++n)
      if (ringEnabled(e, n) && !ringHalted(e, n))
        transmitOnRingN(e, n);
  } else {
    vorn_logTrace(e, "Transmit, with scheduling");
    // Credit lasts for this event only. A weight of 100 allows two passes, as credit goes from 100
    // to 36 to -28, unless the ring halts sooner.
    int credit[8] = {};
    for (uint8_t n = 1; n < 8; ++n) {
      if (!ringEnabled(e, n))
        continue;
      if (!ringHalted(e, 0))
        credit[0] += ringWeight(e, 0);
      // Ring 0 gets a turn before each enabled higher ring. Credit falls even when a pass sends
      // nothing, so the loop ends.
      while (credit[0] > 0) {
        transmitOnRingN(e, 0);
        credit[0] -= 64;
        if (ringHalted(e, 0))
          credit[0] = 0;
      }
      if (!ringHalted(e, n))
        credit[n] += ringWeight(e, n);
      while (credit[n] > 0) {
        transmitOnRingN(e, n);
        credit[n] -= 64;
        if (ringHalted(e, n))
          credit[n] = 0;
      }
    }
  }
  e->IEVENT |= EvTransmit;
  if (e->IMASK & EvTransmit)
    raiseLine(e, e->IrqTransmit);
}

void pollEvent(vorn_Event *Ev) {
  ETSEC *e = self(Ev->Obj);
  // Polling serves ring 0 without scheduling, so past this test transmitEvent takes its
  // unscheduled branch.
  if ((e->DMACTRL & DmaWaitOrPoll) || (e->TCTRL & 0x6))
    return;
  vorn_logTrace(e, "Poll ring0 event");
  if ((e->DMACTRL & DmaGracefulTxStop) && !e->GracefulStopPolled)
    e->GracefulStopPolled = 1;
  transmitEvent(Ev);
}

void writeTctrl(ETSEC *E, uint32_t V) {
  uint32_t newScheduling = V & 0x6;
  // Halts left by earlier frames would make the new scheduler skip those rings, so they are
  // cleared. Writing the same mode again keeps them.
  if (newScheduling != (E->TCTRL & 0x6)) {
    if (newScheduling == 0x2 || newScheduling == 0x4)
      E->TSTAT = 0;
    else if (newScheduling == 0x6)
      vorn_logError(E, "Wrong transmit ring scheduling algorithm.");
  }
  E->TCTRL = V;
  // Bit 0x8 is a one-shot request: it signals the event and does not stay set in the register.
  if (V & 0x8) {
    errorEvent(E, EvTransmit);
    E->TCTRL &= ~0x8u;
  }
}

// Transmission comes first because it sets the halt bit again. Writing 0x80000000 with a frame
// ready on ring 0 adds 0x80008000, and the final mask leaves 0x8000; clearing first would leave
// the ring halted.
void writeTstat(ETSEC *E, uint32_t V) {
  for (uint8_t n = 0; n < 8; ++n)
    if (V & (0x80000000u >> n))
      transmitOnRingN(E, n);
  E->TSTAT &= ~V;
}

} // namespace eth
} // namespace p2020
} // namespace vorn
