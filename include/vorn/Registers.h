/*===- Registers.h - Register banks and registers of classes ------*- C -*-===*\
|*                                                                            *|
|* A class describes the programmer-visible registers of its device in      *|
|* named banks. Every register is also an ordinary stored property of the    *|
|* class, of the register's name and of its bit-field type, so commands,     *|
|* snapshots and scripts reach registers like any property. This interface   *|
|* adds the register view: masks and reset values folded from the fields,   *|
|* single fields by name, and description records for tools.                *|
|*                                                                            *|
|* A plug-in adds its banks, then their registers, then the fields of each   *|
|* register, while it registers the class and before objects exist. Get and *|
|* set touch the stored value only; read and write go through the model's   *|
|* reader and writer and may have side effects.                              *|
|*                                                                            *|
|* The description records are per thread: each thread has its own copy,    *|
|* valid until the same function is called again on that thread.            *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_REGISTERS_H
#define VORN_REGISTERS_H

#include "vorn/Assert.h"
#include "vorn/Compiler.h"
#include "vorn/Object.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
namespace vorn {
class RegisterBank;
class Register;
} // namespace vorn
typedef vorn::RegisterBank vorn_RegisterBank;
typedef vorn::Register vorn_Register;
#else
typedef struct vorn_RegisterBank vorn_RegisterBank;
typedef struct vorn_Register vorn_Register;
#endif

/* One register field; a null Name ends a field table. */
typedef struct vorn_FieldInfo {
  const char *Name;
  const char *Doc;
  uint64_t Mask;  /* the field's bits in the register */
  uint64_t Reset; /* right-aligned: bit 0 goes to the lowest bit of Mask */
  uint8_t Flags;  /* bit 0: writable; bit 1: also reset by a warm reset */
} vorn_FieldInfo;

typedef struct vorn_RegisterInfo {
  const char *Name;
  const char *Doc;
  /* The array length of the register's property, 1 for a single register,
   * 0 when the class has no property of that name. */
  uint64_t NumInstances;
  uint32_t Reserved0;
  uint32_t Reserved1;
  uint64_t ColdResetValue;
  uint64_t WarmResetMask;
  uint64_t WarmResetValue;
  uint64_t ReadMask;
  uint64_t WriteMask;
  uint64_t NumFields;
  /* In the order added; null when there are none. Only Name, Doc, Mask and
   * the writable flag are filled in: per-field reset values are not kept. */
  vorn_FieldInfo *Fields;
} vorn_RegisterInfo;

typedef struct vorn_RegisterBankInfo {
  const char *Name;
  uint64_t Reserved;
  uint64_t NumRegisters;
  const char **RegisterNames; /* ascending; null when the bank is empty */
} vorn_RegisterBankInfo;

typedef struct vorn_ModelRegisterBankInfo {
  uint64_t NumBanks;
  const char **BankNames; /* ascending; null when the class has no banks */
} vorn_ModelRegisterBankInfo;

#if __SIZEOF_POINTER__ == 8
VORN_STATIC_ASSERT(offsetof(vorn_FieldInfo, Doc) == 8, "vorn_FieldInfo");
VORN_STATIC_ASSERT(offsetof(vorn_FieldInfo, Mask) == 16, "vorn_FieldInfo");
VORN_STATIC_ASSERT(offsetof(vorn_FieldInfo, Reset) == 24, "vorn_FieldInfo");
VORN_STATIC_ASSERT(offsetof(vorn_FieldInfo, Flags) == 32, "vorn_FieldInfo");
VORN_STATIC_ASSERT(sizeof(vorn_FieldInfo) == 40, "vorn_FieldInfo");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterInfo, NumInstances) == 16,
                   "vorn_RegisterInfo");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterInfo, Reserved0) == 24,
                   "vorn_RegisterInfo");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterInfo, Reserved1) == 28,
                   "vorn_RegisterInfo");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterInfo, ColdResetValue) == 32,
                   "vorn_RegisterInfo");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterInfo, WarmResetMask) == 40,
                   "vorn_RegisterInfo");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterInfo, WarmResetValue) == 48,
                   "vorn_RegisterInfo");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterInfo, ReadMask) == 56,
                   "vorn_RegisterInfo");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterInfo, WriteMask) == 64,
                   "vorn_RegisterInfo");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterInfo, NumFields) == 72,
                   "vorn_RegisterInfo");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterInfo, Fields) == 80,
                   "vorn_RegisterInfo");
VORN_STATIC_ASSERT(sizeof(vorn_RegisterInfo) == 88, "vorn_RegisterInfo");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterBankInfo, Reserved) == 8,
                   "vorn_RegisterBankInfo");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterBankInfo, NumRegisters) == 16,
                   "vorn_RegisterBankInfo");
VORN_STATIC_ASSERT(offsetof(vorn_RegisterBankInfo, RegisterNames) == 24,
                   "vorn_RegisterBankInfo");
