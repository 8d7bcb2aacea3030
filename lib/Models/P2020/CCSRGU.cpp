//===- CCSRGU.cpp - The CCSR base register and the local access windows ----===//
//
// Keeps a memory space's mappings in step with the configuration-space base
// register (every register block of the chip at its offset from the base)
// and with the twelve local access windows (targets by TRGT_ID). Nothing is
// mapped before the first write of the base or of an enabled window.
//
//===----------------------------------------------------------------------===//

#include "P2020Device.h"

#include "vorn/Memory/MemorySpace.h"

#include <cstddef>

namespace vorn {
namespace p2020 {
namespace ccsrgu {
namespace {

// Decodes writes to the base register and the window registers into map and unmap calls on the
// connected memory space. A bus write enters at memWrite and a property write at lawbarProp or
// lawarProp; both reach the same window writers, while the base goes through relocate. The
// registers themselves are the only record of what is mapped, so a change must unmap with the old
// values, then store, then map with the new ones.
constexpr unsigned WindowCount = 12;
// Counted in 4 KiB pages: 0x000FF700 * 4096 puts the block at 0xFF700000.
constexpr uint32_t ResetBase = 0x000FF700;
constexpr uint32_t LawEnable = 0x80000000u;
// Keeps the enable bit 31, the target field in bits 24 to 20 and the size field in bits 5 to 0;
// other bits read back as zero.
constexpr uint32_t LawarMask = 0x81F0003Fu;
// A 24-bit page number, which times 4096 spans a 36-bit address.
constexpr uint32_t LawbarMask = 0x00FFFFFFu;
constexpr uint64_t PhysicalLimit = uint64_t(1) << 36;

struct MemorySpaceRef {
  vorn_Object *Obj;
  MemorySpaceIface *Iface;
};

struct CCSRGU {
  // Stays the first member, since self casts the object pointer directly to the record.
  vorn_Object Super;
  uint32_t CCSRBAR, ALTCBAR, ALTCAR, BPTR;
  uint32_t LAWBAR[WindowCount];
  uint32_t LAWAR[WindowCount];
  vorn_MemAccessIfaceRef pci[3];
  vorn_MemAccessIfaceRef elbc;
  vorn_MemAccessIfaceRef srio[2];
  vorn_MemAccessIfaceRef ddr;
  MemorySpaceRef memSpace;
  vorn_MemAccessIfaceRef localAccess;
  vorn_MemAccessIfaceRef ecmCtrl, ddrCtrl, i2cCtrl, duartCtrl[2], elbcCtrl,
      espiCtrl, pcixCtrl[3], dmaCtrl[2], gpioCtrl, l2CacheCtrl, usbCtrl,
      etsecCtrl[3], esdhcCtrl, secCtrl, picCtrl, globalUtilitiesCtrl;
};

CCSRGU *self(void *Obj) { return static_cast<CCSRGU *>(Obj); }

// Declared ahead of its definition because relocate maps the decoder's own registers through it,
// while the definition needs memRead and memWrite.
extern vorn_MemAccessIface AccessIface;

/// One register block of the configuration space: where its reference
/// lies in the record; Own for the decoder itself.
struct Window {
  uint32_t Offset;
  uint32_t Size;
  size_t Block;
};

// All ones, as no member can lie at that offset; zero would be the offset of Super.
constexpr size_t Own = ~size_t(0);
constexpr uint32_t K4 = 0x1000;
#define BLOCK(Name) offsetof(CCSRGU, Name)

// Offsets are relative to the base. Index and address order differ for some blocks: 0x08000
// belongs to pcixCtrl[2] and 0x0A000 to pcixCtrl[0], and dmaCtrl[1] lies below dmaCtrl[0]. No two
// rows overlap, so the order of the rows does not affect the result.
const Window Windows[] = {
    {0x00000, K4, Own},
    {0x01000, K4, BLOCK(ecmCtrl)},
    {0x02000, K4, BLOCK(ddrCtrl)},
    {0x03000, K4, BLOCK(i2cCtrl)},
    {0x04500, 0x100, BLOCK(duartCtrl[0])},
    {0x04600, 0x100, BLOCK(duartCtrl[1])},
    {0x05000, K4, BLOCK(elbcCtrl)},
    {0x07000, K4, BLOCK(espiCtrl)},
    {0x08000, K4, BLOCK(pcixCtrl[2])},
    {0x09000, K4, BLOCK(pcixCtrl[1])},
    {0x0A000, K4, BLOCK(pcixCtrl[0])},
    {0x0C000, K4, BLOCK(dmaCtrl[1])},
    {0x0F000, K4, BLOCK(gpioCtrl)},
    {0x20000, K4, BLOCK(l2CacheCtrl)},
    {0x21000, K4, BLOCK(dmaCtrl[0])},
    {0x22000, K4, BLOCK(usbCtrl)},
    {0x24000, K4, BLOCK(etsecCtrl[0])},
    {0x25000, K4, BLOCK(etsecCtrl[1])},
    {0x26000, K4, BLOCK(etsecCtrl[2])},
    {0x2E000, K4, BLOCK(esdhcCtrl)},
    {0x30000, K4, BLOCK(secCtrl)},
    {0x40000, 0x40000, BLOCK(picCtrl)},
    {0xE0000, K4, BLOCK(globalUtilitiesCtrl)},
};
#undef BLOCK

/// The reference behind a window row; null for the decoder's own row.
const vorn_MemAccessIfaceRef *blockOf(const CCSRGU *C, const Window &W) {
  if (W.Block == Own)
    return nullptr;
  // Block counts bytes, hence the step through a char pointer before the cast to the reference
  // type.
  return reinterpret_cast<const vorn_MemAccessIfaceRef *>(
      reinterpret_cast<const char *>(C) + W.Block);
}

// Guards the use of memSpace. unmap and map below call through the interface without a check, so
// their callers ask here first.
bool haveSpace(CCSRGU *C) {
  if (C->memSpace.Obj && C->memSpace.Iface)
    return true;
  vorn_logConfigError(C, "memSpace is not connected: no window is mapped");
  return false;
}

void unmap(CCSRGU *C, uint64_t Address, uint64_t Length) {
  C->memSpace.Iface->unmapRange(C->memSpace.Obj, Address, Length);
}
void map(CCSRGU *C, uint64_t Address, uint64_t Length, vorn_Object *Obj,
         vorn_MemAccessIface *Iface) {
  C->memSpace.Iface->mapExplicitMemoryIface(C->memSpace.Obj, Address, Length,
                                            Obj, Iface, 0);
}

// Moves the register blocks from the old base to the new one. A write of the value already held
// makes no mapping call.
void relocate(CCSRGU *C, uint32_t Value) {
  uint32_t old = C->CCSRBAR;
  // Stored before the checks, so the register reads back the new value even when no memory space
  // is connected.
  C->CCSRBAR = Value;
  vorn_logInfo(C, "updating ccsrbar %x %x", old, Value);
  if (Value == old || !haveSpace(C))
    return;
  // Both bases are taken in 32 bits, as the register holds them.
  uint32_t oldBase = old * 4096u, newBase = Value * 4096u;
  // The old blocks are all removed before a new one is mapped, because the two ranges can overlap.
  // Moving from 0xFF700000 to 0xFF701000 puts the decoder's own page where ecmCtrl was; a single
  // loop would map it and then unmap it again in the next round.
  for (const Window &w : Windows)
    unmap(C, uint32_t(oldBase + w.Offset), w.Size);
  for (const Window &w : Windows) {
    const vorn_MemAccessIfaceRef *ref = blockOf(C, w);
    vorn_Object *obj = ref ? ref->Obj : &C->Super;
    vorn_MemAccessIface *iface = ref ? ref->Iface : &AccessIface;
    map(C, uint32_t(newBase + w.Offset), w.Size, obj, iface);
  }
}

// Widened before the multiplication: a LAWBAR of 0x00FFFFFF gives 0xFFFFFF000, which does not fit
// in 32 bits.
uint64_t lawBase(const CCSRGU *C, unsigned N) {
  return uint64_t(C->LAWBAR[N]) * 4096;
}
// The size field holds the exponent less one: 0x0B gives 2^12, or 4 KiB, and 0x1E gives 2 GiB. A
// field of 0x3F would shift by 64, which is undefined, so fits tests the field before it calls
// this.
uint64_t lawSize(uint32_t Lawar) {
  return uint64_t(1) << ((Lawar & 0x3F) + 1);
}

// Picks the reference from bits 24 to 20: 0x80F0001E holds 15 there and selects ddr. The PCI
// numbers run against the array index, and a number without a case gives null. Whether the
// reference is connected is left to mapWindow.
const vorn_MemAccessIfaceRef *target(const CCSRGU *C, uint32_t Lawar) {
  switch ((Lawar >> 20) & 0x1F) {
  case 0:
    return &C->pci[2];
  case 1:
    return &C->pci[1];
  case 2:
    return &C->pci[0];
  case 4:
    return &C->elbc;
  case 12:
    return &C->srio[0];
  case 13:
    return &C->srio[1];
  case 15:
    return &C->ddr;
  default:
    return nullptr;
  }
}

/// A window inside the 36-bit physical range.
bool fits(const CCSRGU *C, unsigned N, uint32_t Lawar) {
  uint32_t size = Lawar & 0x3F;
  // The first test also protects the shift in lawSize. A field of 35 means 2^36 bytes and fits
  // only with a base of zero.
  return size < 36 && lawBase(C, N) + lawSize(Lawar) <= PhysicalLimit;
}

// Must run while LAWBAR and LAWAR still hold the values the window was mapped with. A window that
// does not fit was not mapped either, as mapWindow applies the same test.
void unmapWindow(CCSRGU *C, unsigned N) {
  if (fits(C, N, C->LAWAR[N]) && haveSpace(C))
    unmap(C, lawBase(C, N), lawSize(C->LAWAR[N]));
}

/// Maps window N to its target; false when the target is invalid or absent.
bool mapWindow(CCSRGU *C, unsigned N) {
  const vorn_MemAccessIfaceRef *ref = target(C, C->LAWAR[N]);
  if (!ref || !ref->Obj)
    return false;
  if (!fits(C, N, C->LAWAR[N])) {
    vorn_logTargetError(C,
                        "LAW %u at 0x%llx of 2^%u bytes lies beyond the 36-bit "
                        "physical range: not mapped",
                        N, (unsigned long long)lawBase(C, N),
                        (C->LAWAR[N] & 0x3F) + 1);
    // True although nothing was mapped: the target is good and the range has had its own message,
    // so writeLawar must not report an invalid target as well.
    return true;
  }
  if (haveSpace(C))
    map(C, lawBase(C, N), lawSize(C->LAWAR[N]), ref->Obj, ref->Iface);
  return true;
}

void writeLawbar(CCSRGU *C, unsigned N, uint32_t Value) {
  uint32_t next = Value & LawbarMask;
  vorn_logInfo(C, "LAWBAR wrote %x, old is %x", next, C->LAWBAR[N]);
  // A disabled window has no mapping to move, so the new base is just stored until LAWAR enables
  // it.
  if (!(C->LAWAR[N] & LawEnable)) {
    C->LAWBAR[N] = next;
    return;
  }
  // The order matters: unmapWindow works out the range from the old base, mapWindow from the new
  // one.
  unmapWindow(C, N);
  C->LAWBAR[N] = next;
  mapWindow(C, N);
}

void writeLawar(CCSRGU *C, unsigned N, uint32_t Value) {
  // Removes the mapping described by the old register before it is overwritten; a new size would
  // otherwise give the wrong range to unmap.
  if (C->LAWAR[N] & LawEnable)
    unmapWindow(C, N);
  C->LAWAR[N] = Value & LawarMask;
  // Value and the stored register agree here, since the mask keeps the enable bit.
  if (!(Value & LawEnable))
    return;
  if (!mapWindow(C, N))
    vorn_logTargetError(C, "LAWAR write, invalid target field");
}

// Sends property writes down the same path as bus writes, so the mappings follow them too. An
// index past the last window is ignored.
void lawbarProp(void *Obj, vorn_Propval V, int Idx) {
  if (element(Idx) < WindowCount)
    writeLawbar(self(Obj), element(Idx), uint32_t(vorn_asUnsigned(V)));
}
void lawarProp(void *Obj, vorn_Propval V, int Idx) {
  if (element(Idx) < WindowCount)
    writeLawar(self(Obj), element(Idx), uint32_t(vorn_asUnsigned(V)));
}

/// The LAW register at Offset: window index and whether it is LAWAR.
bool lawRegister(uint64_t Offset, unsigned *N, bool *IsLawar) {
  // The windows cover 0xC08 up to, but not including, 0xD88. Testing the lower end first keeps the
  // subtraction below from wrapping.
  if (Offset < 0xC08 || Offset >= 0xC08 + 0x20 * WindowCount)
    return false;
  // Each window takes 0x20 bytes, with LAWBAR at 0 and LAWAR at 8. Offset 0xC50 gives rel 0x48, so
  // the remainder 8 means LAWAR and the quotient 2 is the window; 0xC4C matches neither and is
  // refused.
  uint64_t rel = Offset - 0xC08;
  if (rel % 0x20 == 0)
    *IsLawar = false;
  else if (rel % 0x20 == 8)
    *IsLawar = true;
  else
    return false;
  *N = unsigned(rel / 0x20);
  return true;
}

// An offset that matches no register leaves Value as the caller set it. n and isLawar have no
// initial value and are read only after lawRegister returns true.
void memRead(void *Obj, vorn_MemTransaction *Mt) {
  CCSRGU *c = self(Obj);
  unsigned n;
  bool isLawar;
  switch (Mt->Offset) {
  case 0x000:
    Mt->Value = c->CCSRBAR;
    return;
  case 0x008:
    Mt->Value = c->ALTCBAR;
    return;
  case 0x010:
    Mt->Value = c->ALTCAR;
    return;
  case 0x020:
    Mt->Value = c->BPTR;
    return;
  default:
    if (lawRegister(Mt->Offset, &n, &isLawar))
      Mt->Value = isLawar ? c->LAWAR[n] : c->LAWBAR[n];
  }
}

// The base and the window registers have mapping side effects and go through their own functions;
// the other three are plain stores. Writes to unknown offsets are dropped without a message.
void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  CCSRGU *c = self(Obj);
  uint32_t v = uint32_t(Mt->Value);
  unsigned n;
  bool isLawar;
  switch (Mt->Offset) {
  case 0x000:
    relocate(c, v);
    return;
  case 0x008:
    c->ALTCBAR = v;
    return;
  case 0x010:
    c->ALTCAR = v;
    return;
  case 0x020:
    c->BPTR = v;
    return;
  default:
    if (!lawRegister(Mt->Offset, &n, &isLawar))
      return;
    if (isLawar)
      writeLawar(c, n, v);
    else
      writeLawbar(c, n, v);
  }
}

// Sets the register fields only and needs no connected memory space, which lets create call it on
// a new record.
void reset(void *Obj, int) {
  CCSRGU *c = self(Obj);
  c->CCSRBAR = ResetBase;
  c->ALTCBAR = c->ALTCAR = c->BPTR = 0;
  for (unsigned n = 0; n < WindowCount; ++n)
    c->LAWBAR[n] = c->LAWAR[n] = 0;
}

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  CCSRGU *c = newRecord<CCSRGU>();
  if (c)
    reset(c, 0);
  return c ? &c->Super : nullptr;
}

vorn_MemAccessIface AccessIface = {nullptr, memRead, memWrite, nullptr,
                                   nullptr, nullptr, nullptr};
vorn_ResetIface ResetIface = {reset};
vorn_DeviceIface DeviceIface = {reset, nullptr};

#define FIELD(Name) VORN_OFFSETOF(CCSRGU, Name)

void reference(vorn_Class *Cls, const char *Name, int Offset, int Count,
               const char *Doc) {
  vorn_addInterfaceReference(Cls, Name, Offset, "MemAccessIface", Count, 0,
                             nullptr, nullptr, Doc);
}

} // namespace

void init() {
  vorn_Class *cls = vorn_registerClass("CCSRGU", create, freeRecord);
  if (!cls)
    return;
  vorn_RegisterBank *bank = vorn_addRegisterBank(cls, "default");
  vorn_addRegister(bank, "CCSRBAR", FIELD(CCSRBAR), voTY_U32, 1, nullptr,
                   nullptr, "CCSRBAR register", 0x000, 0);
  vorn_addRegister(bank, "ALTCBAR", FIELD(ALTCBAR), voTY_U32, 1, nullptr,
                   nullptr, "ALTCBAR register", 0x008, 0);
  vorn_addRegister(bank, "ALTCAR", FIELD(ALTCAR), voTY_U32, 1, nullptr,
                   nullptr, "ALTCAR register", 0x010, 0);
  vorn_addRegister(bank, "BPTR", FIELD(BPTR), voTY_U32, 1, nullptr, nullptr,
                   "BPTR register", 0x020, 0);
  // Start and stride must match lawRegister: LAWBAR of window 3 lies at 0xC08 + 3 * 0x20 = 0xC68,
  // and LAWAR 8 bytes above it.
  vorn_addRegister(bank, "LAWBAR", FIELD(LAWBAR), voTY_U32, WindowCount,
                   lawbarProp, nullptr, "LAWBAR register", 0xC08, 0x20);
  vorn_addRegister(bank, "LAWAR", FIELD(LAWAR), voTY_U32, WindowCount,
                   lawarProp, nullptr, "LAWAR register", 0xC10, 0x20);

  reference(cls, "pci", FIELD(pci), 3, "PCI bridges");
  reference(cls, "elbc", FIELD(elbc), 1, "Enhanced local bus");
  reference(cls, "srio", FIELD(srio), 2, "SRIO");
  reference(cls, "ddr", FIELD(ddr), 1, "DDR memory controller");
  // These are the references that target can return for a window. The register blocks further down
  // are added without such a requirement.
  for (const char *name : {"pci", "elbc", "srio", "ddr"})
    vorn_requireInterface(cls, name, "MemAccessIface");
  vorn_addInterfaceReference(cls, "memSpace", FIELD(memSpace),
                             "vorn::MemorySpaceIface", 1, 0, nullptr, nullptr,
                             "Memory space");
  vorn_requireInterface(cls, "memSpace", "vorn::MemorySpaceIface");

  addRegisterBlockInterfaces(cls, &AccessIface, &ResetIface, &DeviceIface,
                             "Memory access interface", "Reset Interface",
                             "Device Interface");

  reference(cls, "localAccess", FIELD(localAccess), 1,
            "Reference to device itself");
  reference(cls, "ecmCtrl", FIELD(ecmCtrl), 1, "ECM registers");
  reference(cls, "ddrCtrl", FIELD(ddrCtrl), 1, "DDR registers.");
  reference(cls, "i2cCtrl", FIELD(i2cCtrl), 1, "I2C registers");
  reference(cls, "duartCtrl", FIELD(duartCtrl), 2, "DUART registers");
  reference(cls, "elbcCtrl", FIELD(elbcCtrl), 1, "eLBC registers");
  reference(cls, "espiCtrl", FIELD(espiCtrl), 1, "eSPI registers");
  reference(cls, "pcixCtrl", FIELD(pcixCtrl), 3, "PCIx registers");
  reference(cls, "dmaCtrl", FIELD(dmaCtrl), 2, "DMA registers");
  reference(cls, "gpioCtrl", FIELD(gpioCtrl), 1, "GPIO registers");
  reference(cls, "l2CacheCtrl", FIELD(l2CacheCtrl), 1, "L2 Cache regsiters");
  reference(cls, "usbCtrl", FIELD(usbCtrl), 1, "USB registers");
  reference(cls, "etsecCtrl", FIELD(etsecCtrl), 3, "eTSEC registers");
  reference(cls, "esdhcCtrl", FIELD(esdhcCtrl), 1, "eSDHC registers");
  reference(cls, "secCtrl", FIELD(secCtrl), 1, "SEC registers");
  reference(cls, "picCtrl", FIELD(picCtrl), 1, "PIC registers");
  reference(cls, "globalUtilitiesCtrl", FIELD(globalUtilitiesCtrl), 1,
            "Global utilities registers");
}

} // namespace ccsrgu
} // namespace p2020
} // namespace vorn
