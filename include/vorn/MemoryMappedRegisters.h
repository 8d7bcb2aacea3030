/*===- MemoryMappedRegisters.h - Device registers by descriptor ---*- C -*-===*\
|*                                                                            *|
|* Device and processor models describe their programmer-visible registers  *|
|* in static tables and publish them through the interface "RegisterIface"  *|
|* (type name "vorn::RegisterIface"): one or more banks, each an array of    *|
|* register descriptors with names, aliases, sizes, reset values, fields and *|
|* the functions that read and write the register. The support library only *|
|* reads those tables and keeps pointers into them, so they must stay valid *|
|* and unchanged while the object lives.                                     *|
|*                                                                            *|
|* A process-wide register directory finds a register of an object by bank  *|
|* and name, or by name alone over all its banks (the bank with the higher   *|
|* index wins a shared name). It is emptied whenever an object is disposed.  *|
|* Its lock is held while it calls the model's RegisterIface functions: they *|
|* must not call back into these functions. The model's read and write      *|
|* functions run outside the lock, on the caller's thread.                   *|
|*                                                                            *|
|* Memory-mapped device models keep a storage record per register in their  *|
|* object record; the functions below add properties for those records,     *|
|* fill them from the descriptors and enable the per-register notifications *|
|* "vorn.register.<name>.preRead" and so on, which the model sends.         *|
|*                                                                            *|
|* The layouts are shared by every plug-in and are frozen below.            *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_MEMORYMAPPEDREGISTERS_H
#define VORN_MEMORYMAPPEDREGISTERS_H

#include "vorn/Assert.h"
#include "vorn/Compiler.h"
#include "vorn/MemTransaction.h"
#include "vorn/Object.h"
#include "vorn/Registers.h"

#include <stddef.h>
#include <stdint.h>

typedef struct vorn_RegisterMetaData {
  const char *Name;
  const char *Doc;
  int32_t NumAliases;
  const char *const *Aliases; /* further names the register is found by */
  uint32_t Index;             /* passed to Read and Write */
  uint32_t Offset; /* byte offset in the device's range, the transaction's */
  uint32_t Reserved0;
  uint32_t Size; /* bytes: 1, 2, 4 or 8 */
  uint64_t ColdResetValue;
  uint64_t WarmResetMask;
  uint64_t WarmResetValue;
  uint64_t ReadMask;
  uint64_t WriteMask;
  /* 0x100: a real number (4 bytes single, 8 bytes double precision);
   * 0x800: accessed through ReadTransaction and WriteTransaction;
   * 0x1000: accessed through Read and Write. */
  uint32_t Flags;
  uint64_t Reserved1;
  uint64_t (*Read)(vorn_Object *Obj, uint32_t Index);
  void (*Write)(vorn_Object *Obj, uint32_t Index, uint64_t Value);
  void (*ReadTransaction)(vorn_Object *Obj, vorn_MemTransaction *T);
  void (*WriteTransaction)(vorn_Object *Obj, vorn_MemTransaction *T);
  /* Bit 0: the object record holds a storage record for the register, at
   * StorageOffset from the record's start. */
  uint32_t StorageFlags;
  int32_t StorageOffset;
  int32_t NumFields;
  const vorn_FieldInfo *Fields;
} vorn_RegisterMetaData;

typedef struct vorn_RegisterBankMetaData {
  const char *Name;
  const char *Doc;
  uint64_t Kind; /* bit 0: memory mapped; bit 1: processor registers */
  int32_t NumRegisters;
  const vorn_RegisterMetaData *Registers; /* NumRegisters consecutive */
} vorn_RegisterBankMetaData;

/* The interface record a model publishes as "RegisterIface". The bank
 * records must stay valid while the object lives. */
typedef struct vorn_RegisterIface {
  int32_t (*getNumberOfBanks)(vorn_Object *Obj);
  const vorn_RegisterBankMetaData *(*getBankInfo)(vorn_Object *Obj,
                                                  uint64_t Index);
} vorn_RegisterIface;

/* Storage records, one per register instance in the object record. A warm
 * reset gives Value = (Value & ~ResetMask) | (ResetValue & ResetMask); a
 * read gives (Value | ForcedBits) ^ ForcedFlippedBits. The notification ids
 * are 0 until enabled. */
