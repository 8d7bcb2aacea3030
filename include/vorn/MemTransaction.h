/*===- MemTransaction.h - The record of one memory access --------*- C -*-===*\
|*                                                                            *|
|* Every access to simulated memory (by a processor, a bus master, a command  *|
|* or a debugger) travels as one vorn_MemTransaction through the access       *|
|* interface of the object addressed. The initiator owns the record and      *|
|* clears what it does not set; callees write only Value (on reads), Offset,  *|
|* Page, Cycles, Flags, IR and Meta.                                          *|
|*                                                                            *|
|* The record crosses every plug-in border, so its field order and widths    *|
|* are frozen below.                                                          *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_MEMTRANSACTION_H
#define VORN_MEMTRANSACTION_H

#include "vorn/Assert.h"
#include "vorn/Compiler.h"
#include "vorn/Object.h"

#include <stddef.h>
#include <stdint.h>

/* Who started an access. */
typedef enum vorn_InitiatorType {
  voIT_Cpu = 0,
  voIT_Device = 1,
  voIT_Unknown = 2
} vorn_InitiatorType;

/* The bits of Flags. A mapping has a flag word of the same layout. */
enum {
  voMT_Cacheable = 0x1,
  voMT_Failed = 0x8, /* nothing mapped, or no handler for the access kind */
  voMT_CacheHit = 0x10,
  voMT_Probe = 0x100, /* inspection access */
  voMT_SelfModifying = 0x200,
  voMT_LittleEndian = 0x400,
  voMT_IsaShift = 11, /* the instruction-set field, bits 11 to 13 */
  voMT_Lock = 0x20000,
  voMT_Unlock = 0x40000,
  voMT_CheckFetchAttrs = 0x80000,
  voMT_NeedIR = 0x100000,
  voMT_ResetVector = 0x400000
};

typedef struct vorn_MemTransaction {
  uint64_t Va; /* virtual address as the initiator sees it */
  uint64_t Pa; /* physical address as the initiator computed it */
  /* Data; for a large transaction a pointer to the initiator's buffer. */
  uint64_t Value;
  /* Bits 0-1: log2 of the unit width in bytes; bits 2 and up: the unit
   * count of a large transaction (0 for one unit). */
  uint64_t Size;
  uint64_t Offset; /* the address within the object addressed */
  vorn_InitiatorType InitiatorType;
  vorn_Object *Initiator; /* null for anonymous accesses */
  void *Page;             /* host address of the 4 KiB page touched */
  uint64_t Cycles;        /* cost of the access */
  uint32_t Flags;
  void *IR;   /* pre-decode array of the page, on fetch and probe */
  void *Meta; /* the page record, on fetch */
} vorn_MemTransaction;

VORN_STATIC_ASSERT(sizeof(vorn_InitiatorType) == 4, "vorn_InitiatorType");
#if __SIZEOF_POINTER__ == 8
VORN_STATIC_ASSERT(offsetof(vorn_MemTransaction, Va) == 0,
                   "vorn_MemTransaction layout");
VORN_STATIC_ASSERT(offsetof(vorn_MemTransaction, Pa) == 8,
                   "vorn_MemTransaction layout");
VORN_STATIC_ASSERT(offsetof(vorn_MemTransaction, Value) == 16,
                   "vorn_MemTransaction layout");
VORN_STATIC_ASSERT(offsetof(vorn_MemTransaction, Size) == 24,
                   "vorn_MemTransaction layout");
VORN_STATIC_ASSERT(offsetof(vorn_MemTransaction, Offset) == 32,
                   "vorn_MemTransaction layout");
VORN_STATIC_ASSERT(offsetof(vorn_MemTransaction, InitiatorType) == 40,
                   "vorn_MemTransaction layout");
VORN_STATIC_ASSERT(offsetof(vorn_MemTransaction, Initiator) == 48,
                   "vorn_MemTransaction layout");
VORN_STATIC_ASSERT(offsetof(vorn_MemTransaction, Page) == 56,
                   "vorn_MemTransaction layout");
VORN_STATIC_ASSERT(offsetof(vorn_MemTransaction, Cycles) == 64,
                   "vorn_MemTransaction layout");
VORN_STATIC_ASSERT(offsetof(vorn_MemTransaction, Flags) == 72,
                   "vorn_MemTransaction layout");
VORN_STATIC_ASSERT(offsetof(vorn_MemTransaction, IR) == 80,
                   "vorn_MemTransaction layout");
VORN_STATIC_ASSERT(offsetof(vorn_MemTransaction, Meta) == 88,
                   "vorn_MemTransaction layout");
VORN_STATIC_ASSERT(sizeof(vorn_MemTransaction) == 96,
                   "vorn_MemTransaction layout");
#endif

#endif
