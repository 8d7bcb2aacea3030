//===- DDRMemoryController.cpp - DDR controller registers and ECC errors ---===//
//
// The memory itself is a RAM object in the memory space. Words marked with
// the upset (correctable) or faulty (uncorrectable) attribute make the
// memory space call this controller's error interfaces, which capture the
// access, count correctable errors against the threshold, set the detect
// bits and raise the interrupt. A write to a marked word clears its mark.
// The data itself is never changed.
//
//===----------------------------------------------------------------------===//

#include "P2020Device.h"

#include "vorn/Memory/MemorySpace.h"

#include <cstddef>

namespace vorn {
namespace p2020 {
namespace ddr {
namespace {

// Keeps the controller's registers and turns accesses to marked memory into captured errors and
// interrupts. Register traffic runs through memRead and memWrite over the Window table, and the
// properties set up with bus accessors use the same two functions. Error traffic arrives through
// two further access interfaces, whose handlers lead to correctable, uncorrectable or markedWrite.
// Both sides share the error registers: software sets the disable, enable and threshold bits that
// the handlers test, and reads back what capture and detect leave there.
struct MemorySpaceRef {
  vorn_Object *Obj;
  MemorySpaceIface *Iface;
};

struct DDR {
  // Stays the first member, as self casts the object pointer directly to the record.
  vorn_Object Super;
  // Set once in create and exposed as config.IRQ. It has no row in Window, so a reset keeps a
  // configured number.
  uint8_t IRQ;
  uint32_t CS_BNDS[4], CS_CONFIG[4], CS_CONFIG_2[4];
  uint32_t TIMING_CFG[6];
  uint32_t SDRAM_CFG[2], SDRAM_MODE[2];
  uint32_t SDRAM_MD_CNTL, SDRAM_INTERVAL, DATA_INIT, SDRAM_CLK_CNTL, INIT_ADDR,
      INIT_EXT_ADDR, ZQ_CNTL;
  uint32_t WRLVL_CNTL[3];
  uint32_t SR_CNTR;
  uint32_t SDRAM_RCW[2], DDRDSR[2], DDRCDR[2], IP_REV[2];
  uint32_t DATA_ERR_INJECT_HI, DATA_ERR_INJECT_LO, ERR_INJECT,
      CAPTURE_DATA_HI, CAPTURE_DATA_LO, CAPTURE_ECC;
  // ERR_SBE holds two values: the running count in bits 7 to 0 and the threshold in bits 23 to 16.
  uint32_t ERR_DETECT, ERR_DISABLE, ERR_INT_EN, CAPTURE_ATTRIBUTES,
      CAPTURE_ADDRESS, CAPTURE_EXT_ADDRESS, ERR_SBE;
  MemorySpaceRef memorySpace;
  vorn_IfaceRef irqCtrl;
};

DDR *self(void *Obj) { return static_cast<DDR *>(Obj); }

// ClearOnes clears the bits written as one and keeps the rest; ReadOnly logs an error and drops
// the write.
enum Kind { Store, ReadOnly, ClearOnes };

/// One word of the window.
struct Word {
  uint32_t Offset;
  size_t Field;
  uint32_t Reset;
  Kind Write;
};

#define W(Off, Name, Reset) {Off, offsetof(DDR, Name), Reset, Store}
#define RO(Off, Name, Reset) {Off, offsetof(DDR, Name), Reset, ReadOnly}

// One table for bus access and reset. The array index does not always follow the address:
// TIMING_CFG[3] lies at 0x100, ahead of TIMING_CFG[0] at 0x104, and WRLVL_CNTL has a gap after its
// first element. The offset tables further down must agree with these rows.
const Word Window[] = {
    W(0x000, CS_BNDS[0], 0), W(0x008, CS_BNDS[1], 0), W(0x010, CS_BNDS[2], 0),
    W(0x018, CS_BNDS[3], 0), W(0x080, CS_CONFIG[0], 0),
    W(0x084, CS_CONFIG[1], 0), W(0x088, CS_CONFIG[2], 0),
    W(0x08C, CS_CONFIG[3], 0), W(0x0C0, CS_CONFIG_2[0], 0),
    W(0x0C4, CS_CONFIG_2[1], 0), W(0x0C8, CS_CONFIG_2[2], 0),
    W(0x0CC, CS_CONFIG_2[3], 0), W(0x100, TIMING_CFG[3], 0),
    W(0x104, TIMING_CFG[0], 0x00110105), W(0x108, TIMING_CFG[1], 0),
    W(0x10C, TIMING_CFG[2], 0), W(0x110, SDRAM_CFG[0], 0x03000000),
    W(0x114, SDRAM_CFG[1], 0), W(0x118, SDRAM_MODE[0], 0),
    W(0x11C, SDRAM_MODE[1], 0), W(0x120, SDRAM_MD_CNTL, 0),
    W(0x124, SDRAM_INTERVAL, 0), W(0x128, DATA_INIT, 0),
    W(0x130, SDRAM_CLK_CNTL, 0x20000000), W(0x148, INIT_ADDR, 0),
    W(0x14C, INIT_EXT_ADDR, 0), W(0x160, TIMING_CFG[4], 0),
    W(0x164, TIMING_CFG[5], 0), W(0x170, ZQ_CNTL, 0),
    W(0x174, WRLVL_CNTL[0], 0), W(0x17C, SR_CNTR, 0),
    W(0x180, SDRAM_RCW[0], 0), W(0x184, SDRAM_RCW[1], 0),
    W(0x190, WRLVL_CNTL[1], 0), W(0x194, WRLVL_CNTL[2], 0),
    RO(0xB20, DDRDSR[0], 0), RO(0xB24, DDRDSR[1], 0),
    W(0xB28, DDRCDR[0], 0), W(0xB2C, DDRCDR[1], 0),
    RO(0xBF8, IP_REV[0], 0), RO(0xBFC, IP_REV[1], 0x00000300),
    W(0xE00, DATA_ERR_INJECT_HI, 0), W(0xE04, DATA_ERR_INJECT_LO, 0),
    W(0xE08, ERR_INJECT, 0), W(0xE20, CAPTURE_DATA_HI, 0),
    W(0xE24, CAPTURE_DATA_LO, 0), W(0xE28, CAPTURE_ECC, 0),
    {0xE40, offsetof(DDR, ERR_DETECT), 0, ClearOnes},
    W(0xE44, ERR_DISABLE, 0), W(0xE48, ERR_INT_EN, 0),
    W(0xE4C, CAPTURE_ATTRIBUTES, 0), W(0xE50, CAPTURE_ADDRESS, 0),
    W(0xE54, CAPTURE_EXT_ADDRESS, 0), W(0xE58, ERR_SBE, 0),
};
#undef W
#undef RO

// Only uint32_t members may have a row, because the bytes at the offset are accessed as that type.
uint32_t &field(DDR *D, const Word &W) {
  return *reinterpret_cast<uint32_t *>(reinterpret_cast<char *>(D) + W.Field);
}

// Needs an exact match; 0x004, between two CS_BNDS words, is unknown.
const Word *decode(uint64_t Offset) {
  for (const Word &w : Window)
    if (w.Offset == Offset)
      return &w;
  return nullptr;
}

void store(DDR *D, const Word &W, uint32_t V) {
  switch (W.Write) {
  case Store:
    field(D, W) = V;
    break;
  case ReadOnly:
    vorn_logError(D, "Trying to write into read-only reagister");
    break;
  case ClearOnes:
    // With ERR_DETECT at 0x80000004, a write of 0x00000004 leaves 0x80000000, and a write of zero
    // changes nothing.
    field(D, W) &= ~V;
    break;
  }
}

// An unknown offset is logged and leaves Value as the caller set it.
void memRead(void *Obj, vorn_MemTransaction *Mt) {
  DDR *d = self(Obj);
  Mt->Cycles = 0;
  if (const Word *w = decode(Mt->Offset))
    Mt->Value = field(d, *w);
  else
    vorn_logError(d, "Unknown register at offset 0x%x", unsigned(Mt->Offset));
}

void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  DDR *d = self(Obj);
  Mt->Cycles = 0;
  if (const Word *w = decode(Mt->Offset))
    store(d, *w, uint32_t(Mt->Value));
  else
    vorn_logError(d, "Unknown register at offset 0x%x", unsigned(Mt->Offset));
}

// Bypasses store so that read-only words are set too. The interrupt number and the references are
// not in the table and survive.
void reset(void *Obj, int) {
  DDR *d = self(Obj);
  for (const Word &w : Window)
    field(d, w) = w.Reset;
}

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  DDR *d = newRecord<DDR>();
  if (!d)
    return nullptr;
  d->IRQ = 2;
  reset(d, 0);
  return &d->Super;
}

// --- Error handlers --------------------------------------------------------

constexpr uint32_t Correctable = 1u << 2;
constexpr uint32_t Uncorrectable = 1u << 3;
// Set by detect when an error comes in while its own bit is still set.
constexpr uint32_t Multiple = 1u << 31;

// Records the latest access, replacing an earlier capture. The mask clears bits 26 to 24, 13, 12
// and 0 and keeps the others. Size goes into bits 26 to 24, and bit 12 tells a fetch from a read:
// starting from zero, Size 2 gives 0x02003001 for a fetch and 0x02002001 for a read.
void capture(DDR *D, const vorn_MemTransaction *Mt, bool Fetch) {
  D->CAPTURE_ATTRIBUTES = (D->CAPTURE_ATTRIBUTES & 0xF8FFCFFEu) |
                          uint32_t((Mt->Size & 7) << 24) |
                          (Fetch ? 0x3001u : 0x2001u);
  // The address is split into halves: Pa 0x123456780 gives 0x23456780 here and 1 in the extended
  // register.
  D->CAPTURE_ADDRESS = uint32_t(Mt->Pa);
  D->CAPTURE_EXT_ADDRESS = uint32_t(Mt->Pa >> 32);
}

// The first error sets its bit and a repeat sets Multiple instead: ERR_DETECT goes from 0 to
// 0x00000004, then to 0x80000004. The interrupt does not depend on that; it is raised for the
// first error and for repeats as long as the enable bit is set.
void detect(DDR *D, uint32_t Bit) {
  D->ERR_DETECT |= (D->ERR_DETECT & Bit) ? Multiple : Bit;
  if (D->ERR_INT_EN & Bit)
    raiseIrq(D->irqCtrl, D->IRQ);
}

// A disabled error leaves no trace, neither a capture nor a count. Otherwise the access is
// captured even when the count stays below the threshold and nothing is detected.
void correctable(DDR *D, vorn_MemTransaction *Mt, bool Fetch) {
  if (D->ERR_DISABLE & Correctable)
    return;
  capture(D, Mt, Fetch);
  uint32_t count = D->ERR_SBE & 0xFF, threshold = (D->ERR_SBE >> 16) & 0xFF;
  // With ERR_SBE at 0x00030000 the first two errors raise the count to 1 and 2, and the third is
  // detected. A threshold of 0 or 1 detects each error at once.
  if (count + 1 < threshold) {
    // Cannot carry out of the count byte, since the new count is below a threshold of at most 255.
    D->ERR_SBE += 1;
    return;
  }
  // Counting starts again from zero, and the threshold in the upper half is kept.
  D->ERR_SBE &= ~0xFFu;
  detect(D, Correctable);
}

// Has no threshold: unless disabled, each one is captured and detected.
void uncorrectable(DDR *D, vorn_MemTransaction *Mt, bool Fetch) {
  if (D->ERR_DISABLE & Uncorrectable)
    return;
  capture(D, Mt, Fetch);
  detect(D, Uncorrectable);
}

// Writes neither capture nor detect anything. With the error type disabled, or no memory space
// connected, the mark stays.
void markedWrite(DDR *D, vorn_MemTransaction *Mt, uint32_t DisableBit,
                 vorn_MemoryAttr Attr) {
  if ((D->ERR_DISABLE & DisableBit) || !D->memorySpace.Obj ||
      !D->memorySpace.Iface)
    return;
  // Works on the whole aligned word: a write at 0x1006 clears the mark on the four bytes from
  // 0x1004.
  D->memorySpace.Iface->clearMemAttr(D->memorySpace.Obj, Mt->Pa & ~uint64_t(3),
                                     4, Attr);
}

// The handlers from here on only choose the error type and tell a fetch from a read; the work is
// done in the shared functions above.
void upsetFetch(void *Obj, vorn_MemTransaction *Mt) {
  correctable(self(Obj), Mt, true);
}
void upsetRead(void *Obj, vorn_MemTransaction *Mt) {
  correctable(self(Obj), Mt, false);
}
void upsetWrite(void *Obj, vorn_MemTransaction *Mt) {
  markedWrite(self(Obj), Mt, Correctable, voMA_Upset);
}
void faultyFetch(void *Obj, vorn_MemTransaction *Mt) {
  uncorrectable(self(Obj), Mt, true);
}
void faultyRead(void *Obj, vorn_MemTransaction *Mt) {
  uncorrectable(self(Obj), Mt, false);
}
void faultyWrite(void *Obj, vorn_MemTransaction *Mt) {
  markedWrite(self(Obj), Mt, Uncorrectable, voMA_Faulty);
}

vorn_MemAccessIface AccessIface = {nullptr, memRead, memWrite, nullptr,
                                   nullptr, nullptr, nullptr};
// The first three slots are fetch, read and write, in that order. The register interface above
// leaves the fetch slot null.
vorn_MemAccessIface CorrectableIface = {upsetFetch, upsetRead, upsetWrite,
                                        nullptr,    nullptr,   nullptr,
                                        nullptr};
vorn_MemAccessIface UncorrectableIface = {faultyFetch, faultyRead,
                                          faultyWrite, nullptr,
                                          nullptr,     nullptr,
                                          nullptr};
vorn_ResetIface ResetIface = {reset};
vorn_DeviceIface DeviceIface = {reset, nullptr};

// Property accessors receive the object and an index but no bus offset, so the offset and stride
// are fixed as template arguments. Building them on memWrite and memRead keeps the write rules of
// Window in force for properties.
template <uint32_t Offset, uint32_t Stride = 4>
void addRegister(vorn_RegisterBank *Bank, const char *Name, size_t Field,
                 int Count, uint32_t BankOffset) {
  vorn_addRegister(Bank, Name, uint32_t(Field), voTY_U32, Count,
                   busWriter<memWrite, Offset, Stride>,
                   busReader<memRead, Offset, Stride>, "", BankOffset,
                   Stride);
}

/// A register array whose elements are not evenly spaced in the window.
template <const uint32_t *Offsets, unsigned Count>
vorn_Propval spreadRead(void *Obj, int Idx) {
  // An index out of range reads element 0, because a value has to be returned; spreadWrite can
  // simply ignore such an index.
  vorn_MemTransaction mt =
      propertyAccess(Offsets[element(Idx) < Count ? element(Idx) : 0], 2, 0);
  memRead(Obj, &mt);
  return vorn_unsignedPropval(voTY_U32, mt.Value);
}
// Looks up the bus offset of the element and passes the value to memWrite, so the table's write
// rule applies as it does for a bus write.
template <const uint32_t *Offsets, unsigned Count>
void spreadWrite(void *Obj, vorn_Propval V, int Idx) {
  if (element(Idx) >= Count)
    return;
  vorn_MemTransaction mt =
      propertyAccess(Offsets[element(Idx)], 2, vorn_asUnsigned(V));
  memWrite(Obj, &mt);
}

// Indexed by element, not by address: element 3 is at 0x100 and element 0 at 0x104.
constexpr uint32_t TimingOffsets[6] = {0x104, 0x108, 0x10C,
                                       0x100, 0x160, 0x164};
// Element 1 is at 0x190, where an even spacing of 4 would give 0x178.
constexpr uint32_t WrlvlOffsets[3] = {0x174, 0x190, 0x194};

#define FIELD(Name) offsetof(DDR, Name)

} // namespace

void init() {
  vorn_Class *cls = vorn_registerClass("DDR", create, freeRecord);
  if (!cls)
    return;
  vorn_addProperty(cls, "config.IRQ", int(FIELD(IRQ)), voTY_U8, 1, nullptr,
                   nullptr, "Interrupt number");
  addRegisterBlockInterfaces(cls, &AccessIface, &ResetIface, &DeviceIface, "",
                             "", "");
  // Both error interfaces have the same type and are told apart only by these names; which one is
  // called decides whether an error is counted or detected at once.
  vorn_addInterface(cls, "CorrectableErrorIface", "MemAccessIface",
                    &CorrectableIface, 0, "Correctable error handlers");
  vorn_addInterface(cls, "UncorrectableErrorIface", "MemAccessIface",
                    &UncorrectableIface, 0, "Uncorrectable error handlers");
  vorn_RegisterBank *bank = vorn_addRegisterBank(cls, "default");
  // The words are 8 bytes apart on the bus though adjacent in the record: CS_BNDS[2] is at 0x010.
  vorn_addRegister(bank, "CS_BNDS", uint32_t(FIELD(CS_BNDS)), voTY_U32, 4,
                   busWriter<memWrite, 0x000, 8>, busReader<memRead, 0x000, 8>,
                   "", 0x000, 8);
  addRegister<0x0C0>(bank, "CS_CONFIG_2", FIELD(CS_CONFIG_2), 4, 0x0C0);
  // Needs the spread accessors, since a fixed stride cannot express where element 3 lies.
  vorn_addRegister(bank, "TIMING_CFG", uint32_t(FIELD(TIMING_CFG)), voTY_U32,
                   6, spreadWrite<TimingOffsets, 6>,
                   spreadRead<TimingOffsets, 6>, "", 0x100, 4);
  addRegister<0x110>(bank, "SDRAM_CFG", FIELD(SDRAM_CFG), 2, 0x110);
  addRegister<0x118>(bank, "SDRAM_MODE", FIELD(SDRAM_MODE), 2, 0x118);
  addRegister<0x120>(bank, "SDRAM_MD_CNTL", FIELD(SDRAM_MD_CNTL), 1, 0x120);
  addRegister<0x124>(bank, "SDRAM_INTERVAL", FIELD(SDRAM_INTERVAL), 1, 0x124);
  addRegister<0x128>(bank, "DATA_INIT", FIELD(DATA_INIT), 1, 0x128);
  addRegister<0x130>(bank, "SDRAM_CLK_CNTL", FIELD(SDRAM_CLK_CNTL), 1, 0x130);
  addRegister<0x148>(bank, "INIT_ADDR", FIELD(INIT_ADDR), 1, 0x148);
  addRegister<0x14C>(bank, "INIT_EXT_ADDR", FIELD(INIT_EXT_ADDR), 1, 0x14C);
  addRegister<0x170>(bank, "ZQ_CNTL", FIELD(ZQ_CNTL), 1, 0x170);
  vorn_addRegister(bank, "WRLVL_CNTL", uint32_t(FIELD(WRLVL_CNTL)), voTY_U32,
                   3, spreadWrite<WrlvlOffsets, 3>,
                   spreadRead<WrlvlOffsets, 3>, "", 0x174, 4);
  addRegister<0x17C>(bank, "SR_CNTR", FIELD(SR_CNTR), 1, 0x17C);
  addRegister<0x180>(bank, "SDRAM_RCW", FIELD(SDRAM_RCW), 2, 0x180);
  addRegister<0xB20>(bank, "DDRDSR", FIELD(DDRDSR), 2, 0xB20);
  addRegister<0xB28>(bank, "DDRCDR", FIELD(DDRCDR), 2, 0xB28);
  addRegister<0xBF8>(bank, "IP_REV", FIELD(IP_REV), 2, 0xBF8);
  addRegister<0xE00>(bank, "DATA_ERR_INJECT_HI", FIELD(DATA_ERR_INJECT_HI), 1,
                     0xE00);
  addRegister<0xE04>(bank, "DATA_ERR_INJECT_LO", FIELD(DATA_ERR_INJECT_LO), 1,
                     0xE04);
  addRegister<0xE08>(bank, "ERR_INJECT", FIELD(ERR_INJECT), 1, 0xE08);
  addRegister<0xE20>(bank, "CAPTURE_DATA_HI", FIELD(CAPTURE_DATA_HI), 1,
                     0xE20);
  addRegister<0xE24>(bank, "CAPTURE_DATA_LO", FIELD(CAPTURE_DATA_LO), 1,
                     0xE24);
  addRegister<0xE28>(bank, "CAPTURE_ECC", FIELD(CAPTURE_ECC), 1, 0xE28);
  addRegister<0xE40>(bank, "ERR_DETECT", FIELD(ERR_DETECT), 1, 0xE40);
  addRegister<0xE44>(bank, "ERR_DISABLE", FIELD(ERR_DISABLE), 1, 0xE44);
  addRegister<0xE48>(bank, "ERR_INT_EN", FIELD(ERR_INT_EN), 1, 0xE48);
  addRegister<0xE4C>(bank, "CAPTURE_ATTRIBUTES", FIELD(CAPTURE_ATTRIBUTES), 1,
                     0xE4C);
  addRegister<0xE50>(bank, "CAPTURE_ADDRESS", FIELD(CAPTURE_ADDRESS), 1,
                     0xE50);
  addRegister<0xE54>(bank, "CAPTURE_EXT_ADDRESS", FIELD(CAPTURE_EXT_ADDRESS),
                     1, 0xE54);
  addRegister<0xE58>(bank, "ERR_SBE", FIELD(ERR_SBE), 1, 0xE58);
  // Added as a property of the class and not to the register bank; on the bus the four words are
  // still reached through Window at 0x080 to 0x08C.
  vorn_addProperty(cls, "CS_CONFIG", int(FIELD(CS_CONFIG)), voTY_U32, 4,
                   nullptr, nullptr, "Chip-select configuration");
  // Used only by markedWrite, to clear marks; reads and fetches of marked words are handled
  // without it.
  vorn_addInterfaceReference(cls, "memorySpace", int(FIELD(memorySpace)),
                             "vorn::MemorySpaceIface", 1, 0, nullptr, nullptr,
                             "Memory space.");
  vorn_addInterfaceReference(cls, "irqCtrl", int(FIELD(irqCtrl)),
                             "IrqCtrlIface", 1, 0, nullptr, nullptr,
                             "Interrupt controller");
}

} // namespace ddr
} // namespace p2020
} // namespace vorn
