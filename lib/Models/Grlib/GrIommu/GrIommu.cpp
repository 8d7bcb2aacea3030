//===- GrIommu.cpp - The GRIOMMU I/O memory management unit ---------------===//
//
// Up to 16 bus masters send their transactions to their own element of
// "IOMMUAccessIface". The unit checks each against the configuration of the
// master's group: it forwards it to "mem" unchanged (pass-through, or a page
// allowed by the access protection vector), with a translated address (IOMMU
// mode), or blocks it by setting the failed-access bit, recording it in the
// status and failing-access registers and raising its interrupt. Nothing is
// cached: every transaction reads the bit vector or the page table afresh,
// and the cache diagnostic and error-injection registers are storage only.
// The register block has three more windows guarded by the ASMP access
// control registers. The unit posts no events.
//
//===----------------------------------------------------------------------===//

#include "vorn/AmbaPnp.h"
#include "vorn/DeviceIface.h"
#include "vorn/Interfaces.h"
#include "vorn/IrqIface.h"
#include "vorn/Logging.h"
#include "vorn/MemAccess.h"
#include "vorn/MemTransaction.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/Registers.h"

#include <cstddef>
#include <string>

namespace vorn {
namespace griommu {
namespace {

// Decides for each bus transaction whether it reaches memory, and under which address. A
// transaction enters through its master's function table, which fixes the master number;
// transaction() turns that into a group through MasterConfig and GroupConfig and ends in forward()
// or block(). In between, checkAccess() fetches vector or table words through readWord(), which
// goes straight to the memory bus and is not itself checked. Software programs the same fields
// through memRead() and memWrite(), so a register change acts on the next transaction. Control is
// zero after creation and reset, so traffic passes unchecked until the enable bit is set.
constexpr unsigned Masters = 16;
// Group numbers come from a four-bit field of MasterConfig, so transaction() can index GroupConfig
// without a range check as long as there are 16 groups.
constexpr unsigned Groups = 16;

// Super has to stay the first member: create() hands out its address as the object, and self()
// casts that same address back to the whole structure.
struct GrIommu {
  vorn_Object Super;
  vorn_AhbPnp MasterPnp;
  vorn_AhbPnp SecondaryMasterPnp;
  vorn_AhbPnp SlavePnp;
  vorn_MemAccessIfaceRef Mem;        ///< "mem"
  vorn_IfaceRef Irq;                 ///< "irq", IrqCtrlIface
  vorn_IfaceRef DevicePnp[Masters];  ///< "devicePnp", ApbIface
  uint8_t ConfigInterrupt;           ///< "config.interrupt"
  // Filled by create(); neither a reset nor a bus write changes these words. They decide which
  // Control bits are writable and whether accesses are checked.
  uint32_t Capability[3];
  // Bits 1 and 2 select the check mode, bits 12 to 15 narrow the address comparison in IOMMU mode,
  // and bits 18 to 20 scale the page size.
  uint32_t Control;
  uint32_t TlbCacheFlush;
  uint32_t Status;
  uint32_t IrqMask;
  uint32_t FailingAccess;
  // Bits 12 to 31 are copied from the connected device's plug and play word and survive a reset;
  // software can write bits 0 to 4, of which the low four name the group.
  uint32_t MasterConfig[Masters];
  // Bit 0 makes the group active, bits 0 and 1 together make it pass-through, and the remaining
  // bits are the word-aligned address of its bit vector or page table.
  uint32_t GroupConfig[Groups];
  uint32_t DiagnosticCacheAccess;
  uint32_t DiagnosticCacheAccessData[8];
  uint32_t DiagnosticCacheAccessTag;
  uint32_t DataRamErrorInjection;
  uint32_t TagRamErrorInjection;
  // Element K guards window K for K from 1 to 3: bits 0 to 15 open the matching group registers,
  // bit 16 the interrupt mask, bit 17 the status and bit 18 the flush register.
  uint32_t AsmpAccessControl[4];
  bool IrqReported; ///< an unusable interrupt line was reported once
  bool MemReported; ///< an unconnected "mem" was reported once
};

GrIommu *self(void *Obj) { return static_cast<GrIommu *>(Obj); }

// control
constexpr uint32_t CtrlEnable = 1u << 0;
constexpr uint32_t CtrlGroupSelect = 1u << 4;
// When this is set, reads skip the group lookup altogether, so even a master in an inactive group
// can read.
constexpr uint32_t CtrlReadsUnchecked = 1u << 6;
// Without this bit the failing-access register keeps the first blocked access until the denied
// status bit is cleared.
constexpr uint32_t CtrlRecordEvery = 1u << 7;
// status and irqMask
constexpr uint32_t StatusDenied = 1u << 1;
constexpr uint32_t StatusFlushed = 0x0Cu;
// capbility[0]
constexpr uint32_t CapApv = 1u << 15;
constexpr uint32_t CapIommu = 1u << 31;
// Lets software scale the page size; without it Control bits 18 to 20 are not writable and pages
// stay at 4 KiB.
constexpr uint32_t CapPageSize = 1u << 19;
constexpr uint32_t CapControl17 = 1u << 8;

// --- Interrupt and memory ---------------------------------------------------

void raise(GrIommu *U) {
  auto *ctrl = static_cast<vorn_IrqCtrlIface *>(U->Irq.Iface);
  if (!U->Irq.Obj || !ctrl || !ctrl->raiseInterrupt) {
    // One flag covers both failure reasons, so a unit that keeps blocking does not flood the log.
    // writeInterrupt() clears it, so a newly chosen line can be reported again.
    if (!U->IrqReported)
      vorn_logSimError(U, "Interrupt %u not raised: irq is not connected",
                       unsigned(U->ConfigInterrupt));
    U->IrqReported = true;
    return;
  }
  if (U->ConfigInterrupt > 31) {
    if (!U->IrqReported)
      vorn_logSimError(U, "Interrupt %u not raised: lines go up to 31",
                       unsigned(U->ConfigInterrupt));
    U->IrqReported = true;
    return;
  }
  ctrl->raiseInterrupt(U->Irq.Obj, U->ConfigInterrupt);
}

/// The memory bus, or null (reported once) when it is not connected.
vorn_MemAccessIface *memory(GrIommu *U) {
  if (U->Mem.Obj && U->Mem.Iface)
    return U->Mem.Iface;
  if (!U->MemReported)
    vorn_logSimError(U, "mem is not connected: transactions fail");
  U->MemReported = true;
  return nullptr;
}

/// Reads a word of a bit vector or page table from "mem"; false on failure.
bool readWord(GrIommu *U, uint64_t Address, uint32_t &Word) {
  vorn_MemAccessIface *mem = memory(U);
  if (!mem || !mem->read)
    return false;
  // Zero-initialised so that the flags start clear; otherwise the failure test after the read
  // could see a stale bit.
  vorn_MemTransaction mt = {};
  mt.Va = mt.Pa = mt.Offset = Address;
  // The size is the base-two logarithm of the byte count, so 2 asks for a four-byte word.
  mt.Size = 2;
  mt.InitiatorType = voIT_Device;
  mt.Initiator = &U->Super;
  mem->read(U->Mem.Obj, &mt);
  if (mt.Flags & voMT_Failed)
    return false;
  // Word is assigned on success alone, so callers must test the result before they use it.
  Word = uint32_t(mt.Value);
  return true;
}

// --- Registers ----------------------------------------------------------------

void resetUnit(GrIommu *U) {
  // Clearing Control turns checking off, so after a reset transactions are forwarded until
  // software enables the unit again. Capability, IrqMask and the diagnostic data and tag words are
  // left as they are.
  U->Control = 0;
  U->TlbCacheFlush = 0;
  U->Status = 0;
  U->FailingAccess = 0;
  for (uint32_t &g : U->GroupConfig)
    g = 0;
  U->DataRamErrorInjection = 0;
  U->TagRamErrorInjection = 0;
  for (uint32_t &a : U->AsmpAccessControl)
    a = 0;
  // Drops the group number but keeps bits 12 to 31, which writeDevicePnp() copied at connection
  // time and a reset would not fetch again.
  for (uint32_t &m : U->MasterConfig)
    m &= 0xFFFFF000u;
  U->DiagnosticCacheAccess &= 0x0007FFFFu;
}

void flush(GrIommu *U, uint32_t Value) {
  if (Value & 3) {
    // The test needs the status from before the flush bits are set. From status 0 with mask 0x04
    // the XOR gives 0x0C and the interrupt goes out; a second flush finds 0x0C already set, the
    // XOR gives 0 and it stays quiet.
    if (U->IrqMask & (U->Status ^ StatusFlushed))
      raise(U);
    if ((Value & 2) && !(U->Control & CtrlGroupSelect))
      vorn_logTargetError(U, "Wrote 1 to FLUSH.GF, but CTRL.GS is 0. "
                             "Violation of specs.");
    U->Status |= StatusFlushed;
  }
  // The two command bits are not stored, so a read after this write shows them as zero.
  U->TlbCacheFlush = Value & 0xF0;
}

// Bits outside the writable mask keep their old value. The capability word set by create() has
// both options, so the mask grows from 0x1FFFF to 0x1FFFFF, and writing 0xFFFFFFFF over zero
// stores 0x001FFFFF.
void writeControl(GrIommu *U, uint32_t Value) {
  uint32_t writable = 0x0001FFFFu;
  if (U->Capability[0] & CapControl17)
    writable |= 1u << 17;
  if (U->Capability[0] & CapPageSize)
    writable |= 0x7u << 18;
  U->Control = (U->Control & ~writable) | (Value & writable);
}

// An access with an initiator comes from the simulated system and is logged as a target error; one
// without comes from the model side and is logged as a simulation error.
void unknown(GrIommu *U, const vorn_MemTransaction *Mt, uint32_t Off) {
  if (Mt->Initiator)
    vorn_logTargetError(U, "Unknown register at offset 0x%x", Off);
  else
    vorn_logSimError(U, "Unknown register at offset 0x%x accessed by model",
                     Off);
}

/// The register word of the main window at Off, or null.
uint32_t *mainRegister(GrIommu *U, uint32_t Off) {
  // Single registers are matched by exact offset, arrays by range further down. Offsets such as
  // 0x0C, 0x24 and 0xF0 match neither and give null.
  switch (Off) {
  case 0x00:
  case 0x04:
  case 0x08:
    return &U->Capability[Off / 4];
  case 0x10:
    return &U->Control;
  case 0x14:
    return &U->TlbCacheFlush;
  case 0x18:
    return &U->Status;
  case 0x1C:
    return &U->IrqMask;
  case 0x20:
    return &U->FailingAccess;
  case 0xC0:
    return &U->DiagnosticCacheAccess;
  case 0xE4:
    return &U->DiagnosticCacheAccessTag;
  case 0xE8:
    return &U->DataRamErrorInjection;
  case 0xEC:
    return &U->TagRamErrorInjection;
  default:
    break;
  }
  // The index is the distance from the start of the array in words: offset 0x4C gives (0x4C -
  // 0x40) / 4 = 3, the configuration of master 3.
  if (Off >= 0x40 && Off < 0x80)
    return &U->MasterConfig[(Off - 0x40) / 4];
  if (Off >= 0x80 && Off < 0xC0)
    return &U->GroupConfig[(Off - 0x80) / 4];
  if (Off >= 0xC4 && Off < 0xE4)
    return &U->DiagnosticCacheAccessData[(Off - 0xC4) / 4];
  if (Off >= 0x100 && Off < 0x110)
    return &U->AsmpAccessControl[(Off - 0x100) / 4];
  return nullptr;
}

// Registers with side effects or partly writable words are handled by offset; Reg, which must come
// from mainRegister() for the same offset, serves the plain stores at the end.
void writeMain(GrIommu *U, uint32_t Off, uint32_t Value, uint32_t *Reg) {
  switch (Off) {
  case 0x00:
  case 0x04:
  case 0x08:
    vorn_logTargetError(U, "Wrote CAP%u which is read-only", Off / 4);
    return;
  case 0x10:
    writeControl(U, Value);
    return;
  case 0x14:
    flush(U, Value);
    return;
  case 0x18:
    // Bits 0 and 4 take the written value, while bits 1, 2, 3 and 5 flip where a 1 is written, so
    // writing a 1 over a set bit clears it. Status 0x0E written with 0x02 becomes 0x0C, which also
    // lets block() raise its interrupt again.
    U->Status = (Value & 0x11u) | ((U->Status ^ Value) & 0x2Eu);
    return;
  case 0x1C:
    U->IrqMask = Value & 0x3F;
    return;
  case 0x20:
    vorn_logTargetError(U, "Wrote AHBFAS which is read-only");
    return;
  case 0xC0:
    // Bit 19 and bits 22 to 29 keep their old value; the written word supplies the others.
    U->DiagnosticCacheAccess =
        (U->DiagnosticCacheAccess & 0x3FC80000u) | (Value & ~0x3FC80000u);
    return;
  default:
    break;
  }
  // Software can move a master to another group, but it cannot alter the device identity held in
  // the upper bits.
  if (Off >= 0x40 && Off < 0x80)
    *Reg = (*Reg & ~0x1Fu) | (Value & 0x1Fu);
  else if (Off >= 0x100)
    *Reg = Value & 0x7FFFFu;
  else
    *Reg = Value;
}

/// The register of ASMP window K at Off (0 to 0xFFF) if the guard allows
/// it; null with the violation logged when it does not, null alone for an
/// offset that names no register of the window.
uint32_t *windowRegister(GrIommu *U, unsigned K, uint32_t Off, bool &Known) {
  // Set before the guard test, so a refusal returns null with Known still true and the caller does
  // not log it again as an unknown register.
  Known = true;
  uint32_t *reg = nullptr;
  unsigned bit = 0;
  if (Off == 0x14) {
    reg = &U->TlbCacheFlush;
    bit = 18;
  } else if (Off == 0x18) {
    reg = &U->Status;
    bit = 17;
  } else if (Off == 0x1C) {
    reg = &U->IrqMask;
    bit = 16;
  } else if (Off >= 0x80 && Off < 0xC0) {
    // The array index doubles as the permission bit. Offset 0x2088 arrives as K = 2 and Off =
    // 0x88, which gives 2: the access needs bit 2 of AsmpAccessControl[2] and reaches
    // GroupConfig[2].
    bit = (Off - 0x80) / 4;
    reg = &U->GroupConfig[bit];
  } else {
    Known = false;
    return nullptr;
  }
  // The guards are zero after a reset, so a window refuses its registers until software opens them
  // through the main window.
  if (!(U->AsmpAccessControl[K] & (1u << bit))) {
    vorn_logTargetError(U, "Violation of ASMP access control");
    return nullptr;
  }
  return reg;
}

// Stores into a register that windowRegister() has already let through, so the guard must be
// applied first. writeMain() and its side effects are not involved.
void writeWindow(unsigned K, uint32_t Off, uint32_t Value,
                 uint32_t *Reg) {
  if (Off == 0x14)
    *Reg = K == 1 ? Value & 0xFF : Value;
  else if (Off == 0x18)
    *Reg = (*Reg & 0x2Eu) ^ Value;
  else
    *Reg = Value;
}

// Alignment is judged on Pa while the register is later chosen from Offset, so a mapping must keep
// the low two bits of both equal.
bool wellFormed(GrIommu *U, const vorn_MemTransaction *Mt, bool Write) {
  if (Mt->Size == 2 && Mt->Pa % 4 == 0)
    return true;
  if (Write)
    vorn_logError(U, "register (offset = %d) written with invalid alignment / "
                     "size (%d)",
                  int(Mt->Offset), int(Mt->Size));
  else
    vorn_logError(U, "register (offset = %d) read of invalid algnment / size "
                     "(%d)",
                  int(Mt->Offset), int(Mt->Size));
  return false;
}

// Reading has no side effect on the unit: the value is copied from the field that mainRegister()
// or windowRegister() returns.
void memRead(void *Obj, vorn_MemTransaction *Mt) {
  GrIommu *u = self(Obj);
  Mt->Cycles = 0;
  if (!wellFormed(u, Mt, false)) {
    Mt->Value = 0;
    return;
  }
  uint32_t off = uint32_t(Mt->Offset);
  // The quotient picks a 4 KiB window and the remainder the register in it. Offset 0x3018 gives
  // window 3 and register 0x18; anything from 0x4000 up is unknown.
  unsigned k = off / 0x1000;
  if (k >= 1 && k <= 3) {
    bool known;
    uint32_t *reg = windowRegister(u, k, off & 0xFFF, known);
    if (reg)
      Mt->Value = *reg;
    else if (!known) {
      unknown(u, Mt, off);
      Mt->Value = 0;
    }
    return;
  }
  uint32_t *reg = k == 0 ? mainRegister(u, off) : nullptr;
  if (!reg) {
    unknown(u, Mt, off);
    Mt->Value = 0;
    return;
  }
  Mt->Value = *reg;
}

// Splits the offset as memRead() does, but the windows follow different store rules: writeMain()
// for the main one, writeWindow() for the three guarded ones.
void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  GrIommu *u = self(Obj);
  Mt->Cycles = 0;
  if (!wellFormed(u, Mt, true))
    return;
  uint32_t off = uint32_t(Mt->Offset);
  uint32_t value = uint32_t(Mt->Value);
  unsigned k = off / 0x1000;
  if (k >= 1 && k <= 3) {
    bool known;
    uint32_t *reg = windowRegister(u, k, off & 0xFFF, known);
    if (reg)
      writeWindow(k, off & 0xFFF, value, reg);
    else if (!known)
      unknown(u, Mt, off);
    return;
  }
  uint32_t *reg = k == 0 ? mainRegister(u, off) : nullptr;
  if (!reg) {
    unknown(u, Mt, off);
    return;
  }
  writeMain(u, off, value, reg);
}

vorn_MemAccessCapabilities Caps = {0x0440, 0, voMK_MMIO, voME_BigEndian};
const vorn_MemAccessCapabilities *caps(void *) { return &Caps; }

// --- Transaction check -----------------------------------------------------------

/// Checks the access of group G; false when it is blocked. In IOMMU mode a
/// granted or a refused but valid translation rewrites the address.
bool checkAccess(GrIommu *U, unsigned Group, uint32_t G,
                 vorn_MemTransaction *Mt, bool Write) {
  uint32_t cap = U->Capability[0];
  if (!(cap & (CapIommu | CapApv))) {
    vorn_logTrace(U, "Capabilities does not enable APV or IOMMU");
    return true;
  }
  vorn_logTrace(U, "Capabilities enable APV or IOMMU");
  // The smallest page is 4 KiB. A scale of 3 in Control shifts the mask to 0xFFFF8000, so pages
  // become 32 KiB and pageShift becomes 15.
  uint32_t pageMask = 0xFFFFF000u;
  if (cap & CapPageSize)
    pageMask <<= (U->Control >> 18) & 7;
  unsigned pageShift = unsigned(__builtin_ctz(pageMask));
  uint32_t base = G & 0xFFFFFFFCu;
  switch ((U->Control >> 1) & 3) {
  case 0: {
    uint32_t pa = uint32_t(Mt->Pa);
    vorn_logTrace(U, "APV check access for group: %u, pa: %x", Group, pa);
    // The vector holds one bit per page, most significant bit first. With 4 KiB pages, address
    // 0x40025000 is page 0x40025: word 0x2001 at base + 0x8004, and bit 31 - 5 = 26 in that word.
    uint32_t page = (pa & pageMask) >> pageShift;
    uint32_t word = 0;
    if (!readWord(U, uint64_t(base) + 4ull * (page / 32), word))
      return true;
    unsigned bit = 31 - page % 32;
    unsigned set = (word >> bit) & 1;
    vorn_logInfo(U, "checking bit for group: %d, pa: %x -> %x, %u, %u",
                 int(Group), pa, word, bit, set);
    // A set bit forbids the page and a clear bit allows it, so a vector of zeros blocks nothing.
    return !set;
  }
  case 1: {
    vorn_logTrace(U, "IOMMU mode check access");
    uint32_t va = uint32_t(Mt->Va);
    // Each step of the field drops one of the compared top address bits. A field of 0 compares the
    // top eight with Capability[2], a field of 4 gives 0xF0000000, and from 8 up the mask is zero
    // and any address matches.
    uint32_t tmask = uint32_t(0xFF000000u << ((U->Control >> 12) & 0xF));
    if ((va & tmask) != (U->Capability[2] & tmask)) {
      vorn_logError(U, "TMASK not matched");
      return false;
    }
    uint32_t page = (va & pageMask) >> pageShift;
    // The sum is made in 64 bits, so a table near the top of the 32-bit space does not wrap to
    // address zero. For address 0xFF003010 and 4 KiB pages the page is 0xFF003 and the entry lies
    // at base + 0x3FC00C.
    uint64_t entryAddress = uint64_t(base) + 4ull * page;
    uint32_t entry = 0;
    if (!readWord(U, entryAddress, entry)) {
      vorn_logError(U, "Failed reading page table entry from 0x%.8x",
                    unsigned(entryAddress));
      return false;
    }
    // Entry bits 8 to 31 become physical address bits 12 to 35. Entry 0x04000006 with page offset
    // 0x010 gives 0x40000010. For larger pages, entry bits that fall inside the page offset are
    // ORed with it and so must be zero.
    uint64_t pa = uint64_t(entry & 0xFFFFFF00u) << 4 | (va & ~pageMask);
    // The address is replaced before the flags of the entry are tested, so a refused access also
    // carries the new one. Va stays as it was, and block() relies on that.
    Mt->Pa = Mt->Offset = pa;
    if (!(entry & 2)) {
      vorn_logError(U, "Protection word not valid, transaction inhibited");
      return false;
    }
    // Bit 2 matters to writes alone; for a read a valid entry is enough.
    if (Write && !(entry & 4)) {
      vorn_logError(U, "Transaction is write, but region not writable");
      return false;
    }
    return true;
  }
  default:
    vorn_logWarning(U, "Unknown mode select");
    return true;
  }
}

// The denied status bit works as a latch. The interrupt goes out when it changes from clear to
// set, so further blocked accesses stay quiet until it is cleared.
void block(GrIommu *U, unsigned Master, vorn_MemTransaction *Mt, bool Write) {
  vorn_logInfo(U, "block transaction isWrite = %u", unsigned(Write));
  Mt->Flags |= voMT_Failed;
  bool first = !(U->Status & StatusDenied);
  U->Status |= StatusDenied;
  // Packs the address, the direction and the master into one word: master 3 writing to 0x40001234
  // gives 0x40001220 | 3 | 0x10 = 0x40001233. The address loses its low five bits to make room.
  if ((U->Control & CtrlRecordEvery) || first)
    U->FailingAccess = (uint32_t(Mt->Va) & 0xFFFFFFE0u) | Master |
                       (Write ? 0x10u : 0u);
  if (first && (U->IrqMask & StatusDenied))
    raise(U);
}

// Passes on the master's own transaction object, so whatever the bus writes into it reaches the
// master directly. Without a bus or a handler nobody would answer, so the failed flag is set here.
void forward(GrIommu *U, vorn_MemTransaction *Mt, bool Write) {
  vorn_MemAccessIface *mem = memory(U);
  void (*op)(void *, vorn_MemTransaction *) =
      mem ? (Write ? mem->write : mem->read) : nullptr;
  if (!op) {
    Mt->Flags |= voMT_Failed;
    return;
  }
  op(U->Mem.Obj, Mt);
}

void transaction(GrIommu *U, unsigned Master, vorn_MemTransaction *Mt,
                 bool Write) {
  if (!(U->Control & CtrlEnable) ||
      (!Write && (U->Control & CtrlReadsUnchecked))) {
    forward(U, Mt, Write);
    return;
  }
  unsigned group = U->MasterConfig[Master] & 0xF;
  uint32_t g = U->GroupConfig[group];
  // Flag value 3 must be tested first, because it also has bit 0 set and would otherwise be
  // checked like an active group. Values 0 and 2 are then blocked, and 1 goes on to checkAccess().
  if ((g & 3) == 3) {
    vorn_logTrace(U, "Group %u is pass through", group);
    forward(U, Mt, Write);
    return;
  }
  if (!(g & 1)) {
    vorn_logError(U, "Inactive group, blocking");
    block(U, Master, Mt, Write);
    return;
  }
  vorn_logTrace(U, "Active, not pass through");
  if (checkAccess(U, group, g, Mt, Write)) {
    vorn_logTrace(U, "Access granted");
    forward(U, Mt, Write);
    return;
  }
  vorn_logError(U, Write ? "Write is inhibited" : "Read is inhibited");
  block(U, Master, Mt, Write);
}

// The callback receives the object but not the array element it was called through, so the master
// number is fixed at compile time.
template <unsigned M> void iommuRead(void *Obj, vorn_MemTransaction *Mt) {
  transaction(self(Obj), M, Mt, false);
}
template <unsigned M> void iommuWrite(void *Obj, vorn_MemTransaction *Mt) {
  transaction(self(Obj), M, Mt, true);
}

template <unsigned M> constexpr vorn_MemAccessIface accessTable() {
  return {nullptr, iommuRead<M>, iommuWrite<M>, nullptr,
          nullptr, nullptr,      nullptr};
}
// The position in this array must equal the template argument. A swapped pair would apply another
// master's group and record the wrong master number.
vorn_MemAccessIface AccessTables[Masters] = {
    accessTable<0>(),  accessTable<1>(),  accessTable<2>(),  accessTable<3>(),
    accessTable<4>(),  accessTable<5>(),  accessTable<6>(),  accessTable<7>(),
    accessTable<8>(),  accessTable<9>(),  accessTable<10>(), accessTable<11>(),
    accessTable<12>(), accessTable<13>(), accessTable<14>(), accessTable<15>()};

// --- Device, reset and plug and play ------------------------------------------------

void reset(void *Obj, int) { resetUnit(self(Obj)); }

// Replaces the top twelve bits and keeps the rest: mapping at 0x80A00000 turns the initial
// 0x0000FFF3 into 0x80A0FFF3. Neither the secondary nor the slave record follows.
void mapDevice(void *Obj, uint64_t Address, uint64_t) {
  uint32_t &bar = self(Obj)->MasterPnp.Bar[0];
  bar = (bar & 0x000FFFFFu) | (uint32_t(Address) & 0xFFF00000u);
}

// Gives out the live record, so a holder of the pointer sees later changes of the interrupt or
// base address without asking again.
vorn_AhbPnp *masterPnp(void *Obj) { return &self(Obj)->MasterPnp; }
vorn_AhbPnp *secondaryPnp(void *Obj) { return &self(Obj)->SecondaryMasterPnp; }
vorn_AhbPnp *slavePnp(void *Obj) { return &self(Obj)->SlavePnp; }

vorn_MemAccessIface RegisterTable = {nullptr, memRead, memWrite, nullptr,
                                     nullptr, caps,    nullptr};
vorn_DeviceIface DeviceTable = {reset, mapDevice};
vorn_ResetIface ResetTable = {reset};
vorn_AhbIface MasterTables[2] = {{masterPnp}, {secondaryPnp}};
vorn_AhbIface SlaveTable = {slavePnp};

void writeInterrupt(void *Obj, vorn_Propval Val, int) {
  GrIommu *u = self(Obj);
  unsigned line = Val.u8;
  if (line > 31) {
    vorn_logConfigError(u, "Interrupt %u refused: the irq field holds 0 to 31",
                        line);
    return;
  }
  u->ConfigInterrupt = uint8_t(line);
  u->IrqReported = false;
  u->MasterPnp.Ident = (u->MasterPnp.Ident & ~0x1Fu) | line;
}

// Takes a snapshot of the device's identity when it is connected; a later change in the device's
// own record is not followed. The low twelve bits, with the group, are preserved.
void writeDevicePnp(void *Obj, vorn_Propval Val, int Idx) {
  GrIommu *u = self(Obj);
  if (Idx < 0 || unsigned(Idx) >= Masters)
    return;
  // Stored before the reference is tested, so an empty one also takes effect; the identity copied
  // earlier then stays in MasterConfig.
  u->DevicePnp[Idx] = Val.IfaceRef;
  auto *apb = static_cast<vorn_ApbIface *>(Val.IfaceRef.Iface);
  if (!Val.IfaceRef.Obj || !apb || !apb->getApbPnp)
    return;
  const vorn_ApbPnp *pnp = apb->getApbPnp(Val.IfaceRef.Obj);
  if (pnp)
    u->MasterConfig[Idx] =
        (pnp->Config & 0xFFFFF000u) | (u->MasterConfig[Idx] & 0xFFFu);
}

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  // Value-initialisation zeroes the whole structure, so the lines below need to set just the
  // non-zero defaults.
  GrIommu *u = new GrIommu();
  // The low five bits hold 31 and must agree with the ConfigInterrupt default below.
  u->MasterPnp.Ident = 0x0104F01Fu;
  u->MasterPnp.Bar[0] = 0x0000FFF3u;
  u->SecondaryMasterPnp.Ident = 0x0101001Fu;
  u->SecondaryMasterPnp.Bar[0] = 0x0000FFF3u;
  u->ConfigInterrupt = 31;
  // Bits 31, 19, 15 and 8 are set, so both check modes, the page scale and Control bit 17 are
  // available by default.
  u->Capability[0] = 0xE04BE17Au;
  u->Capability[1] = 0x00010B45u;
  u->Capability[2] = 0xFF001145u;
  return &u->Super;
}

void dispose(void *Obj) { delete self(Obj); }

} // namespace
} // namespace griommu
} // namespace vorn

