//===- ETSECReceive.cpp - eTSEC receive path --------------------------------===//
//
// A frame from the PHY goes through the destination filter, the counters
// and the descriptor at RBPTR0, then whole into that descriptor's buffer
// (MRBLR is not consulted). Every byte reaches guest memory through the
// memAccess reference; a failed write marks the frame bad. The caller's
// frame is only read within the call.
//
//===----------------------------------------------------------------------===//

#include "ETSEC.h"

#include "vorn/Buffer.h"
#include "vorn/Support/Checksums.h"

#include <cstring>

namespace vorn {
namespace p2020 {
namespace eth {
namespace {

constexpr uint16_t RxEmpty = 0x8000;
constexpr uint16_t RxWrap = 0x2000;
constexpr uint16_t RxInterrupt = 0x1000;
constexpr uint16_t RxBroadcast = 0x0080;
constexpr uint16_t RxPromiscuous = 0x0100;
constexpr uint16_t RxLengthError = 0x0020;
constexpr uint16_t RxShort = 0x0008;
constexpr uint16_t RxCrcError = 0x0004;

uint16_t be16(const uint8_t *P) { return uint16_t(P[0] << 8 | P[1]); }

uint64_t exactMatchAddress1(const ETSEC *E) {
  uint64_t v = (uint64_t(E->MACnADDR1[0]) << 32) | E->MACnADDR2[0];
  return __builtin_bswap64(v);
}

/// Checks the IPv4 header and TCP/UDP checksums of the frame of L bytes,
/// fills the parse result; false when a check failed.
bool checkIPv4(ETSEC *E, const uint8_t *F, uint32_t L) {
  vorn_logTrace(E, "Recevied IPv4 packet");
  E->RQFCR = (E->RQFCR & ~0xFu) | 1;
  E->RQFPR = 0x200;
  bool good = true;
  if (L < 34)
    return good;
  if (((F[20] & 0x1F) << 8 | F[21]) != 0) {
    vorn_logTrace(E, "Fragment offset != 0");
    E->RQFPR |= 0x800;
  }
  uint32_t h = (F[14] & 0xFu) * 4;
  if (E->RCTRL & 0x200) {
    vorn_logTrace(E, "Checksumming IP header");
    E->RQFPR |= 0x80;
    uint16_t sum = 0;
    if (h > 0 && 14 + h <= L)
      sum = foldChecksum(addChecksumWords(0, F + 14, h));
    if (sum == 0xFFFF) {
      E->RQFPR |= 0x40;
    } else {
      E->RQFPR &= ~0x40u;
      good = false;
    }
  }
  uint8_t protocol = F[23];
  uint32_t total = be16(F + 16);
  auto segmentGood = [&]() {
    if (total < h || 14 + total > L)
      return false;
    uint32_t segLen = total - h;
    uint8_t pseudo[12];
    std::memcpy(pseudo, F + 26, 8);
    pseudo[8] = 0;
    pseudo[9] = protocol;
    pseudo[10] = uint8_t(segLen >> 8);
    pseudo[11] = uint8_t(segLen);
    uint32_t sum = addChecksumWords(0, pseudo, 12);
    sum = addChecksumWords(sum, F + 14 + h, segLen);
    return foldChecksum(sum) == 0xFFFF;
  };
  if (protocol == 17) {
    E->RQFPR |= 0x10;
    bool hasSum = 14 + h + 8 <= L && be16(F + 14 + h + 6) != 0;
    if ((E->RCTRL & 0x100) && hasSum && !segmentGood())
      good = false;
  } else if (protocol == 6) {
    vorn_logTrace(E, "Receeived TCP packet");
    E->RQFPR |= 0x20;
    if ((E->RCTRL & 0x100) && !segmentGood()) {
      vorn_logSimError(E, "Checksum failed");
      good = false;
    }
  }
  return good;
}

/// Whether the controller takes frames now: receive enabled, the ring
/// running, no graceful stop.
bool receiving(ETSEC *e) {
  if (!(e->MACCFG[0] & MacRxEnable)) {
    vorn_logTrace(e, "RX disabled, dropping frame");
    return false;
  }
  if (e->RSTAT & 0x00800000) {
    vorn_logTrace(e, "Ring is halted, dropping frame");
    return false;
  }
  if (e->DMACTRL & DmaGracefulRxStop) {
    vorn_logTrace(e, "Graceful stop, dropping frame");
    return false;
  }
  return true;
}

/// The destination filter's verdict on a frame.
struct Destination {
  bool accepted, broadcast, onlyPromiscuous;
};

/// Broadcast (counted, refused under RCTRL[BC] unless promiscuous), the
/// exact-match address under RCTRL[EMEN], else the station address; a
/// promiscuous controller takes the rest, marked as taken only so.
Destination filterDestination(ETSEC *e, const uint8_t *f) {
  uint64_t destination = 0;
  for (int i = 0; i < 6; ++i)
    destination = (destination << 8) | f[i];
  bool broadcast = destination == EthBroadcastMAC;
  bool promiscuous = e->RCTRL & 0x8;
  if (broadcast) {
    ++e->Stats.RBCA;
    if (e->RCTRL & 0x10) {
      if (!promiscuous) {
        vorn_logInfo(e, "Reject broadcast frame, PROM not set");
        return {false, true, false};
      }
      return {true, true, true};
    }
    return {true, true, false};
  }
  bool matches = (e->RCTRL & 0x2) ? destination == exactMatchAddress1(e)
                                  : destination == stationAddress(e);
  if (matches)
    return {true, false, false};
  if (!promiscuous && (e->RCTRL & 0x2))
    vorn_logInfo(e, "Reject frame, MAC not good");
  return {promiscuous, false, promiscuous};
}

/// The frame's type, behind a VLAN tag when it has one.
uint16_t frameType(const uint8_t *f, uint32_t L) {
  uint16_t type = be16(f + 12);
  if (type == 0x8100 && L >= 18)
    type = be16(f + 16);
  return type;
}

struct RxDescriptor {
  uint64_t address;
  uint16_t flags, length;
  uint32_t pointer;
};

/// The descriptor at RBPTR0 in the byte order DMACTRL chooses; false when
/// its read failed.
bool readDescriptor(ETSEC *e, RxDescriptor &d) {
  d.address = (uint64_t(e->RBASEH) << 32) | (e->RBPTR[0] & ~7u);
  uint8_t raw[8];
  if (!dma(e, false, d.address, raw, 8)) {
    vorn_logSimError(e, "RX descriptor read failed, dropping frame");
    return false;
  }
  if (e->DMACTRL & DmaLittleEndian) {
    std::memcpy(&d.flags, raw, 2);
    std::memcpy(&d.length, raw + 2, 2);
    std::memcpy(&d.pointer, raw + 4, 4);
  } else {
    d.flags = be16(raw);
    d.length = be16(raw + 2);
    d.pointer = uint32_t(raw[4]) << 24 | uint32_t(raw[5]) << 16 |
                uint32_t(raw[6]) << 8 | raw[7];
  }
  vorn_logTrace(e,
                "Loading RX descriptor at %.8x flags: %.4x length: %.4x ptr: "
                "%.8x",
                unsigned(d.address), unsigned(d.flags), unsigned(d.length),
                unsigned(d.pointer));
  return true;
}

/// Writes the status and length back into the descriptor (its pointer
/// word as it was).
void writeBackDescriptor(ETSEC *e, const RxDescriptor &d, uint16_t status,
                         uint16_t length) {
  uint8_t raw[8];
  if (e->DMACTRL & DmaLittleEndian) {
    std::memcpy(raw, &status, 2);
    std::memcpy(raw + 2, &length, 2);
    std::memcpy(raw + 4, &d.pointer, 4);
  } else {
    raw[0] = uint8_t(status >> 8);
    raw[1] = uint8_t(status);
    raw[2] = uint8_t(length >> 8);
    raw[3] = uint8_t(length);
    for (int i = 0; i < 4; ++i)
      raw[4 + i] = uint8_t(d.pointer >> (24 - 8 * i));
  }
  vorn_logTrace(e, "Update descriptor at %.8lx", (unsigned long)d.address);
  dma(e, true, d.address, raw, 8);
}

/// RxCrcError when the frame's last four bytes are not its CRC (checked
/// only when the controller is set to).
uint16_t crcStatus(ETSEC *e, const uint8_t *f, uint32_t L) {
  if (!e->CheckCrc)
    return 0;
  uint32_t stored = 0, computed = 0;
  if (L >= 4) {
    stored = uint32_t(f[L - 4]) | uint32_t(f[L - 3]) << 8 |
             uint32_t(f[L - 2]) << 16 | uint32_t(f[L - 1]) << 24;
    computed = crc32(f, L - 4);
  }
  if (L >= 4 && stored == computed)
    return 0;
  vorn_logSimError(e, "CRC is bad %.8x %.8x", stored, computed);
  return RxCrcError;
}

/// With MACCFG2[PreAmRxEn] the preamble goes first into the buffer: the
/// link's own when the interface keeps one, else the standard one. Its
/// length, 0 without; \p good is cleared when the write failed.
uint32_t writePreamble(ETSEC *e, const vorn_EthFrame *Frame, uint32_t buffer,
                       bool &good) {
  if (!(e->MACCFG[1] & 0x80))
    return 0;
  const uint8_t *pre;
  uint32_t p;
  if (e->InterfaceMode != 1 && e->InterfaceMode != 2 && (Frame->Flags & 0x20)) {
    p = (Frame->Flags >> 6) & 0xF;
    if (p > sizeof Frame->Preamble)
      p = sizeof Frame->Preamble;
    pre = Frame->Preamble;
  } else {
    p = sizeof StdPreamble;
    pre = StdPreamble;
  }
  uint8_t copy[15];
  std::memcpy(copy, pre, p);
  if (!dma(e, true, buffer, copy, p))
    good = false;
  return p;
}

/// The length checks: a length field that disagrees with the frame, an
/// oversized and an undersized frame, each counted. \p written becomes the
/// length the descriptor reports.
uint16_t lengthStatus(ETSEC *e, uint16_t type, uint32_t L, uint32_t preamble,
                      uint32_t &written, bool &good) {
  uint16_t found = 0;
  if (type <= 0x5FF && uint32_t(type) + 16 != L) {
    vorn_logSimError(e, "Length error");
    found |= RxLengthError;
    ++e->Stats.RFLR;
    good = false;
  }
  written = L;
  if (L >= 1519) {
    found |= RxLengthError;
    ++e->Stats.ROVR;
    vorn_logSimError(e, "Length violation");
    good = false;
    written = L + preamble;
  } else if (L <= 63) {
    found |= RxShort;
    ++e->Stats.RUND;
    vorn_logSimError(e, "Frame is short");
    good = false;
  }
  return found;
}

/// The descriptor's interrupt, the receive event and its line, and the
/// ring's next descriptor.
void finishFrame(ETSEC *e, uint16_t flags, bool good) {
  if (flags & RxInterrupt) {
    e->RSTAT |= 0x00000080;
    vorn_logTrace(e, "Interrupts generated");
    errorEvent(e, EvRxDescriptor);
  }
  if (good) {
    vorn_logTrace(e, "Receive was seccessful");
    e->IEVENT |= EvReceive;
    if (e->IMASK & EvReceive) {
      vorn_logTrace(e, "Raising RX interrupt");
      raiseLine(e, e->IrqReceive);
    }
  }
  if (flags & RxWrap)
    e->RBPTR[0] = e->RBASE[0] & ~7u;
  else
    e->RBPTR[0] += 8;
}

} // namespace

int receive(void *Obj, vorn_EthFrame *Frame) {
  ETSEC *e = self(Obj);
  const uint8_t *f = vorn_buffReadableData(&Frame->Data);
  uint32_t L = vorn_buffLen(&Frame->Data);
  vorn_logTrace(e, "Receiving frame");
  if (L < 14 || !f) {
    vorn_logSimError(e, "Frame is too short for its header, dropping frame");
    return 0;
  }
  if (e->LogTraffic)
    vorn_logSimInfo(e,
                    "Received frame from %.2x:%.2x:%.2x:%.2x:%.2x:%.2x to "
                    "%.2x:%.2x:%.2x:%.2x:%.2x:%.2x (%u bytes)",
                    f[6], f[7], f[8], f[9], f[10], f[11], f[0], f[1], f[2],
                    f[3], f[4], f[5], L);
  if (!receiving(e))
    return 0;
  Destination to = filterDestination(e, f);
  if (!to.accepted)
    return 0;
  uint16_t type = frameType(f, L);
  vorn_logTrace(e, "Received frame with ethtype %.4x", unsigned(type));
  if (type == 0x8808) {
    vorn_logSimError(e, "Received control frame (type 0x8808), discarding");
    return 0;
  }

  countFrameLength(e->Stats, L);
  e->Stats.RBYT += L;
  e->Stats.RPKT += 1;

  RxDescriptor d;
  if (!readDescriptor(e, d))
    return 0;
  if (!(d.flags & RxEmpty)) {
    vorn_logTrace(e, "Descriptor not empty, stopping");
    vorn_logSimInfo(e, "stop rx");
    e->MACCFG[0] &= ~MacRxEnable;
    vorn_logSimError(e, "Descriptor is not empty");
    return 0;
  }

  uint16_t found = crcStatus(e, f, L);
  bool good = found == 0;
  uint32_t buffer = d.pointer & ~3u;
  uint32_t preamble = writePreamble(e, Frame, buffer, good);
  vorn_logTrace(e, "Copy received frame to %.8x", unsigned(buffer));
  // A DMA write only reads its buffer: the link's frame stays untouched.
  if (!dma(e, true, uint64_t(buffer) + preamble, const_cast<uint8_t *>(f), L)) {
    vorn_logSimError(e, "Memory write failed");
    good = false;
  }
  if (type == 0x0800 && !checkIPv4(e, f, L))
    good = false;
  uint32_t written;
  found |= lengthStatus(e, type, L, preamble, written, good);

  uint16_t status = uint16_t(d.flags | (to.broadcast ? RxBroadcast : 0));
  writeBackDescriptor(e, d,
                      uint16_t((status & 0x4FC0) | found |
                               (to.onlyPromiscuous ? RxPromiscuous : 0)),
                      uint16_t(written));
  finishFrame(e, d.flags, good);
  return 0;
}

} // namespace eth
} // namespace p2020
} // namespace vorn
