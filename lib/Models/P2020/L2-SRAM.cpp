//===- L2-SRAM.cpp - The L2 cache and SRAM controller registers ------------===//
//
// A register file that logs every access. The control, way-allocation,
// external-write, SRAM base and injection registers accept writes but read
// as zero; the error capture and control registers read back what was
// stored. No register changes a cache or maps SRAM.
//
//===----------------------------------------------------------------------===//

#include "P2020Device.h"

#include <cstddef>
#include <cstring>

namespace vorn {
namespace p2020 {
namespace l2 {
namespace {

// Maps bus offsets to words of one record through the Registers table, whose entries also state
// whether a read shows the stored value and how a write acts. memRead and memWrite log the access
// first, then ask decode for the word and its entry and follow that entry. create and reset lead
// to the same state, zero everywhere but in L2CTL. init publishes the same table as properties.
struct L2_SRAM {
  vorn_Object Super;
  uint32_t L2CTL, L2CWAP;
  uint32_t L2CEWAR[4], L2CEWAREA[4], L2CEWCR[4];
  uint32_t L2SRBAR[2], L2SRBAREA[2];
  uint32_t L2ERRINJHI, L2ERRINJLO, L2ERRINJCTL;
  uint32_t L2CAPTDATAHI, L2CAPTDATALO, L2CAPTECC;
  uint32_t L2ERRDET, L2ERRDIS, L2ERRINTEN, L2ERRATTR, L2ERRADDRL, L2ERRADDRH,
      L2ERRCTL;
};

// Store replaces the word, ReadOnly logs and keeps it, and ClearOnes clears the bits written as 1:
// a stored 0x5 written with 0x4 becomes 0x1.
enum WriteKind { Store, ReadOnly, ClearOnes };

struct Register {
  const char *Name;
  const char *Doc;
  uint32_t Offset;
  uint32_t Count;
  // Bytes between elements on the bus; 0 for a single register, which decode replaces with 4
  // before dividing.
  uint32_t Stride;
  // Byte position of element 0 in the record, where elements are adjacent whatever their bus
  // stride.
  size_t Field;
  bool ReadsValue; ///< else a read gives 0
  WriteKind Write;
  // Used by the ReadOnly kind only; null in the other entries.
  const char *ReadOnlyMessage;
};

#define REG(Name, Doc, Offset, Reads, Write, Msg)                             \
  {#Name, Doc, Offset, 1, 0, offsetof(L2_SRAM, Name), Reads, Write, Msg}
// Arrays are fixed to plain storing and to reading as zero.
#define ARR(Name, Doc, Offset, Count, Stride)                                 \
  {#Name, Doc, Offset, Count, Stride, offsetof(L2_SRAM, Name), false, Store,   \
   nullptr}

// The L2CEWAR, L2CEWAREA and L2CEWCR arrays interleave on the bus, so their ranges overlap and
// only the stride remainder tells them apart.
const Register Registers[] = {
    REG(L2CTL, "L2 control register", 0x000, false, Store, nullptr),
    REG(L2CWAP, "L2 cache way allocation for processors", 0x004, false, Store,
        nullptr),
    ARR(L2CEWAR, "L2 cache external write address register", 0x010, 4, 0x10),
    ARR(L2CEWAREA,
        "L2 cache external write address register extended address", 0x014, 4,
        0x10),
    ARR(L2CEWCR, "L2 cache external write control register", 0x018, 4, 0x10),
    ARR(L2SRBAR, "L2 memory-mapped SRAM base address register", 0x100, 2, 8),
    ARR(L2SRBAREA,
        "L2 memory-mapped SRAM base address register extended address", 0x104,
        2, 8),
    REG(L2ERRINJHI, "L2 error injection mask high register", 0xE00, false,
        Store, nullptr),
    REG(L2ERRINJLO, "L2 error injection mask low register", 0xE04, false,
        Store, nullptr),
    REG(L2ERRINJCTL, "L2 error injection tag/ECC control register", 0xE08,
        false, Store, nullptr),
    REG(L2CAPTDATAHI, "L2 error data high capture register", 0xE20, false,
        ReadOnly, "Wrote to read-only L2CAPTDATAHI register"),
    REG(L2CAPTDATALO, "L2 error data low capture register", 0xE24, false,
        ReadOnly, "Wrote to read-only L2CAPTDATALO register"),
    REG(L2CAPTECC, "L2 error syndrome register", 0xE28, false, ReadOnly,
        "Wrote to read-only L2CAPTECC register"),
    REG(L2ERRDET, "L2 error detect register", 0xE40, false, ClearOnes,
        nullptr),
    REG(L2ERRDIS, "L2 error disable register", 0xE44, false, Store, nullptr),
    REG(L2ERRINTEN, "L2 error interrupt enable register", 0xE48, false, Store,
        nullptr),
    REG(L2ERRATTR, "L2 error attributes capture register", 0xE4C, true, Store,
        nullptr),
    REG(L2ERRADDRL, "L2 error address capture register low", 0xE50, true,
        ReadOnly, "Wrote to read-only L2ERRADDRL register"),
    REG(L2ERRADDRH, "L2 error address capture register high", 0xE54, true,
        ReadOnly, "Wrote to read-only L2ERRADDRH register"),
    REG(L2ERRCTL, "L2 error control register", 0xE58, true, Store, nullptr),
};
#undef REG
#undef ARR

// Offset 0x024 is 0x14 past L2CEWAR, not a multiple of 0x10, so that entry is skipped; it is 0x10
// past L2CEWAREA, which gives element 1. Reg is set only on a hit.
uint32_t *decode(L2_SRAM *L, uint64_t Offset, const Register **Reg) {
  for (const Register &r : Registers) {
    uint32_t count = r.Count, stride = r.Stride ? r.Stride : 4;
    // The lower bound is tested first because the unsigned subtraction would wrap for a smaller
    // Offset.
    if (Offset < r.Offset || (Offset - r.Offset) % stride != 0 ||
        (Offset - r.Offset) / stride >= count)
      continue;
    *Reg = &r;
    // Field is added in bytes, but the element index is added after the cast and so counts 32-bit
    // words.
    return reinterpret_cast<uint32_t *>(reinterpret_cast<char *>(L) +
                                        r.Field) +
           (Offset - r.Offset) / stride;
  }
  return nullptr;
}

void memRead(void *Obj, vorn_MemTransaction *Mt) {
  L2_SRAM *l = static_cast<L2_SRAM *>(Obj);
  vorn_logInfo(l, "Reading register %x", unsigned(Mt->Offset));
  const Register *reg = nullptr;
  uint32_t *r = decode(l, Mt->Offset, &reg);
  if (!r) {
    vorn_logTargetError(l, "Read non existing register att offset 0x%.8x",
                        unsigned(Mt->Offset));
    // An unknown offset reads as a definite 0 rather than whatever the caller had in Value.
    Mt->Value = 0;
    return;
  }
  // Zero here is only what the bus sees; the record still holds the stored word.
  Mt->Value = reg->ReadsValue ? *r : 0;
}

void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  L2_SRAM *l = static_cast<L2_SRAM *>(Obj);
  vorn_logInfo(l, "Writing register %x", unsigned(Mt->Offset));
  const Register *reg = nullptr;
  uint32_t *r = decode(l, Mt->Offset, &reg);
  if (!r) {
    vorn_logTargetError(l, "Write non existing register att offset 0x%.8x",
                        unsigned(Mt->Offset));
    return;
  }
  // Cut to 32 bits whatever the transaction size, and the whole word is then stored or used as a
  // mask.
  uint32_t v = uint32_t(Mt->Value);
  switch (reg->Write) {
  case Store:
    *r = v;
    break;
  case ReadOnly:
    vorn_logTargetError(l, "%s", reg->ReadOnlyMessage);
    break;
  case ClearOnes:
    *r &= ~v;
    break;
  }
}

void reset(void *Obj, int) {
  L2_SRAM *l = static_cast<L2_SRAM *>(Obj);
  // Skips the object header, which must survive a reset. This relies on Super being first; a field
  // added after it is cleared without further change.
  std::memset(reinterpret_cast<char *>(l) + sizeof(vorn_Object), 0,
              sizeof(L2_SRAM) - sizeof(vorn_Object));
  l->L2CTL = 0x20000000;
}

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  // The record comes zeroed from calloc, so only the nonzero reset value remains to be set.
  L2_SRAM *l = newRecord<L2_SRAM>();
  if (l)
    l->L2CTL = 0x20000000;
  return l ? &l->Super : nullptr;
}

vorn_MemAccessIface AccessIface = {nullptr, memRead, memWrite, nullptr,
                                   nullptr, nullptr, nullptr};
vorn_ResetIface ResetIface = {reset};
vorn_DeviceIface DeviceIface = {reset, nullptr};

} // namespace

void init() {
  vorn_Class *cls = vorn_registerClass("L2_SRAM", create, freeRecord);
  if (!cls)
    return;
  addRegisterBlockInterfaces(cls, &AccessIface, &ResetIface, &DeviceIface,
                             "Memory access interface", "Reset interface",
                             "Device interface");
  vorn_RegisterBank *bank = vorn_addRegisterBank(cls, "default");
  // A single register passes its stride of 0 unchanged. No accessors are given, so memRead and
  // memWrite, with their logging and write kinds, are not named here.
  for (const Register &r : Registers)
    vorn_addRegister(bank, r.Name, uint32_t(r.Field), voTY_U32,
                     int32_t(r.Count), nullptr, nullptr, r.Doc, r.Offset,
                     r.Stride);
}

} // namespace l2
} // namespace p2020
} // namespace vorn
