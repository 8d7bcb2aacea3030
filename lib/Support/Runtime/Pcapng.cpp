//===- Pcapng.cpp - Blocks of PCAP Next Generation capture files ----------===//
//
// Each block is its type, its total length, the body, the options (code,
// length, value padded to 4 bytes) ending with the end-of-options option,
// and the total length again.
//
//===----------------------------------------------------------------------===//

#include "vorn/Pcapng.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t SectionHeaderType = 0x0A0D0D0Au;
constexpr uint32_t InterfaceDescriptionType = 1;
constexpr uint32_t EnhancedPacketType = 6;
constexpr uint32_t ByteOrderMagic = 0x1A2B3C4Du;
constexpr uint16_t OptEnd = 0;
constexpr uint16_t OptShbUserAppl = 4;
constexpr uint16_t OptIfName = 2;
constexpr uint16_t OptIfTsResol = 9;
constexpr uint16_t OptEpbFlags = 2;

uint32_t padded(uint32_t n) { return (n + 3u) & ~3u; }

template <typename T> size_t putField(FILE *file, T value) {
  return fwrite(&value, sizeof value, 1, file);
}

int putPadding(FILE *file, uint32_t count) {
  int result = 0;
  for (uint32_t i = 0; i < count; ++i)
    result = fputc(0, file);
  return result;
}

int putOptionHeader(FILE *file, uint16_t code, uint16_t length) {
  putField(file, code);
  return int(putField(file, length));
}

} // namespace

extern "C" {

int pcapng_shb_write(FILE *file, const char *appName) {
  uint32_t n = uint32_t(strlen(appName));
  uint32_t total = 36 + padded(n);
  putField(file, SectionHeaderType);
  putField(file, total);
  putField(file, ByteOrderMagic);
  putField(file, uint16_t(1));
  putField(file, uint16_t(0));
  putField(file, int64_t(-1));
  putOptionHeader(file, OptShbUserAppl, uint16_t(n));
  fwrite(appName, 1, n, file);
  putPadding(file, padded(n) - n);
  putField(file, uint32_t(OptEnd));
  return int(putField(file, total));
}

int pcapng_idb_write(FILE *file, uint16_t linkType, uint32_t snapLen,
                     const char *ifName, uint8_t tsResol) {
  uint32_t n = uint32_t(strlen(ifName)) + 1;
  uint32_t total = 36 + padded(n);
  putField(file, InterfaceDescriptionType);
  putField(file, total);
  putField(file, linkType);
  putField(file, uint16_t(0));
  putField(file, snapLen);
  putOptionHeader(file, OptIfName, uint16_t(n));
  fwrite(ifName, 1, n, file);
  putPadding(file, padded(n) - n);
  putOptionHeader(file, OptIfTsResol, 1);
  putField(file, tsResol);
  putPadding(file, 3);
  putField(file, uint32_t(OptEnd));
  return int(putField(file, total));
}

int pcapng_epb_write(FILE *file, uint32_t interfaceId, uint64_t timestamp,
                     uint32_t capturedLen, uint32_t originalLen,
                     const uint8_t *data, uint32_t flags) {
  // Written in three pieces, the fixed head, the data and the rest, under
  // one hold of the stream's lock, since a capture writes one block per
  // packet.
  uint32_t total = 44 + padded(capturedLen);
  const uint32_t head[7] = {EnhancedPacketType,     total,
                            interfaceId,            uint32_t(timestamp >> 32),
                            uint32_t(timestamp),    capturedLen,
                            originalLen};
  uint8_t tail[3 + 16] = {};
  uint32_t pad = padded(capturedLen) - capturedLen;
  const uint16_t option[2] = {OptEpbFlags, 4};
  const uint32_t words[3] = {flags, uint32_t(OptEnd), total};
  std::memcpy(tail + pad, option, sizeof option);
  std::memcpy(tail + pad + sizeof option, words, sizeof words);
  flockfile(file);
  fwrite_unlocked(head, sizeof head, 1, file);
  if (capturedLen)
    fwrite_unlocked(data, 1, capturedLen, file);
  fwrite_unlocked(tail, pad + sizeof option + sizeof words, 1, file);
  int result = fflush_unlocked(file);
  funlockfile(file);
  return result;
}

} // extern "C"
