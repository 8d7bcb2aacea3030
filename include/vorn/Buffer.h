//===- Buffer.h - Reference-counted copy-on-write byte buffers --*- C++ -*-===//
//
// Bus and device models carry every packet and frame payload in a vorn_Buff.
// A record is a window (offset, length) onto a shared block; handing a
// payload on costs one reference count, stripping a header or trailer only
// moves the window, and the block is copied only when a shared one is
// written. Every record returned by vorn_buffCreate or vorn_buffCopy is one
// reference and must be disposed exactly once; a plain copy of the record is
// not a reference. The all-zero record names no block.
//
// Nothing here takes a lock: a block and all its references are used from
// one thread at a time.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_BUFFER_H
#define VORN_BUFFER_H

#include "vorn/Compiler.h"
#include "vorn/Propval.h"

#include <stdint.h>

VORN_EXTERN_C_BEGIN

/// A new block of \p Len bytes (contents not cleared) with one reference,
/// seen whole by the result.
VORN_API vorn_Buff vorn_buffCreate(uint32_t Len);

/// Another reference to the block of \p B, with the same window. \p B must
/// name a block.
VORN_API vorn_Buff vorn_buffCopy(const vorn_Buff *B);

/// Drops the reference \p B; the block goes with its last reference. A record
/// that names no block is ignored. \p B must not be used afterwards.
VORN_API void vorn_buffDispose(vorn_Buff *B);

/// The first byte of the window, for writing. When the block is shared, \p B
/// first gets a private copy of the whole block (same window), so other
/// references never see the write.
VORN_API uint8_t *vorn_buffWritableData(vorn_Buff *B);

/// The first byte of the window, for reading.
VORN_API const uint8_t *vorn_buffReadableData(const vorn_Buff *B);

/// The length of the window in bytes.
VORN_API uint32_t vorn_buffLen(const vorn_Buff *B);

/// Drop \p N bytes from the front or the back of this record's window. More
/// than the length writes "invalid head removal" or "invalid tail removal"
/// to standard error and changes nothing.
VORN_API void vorn_buffRemoveHead(vorn_Buff *B, uint32_t N);
VORN_API void vorn_buffRemoveTail(vorn_Buff *B, uint32_t N);

VORN_EXTERN_C_END

#endif