#define VORN_MEMORY_MAPPED_REGISTER_RECORD(Bits, Reserved)                     \
  typedef struct vorn_MemoryMappedRegister##Bits {                             \
    uint##Bits##_t Value;                                                      \
    uint##Bits##_t ReadMask;                                                   \
    uint##Bits##_t WriteMask;                                                  \
    uint##Bits##_t ColdResetValue;                                             \
    uint##Bits##_t ResetValue;                                                 \
    uint##Bits##_t ResetMask;                                                  \
    uint##Bits##_t ForcedBits;                                                 \
    uint##Bits##_t ForcedFlippedBits;                                          \
    Reserved int64_t PreRead;                                                  \
    int64_t PostRead;                                                          \
    int64_t PreWrite;                                                          \
    int64_t PostWrite;                                                         \
    int64_t PreReset;                                                          \
    int64_t PostReset;                                                         \
    const vorn_RegisterMetaData *MetaData;                                     \
  } vorn_MemoryMappedRegister##Bits;

VORN_MEMORY_MAPPED_REGISTER_RECORD(8, uint64_t Reserved[6];)
VORN_MEMORY_MAPPED_REGISTER_RECORD(16, uint64_t Reserved[6];)
VORN_MEMORY_MAPPED_REGISTER_RECORD(32, uint64_t Reserved[6];)
VORN_MEMORY_MAPPED_REGISTER_RECORD(64, )
#undef VORN_MEMORY_MAPPED_REGISTER_RECORD

#if __SIZEOF_POINTER__ == 8
VORN_STATIC_ASSERT(offsetof(vorn_RegisterMetaData, Doc) == 8,
                   "vorn_RegisterMetaData layout");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterMetaData, NumAliases) == 16,
                   "vorn_RegisterMetaData layout");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterMetaData, Aliases) == 24,
                   "vorn_RegisterMetaData layout");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterMetaData, Index) == 32,
                   "vorn_RegisterMetaData layout");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterMetaData, Offset) == 36,
                   "vorn_RegisterMetaData layout");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterMetaData, Reserved0) == 40,
                   "vorn_RegisterMetaData layout");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterMetaData, Size) == 44,
                   "vorn_RegisterMetaData layout");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterMetaData, ColdResetValue) == 48,
                   "vorn_RegisterMetaData layout");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterMetaData, WarmResetMask) == 56,
                   "vorn_RegisterMetaData layout");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterMetaData, WarmResetValue) == 64,
                   "vorn_RegisterMetaData layout");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterMetaData, ReadMask) == 72,
                   "vorn_RegisterMetaData layout");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterMetaData, WriteMask) == 80,
                   "vorn_RegisterMetaData layout");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterMetaData, Flags) == 88,
                   "vorn_RegisterMetaData layout");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterMetaData, Reserved1) == 96,
                   "vorn_RegisterMetaData layout");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterMetaData, Read) == 104,
                   "vorn_RegisterMetaData layout");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterMetaData, Write) == 112,
                   "vorn_RegisterMetaData layout");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterMetaData, ReadTransaction) == 120,
                   "vorn_RegisterMetaData layout");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterMetaData, WriteTransaction) == 128,
                   "vorn_RegisterMetaData layout");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterMetaData, StorageFlags) == 136,
                   "vorn_RegisterMetaData layout");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterMetaData, StorageOffset) == 140,
                   "vorn_RegisterMetaData layout");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterMetaData, NumFields) == 144,
                   "vorn_RegisterMetaData layout");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterMetaData, Fields) == 152,
                   "vorn_RegisterMetaData layout");
VORN_STATIC_ASSERT(sizeof(vorn_RegisterMetaData) == 160,
                   "vorn_RegisterMetaData layout");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterBankMetaData, Doc) == 8,
                   "vorn_RegisterBankMetaData layout");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterBankMetaData, Kind) == 16,
                   "vorn_RegisterBankMetaData layout");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterBankMetaData, NumRegisters) == 24,
                   "vorn_RegisterBankMetaData layout");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterBankMetaData, Registers) == 32,
                   "vorn_RegisterBankMetaData layout");
