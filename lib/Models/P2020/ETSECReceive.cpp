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
  if (!(e->MACCFG[0] & MacRxEnable)) {
    vorn_logTrace(e, "RX disabled, dropping frame");
    return 0;
  }
  if (e->RSTAT & 0x00800000) {
    vorn_logTrace(e, "Ring is halted, dropping frame");
    return 0;
  }
  if (e->DMACTRL & DmaGracefulRxStop) {
    vorn_logTrace(e, "Graceful stop, dropping frame");
    return 0;
  }

  uint64_t destination = 0;
  for (int i = 0; i < 6; ++i)
    destination = (destination << 8) | f[i];
  bool broadcast = destination == EthBroadcastMAC;
  bool promiscuous = e->RCTRL & 0x8;
  bool onlyPromiscuous = false;
  if (broadcast) {
    ++e->Stats.RBCA;
    if (e->RCTRL & 0x10) {
      if (!promiscuous) {
        vorn_logInfo(e, "Reject broadcast frame, PROM not set");
        return 0;
      }
      onlyPromiscuous = true;
    }
  } else if (e->RCTRL & 0x2) {
    if (destination != exactMatchAddress1(e)) {
      if (!promiscuous) {
        vorn_logInfo(e, "Reject frame, MAC not good");
        return 0;
      }
      onlyPromiscuous = true;
    }
  } else if (destination != stationAddress(e)) {
    if (!promiscuous)
      return 0;
    onlyPromiscuous = true;
  }

  uint16_t type = be16(f + 12);
  if (type == 0x8100 && L >= 18)
    type = be16(f + 16);
  vorn_logTrace(e, "Received frame with ethtype %.4x", unsigned(type));
  if (type == 0x8808) {
    vorn_logSimError(e, "Received control frame (type 0x8808), discarding");
    return 0;
  }

  countFrameLength(e->Stats, L);
  e->Stats.RBYT += L;
  e->Stats.RPKT += 1;

  bool little = e->DMACTRL & DmaLittleEndian;
  uint64_t descAddr = (uint64_t(e->RBASEH) << 32) | (e->RBPTR[0] & ~7u);
  uint8_t raw[8];
  if (!dma(e, false, descAddr, raw, 8)) {
    vorn_logSimError(e, "RX descriptor read failed, dropping frame");
    return 0;
  }
  uint16_t flags, length;
  uint32_t pointer;
  if (little) {
    std::memcpy(&flags, raw, 2);
    std::memcpy(&length, raw + 2, 2);
    std::memcpy(&pointer, raw + 4, 4);
  } else {
    flags = be16(raw);
    length = be16(raw + 2);
    pointer = uint32_t(raw[4]) << 24 | uint32_t(raw[5]) << 16 |
              uint32_t(raw[6]) << 8 | raw[7];
  }
  vorn_logTrace(e,
                "Loading RX descriptor at %.8x flags: %.4x length: %.4x ptr: "
                "%.8x",
                unsigned(descAddr), unsigned(flags), unsigned(length),
                unsigned(pointer));
  if (!(flags & RxEmpty)) {
    vorn_logTrace(e, "Descriptor not empty, stopping");
    vorn_logSimInfo(e, "stop rx");
    e->MACCFG[0] &= ~MacRxEnable;
    vorn_logSimError(e, "Descriptor is not empty");
    return 0;
  }

  uint16_t status = flags | (broadcast ? RxBroadcast : 0);
  uint16_t found = 0;
  bool good = true;

  if (e->CheckCrc) {
    uint32_t stored = 0, computed = 0;
    if (L >= 4) {
      stored = uint32_t(f[L - 4]) | uint32_t(f[L - 3]) << 8 |
               uint32_t(f[L - 2]) << 16 | uint32_t(f[L - 1]) << 24;
      computed = crc32(f, L - 4);
    }
    if (L < 4 || stored != computed) {
      found |= RxCrcError;
      good = false;
      vorn_logSimError(e, "CRC is bad %.8x %.8x", stored, computed);
    }
  }

  uint32_t buffer = pointer & ~3u;
  const uint8_t *pre = nullptr;
  uint32_t p = 0;
  if (e->MACCFG[1] & 0x80) {
    if (e->InterfaceMode != 1 && e->InterfaceMode != 2 &&
        (Frame->Flags & 0x20)) {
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
  }
  vorn_logTrace(e, "Copy received frame to %.8x", unsigned(buffer));
  // A DMA write only reads its buffer: the link's frame stays untouched.
  if (!dma(e, true, uint64_t(buffer) + p, const_cast<uint8_t *>(f), L)) {
    vorn_logSimError(e, "Memory write failed");
    good = false;
  }

  if (type == 0x0800) {
    if (!checkIPv4(e, f, L))
      good = false;
  } else if (type <= 0x5FF && uint32_t(type) + 16 != L) {
    vorn_logSimError(e, "Length error");
    found |= RxLengthError;
    ++e->Stats.RFLR;
    good = false;
  }

  uint32_t written = L;
  if (L >= 1519) {
    found |= RxLengthError;
    ++e->Stats.ROVR;
    vorn_logSimError(e, "Length violation");
    good = false;
    written = L + p;
  } else if (L <= 63) {
    found |= RxShort;
    ++e->Stats.RUND;
    vorn_logSimError(e, "Frame is short");
    good = false;
  }

  uint16_t back = uint16_t((status & 0x4FC0) | found |
                           (onlyPromiscuous ? RxPromiscuous : 0));
  uint16_t backLength = uint16_t(written);
  if (little) {
    std::memcpy(raw, &back, 2);
    std::memcpy(raw + 2, &backLength, 2);
  } else {
    raw[0] = uint8_t(back >> 8);
    raw[1] = uint8_t(back);
    raw[2] = uint8_t(backLength >> 8);
    raw[3] = uint8_t(backLength);
  }
  vorn_logTrace(e, "Update descriptor at %.8lx", (unsigned long)descAddr);
  dma(e, true, descAddr, raw, 8);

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
  return 0;
}

} // namespace eth
} // namespace p2020
} // namespace vorn
