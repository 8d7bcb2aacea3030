//===- Buffer.cpp - Reference-counted copy-on-write byte buffers ----------===//
//
// A block is one allocation: the header (reference count, storage pointer,
// storage size) followed by the bytes. Payloads change hands on every bus
// transfer, so copy, dispose and the window removals touch only the header
// and the record; bytes are copied only when a shared block is written.
//
// Allocation failure stops the process through the logging engine instead
// of throwing: these are C entry points, and no exception may leave them.
//
//===----------------------------------------------------------------------===//

#include "vorn/Assert.h"
#include "vorn/Buffer.h"
#include "vorn/Logging.h"
#include "vorn/Support/OutStream.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The layout of the shared block is part of the interface's description:
// count, storage pointer, storage size. The alignment keeps the bytes that
// follow the header 16-aligned for models that map records onto them.
struct alignas(16) BuffBlock {
  uint32_t RefCount;
  uint8_t *Storage;
  uint32_t Size;
};

BuffBlock *blockOf(const vorn_Buff *B) {
  return reinterpret_cast<BuffBlock *>(B->data0);
}

BuffBlock *allocateBlock(uint32_t Size) {
  void *Memory = std::malloc(sizeof(BuffBlock) + size_t(Size));
  if (!Memory)
    vorn_logFatal(nullptr, "Allocation of buffer failed");
  auto *Block = static_cast<BuffBlock *>(Memory);
  Block->RefCount = 1;
  Block->Storage = reinterpret_cast<uint8_t *>(Block + 1);
  Block->Size = Size;
  return Block;
}

void reportBadRemoval(const char *Text, size_t Length) {
  vorn::OutStream &Err = vorn::errs();
  Err.write(Text, Length);
  Err.flush();
}

} // namespace

vorn_Buff vorn_buffCreate(uint32_t Len) {
  vorn_Buff B;
  B.data0 = reinterpret_cast<uintptr_t>(allocateBlock(Len));
  B.data1 = 0;
  B.data2 = Len;
  return B;
}

vorn_Buff vorn_buffCopy(const vorn_Buff *B) {
  VORN_ASSERT(B && B->data0, "buffer copy needs a buffer");
  BuffBlock *Block = blockOf(B);
  // A wrapped count would free the block under live references.
  VORN_ASSERT(Block->RefCount != std::numeric_limits<uint32_t>::max(),
              "too many buffer references");
  ++Block->RefCount;
  return *B;
}

void vorn_buffDispose(vorn_Buff *B) {
  VORN_ASSERT(B, "buffer dispose needs a buffer record");
  if (!B->data0)
    return;
  BuffBlock *Block = blockOf(B);
  if (--Block->RefCount == 0)
    std::free(Block);
}

uint8_t *vorn_buffWritableData(vorn_Buff *B) {
  VORN_ASSERT(B && B->data0, "writable data needs a buffer");
  BuffBlock *Block = blockOf(B);
  if (Block->RefCount > 1) {
    // The whole block is copied, not only the window: the record keeps its
    // offset, so the private block must have the shared one's geometry.
    BuffBlock *Own = allocateBlock(Block->Size);
    std::memcpy(Own->Storage, Block->Storage, Block->Size);
    --Block->RefCount;
    B->data0 = reinterpret_cast<uintptr_t>(Own);
    Block = Own;
  }
  return Block->Storage + B->data1;
}

const uint8_t *vorn_buffReadableData(const vorn_Buff *B) {
  VORN_ASSERT(B && B->data0, "readable data needs a buffer");
  return blockOf(B)->Storage + B->data1;
}

uint32_t vorn_buffLen(const vorn_Buff *B) {
  VORN_ASSERT(B, "buffer length needs a buffer record");
  return B->data2;
}

void vorn_buffRemoveHead(vorn_Buff *B, uint32_t N) {
  VORN_ASSERT(B, "head removal needs a buffer record");
  if (N > B->data2) {
    static const char Text[] = "invalid head removal";
    reportBadRemoval(Text, sizeof(Text) - 1);
    return;
  }
  B->data1 += N;
  B->data2 -= N;
}

void vorn_buffRemoveTail(vorn_Buff *B, uint32_t N) {
  VORN_ASSERT(B, "tail removal needs a buffer record");
  if (N > B->data2) {
    static const char Text[] = "invalid tail removal";
    reportBadRemoval(Text, sizeof(Text) - 1);
    return;
  }
  B->data2 -= N;
}