#define FIELD(f) VORN_OFFSETOF(vorn::griommu::GrIommu, f)

void vorn_pluginInit(void) {
  using namespace vorn::griommu;
  vorn_Class *cls = vorn_registerClass("GRIOMMU", create, dispose);
  if (!cls)
    return;
  struct Pnp {
    const char *Prefix;
    int Field;
  };
  const Pnp records[] = {{"masterPnp", FIELD(MasterPnp)},
                         {"secondaryMasterPnp", FIELD(SecondaryMasterPnp)},
                         {"slavePnp", FIELD(SlavePnp)}};
  // The added distances mirror the layout of vorn_AhbPnp: one identification word, three user
  // words from byte 4 and four base address words from byte 16. If that layout changes, these
  // properties point at the wrong words.
  for (const Pnp &p : records) {
    std::string prefix = p.Prefix;
    vorn_addProperty(cls, (prefix + ".ident").c_str(), p.Field, voTY_U32, 1,
                     nullptr, nullptr, "AMBA plug and play config word");
    vorn_addProperty(cls, (prefix + ".user").c_str(), p.Field + 4, voTY_U32, 3,
                     nullptr, nullptr, "AMBA plug and play user words");
    vorn_addProperty(cls, (prefix + ".bar").c_str(), p.Field + 16, voTY_U32, 4,
                     nullptr, nullptr,
                     "AMBA plug and play base address register");
  }
  // Needs a writer, because a plain store would leave the plug and play word with the old number.
  vorn_addProperty(cls, "config.interrupt", FIELD(ConfigInterrupt), voTY_U8, 1,
                   writeInterrupt, nullptr, "Interrupt number");

  vorn_RegisterBank *bank = vorn_addRegisterBank(cls, "default");
  struct Reg {
    const char *Name, *Doc;
    int Field;
    uint32_t Offset;
    int Count;
  };
  // Offsets and counts repeat what mainRegister() decodes, so a register that is added or moved
  // has to change in both places.
  const Reg regs[] = {
      {"capbility", "Capability register", FIELD(Capability), 0x00, 3},
      {"control", "Control register", FIELD(Control), 0x10, 1},
      {"tlbCacheFlush", "TLB/cache flush register", FIELD(TlbCacheFlush), 0x14,
       1},
      {"status", "Status register", FIELD(Status), 0x18, 1},
      {"irqMask", "Interrupt mask register", FIELD(IrqMask), 0x1C, 1},
      {"abhFailingAccess", "AHB failing access register", FIELD(FailingAccess),
       0x20, 1},
      {"masterConfig", "Master config register", FIELD(MasterConfig), 0x40,
       int(Masters)},
      {"groupConfig", "Group config register", FIELD(GroupConfig), 0x80,
       int(Groups)},
      {"diagnosticCacheAccess", "Diagnostic cache access register",
       FIELD(DiagnosticCacheAccess), 0xC0, 1},
      {"diagnosticCacheAccessData", "Diagnostic cache access data register",
       FIELD(DiagnosticCacheAccessData), 0xC4, 8},
      {"diagnosticCacheAccessTag", "Diagnostic cache access tag register",
       FIELD(DiagnosticCacheAccessTag), 0xE4, 1},
      {"dataRamErrorInjection", "Data RAM error injection register",
       FIELD(DataRamErrorInjection), 0xE8, 1},
      {"tagRamErrorInjection", "Tag RAM error injection register",
       FIELD(TagRamErrorInjection), 0xEC, 1},
      {"asmpAccessControl", "ASMP access control register",
       FIELD(AsmpAccessControl), 0x100, 4},
  };
  for (const Reg &r : regs)
    vorn_addRegisterWithFields(bank, r.Name, uint32_t(r.Field), voTY_U32,
                               r.Count, nullptr, nullptr, r.Doc, r.Offset, 4,
                               nullptr);

  vorn_addInterfaceReference(cls, "mem", FIELD(Mem), "MemAccessIface", 1, 0,
                             nullptr, nullptr, "Main memory bus");
  vorn_addInterfaceReference(cls, "devicePnp", FIELD(DevicePnp), "ApbIface",
                             int(Masters), 0, writeDevicePnp, nullptr,
                             "Devices under IOMMU control");
  vorn_addInterfaceReference(cls, "irq", FIELD(Irq), "IrqCtrlIface", 1, 0,
                             nullptr, nullptr, "Interrupt controller");

  vorn_addInterface(cls, "MemAccessIface", "MemAccessIface", &RegisterTable, 0,
                    "Memory access interface (registers)");
  vorn_addInterface(cls, "DeviceIface", "DeviceIface", &DeviceTable, 0,
                    "Device interface.");
  vorn_addInterfaceArray(cls, "MasterAhbIface", "AhbIface", MasterTables, 2,
                         sizeof(vorn_AhbIface), "Master AHB interfaces");
  vorn_addInterface(cls, "SlaveAhbIface", "AhbIface", &SlaveTable, 0,
                    "AHB slave interface");
  vorn_addInterface(cls, "ResetIface", "ResetIface", &ResetTable, 0,
                    "Reset interface");
  vorn_addInterfaceArray(cls, "IOMMUAccessIface", "MemAccessIface",
                         AccessTables, Masters, sizeof(vorn_MemAccessIface),
                         "IOMMU memory access interfaces");
}

#undef FIELD