VORN_STATIC_ASSERT(sizeof(vorn_RegisterBankMetaData) == 40,
                   "vorn_RegisterBankMetaData layout");
VORN_STATIC_ASSERT(sizeof(vorn_RegisterIface) == 16,
                   "vorn_RegisterIface layout");

VORN_STATIC_ASSERT(offsetof(vorn_MemoryMappedRegister8, ForcedFlippedBits) ==
                       7,
                   "vorn_MemoryMappedRegister8 layout");
VORN_STATIC_ASSERT(offsetof(vorn_MemoryMappedRegister8, Reserved) == 8,
                   "vorn_MemoryMappedRegister8 layout");
VORN_STATIC_ASSERT(offsetof(vorn_MemoryMappedRegister8, PreRead) == 56,
                   "vorn_MemoryMappedRegister8 layout");
VORN_STATIC_ASSERT(offsetof(vorn_MemoryMappedRegister8, PostReset) == 96,
                   "vorn_MemoryMappedRegister8 layout");
VORN_STATIC_ASSERT(offsetof(vorn_MemoryMappedRegister8, MetaData) == 104,
                   "vorn_MemoryMappedRegister8 layout");
VORN_STATIC_ASSERT(sizeof(vorn_MemoryMappedRegister8) == 112,
                   "vorn_MemoryMappedRegister8 layout");

VORN_STATIC_ASSERT(offsetof(vorn_MemoryMappedRegister16, ForcedFlippedBits) ==
                       14,
                   "vorn_MemoryMappedRegister16 layout");
VORN_STATIC_ASSERT(offsetof(vorn_MemoryMappedRegister16, Reserved) == 16,
                   "vorn_MemoryMappedRegister16 layout");
VORN_STATIC_ASSERT(offsetof(vorn_MemoryMappedRegister16, PreRead) == 64,
                   "vorn_MemoryMappedRegister16 layout");
VORN_STATIC_ASSERT(offsetof(vorn_MemoryMappedRegister16, PostReset) == 104,
                   "vorn_MemoryMappedRegister16 layout");
VORN_STATIC_ASSERT(offsetof(vorn_MemoryMappedRegister16, MetaData) == 112,
                   "vorn_MemoryMappedRegister16 layout");
VORN_STATIC_ASSERT(sizeof(vorn_MemoryMappedRegister16) == 120,
                   "vorn_MemoryMappedRegister16 layout");

VORN_STATIC_ASSERT(offsetof(vorn_MemoryMappedRegister32, ForcedFlippedBits) ==
                       28,
                   "vorn_MemoryMappedRegister32 layout");
VORN_STATIC_ASSERT(offsetof(vorn_MemoryMappedRegister32, Reserved) == 32,
                   "vorn_MemoryMappedRegister32 layout");
VORN_STATIC_ASSERT(offsetof(vorn_MemoryMappedRegister32, PreRead) == 80,
                   "vorn_MemoryMappedRegister32 layout");
VORN_STATIC_ASSERT(offsetof(vorn_MemoryMappedRegister32, PostReset) == 120,
                   "vorn_MemoryMappedRegister32 layout");
VORN_STATIC_ASSERT(offsetof(vorn_MemoryMappedRegister32, MetaData) == 128,
                   "vorn_MemoryMappedRegister32 layout");
VORN_STATIC_ASSERT(sizeof(vorn_MemoryMappedRegister32) == 136,
                   "vorn_MemoryMappedRegister32 layout");

VORN_STATIC_ASSERT(offsetof(vorn_MemoryMappedRegister64, ForcedFlippedBits) ==
                       56,
                   "vorn_MemoryMappedRegister64 layout");
VORN_STATIC_ASSERT(offsetof(vorn_MemoryMappedRegister64, PreRead) == 64,
                   "vorn_MemoryMappedRegister64 layout");
VORN_STATIC_ASSERT(offsetof(vorn_MemoryMappedRegister64, PostReset) == 104,
                   "vorn_MemoryMappedRegister64 layout");
VORN_STATIC_ASSERT(offsetof(vorn_MemoryMappedRegister64, MetaData) == 112,
                   "vorn_MemoryMappedRegister64 layout");
VORN_STATIC_ASSERT(sizeof(vorn_MemoryMappedRegister64) == 120,
                   "vorn_MemoryMappedRegister64 layout");
