//===- GrethDma.cpp - GRETH descriptor rings, transmission and reception --===//
//
// Descriptors are two words in target memory; all DMA goes through the one
// transaction record of the device as block transfers (two words for a
// descriptor, one for a written-back word 0, bytes for frame data). A DMA
// error stops the direction concerned (ETHCTR TE or RE cleared, ETHSIS TA
// or RA set) without aborting the frame in progress.
//
// Two bounds protect guest memory and the simulator: a received frame puts
// at most MaxStoredFrame bytes into its buffer, and a transmitted frame
// spans at most one ring of descriptors.
//
//===----------------------------------------------------------------------===//

#include "FrameChecks.h"
#include "Greth.h"

#include "vorn/Buffer.h"
#include "vorn/Memory/DeviceDma.h"
#include "vorn/Event.h"
#include "vorn/Logging.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vorn {
namespace greth {
namespace {

// Moves Ethernet frames between guest memory and the PHY. Sending is driven by transmitEvent,
// which gathers one frame from the ring at ETHTDP, completes its checksums, hands it to the PHY
// and posts itself again. Receiving happens in receiveFrame, which checks a frame, stores it
// through the descriptor at ETHRDP and writes the outcome back to that descriptor and to ETHSIS.
// Both use the same transaction record and ETHCTR, and both must take what they need from word 0
// before overwriting it in memory.
enum : uint16_t {
  TypeVlan = 0x8100,
  TypeIpv4 = 0x0800,
  TypeControl = 0x8808,
  LengthTypeLimit = 0x600
};

// Counts the four bytes of the check sequence: 14 header, 46 data, 4 check bytes. Transmission
// pads up to it and reception rejects anything shorter.
constexpr uint32_t MinFrame = 64;
constexpr uint8_t ProtocolTcp = 6;
constexpr uint8_t ProtocolUdp = 17;

// Count is in units of 1 << Log2Unit bytes: (2, 2) moves a descriptor of 8 bytes, (1, 2) a single
// word, (Len, 0) plain bytes. False means the transfer failed.
bool dma(Greth &G, bool Write, uint32_t Address, void *Buffer,
         uint64_t Count, unsigned Log2Unit) {
  return vorn_dmaBlock(&G.MemAccess, &G.Dma, Write, Address, Buffer, Count,
                       Log2Unit);
}

bool readDescriptor(Greth &G, uint32_t Address, uint32_t Words[2]) {
  return dma(G, false, Address, Words, 2, 2);
}
bool writeWord(Greth &G, uint32_t Address, uint32_t Word) {
  return dma(G, true, Address, &Word, 1, 2);
}
bool moveBytes(Greth &G, bool Write, uint32_t Address, uint8_t *Bytes,
               uint32_t Len) {
  // A descriptor of length zero is no DMA error, so it succeeds without touching memory, even when
  // memAccess is unconnected.
  if (!Len)
    return true;
  return dma(G, Write, Address, Bytes, Len, 0);
}

uint16_t be16(const uint8_t *P) { return uint16_t(P[0] << 8 | P[1]); }
void putBe16(uint8_t *P, uint16_t V) {
  P[0] = uint8_t(V >> 8);
  P[1] = uint8_t(V);
}
// The first byte on the wire becomes the most significant, the same layout as Greth::mac(), so the
// two can be compared directly.
uint64_t macAt(const uint8_t *P) {
  uint64_t mac = 0;
  for (int i = 0; i < 6; ++i)
    mac = mac << 8 | P[i];
  return mac;
}

/// Offset of the EtherType or length field: 12, or 16 behind a VLAN tag.
size_t typeOffset(const uint8_t *Frame, size_t Len) {
  // The limit of 18 ensures that the type field behind a tag lies inside the frame. Shorter input
  // yields 12 without being read, so callers must check that the field fits.
  return Len >= 18 && be16(Frame + 12) == TypeVlan ? 16 : 12;
}

// Only records the error; the caller decides whether to return or carry on.
void transmitDmaError(Greth &G) {
  G.Ethsis |= SisTransmitDmaError;
  G.Ethctr &= ~CtrTransmitEnable;
}
void receiveDmaError(Greth &G) {
  G.Ethsis |= SisReceiveDmaError;
  G.Ethctr &= ~CtrReceiveEnable;
}

/// Buffer address of a descriptor: word aligned unless gigabit.
uint32_t bufferAddress(const Greth &G, uint32_t Word1) {
  return G.Config.GbitVariant ? Word1 : Word1 & ~3u;
}

/// The IPv4 header and upper-layer segment of a frame, when the frame
/// holds them whole.
struct Ipv4View {
  // The pointers lead into the frame itself, so writing through them changes the frame and they
  // are valid only as long as its buffer.
  uint8_t *Header = nullptr;
  uint32_t HeaderLen = 0;
  uint8_t *Upper = nullptr;
  uint32_t UpperLen = 0;
  uint8_t Protocol = 0;
};

// With a first byte of 0x45 and a total length of 40, the header takes 20 bytes and the upper
// segment 20. The length comes from the IP header, so Ethernet padding behind the packet is left
// out. On false, V is unchanged.
bool ipv4View(uint8_t *Frame, size_t Len, size_t IpOffset, Ipv4View &V) {
  // The fixed header must fit before its length fields may be read.
  if (IpOffset + 20 > Len)
    return false;
  uint8_t *ip = Frame + IpOffset;
  uint32_t ihl = 4u * (ip[0] & 0xF);
  uint32_t total = be16(ip + 2);
  // Checking total against ihl keeps the subtraction for UpperLen from wrapping.
  if (ihl < 20 || total < ihl || IpOffset + total > Len)
    return false;
  V.Header = ip;
  V.HeaderLen = ihl;
  V.Upper = ip + ihl;
  V.UpperLen = total - ihl;
  V.Protocol = ip[9];
  return true;
}

/// Checksum insertion of the gigabit variant, by the last descriptor.
void insertChecksums(Greth &G, uint8_t *Frame, size_t Len, uint32_t Word0) {
  // A double request is only logged; the protocol byte of the packet then picks which checksum is
  // filled in.
  if ((Word0 & DescInsertTcp) && (Word0 & DescInsertUdp))
    vorn_logSimWarning(&G, "Request for both UDP and TCP checksum.");
  size_t type = typeOffset(Frame, Len);
  if (type + 2 > Len || be16(Frame + type) != TypeIpv4)
    return;
  Ipv4View ip;
  if (!ipv4View(Frame, Len, type + 2, ip))
    return;
  // The pseudo-header takes only addresses, protocol and length, so filling in the IP header
  // checksum afterwards does not disturb the upper one.
  uint32_t pseudo = pseudoHeaderSum(ip.Header, ip.Protocol, ip.UpperLen);
  if (ip.Protocol == ProtocolUdp && (Word0 & DescInsertUdp) &&
      ip.UpperLen >= 8) {
    uint16_t sum = checksumWithout(pseudo, ip.Upper, ip.UpperLen, 6);
    // In UDP a checksum field of zero means that none was computed, so a computed zero is sent as
    // 0xFFFF, its equal in ones' complement.
    putBe16(ip.Upper + 6, sum ? sum : 0xFFFF);
  }
  if (ip.Protocol == ProtocolTcp && (Word0 & DescInsertTcp) &&
      ip.UpperLen >= 20)
    putBe16(ip.Upper + 16, checksumWithout(pseudo, ip.Upper, ip.UpperLen, 16));
  if (Word0 & DescInsertIp)
    putBe16(ip.Header + 10, checksumWithout(0, ip.Header, ip.HeaderLen, 10));
}

/// True when an upper-layer segment sums, with its pseudo-header, to all
/// ones.
bool upperVerifies(const Ipv4View &Ip) {
  uint32_t sum = pseudoHeaderSum(Ip.Header, Ip.Protocol, Ip.UpperLen);
  return foldChecksum(addChecksumWords(sum, Ip.Upper, Ip.UpperLen)) == 0xFFFF;
}

/// A length field is good when it counts the data, or when short data was
/// padded to the minimum frame.
bool lengthMatches(uint16_t Field, uint32_t Len) {
  // 18 is the 14-byte header plus the check sequence. A 64-byte frame holds 46 data bytes, so a
  // field of 15 passes as padded; in a 100-byte frame only 82 passes. Len must be at least 18,
  // which the minimum size check in receiveFrame ensures.
  uint32_t data = Len - 18;
  return Field == data || (Field < data && Len == MinFrame);
}

} // namespace

void transmitEvent(vorn_Event *Ev) {
  Greth &g = *self(Ev->Obj);
  // Cleared first, or the startTransmitter call at the end would find the flag set and post
  // nothing.
  g.TransmitPosted = false;

  uint32_t first[2];
  if (!readDescriptor(g, g.Ethtdp, first)) {
    transmitDmaError(g);
    return;
  }
  // The pointer is not advanced, so transmission resumes at this same descriptor once software has
  // filled it and set TE again.
  if (!(first[0] & DescEnable)) {
    g.Ethctr &= ~CtrTransmitEnable;
    vorn_logSimInfo(&g, "disabled descriptor");
    return;
  }
  // Zeroing word 0 clears its enable bit in memory. The copy in first still supplies length, wrap,
  // interrupt and checksum requests.
  if (!writeWord(g, g.Ethtdp, 0))
    transmitDmaError(g);
  // Advances by 8 within the ring: 0x40000010 leads to 0x40000018, while 0x400003F8 or a wrap bit
  // leads to 0x40000000.
  g.Ethtdp = nextDescriptor(g.Ethtdp, first[0]);

  // Holds descriptors as pairs: even indexes are word 0, odd ones the buffer address. The loops
  // below step by two.
  std::vector<uint32_t> words = {first[0], first[1]};
  if (g.Config.GbitVariant) {
    uint32_t last = first[0];
    unsigned count = 1;
    while (last & DescMore) {
      if (count == RingDescriptors) {
        // Every descriptor of the ring continues the frame: it never ends.
        g.Ethsis |= SisTransmitError;
        g.Ethctr &= ~CtrTransmitEnable;
        vorn_logSimError(&g, "frame continues past %u descriptors, dropping",
                         RingDescriptors);
        return;
      }
      uint32_t d[2];
      if (!readDescriptor(g, g.Ethtdp, d)) {
        transmitDmaError(g);
        // A zeroed descriptor has no length and no DescMore, so the frame ends here with the
        // pieces gathered so far.
        d[0] = d[1] = 0;
      } else if (!(d[0] & DescEnable)) {
        g.Ethctr &= ~CtrTransmitEnable;
      }
      g.Ethtdp = nextDescriptor(g.Ethtdp, d[0]);
      words.push_back(d[0]);
      words.push_back(d[1]);
      last = d[0];
      ++count;
    }
  }

  uint32_t total = 0;
  for (size_t i = 0; i < words.size(); i += 2)
    total += words[i] & DescLength;
  // Four bytes are reserved for the check sequence: a total of 20 gives 64, a total of 100 gives
  // 104.
  uint32_t len = std::max(total + 4, MinFrame);
  vorn_EthFrame frame = {};
  frame.Data = vorn_buffCreate(len);
  uint8_t *b = vorn_buffWritableData(&frame.Data);
  // Provides the padding of short frames, and zero check bytes when generateCrc is off.
  std::memset(b, 0, len);
  uint32_t at = 0;
  for (size_t i = 0; i < words.size(); i += 2) {
    uint32_t n = words[i] & DescLength;
    if (!moveBytes(g, false, bufferAddress(g, words[i + 1]), b + at, n))
      transmitDmaError(g);
    // Advances even after a failed transfer, so that later pieces keep their place in the frame.
    at += n;
  }
  uint32_t lastWord0 = words[words.size() - 2];
  // Must precede the check sequence, which covers the bytes changed here. It gets total rather
  // than len, so padding is not taken for packet data.
  if (g.Config.GbitVariant)
    insertChecksums(g, b, total, lastWord0);
  if (g.Config.LogTraffic)
    vorn_logSimInfo(&g, "transmitt frame");
  if (g.Config.GenerateCrc) {
    uint32_t crc = crc32(b, len - 4);
    for (int i = 0; i < 4; ++i)
      b[len - 4 + i] = uint8_t(crc >> (8 * i));
  }
  if (g.Phy.Obj && g.Phy.Iface && g.Phy.Iface->send)
    g.Phy.Iface->send(g.Phy.Obj, &frame);
  vorn_buffDispose(&frame.Data);

  g.Ethsis |= SisTransmitInterrupt;
  // The line needs both enables, the one in the last descriptor and TI in ETHCTR; the status bit
  // above is set regardless.
  if ((lastWord0 & DescInterrupt) && (g.Ethctr & CtrTxInterrupts))
    raiseInterrupt(g);
  // Goes on to the next descriptor through a new event, so a filled ring drains one frame at a
  // time until one of the early returns above ends the run.
  startTransmitter(g);
}

// Returns -1 when the receiver is off or has no enabled descriptor, and 0 once the frame was dealt
// with, even if it was dropped as bad. ETHRDP moves only when a descriptor has been used.
int receiveFrame(void *Obj, vorn_EthFrame *Frame) {
  Greth &g = *self(Obj);
  const uint8_t *data = vorn_buffReadableData(&Frame->Data);
  uint32_t len = vorn_buffLen(&Frame->Data);
  if (g.Config.LogTraffic && len >= 12)
    vorn_logSimInfo(&g, "received frame %.12lx -> %.12lx (%u bytes)",
                    static_cast<unsigned long>(macAt(data + 6)),
                    static_cast<unsigned long>(macAt(data)), len);
  if (!(g.Ethctr & CtrReceiveEnable)) {
    if (g.Config.LogTraffic)
      vorn_logSimInfo(&g, "received framme, but RX is not enabled, dropping");
    return -1;
  }
  // Later steps rely on this minimum: they read the header and the last four bytes without
  // checking the length again.
  if (len < MinFrame) {
    g.Ethsis |= SisTooSmall | SisReceiveError;
    if (g.Config.LogTraffic)
      vorn_logSimInfo(&g, "Received frame < 64 B, dropping");
    return 0;
  }
  size_t typeAt = typeOffset(data, len);
  uint16_t type = be16(data + typeAt);
  if (type == TypeControl) {
    vorn_logSimError(&g, "Received control frame (type 0x8808), discarding");
    g.Ethsis |= SisReceiveError;
    return 0;
  }
  uint32_t desc[2];
  uint32_t descAddress = g.Ethrdp;
  if (!readDescriptor(g, descAddress, desc)) {
    receiveDmaError(g);
    return 0;
  }
  // Kept because the written-back word loses its wrap and interrupt bits, which are still needed
  // at the end.
  uint32_t old = desc[0];
  if (!(old & DescEnable)) {
    g.Ethctr &= ~CtrReceiveEnable;
    if (g.Config.LogTraffic)
      vorn_logSimInfo(&g, "RX descriptor is disabled, dropping frame.");
    return -1;
  }

  // From here on errors no longer end the call. They clear this flag, which only decides whether
  // SisReceiveInterrupt is set.
  bool good = true;
  bool crcError = false;
  if (g.Config.CheckCrc) {
    uint32_t stored = uint32_t(data[len - 4]) | uint32_t(data[len - 3]) << 8 |
                      uint32_t(data[len - 2]) << 16 |
                      uint32_t(data[len - 1]) << 24;
    if (crc32(data, len - 4) != stored) {
      crcError = true;
      g.Ethsis |= SisReceiveError;
      good = false;
    }
  }
  uint32_t buffer = bufferAddress(g, desc[1]);
  // The frame's data is read-only while moveBytes takes a writable pointer, hence the copy. It
  // also applies the size limit: of 2000 bytes, 1522 are stored.
  std::vector<uint8_t> copy(data, data + std::min(len, MaxStoredFrame));
  if (!moveBytes(g, true, buffer, copy.data(), uint32_t(copy.size()))) {
    g.Ethctr &= ~CtrReceiveEnable;
    g.Ethsis |= SisReceiveDmaError | SisReceiveError;
    if (g.Config.LogTraffic)
      vorn_logSimInfo(&g, "Received data DMA write to 0x%lxfailed.",
                      static_cast<unsigned long>(buffer));
    good = false;
  }
  if (!(g.Ethctr & CtrPromiscuous)) {
    uint64_t destination = macAt(data);
    if (destination != g.mac() && destination != vorn::EthBroadcastMAC) {
      g.Ethsis |= SisInvalidAddress | SisReceiveError;
      if (g.Config.LogTraffic)
        vorn_logSimInfo(&g,
                      "Invalid address error. Frame destination MAC = %lx. "
                      "Device MAC = %lx.",
                      static_cast<unsigned long>(destination),
                      static_cast<unsigned long>(g.mac()));
      good = false;
    }
  }

  // The mask covers bits 11 to 18, so enable, wrap, interrupt and the error flags start out clear.
  // A cleared enable bit tells software that the descriptor is finished.
  uint32_t word = old & ~0x7F800u;
  if (crcError)
    word |= DescCrcError;
  if (g.Config.GbitVariant && type == TypeIpv4) {
    word |= DescIpv4;
    // The checks read the frame as received; an oversized one is cut to
    // what the buffer holds.
    uint8_t *f = copy.data();
    size_t flen = copy.size();
    size_t ipAt = typeAt + 2;
    if (ipAt + 20 <= flen) {
      const uint8_t *ip = f + ipAt;
      // The mask takes the more-fragments flag and the 13-bit offset but leaves out
      // don't-fragment: 0x4000 is no fragment, 0x2000 is one.
      if ((be16(ip + 6) & 0x3FFF) != 0)
        word |= DescFragment;
      uint32_t ihl = 4u * (ip[0] & 0xF);
      // The bounds test stands before the sum so that a header length reaching past the stored
      // bytes is not read. A correct header, its checksum included, folds to 0xFFFF.
      if (g.Config.CheckIpCrc &&
          (ihl == 0 || ipAt + ihl > flen ||
           foldChecksum(addChecksumWords(0, ip, ihl)) != 0xFFFF)) {
        word |= DescIpError;
        g.Ethsis |= SisReceiveError;
        good = false;
      }
      Ipv4View view;
      bool whole = ipv4View(f, flen, ipAt, view);
      if (ip[9] == ProtocolUdp) {
        word |= DescUdp;
        // A zero checksum field means the sender computed none, so it is not an error. Testing
        // whole first keeps the empty view from being read.
        if (g.Config.CheckUdpCrc && whole && view.UpperLen >= 8 &&
            be16(view.Upper + 6) != 0 && !upperVerifies(view)) {
          word |= DescChecksumError;
          g.Ethsis |= SisReceiveError;
          good = false;
        }
      } else if (ip[9] == ProtocolTcp) {
        word |= DescTcp;
        // A segment that is not held whole counts as an error here, and upperVerifies is then not
        // called on the empty view.
        if (g.Config.CheckTcpCrc && (!whole || !upperVerifies(view))) {
          word |= DescChecksumError;
          g.Ethsis |= SisReceiveError;
          good = false;
        }
      }
    }
  } else if (type < LengthTypeLimit && !lengthMatches(type, len)) {
    word |= DescLengthError;
    g.Ethsis |= SisReceiveError;
    good = false;
  }
  // 1518 bytes, a 14-byte header, 1500 of data and the check sequence, is the longest frame that
  // passes.
  if (len >= 1519) {
    word |= DescTooLong;
    g.Ethsis |= SisReceiveError;
    if (g.Config.LogTraffic)
      vorn_logSimInfo(&g, "Frame to long.");
    good = false;
  } else {
    // At most 1518 gets here, which fits the 11 length bits.
    word = (word & ~DescLength) | len;
  }
  // Comes after the data transfer, so the descriptor is marked finished only once the buffer has
  // been dealt with.
  if (!writeWord(g, descAddress, word))
    receiveDmaError(g);

  if (!(old & DescInterrupt)) {
    if (g.Config.LogTraffic)
      vorn_logSimInfo(&g, "Descriptor RX interrupts disabled");
  } else if (g.Ethctr & CtrRxInterrupts) {
    if (g.Config.LogTraffic)
      vorn_logSimInfo(&g, "Raising interrupt %u", unsigned(g.Config.Irq));
    raiseInterrupt(g);
  } else if (g.Config.LogTraffic) {
    vorn_logSimInfo(&g, "Device RX interrupts disabled");
  }
  if (good)
    g.Ethsis |= SisReceiveInterrupt;
  // Uses old, since word no longer has the wrap bit.
  g.Ethrdp = nextDescriptor(descAddress, old);
  return 0;
}

} // namespace greth
} // namespace vorn
