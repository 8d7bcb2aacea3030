//===- SpwPayloadBlock.h - One payload block for packet after packet -*- C++ -*-===//
//
// A sender that builds every packet's bytes anew (a DMA engine) keeps one
// block for them and hands each packet a window of it, so that sending
// allocates only when the block is too small or much too large, or when a
// receiver still holds the last packet: the block then gets a private copy
// and the receiver keeps the bytes it took. A zeroed record is empty; the
// owner disposes it with its device.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SPWPAYLOADBLOCK_H
#define VORN_SPWPAYLOADBLOCK_H

#include "vorn/Buffer.h"

#include <cstdint>
#include <cstring>

namespace vorn {

struct SpwPayloadBlock {
  vorn_Buff Block;
  uint32_t Capacity;
};

/// Blocks up to this size are kept for any shorter packet; a larger block
/// only for packets of at least half its size.
constexpr uint32_t SpwPayloadKeptBytes = 64u * 1024u;

/// The first \p Len bytes of the block, zeroed and for the sender alone,
/// to be filled before spwPayloadWindow hands them on.
inline uint8_t *spwPayloadBegin(SpwPayloadBlock &B, uint32_t Len) {
  bool fits = Len <= B.Capacity &&
              (B.Capacity <= SpwPayloadKeptBytes || Len >= B.Capacity / 2);
  if (!fits) {
    vorn_buffDispose(&B.Block);
    B.Block = vorn_buffCreate(Len);
    B.Capacity = Len;
  }
  uint8_t *bytes = vorn_buffWritableData(&B.Block);
  std::memset(bytes, 0, Len);
  return bytes;
}

/// A reference to the first \p Len bytes, the payload of one packet record;
/// the sender disposes it once the packet has gone.
inline vorn_Buff spwPayloadWindow(const SpwPayloadBlock &B, uint32_t Len) {
  vorn_Buff window = vorn_buffCopy(&B.Block);
  vorn_buffRemoveTail(&window, B.Capacity - Len);
  return window;
}

inline void spwPayloadDispose(SpwPayloadBlock &B) {
  vorn_buffDispose(&B.Block);
  B.Capacity = 0;
}

} // namespace vorn

#endif