#endif

VORN_EXTERN_C_BEGIN

/* Add the eight properties of each of Count storage records (Name, then
 * Name followed by "ReadMask", "WriteMask", "ColdResetValue",
 * "ResetValue", "ResetMask", "ForcedBits", "ForcedFlippedBits"), the
 * records back to back from Offset. With a Count above 1 each instance
 * name is Name followed by its index ("SDCFG0", "SDCFG1"). Nothing for a
 * Count of 0 or less. */
VORN_API void vorn_addMemoryMappedRegister8(vorn_Class *Cls, const char *Name,
                                            uint32_t Offset, int32_t Count,
                                            const char *Doc);
VORN_API void vorn_addMemoryMappedRegister16(vorn_Class *Cls,
                                             const char *Name,
                                             uint32_t Offset, int32_t Count,
                                             const char *Doc);
VORN_API void vorn_addMemoryMappedRegister32(vorn_Class *Cls,
                                             const char *Name,
                                             uint32_t Offset, int32_t Count,
                                             const char *Doc);
VORN_API void vorn_addMemoryMappedRegister64(vorn_Class *Cls,
                                             const char *Name,
                                             uint32_t Offset, int32_t Count,
                                             const char *Doc);

/* Fills the storage record of every register of Bank that has one (values
 * cut to the record's width) in the object record Obj. Call it from the
 * create function on the zeroed record, before the model's own reset. */
VORN_API void vorn_autoInitRegisters(void *Obj,
                                     const vorn_RegisterBankMetaData *Bank);

/* Publish the register's notification of that kind for the object and
 * store its id in the register's storage record. BankName may be null to
 * search all banks; an alias stays in the notification's name. Nothing for
 * an unknown register or one without a storage record. */
VORN_API void vorn_memoryMappedRegisterEnablePreRead(vorn_Object *Obj,
                                                     const char *BankName,
                                                     const char *RegName);
VORN_API void vorn_memoryMappedRegisterEnablePostRead(vorn_Object *Obj,
                                                      const char *BankName,
                                                      const char *RegName);
VORN_API void vorn_memoryMappedRegisterEnablePreWrite(vorn_Object *Obj,
                                                      const char *BankName,
                                                      const char *RegName);
VORN_API void vorn_memoryMappedRegisterEnablePostWrite(vorn_Object *Obj,
                                                       const char *BankName,
                                                       const char *RegName);
VORN_API void vorn_memoryMappedRegisterEnablePreReset(vorn_Object *Obj,
                                                      const char *BankName,
                                                      const char *RegName);
VORN_API void vorn_memoryMappedRegisterEnablePostReset(vorn_Object *Obj,
                                                       const char *BankName,
                                                       const char *RegName);

/* 1 when the register was read: *Value gets the value and, when Size is
 * not null, *Size the register's size in bytes. 0, with nothing stored,
 * for an unknown register, one without access functions, one whose size
 * is not 1, 2, 4 or 8 while it is accessed by transaction, or a refused
 * transaction. */
VORN_API int vorn_registerRead(vorn_Object *Obj, const char *BankName,
                               const char *RegName, uint64_t *Value,
                               uint32_t *Size);
/* 1 when the write was done and not refused. */
VORN_API int vorn_registerWrite(vorn_Object *Obj, const char *BankName,
                                const char *RegName, uint64_t Value);
/* The register's descriptor, or null. */
VORN_API const vorn_RegisterMetaData *
vorn_registerGetMetaData(vorn_Object *Obj, const char *BankName,
                         const char *RegName);
/* Calls Fn for every object that publishes "RegisterIface", in the object
 * system's order. */
VORN_API void vorn_forEachDeviceWithRegisters(void (*Fn)(vorn_Object *Obj,
                                                         void *Arg),
                                              void *Arg);

VORN_EXTERN_C_END

#ifdef __cplusplus
namespace vorn {

using RegisterIface = vorn_RegisterIface;

/// Drops the whole register directory. The object system calls it whenever
/// it disposes an object and when it clears its objects, so the directory
/// never names a freed object.
VORN_API void purgeRegisterCache();

} // namespace vorn
#endif

#endif