VORN_STATIC_ASSERT(sizeof(vorn_RegisterBankInfo) == 32,
                   "vorn_RegisterBankInfo");
VORN_STATIC_ASSERT(offsetof(vorn_ModelRegisterBankInfo, BankNames) == 8,
                   "vorn_ModelRegisterBankInfo");
VORN_STATIC_ASSERT(sizeof(vorn_ModelRegisterBankInfo) == 16,
                   "vorn_ModelRegisterBankInfo");
#endif

VORN_EXTERN_C_BEGIN

/* Null when the class already has a bank of that name. */
VORN_API vorn_RegisterBank *vorn_addRegisterBank(vorn_Class *Cls,
                                                 const char *Name);
VORN_API vorn_RegisterBank *vorn_getRegisterBank(vorn_Class *Cls,
                                                 const char *Name);
VORN_API const char *vorn_getRegisterBankName(const vorn_RegisterBank *Bank);

/* Adds a register of Type voTY_U8, voTY_U16, voTY_U32 or voTY_U64 whose
 * storage lies at Offset in the object record; a Count above 1 makes the
 * register's property an array of Count elements. Null for a null bank,
 * name or description, another type, or a name the bank already has.
 * DeviceOffset and ElementDistance are accepted and not kept. */
VORN_API vorn_Register *
vorn_addRegister(vorn_RegisterBank *Bank, const char *Name, uint32_t Offset,
                 vorn_Type Type, int32_t Count, vorn_PropWriter Wr,
                 vorn_PropReader Rd, const char *Doc, uint32_t DeviceOffset,
                 uint32_t ElementDistance);
/* vorn_addRegister, then each entry of Fields (ended by a null Name; Fields
 * may be null) as vorn_addField does. No field is added when the register
 * is not. */
VORN_API vorn_Register *vorn_addRegisterWithFields(
    vorn_RegisterBank *Bank, const char *Name, uint32_t Offset,
    vorn_Type Type, int32_t Count, vorn_PropWriter Wr, vorn_PropReader Rd,
    const char *Doc, uint32_t DeviceOffset, uint32_t ElementDistance,
    const vorn_FieldInfo *Fields);
/* Mask gives the field's bits; Reset is right-aligned; Flags bit 0 marks
 * the field writable, bit 1 reset by a warm reset. Fields are meant to be contiguous runs of bits: a mask
 * with gaps is recorded as the run of as many bits from its lowest bit,
 * while the register's masks and reset values take the mask as given.
 * Nothing for a null register or name. */
VORN_API void vorn_addField(vorn_Register *Reg, const char *Name,
                            uint64_t Mask, uint64_t Reset, int Flags,
                            const char *Doc);

/* Null for a null bank or an absent name. */
VORN_API vorn_Register *vorn_getRegister(vorn_RegisterBank *Bank,
                                         const char *Name);
VORN_API const char *vorn_getRegisterName(const vorn_Register *Reg);
VORN_API const char *vorn_getRegisterDocs(const vorn_Register *Reg);
VORN_API uint64_t vorn_getRegisterColdResetValue(const vorn_Register *Reg);
VORN_API uint64_t vorn_getRegisterWarmResetValue(const vorn_Register *Reg);
VORN_API uint64_t vorn_getRegisterWriteMask(const vorn_Register *Reg);
VORN_API uint64_t vorn_getRegisterReadMask(const vorn_Register *Reg);

/* Fields of element Idx of register RegName of the object, found in the
 * first bank (in name order) of the object's class that has the register.
 * The getters give 0 when no bank has it; the setters give 1 when a bank
 * has the register (whether or not it has the field), else 0. */
VORN_API uint64_t vorn_getFieldValue(vorn_Object *Obj, const char *RegName,
                                     unsigned Idx, const char *FieldName);
VORN_API uint64_t vorn_readFieldValue(vorn_Object *Obj, const char *RegName,
                                      unsigned Idx, const char *FieldName);
VORN_API int vorn_setFieldValue(vorn_Object *Obj, const char *RegName,
                                unsigned Idx, const char *FieldName,
                                uint64_t Value);
VORN_API int vorn_writeFieldValue(vorn_Object *Obj, const char *RegName,
                                  unsigned Idx, const char *FieldName,
                                  uint64_t Value);

/* The calling thread's records, refilled by each call. The first two are
 * null when the class has no such register or bank; the third is never
 * null. */
VORN_API const vorn_RegisterInfo *vorn_getRegisterInfo(vorn_Class *Cls,
                                                       const char *RegName);
VORN_API const vorn_RegisterBankInfo *
vorn_getRegisterBankInfo(vorn_Class *Cls, const char *BankName);
VORN_API const vorn_ModelRegisterBankInfo *
vorn_getModelRegisterBankInfo(vorn_Class *Cls);

VORN_EXTERN_C_END

#endif
