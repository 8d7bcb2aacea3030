/*===- MemAccess.h - Memory access interfaces and capabilities ----*- C -*-===*\
|*                                                                            *|
|* A memory transaction (vorn/MemTransaction.h) travels through the          *|
|* vorn_MemAccessIface of the object it addresses: a memory space, RAM, ROM, *|
|* a cache or any device. Loaders, debuggers and commands use the untimed    *|
|* byte access of vorn_MemoryIface instead. A mapped object describes itself *|
|* with a vorn_MemAccessCapabilities record; the memory space reads it when *|
|* the object is mapped and chooses the access path from its kind.          *|
|*                                                                            *|
|* Simulated memory is big-endian. RAM and ROM hold it as 32-bit words in   *|
|* host byte order: the byte at offset o lies at host byte o ^ 3, the        *|
|* half-word at an even offset o at (o ^ 2), a double-word is the host       *|
|* 64-bit value at its aligned offset with the word at the lower address in *|
|* its low half.                                                             *|
|*                                                                            *|
|* Every record here crosses plug-in borders: field order and widths are    *|
|* the same in every deliverable.                                            *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_MEMACCESS_H
#define VORN_MEMACCESS_H

#include "vorn/Assert.h"
#include "vorn/MemTransaction.h"
#include "vorn/Object.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What a mapped object is; the memory space picks its access path by it. */
typedef enum vorn_MemoryKind {
  voMK_RAM = 0,
  voMK_ROM = 1,
  voMK_MMIO = 2,
  voMK_IO = 2,
  voMK_MemSpace = 4,
  voMK_Last = 4
} vorn_MemoryKind;

typedef enum vorn_MemoryEndianness {
  voME_BigEndian = 0,
  voME_LittleEndian = 1,
  voME_UnspecifiedEndian = 2
} vorn_MemoryEndianness;

/* A processor's instruction and data byte order. */
typedef enum vorn_Endian {
  voEN_Little = 0,
  voEN_Big = 1,
  voEN_Dynamic = 2
} vorn_Endian;

/* One byte of attribute bits per byte of simulated memory. At most one
 * handler runs per access, in the order of the bits. */
typedef enum vorn_MemoryAttr {
  voMA_Break = 1,
  voMA_WatchRead = 2,
  voMA_WatchWrite = 4,
  voMA_Upset = 8,
  voMA_Faulty = 16,
  voMA_User1 = 32,
  voMA_User2 = 64,
  voMA_User3 = 128
} vorn_MemoryAttr;

typedef struct vorn_MemAccessCapabilities {
  /* A mask of unit sizes; published, not interpreted. */
  uint16_t TransactionBaseSizes;
  /* The object takes transactions with a unit count and handles them
   * itself; without it the memory space splits them into single units. */
  uint16_t LargeTransactions : 1;
  uint16_t : 15;
  vorn_MemoryKind Kind;
  vorn_MemoryEndianness Endianness;
} vorn_MemAccessCapabilities;

/* The access interface ("MemAccessIface"; the same table type also serves
 * as "PreAccessIface", "PostAccessIface", "AbsentMemoryIface" and the
 * processors' "InvalidMemAccessIface"). A null slot is an operation the
 * class does not offer. */
typedef struct vorn_MemAccessIface {
  void (*fetch)(void *Obj, vorn_MemTransaction *Mt);
  void (*read)(void *Obj, vorn_MemTransaction *Mt);
  void (*write)(void *Obj, vorn_MemTransaction *Mt);
  /* Atomic swap of Value with memory; the old contents come back. */
  void (*exchange)(void *Obj, vorn_MemTransaction *Mt);
  /* Called by a memory space after it mapped the object at the range. */
  void (*mapped)(void *Obj, uint64_t Address, uint64_t Length);
  const vorn_MemAccessCapabilities *(*getCapabilities)(void *Obj);
  /* Sets Page without reading or writing data. */
  void (*probe)(void *Obj, vorn_MemTransaction *Mt);
} vorn_MemAccessIface;

/* Untimed byte access ("MemoryIface"). Results are Size or -1. Swap is log2
 * of the unit (1, 2, 4 or 8 bytes) in which the caller's buffer holds
 * host-order values: 0 means simulated memory order. */
typedef struct vorn_MemoryIface {
  int (*readBytes)(void *Obj, void *Dst, uint64_t Address, uint32_t Size,
                   int Swap);
  int (*writeBytes)(void *Obj, uint64_t Address, uint32_t Size,
                    const void *Src, int Swap);
} vorn_MemoryIface;

typedef struct vorn_MemAccessIfaceRef {
  vorn_Object *Obj;
  vorn_MemAccessIface *Iface;
} vorn_MemAccessIfaceRef;

typedef struct vorn_MemoryIfaceRef {
  vorn_Object *Obj;
  vorn_MemoryIface *Iface;
} vorn_MemoryIfaceRef;

/* The pre-decode cache interface of memory spaces; its owner defines it. */
typedef struct vorn_PDCIface vorn_PDCIface;

/* The class VTable record of the memory classes (vorn_setVTable): the fast
 * access table, the byte access table and, for memory spaces, the
 * pre-decode cache interface. The runtime's memory functions call the
 * first member. */
typedef struct MemVTable {
  vorn_MemAccessIface *MemAccess;
  vorn_MemoryIface *Memory;
  vorn_PDCIface *PDC;
} MemVTable;

#if __SIZEOF_POINTER__ == 8
VORN_STATIC_ASSERT(sizeof(vorn_MemoryKind) == 4, "vorn_MemoryKind");
VORN_STATIC_ASSERT(sizeof(vorn_MemAccessCapabilities) == 12,
                   "vorn_MemAccessCapabilities layout");
VORN_STATIC_ASSERT(offsetof(vorn_MemAccessCapabilities, Kind) == 4,
                   "vorn_MemAccessCapabilities layout");
VORN_STATIC_ASSERT(sizeof(vorn_MemAccessIface) == 56,
                   "vorn_MemAccessIface layout");
VORN_STATIC_ASSERT(sizeof(vorn_MemoryIface) == 16, "vorn_MemoryIface layout");
#endif

#ifdef __cplusplus
}
#endif

#endif
