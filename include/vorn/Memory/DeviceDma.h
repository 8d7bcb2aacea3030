/*===- DeviceDma.h - A device's block transfers through its memory -*- C -*-===*\
|*                                                                            *|
|* A device that moves data on its own keeps one transaction in its record,   *|
|* with the device set once as the initiator, and moves blocks of units of    *|
|* 2^k bytes through the memory interface it is connected to. The block's    *|
|* host buffer is passed in the transaction's Value.                          *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_MEMORY_DEVICEDMA_H
#define VORN_MEMORY_DEVICEDMA_H

#include "vorn/MemAccess.h"
#include "vorn/MemTransaction.h"

#include <stdint.h>

/* The Size field of a block of Count units of 2^Log2Unit bytes. */
#define VORN_BLOCK_SIZE(Count, Log2Unit)                                       \
  (((uint64_t)(Count) << 2) | (uint64_t)(Log2Unit))

/* Moves Count units of 2^Log2Unit bytes between Buffer and Address through
 * Mem, in the device's kept transaction Mt. Whether the bus answered: 0 when
 * no memory is connected, when it cannot be accessed that way, or when the
 * access failed. */
static inline int vorn_dmaBlock(const vorn_MemAccessIfaceRef *Mem,
                                vorn_MemTransaction *Mt, int Write,
                                uint64_t Address, void *Buffer,
                                uint64_t Count, unsigned Log2Unit) {
  void (*access)(void *, vorn_MemTransaction *);
  if (!Mem->Obj || !Mem->Iface)
    return 0;
  access = Write ? Mem->Iface->write : Mem->Iface->read;
  if (!access)
    return 0;
  Mt->Va = Mt->Pa = Mt->Offset = Address;
  Mt->Value = (uint64_t)(uintptr_t)Buffer;
  Mt->Size = VORN_BLOCK_SIZE(Count, Log2Unit);
  Mt->Flags = 0;
  Mt->Cycles = 0;
  Mt->Page = 0;
  access(Mem->Obj, Mt);
  return !(Mt->Flags & voMT_Failed);
}

#endif
