//===- PCIe.cpp - PCI Express controller: registers and windows -------------===//
//
// Processor accesses routed to the outbound interface go through the first
// matching outbound window (1 to 4, else window 0) to PCI memory, I/O,
// configuration or messages; accesses from the PCI side go through the
// inbound windows to the processor's memory. Translations of outbound
// pages are cached; every write that changes a window or its translation
// empties the cache. Windows match the transaction's physical address
// (Pa), wherever the decoder mapped the interface.
//
//===----------------------------------------------------------------------===//

#include "PCIe.h"

#include "vorn/CmdArg.h"
#include "vorn/Commands.h"
#include "vorn/Cpu.h"
#include "vorn/CpuAccess.h"
#include "vorn/Memory/MemorySpace.h"

#include <cstddef>
#include <cstring>

namespace vorn {
namespace p2020 {
namespace pcie {

// Implements the register block of the controller and both address paths on one PCIe record.
// Register accesses are sorted into plain words, registers with side effects and window registers;
// the writers of outbound windows check for overlap and empty the page cache that outboundWindow
// fills. An outbound access picks a window, takes the transaction type from its attributes, and is
// then forwarded, run as a configuration cycle or handled as a message. Inbound accesses are
// matched, translated and forwarded to processorMem. Errors are collected by setError, which can
// raise the internal interrupt.
void raiseInternal(PCIe *P) { raiseIrq(P->irqCtrl, P->internalInterrupt); }

// B counts from the least significant bit. An error whose bit is set in PEX_ERR_DISR leaves no
// record and raises no interrupt.
void setError(PCIe *P, unsigned B) {
  uint32_t bit = 1u << B;
  if (P->PEX_ERR_DISR & bit)
    return;
  // Bit 0 marks a repeated error: with B = 4, the first call gives 0x10 and the second 0x11. The
  // test must come before the bit is set below, or the first error would already count as a
  // repeat.
  if ((P->PEX_ERR_DR & bit) && !(P->PEX_ERR_DISR & 1))
    P->PEX_ERR_DR |= 1;
  P->PEX_ERR_DR |= bit;
  // Depends on the enable bit alone, so a repeat of an error already recorded raises the interrupt
  // again.
  if (P->PEX_ERR_EN & bit)
    raiseInternal(P);
}

namespace {

// The enable bit has the same place in outbound and inbound attributes.
constexpr uint32_t WindowEnable = 0x80000000;

uint32_t sizeCode(uint32_t Attr) { return Attr & 0x3F; }
// The size is 2 to the power of code + 1: code 11 gives 4 KiB and code 0x23 gives 64 GiB.
uint64_t windowSize(uint32_t Attr) { return uint64_t(2) << sizeCode(Attr); }
uint32_t readType(uint32_t Attr) { return (Attr >> 16) & 0xF; }
uint32_t writeType(uint32_t Attr) { return (Attr >> 12) & 0xF; }

// Builds a 48-bit address: PEXOTAR supplies bits 12 to 43 and the low four bits of PEXOTEAR supply
// bits 44 to 47. PEXOTEAR = 1 with PEXOTAR = 0x80000 gives 0x100080000000.
uint64_t translationBase(const PCIe *P, unsigned N) {
  return (uint64_t(P->PEXOTEAR[N] & 0xF) << 44) + (uint64_t(P->PEXOTAR[N]) << 12);
}
// Window 0 has no base of its own, so its stored PEXOWBAR is never consulted.
uint64_t outboundBase(const PCIe *P, unsigned N) {
  return N == 0 ? 0 : uint64_t(P->PEXOWBAR[N]) << 12;
}
uint64_t inboundBase(const PCIe *P, unsigned K) {
  return (uint64_t(P->PEXIWBEAR[K] & 0xF) << 44) +
         (uint64_t(P->PEXIWBAR[K]) << 12);
}
// Counts in units of 256 bytes and is kept to 32 bits, so the top eight bits of PEXITAR are lost:
// 0x00FFE000 gives 0xFFE00000.
uint64_t inboundOffset(const PCIe *P, unsigned K) {
  return (uint64_t(P->PEXITAR[K]) * 256) & 0xFFFFFFFFu;
}

// 0xFFFFFFFF in Window marks an empty entry. Page and Translated keep their old contents, so a
// lookup has to test Window as well as Page.
void clearCache(CacheEntry (&Cache)[8]) {
  for (CacheEntry &c : Cache)
    c.Window = 0xFFFFFFFF;
}

/// True when [S, E] meets the translated range of an enabled window 1 to 4
/// other than N.
bool crosses(const PCIe *P, unsigned N, uint64_t S, uint64_t E) {
  // Starts at 1 because window 0 takes whatever the others leave and is not counted as a
  // collision.
  for (unsigned k = 1; k < OutboundWindows; ++k) {
    if (k == N || !(P->PEXOWAR[k] & WindowEnable))
      continue;
    uint64_t lo = translationBase(P, k), hi = lo + windowSize(P->PEXOWAR[k]);
    if ((S >= lo && S < hi) || (E >= lo && E < hi))
      return true;
  }
  return false;
}

// E is inclusive, hence the minus one: a 4 KiB window at 0x80000000 ends at 0x80000FFF and does
// not collide with one starting at 0x80001000.
bool crossesAt(const PCIe *P, unsigned N, uint64_t Ta, uint32_t Attr) {
  return crosses(P, N, Ta, Ta + windowSize(Attr) - 1);
}

// Only records and logs the error. Clearing the enable bit is left to the caller, which must do it
// for the message to be true.
void crossing(PCIe *P, unsigned N) {
  setError(P, ErrAtmuCrossing);
  vorn_logError(P, "Outbound ATMU crossing, window #%d is disabled", int(N));
}

const char *typeName(uint32_t T, bool Write) {
  switch (T) {
  case 2: return Write ? "config write" : "config read";
  case 4: return Write ? "memory write" : "memory read";
  case 5: return Write ? "message write" : "unknown";
  case 8: return Write ? "unknown" : "io read";
  default: return "unknown";
  }
}

/// Diagnostics only: nothing is mapped.
void checkWindowUse(PCIe *P, unsigned N) {
  uint32_t attr = P->PEXOWAR[N];
  uint64_t base = translationBase(P, N), size = windowSize(attr);
  uint32_t rt = readType(attr), wt = writeType(attr);
  // Read and write types are independent fields, so more than one of the blocks below can apply to
  // the same window.
  if (rt == 2 || wt == 2) {
    if (P->isEPMode)
      vorn_logDebugFunc(P, "Outbound configuration read/write in EP mode are "
                           "not supported");
    else
      vorn_logDebugFunc(P,
                        "Config access mapped with baseAdress = 0x%lx with "
                        "windowSize = %lu",
                        (unsigned long)base, (unsigned long)size);
  }
  if (rt == 4 || wt == 4) {
    if (P->pciMem.Obj)
      vorn_logDebugFunc(P,
                        "Local memory window mapped with baseAdress = 0x%lx "
                        "with windowSize = %lu",
                        (unsigned long)base, (unsigned long)size);
    else
      vorn_logConfigError(P, "no pci memory space attached for window %d",
                          int(N));
  }
  if (rt == 8 || wt == 8) {
    if (P->isEPMode)
      vorn_logDebugFunc(P, "Outbound IO read/write in EP mode are not "
                           "supported");
    else if (P->ioMem.Obj)
      vorn_logDebugFunc(P,
                        "IO memory window mapped with baseAdress = 0x%lx with "
                        "windowSize = %lu",
                        (unsigned long)base, (unsigned long)size);
    else
      vorn_logConfigError(P, "no io memory space attached");
  }
  if (wt == 5 && P->isEPMode)
    vorn_logDebugFunc(P, "Outbound message write in EP mode are not supported");
}

void writeOwar(PCIe *P, unsigned N, uint32_t V) {
  // Done before the comparison with the old value, so even a write that changes nothing empties
  // the cache.
  clearCache(P->Outbound);
  // Window 0 is the fallback for addresses no other window takes, so software cannot turn it off
  // by this write.
  if (N == 0)
    V |= WindowEnable;
  vorn_logTrace(P,
                "Writing outbound window %d attributes: %.8x\n\tenabled: "
                "%u\n\trelaxed ordering enable: %u\n\tno snoop: %u\n\tread "
                "transaction type: %x %s\n\twrite transaction type: %x "
                "%s\n\toutbound window size: 0x%x 0x%lx B",
                int(N), V, V >> 31, (V >> 28) & 1, (V >> 27) & 1, readType(V),
                typeName(readType(V), false), writeType(V),
                typeName(writeType(V), true), sizeCode(V),
                (unsigned long)windowSize(V));
  uint32_t old = P->PEXOWAR[N];
  if (V == old)
    return;
  bool enabled = V & WindowEnable, wasEnabled = old & WindowEnable;
  // Overlap can only arise here when the window becomes active or changes size. A change of
  // transaction type alone skips the check and is stored further down.
  if (enabled && (!wasEnabled || sizeCode(V) != sizeCode(old))) {
    if (crossesAt(P, N, translationBase(P, N), V)) {
      crossing(P, N);
      // The new attributes are kept without the enable bit, so the window stays out of use until
      // an attribute write enables it again.
      P->PEXOWAR[N] = V & ~WindowEnable;
      return;
    }
    P->PEXOWAR[N] = V;
    checkWindowUse(P, N);
    return;
  }
  P->PEXOWAR[N] = V;
  if (wasEnabled && !enabled)
    vorn_logTrace(P, "Window %d is disabled", int(N));
}

void writeOwbar(PCIe *P, unsigned N, uint32_t V) {
  // Window 0 starts at address 0, so the write is logged and not stored.
  if (N == 0) {
    vorn_logTargetInfo(P, "Write PEXOWBAR0: %x", V);
    return;
  }
  vorn_logTrace(P, "Writing outbound window %d base address: %.8x", int(N), V);
  clearCache(P->Outbound);
  // A disabled window takes part in no translation, so its base is stored unchecked; the overlap
  // check runs when it is enabled.
  if (V == P->PEXOWBAR[N] || !(P->PEXOWAR[N] & WindowEnable)) {
    P->PEXOWBAR[N] = V;
    return;
  }
  if (crossesAt(P, N, translationBase(P, N), P->PEXOWAR[N])) {
    crossing(P, N);
    // A collision costs the window its enable bit, but the new base is still stored.
    P->PEXOWAR[N] &= ~WindowEnable;
    P->PEXOWBAR[N] = V;
    return;
  }
  P->PEXOWBAR[N] = V;
  checkWindowUse(P, N);
}

/// PEXOTAR (Extended false) or PEXOTEAR (true) of window N.
void writeTranslation(PCIe *P, unsigned N, uint32_t V, bool Extended) {
  // A reference, so one body serves both halves of the translation address.
  uint32_t &reg = Extended ? P->PEXOTEAR[N] : P->PEXOTAR[N];
  clearCache(P->Outbound);
  if ((P->PEXOWAR[N] & WindowEnable) && V != reg) {
    // translationBase reads the registers, so V is put in place for one call to combine it with
    // the other half. The old value then returns, and the final assignment stores V on every path.
    uint32_t saved = reg;
    reg = V;
    uint64_t ta = translationBase(P, N);
    reg = saved;
    if (crossesAt(P, N, ta, P->PEXOWAR[N])) {
      crossing(P, N);
      // Only the enable bit goes; V is stored below even after a collision.
      P->PEXOWAR[N] &= ~WindowEnable;
    }
  }
  reg = V;
}

// Gives messages only. The callers store their value whatever is found here.
void checkInbound(PCIe *P, unsigned K, uint32_t Attr) {
  // Code 11 is 4 KiB, so the message covers windows of that size and smaller.
  if (sizeCode(Attr) <= 11)
    vorn_logError(P, "Wrong window size");
  // The same field value that inboundWindow demands; a window with another value here never
  // matches an inbound access.
  if (((Attr >> 20) & 0xF) == 0xF) {
    if (P->pciMem.Obj)
      vorn_logTrace(P,
                    "Mapping to local memory space with pci address = 0x%lx, "
                    "and size = %lu",
                    (unsigned long)inboundBase(P, K),
                    (unsigned long)windowSize(Attr));
    else
      vorn_logWarning(P, "No pci memory space attached for in window %d",
                      int(K + 1));
  }
}

void writeIwar(PCIe *P, unsigned K, uint32_t V) {
  clearCache(P->Inbound);
  uint32_t old = P->PEXIWAR[K];
  if (V != old) {
    bool enabled = V & WindowEnable, wasEnabled = old & WindowEnable;
    // Mirrors writeOwar: the check is made on enabling or on a change of size, not for other
    // attribute changes. No overlap test is made between inbound windows.
    if (enabled && (!wasEnabled || sizeCode(V) != sizeCode(old)))
      checkInbound(P, K, V);
    else if (wasEnabled && !enabled)
      vorn_logTrace(P, "Inbound window %d is disabled", int(K + 1));
  }
  P->PEXIWAR[K] = V;
}

void writeItar(PCIe *P, unsigned K, uint32_t V) {
  clearCache(P->Inbound);
  // In this mode the old translation stays in the register, though the cache has been emptied.
  if (P->isEPMode) {
    vorn_logDebugFunc(P, "Inbound windows are implemented only in RC-mode");
    return;
  }
  P->PEXITAR[K] = V;
}

void writeIwbar(PCIe *P, unsigned K, uint32_t V) {
  vorn_logTrace(P, "writing inbound address %d %x", int(K + 1), V);
  clearCache(P->Inbound);
  P->PEXIWBAR[K] = V;
}

void writeIwbear(PCIe *P, unsigned K, uint32_t V) {
  vorn_logTrace(P, "writing inbound extended address %d %x", int(K + 1), V);
  clearCache(P->Inbound);
  if (V != P->PEXIWBEAR[K] && (P->PEXIWAR[K] & WindowEnable)) {
    // Stored ahead of the call because checkInbound reports the address that inboundBase computes
    // from the registers.
    P->PEXIWBEAR[K] = V;
    checkInbound(P, K, P->PEXIWAR[K]);
  }
  P->PEXIWBEAR[K] = V;
}

// --- Register block -----------------------------------------------------

/// Inbound window k (0 to 2) of an ITAR, IWBAR, IWBEAR or IWAR offset.
bool inboundRegister(uint32_t Off, unsigned &K, uint32_t &Reg) {
  // The three groups of 0x20 bytes run downwards: 0xDA0 is k = 2, 0xDC0 is k = 1 and 0xDE0 is k =
  // 0. Offset 0xDD0 therefore gives k = 1 and Reg = 0x10, the attributes.
  if (Off < 0xDA0 || Off >= 0xE00)
    return false;
  K = 2 - (Off - 0xDA0) / 0x20;
  Reg = (Off - 0xDA0) % 0x20;
  // The extended base exists for k = 1 and 2 only, so 0xDEC is an unknown offset. On a false
  // return K and Reg may already have been changed and must not be used.
  return Reg == 0x00 || Reg == 0x08 || Reg == 0x10 ||
         (Reg == 0x0C && K != 0);
}

// Registers whose reads and writes do nothing beyond moving the word. Null means that the caller
// has to try the special cases, not that the offset is unknown.
uint32_t *plainRegister(PCIe *P, uint32_t Off) {
  switch (Off) {
  case 0x000: return &P->PEX_CONFIG_ADDR;
  case 0x00C: return &P->PEX_OTB_CPL_TOR;
  case 0x010: return &P->PEX_CONF_RTY_TOR;
  case 0x014: return &P->PEX_CONFIG;
  case 0x024: return &P->PEX_PME_MES_DISR;
  case 0x028: return &P->PEX_PME_MES_IER;
  case 0xE08: return &P->PEX_ERR_EN;
  case 0xE10: return &P->PEX_ERR_DISR;
  default:
    // Four capture words: 0xE30 is 8 past the start and gives index 2.
    if (Off >= 0xE28 && Off < 0xE38)
      return &P->PEX_ERR_CAP[(Off - 0xE28) / 4];
    return nullptr;
  }
}

/// The register at Off for a read; false for an unknown offset.
bool readRegister(PCIe *P, uint32_t Off, uint32_t &V) {
  if (uint32_t *r = plainRegister(P, Off)) {
    V = *r;
    return true;
  }
  switch (Off) {
  case 0x004: V = readConfigData(P, false); return true;
  case 0x020: V = P->PEX_PME_MES_DR; return true;
  case 0x02C: V = P->PEX_PMCR; return true;
  case 0xBF8: V = P->PEX_IP_BLK_REV[0]; return true;
  case 0xBFC: V = P->PEX_IP_BLK_REV[1]; return true;
  case 0xE00: V = P->PEX_ERR_DR; return true;
  }
  // Each window has a block of 0x20 bytes: 0xC50 gives n = 2 with remainder 0x10, so PEXOWAR[2].
  if (Off >= 0xC00 && Off < 0xC00 + 0x20 * OutboundWindows) {
    unsigned n = (Off - 0xC00) / 0x20;
    switch ((Off - 0xC00) % 0x20) {
    case 0x00: V = P->PEXOTAR[n]; return true;
    case 0x04: V = P->PEXOTEAR[n]; return true;
    case 0x08: V = P->PEXOWBAR[n]; return true;
    case 0x10: V = P->PEXOWAR[n]; return true;
    }
    return false;
  }
  unsigned k;
  uint32_t reg;
  if (inboundRegister(Off, k, reg)) {
    switch (reg) {
    case 0x00: V = P->PEXITAR[k]; break;
    // Endpoint mode hides the stored base on reads; the register itself keeps it.
    case 0x08: V = P->isEPMode ? 0 : P->PEXIWBAR[k]; break;
    case 0x0C: V = P->PEXIWBEAR[k]; break;
    default: V = P->PEXIWAR[k]; break;
    }
    return true;
  }
  return false;
}

// Common to bus writes and to properties with an action writer. Swap matters to the configuration
// data register alone, and false means an unknown offset.
bool writeRegister(PCIe *P, uint32_t Off, uint32_t V, bool Swap) {
  if (uint32_t *r = plainRegister(P, Off)) {
    *r = V;
    return true;
  }
  switch (Off) {
  case 0x004: writeConfigData(P, V, Swap); return true;
  // Writing 1 clears a bit: 0x11 written with 0x10 leaves 0x01.
  case 0x020: P->PEX_PME_MES_DR &= ~V; return true;
  case 0x02C: writePmcr(P, V); return true;
  case 0xBF8:
  case 0xBFC:
    // Returns true although nothing is stored, so that memWrite does not also report the offset as
    // unknown.
    vorn_logError(P, "Trying to write read-only register");
    return true;
  // Write 1 to clear as well, which is how software acknowledges errors recorded by setError.
  case 0xE00: P->PEX_ERR_DR &= ~V; return true;
  }
  if (Off >= 0xC00 && Off < 0xC00 + 0x20 * OutboundWindows) {
    unsigned n = (Off - 0xC00) / 0x20;
    switch ((Off - 0xC00) % 0x20) {
    case 0x00: writeTranslation(P, n, V, false); return true;
    case 0x04: writeTranslation(P, n, V, true); return true;
    case 0x08: writeOwbar(P, n, V); return true;
    case 0x10: writeOwar(P, n, V); return true;
    }
    return false;
  }
  unsigned k;
  uint32_t reg;
  if (inboundRegister(Off, k, reg)) {
    switch (reg) {
    case 0x00: writeItar(P, k, V); break;
    case 0x08: writeIwbar(P, k, V); break;
    case 0x0C: writeIwbear(P, k, V); break;
    default: writeIwar(P, k, V); break;
    }
    return true;
  }
  return false;
}

void memRead(void *Obj, vorn_MemTransaction *Mt) {
  PCIe *p = self(Obj);
  uint32_t off = uint32_t(Mt->Offset), v = 0;
  // Data counts as needing a swap unless the transaction is flagged little-endian.
  bool swap = !(Mt->Flags & voMT_LittleEndian);
  // Taken out before readRegister because that function has no way to receive the swap setting.
  if (off == 0x004) {
    Mt->Value = readConfigData(p, swap);
  } else if (readRegister(p, off, v)) {
    Mt->Value = v;
  } else {
    vorn_logError(p, "Read from unknown register at offset 0x%x", off);
    // Mt->Value is left as the caller set it.
    return;
  }
  vorn_logTrace(p, "Reading from pa = 0x%x, offset = 0x%x, value = 0x%x",
                unsigned(Mt->Pa), off, unsigned(Mt->Value));
}

void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  PCIe *p = self(Obj);
  uint32_t off = uint32_t(Mt->Offset), v = uint32_t(Mt->Value);
  Mt->Cycles = 0;
  vorn_logTrace(p, "Pa = 0x%x Offset (write) = 0x%x with value = 0x%x",
                unsigned(Mt->Pa), off, v);
  if (!writeRegister(p, off, v, !(Mt->Flags & voMT_LittleEndian)))
    vorn_logError(p, "Wrote to unknown register at offset 0x%x %.8x", off, v);
}

// --- Outbound and inbound paths -----------------------------------------

unsigned outboundWindow(PCIe *P, uint64_t Pa, uint64_t &Translated) {
  uint64_t page = Pa & ~uint64_t(0xFFF);
  // Direct-mapped by page number: 0x12345678 is page 0x12345 and lands in slot 5. Pages 32 KiB
  // apart share a slot and replace each other.
  CacheEntry &c = P->Outbound[(Pa >> 12) % 8];
  if (c.Window != 0xFFFFFFFF && c.Page == page) {
    // The entry holds the translated page start, so the offset within the page is added back on
    // each hit.
    Translated = c.Translated + (Pa & 0xFFF);
    return c.Window;
  }
  unsigned w = 0;
  // The lowest-numbered enabled window wins when source ranges overlap, as the loop stops at the
  // first match.
  for (unsigned n = 1; n < OutboundWindows; ++n) {
    uint32_t attr = P->PEXOWAR[n];
    uint64_t base = outboundBase(P, n);
    if ((attr & WindowEnable) && base <= Pa && Pa < base + windowSize(attr)) {
      vorn_logDebugFunc(P,
                        "Window %d OWBAR: %.8x, startBaseAddr = %.8x, "
                        "endBaseAddr: %.8x",
                        int(n), P->PEXOWBAR[n], unsigned(base),
                        unsigned(base + windowSize(attr)));
      w = n;
      break;
    }
  }
  uint64_t base = outboundBase(P, w);
  // Inside the window the base is exchanged for the translation: with base 0x80000000 and
  // translation 0xC0000000, address 0x80001234 becomes 0xC0001234.
  auto translate = [&](uint64_t A) {
    return A >= base && A < base + windowSize(P->PEXOWAR[w])
               ? A - base + translationBase(P, w)
               : A + P->PEXOTAR[0];
  };
  Translated = translate(Pa);
  // Code 10 is 2 KiB, less than the 4 KiB page an entry stands for. Caching such a window would
  // apply its translation to addresses on the page that lie outside it, so these hits are searched
  // for each time.
  if (w == 0 || sizeCode(P->PEXOWAR[w]) > 10)
    c = {page, w, translate(page)};
  return w;
}

void forward(const vorn_MemAccessIfaceRef &Ref, bool Write,
             vorn_MemTransaction *Mt) {
  // With no object, no interface or no function connected, the access ends here without a message
  // and a read leaves Mt->Value unchanged.
  if (!Ref.Obj || !Ref.Iface)
    return;
  auto fn = Write ? Ref.Iface->write : Ref.Iface->read;
  if (fn)
    fn(Ref.Obj, Mt);
}

void traceOutbound(PCIe *P, vorn_MemTransaction *Mt, bool Write,
                   uint32_t Type, uint64_t Address) {
  // The program counter is asked for only when the initiator is known to be a CPU.
  if (Mt->InitiatorType == voIT_Cpu && Mt->Initiator)
    vorn_logTrace(P,
                  Write ? "Outbound write from %s, pc=%x, type=%d pa=%lx, "
                          "address=%lx"
                        : "Outbound read from %s, pc=%x, type=%d pa=%lx, "
                          "address=%lx",
                  vorn_nameForObject(Mt->Initiator),
                  unsigned(vorn_cpuGetPc(Mt->Initiator)), int(Type),
                  (unsigned long)Mt->Pa, (unsigned long)Address);
  else
    vorn_logTrace(P,
                  Write ? "Outbound write type=%d pa=%lx, address=%lx"
                        : "Outbound read type=%d pa=%lx, address=%lx",
                  int(Type), (unsigned long)Mt->Pa, (unsigned long)Address);
}

void outbound(void *Obj, vorn_MemTransaction *Mt, bool Write) {
  PCIe *p = self(Obj);
  uint64_t address = 0;
  // Looked up from Mt->Pa, so it has to happen before that field is overwritten below.
  unsigned w = outboundWindow(p, Mt->Pa, address);
  uint32_t attr = p->PEXOWAR[w];
  uint32_t type = Write ? writeType(attr) : readType(attr);
  traceOutbound(p, Mt, Write, type, address);
  switch (type) {
  case 8:
  case 4:
    // The transaction is changed in place and not restored, so after the call the initiator finds
    // the PCI address in it.
    Mt->Pa = Mt->Offset = address;
    vorn_logTrace(p, type == 8 ? (Write ? "Outbound I/O write"
                                        : "Outbound I/O read")
                               : (Write ? "Outbound memory write"
                                        : "Outbound memory read"));
    forward(type == 8 ? p->deviceIOAccess : p->deviceMemAccess, Write, Mt);
    return;
  case 2: {
    // Address 0x00218010 splits into bus 2, device 3 and offset 0x010. Bits 11 to 14 take no part,
    // and the mask 0x7FC aligns the offset to a word.
    uint32_t bus = uint32_t(address >> 20) & 0xFF;
    uint32_t dev = uint32_t(address >> 15) & 0x1F;
    uint32_t off = uint32_t(address) & 0x7FC;
    if (Write) {
      vorn_logTrace(p, "outbound config write");
      configWrite(p, uint32_t(Mt->Value), bus, dev, off, true);
    } else {
      vorn_logTrace(p, "outbound config read");
      Mt->Value = configRead(p, bus, dev, off, true);
    }
    return;
  }
  case 5:
    // The low byte of the data selects the message. A read of this type has no meaning and falls
    // into the error case.
    if (Write) {
      processMessage(p, uint32_t(Mt->Value) & 0xFF, p->Config);
      return;
    }
    [[fallthrough]];
  default:
    vorn_logError(p, "Wrong attributes = 0x%x for window #%d", attr, int(w));
    // A refused read returns all ones, while a refused write is dropped. Only the log shows it;
    // setError is not called.
    if (!Write)
      Mt->Value = 0xFFFFFFFF;
  }
}

void outboundRead(void *Obj, vorn_MemTransaction *Mt) {
  outbound(Obj, Mt, false);
}
void outboundWrite(void *Obj, vorn_MemTransaction *Mt) {
  outbound(Obj, Mt, true);
}

/// The inbound window (0 to 2) holding Address, or -1.
int inboundWindow(PCIe *P, uint64_t Address) {
  for (unsigned k = 0; k < InboundWindows; ++k) {
    uint32_t attr = P->PEXIWAR[k];
    uint64_t base = inboundBase(P, k);
    // Besides being enabled, the window must carry 0xF in its target field. The smallest k wins
    // when windows overlap.
    if ((attr & WindowEnable) && ((attr >> 20) & 0xF) == 0xF &&
        base <= Address && Address < base + windowSize(attr)) {
      vorn_logDebugFunc(P,
                        "inbound pAddr = 0x%lx hit in window #%d = [0x%lx "
                        "...0x%lx], ",
                        (unsigned long)Address, int(k + 1),
                        (unsigned long)base,
                        (unsigned long)(base + windowSize(attr)));
      return int(k);
    }
  }
  return -1;
}

void inboundRead(void *Obj, vorn_MemTransaction *Mt) {
  PCIe *p = self(Obj);
  uint64_t a = Mt->Pa;
  int k = inboundWindow(p, a);
  // Windows are numbered from 1 in messages, so 0 here stands for no match.
  vorn_logTrace(p, "Inbound read %d: %.8x", k + 1, unsigned(a));
  // An address outside the windows leaves the transaction untouched and is not reported as an
  // error.
  if (k < 0)
    return;
  // With base 0x80000000 and PEXITAR = 0x1000 the offset is 0x100000, so address 0x80000040
  // becomes 0x00100040.
  uint64_t t = a - inboundBase(p, unsigned(k)) + inboundOffset(p, unsigned(k));
  vorn_logTrace(p, "Inbound read with translation %d: %.8x %.8x", k + 1,
                unsigned(a), unsigned(t));
  uint32_t attr = p->PEXIWAR[k];
  uint32_t rt = readType(attr);
  // Three read types are accepted; others answer with all ones and never reach memory.
  if (rt != 4 && rt != 5 && rt != 7) {
    vorn_logError(p, "Wrong attribuites = 0x%x for window #%d", attr, k + 1);
    Mt->Value = 0xFFFFFFFF;
    return;
  }
  if (!p->processorMem.Obj) {
    // Unlike the wrong-attribute case, this leaves Mt->Value as it was.
    vorn_logError(p, "ProcessorMemAccessInterface is null");
    return;
  }
  Mt->Pa = Mt->Offset = t;
  forward(p->processorMem, false, Mt);
}

void inboundWrite(void *Obj, vorn_MemTransaction *Mt) {
  PCIe *p = self(Obj);
  uint64_t a = Mt->Pa;
  int k = inboundWindow(p, a);
  vorn_logTrace(p, "Inbound write to window %d: %.8x", k + 1, unsigned(a));
  if (k < 0)
    return;
  uint32_t attr = p->PEXIWAR[k];
  // Tests the upper two bits of the four-bit write type, so types 4 to 7 pass.
  if (((attr >> 14) & 3) != 1) {
    vorn_logError(p, "Wrong attribuites = 0x%x for window #%d", attr, k + 1);
    return;
  }
  if (!p->processorMem.Obj) {
    vorn_logError(p, "ProcessorMemAccessInterface is null");
    return;
  }
  // Computed from the saved address a, with the same translation as in inboundRead.
  Mt->Pa = Mt->Offset =
      a - inboundBase(p, unsigned(k)) + inboundOffset(p, unsigned(k));
  forward(p->processorMem, true, Mt);
}

const vorn_MemAccessCapabilities *registerCaps(void *) {
  // Built once on the first call and shared by all instances, as nothing in it depends on the
  // object.
  static const vorn_MemAccessCapabilities caps = [] {
    vorn_MemAccessCapabilities c = {};
    c.TransactionBaseSizes = 0x0FF0;
    c.Kind = voMK_RAM;
    c.Endianness = voME_BigEndian;
    return c;
  }();
  return &caps;
}
const vorn_MemAccessCapabilities *windowCaps(void *) {
  static const vorn_MemAccessCapabilities caps = [] {
    vorn_MemAccessCapabilities c = {};
    c.TransactionBaseSizes = 0x0FF0;
    // The one setting in which the windows differ from the register block.
    c.LargeTransactions = 1;
    c.Kind = voMK_RAM;
    c.Endianness = voME_BigEndian;
    return c;
  }();
  return &caps;
}

vorn_MemAccessIface RegisterIface = {nullptr, memRead, memWrite,     nullptr,
                                     nullptr, registerCaps, nullptr};
vorn_MemAccessIface OutboundIface = {nullptr, outboundRead, outboundWrite,
                                     nullptr, nullptr,      windowCaps,
                                     nullptr};
vorn_MemAccessIface InboundIface = {nullptr, inboundRead, inboundWrite,
                                    nullptr, nullptr,     windowCaps,
                                    nullptr};

// Restores registers and caches only. Connections, interrupt numbers, isEPMode and ConfigSpace are
// not touched here.
void reset(void *Obj, int) {
  PCIe *p = self(Obj);
  p->PEX_CONFIG_ADDR = p->PEX_CONFIG_DATA = 0;
  p->PEX_OTB_CPL_TOR = 0x0010FFFF;
  p->PEX_CONF_RTY_TOR = 0x0400FFFF;
  p->PEX_CONFIG = p->PEX_PME_MES_DR = p->PEX_PME_MES_DISR = 0;
  p->PEX_PME_MES_IER = p->PEX_PMCR = 0;
  p->PEX_IP_BLK_REV[0] = 0x02080101;
  p->PEX_IP_BLK_REV[1] = 0;
  // Window 0 starts enabled with read and write type 4 and code 0x23, 64 GiB. Windows 1, 2 and 4
  // hold the same attributes without the enable bit, and window 3 starts at zero.
  const uint32_t owar[OutboundWindows] = {0x80044023, 0x00044023, 0x00044023,
                                          0x00000000, 0x00044023};
  for (unsigned n = 0; n < OutboundWindows; ++n) {
    p->PEXOTAR[n] = p->PEXOTEAR[n] = p->PEXOWBAR[n] = 0;
    // Stored directly, as writeOwar would run overlap checks against windows that are not reset
    // yet.
    p->PEXOWAR[n] = owar[n];
  }
  for (unsigned k = 0; k < InboundWindows; ++k) {
    p->PEXITAR[k] = p->PEXIWBAR[k] = p->PEXIWBEAR[k] = 0;
    // Disabled, but otherwise ready for use: target 0xF, read and write type 4, 64 GiB.
    p->PEXIWAR[k] = 0x20F44023;
  }
  p->PEX_ERR_DR = p->PEX_ERR_EN = p->PEX_ERR_DISR = p->PEX_ERR_CAP_STAT = 0;
  for (uint32_t &c : p->PEX_ERR_CAP)
    c = 0;
  // Needed even for a fresh record: a zeroed entry would pass for a valid translation of page 0 by
  // window 0.
  clearCache(p->Outbound);
  clearCache(p->Inbound);
}

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  PCIe *p = newRecord<PCIe>();
  if (!p)
    return nullptr;
  p->Config.Size = 4 * ConfigWords;
  // Points into the record itself, so a record copied byte by byte would still refer to the
  // configuration space of the first one.
  p->Config.Words = p->ConfigSpace;
  p->pcieBuses = vorn_ifaceRefArrayAlloc(4);
  // A default for the config.internalInterrupt property, set here and not in reset so that a
  // configured number survives a reset.
  p->internalInterrupt = 8;
  initConfigSpace(p);
  reset(p, 0);
  return &p->Super;
}

void dispose(void *Obj) {
  // The array was allocated separately in create and must be released while the record that refers
  // to it still exists.
  vorn_ifaceRefArrayDispose(&self(Obj)->pcieBuses);
  freeRecord(Obj);
}

// Takes the ordinary inbound write path, so the windows must be set up for the value to arrive. A
// missing option counts as 0, and the result is 0 even if the write was refused.
int injectInbound(vorn_Object *Obj, void *, int Argc,
                  const vorn_CmdArg *Argv) {
  const vorn_CmdArg *addr = vorn_classCmdGetOption(Argc, Argv, "addr");
  const vorn_CmdArg *value = vorn_classCmdGetOption(Argc, Argv, "value");
  vorn_MemTransaction mt = {};
  mt.Va = mt.Pa = mt.Offset = addr ? uint64_t(addr->Integer) : 0;
  mt.Value = value ? uint64_t(value->Integer) : 0;
  // Base-2 logarithm of the size: a 4-byte write.
  mt.Size = 2;
  mt.InitiatorType = voIT_Unknown;
  mt.Flags = 0x10000;
  inboundWrite(Obj, &mt);
  return 0;
}

// --- Register properties ------------------------------------------------

template <uint32_t Base, uint32_t Stride> uint32_t offsetOf(int Idx) {
  // A Stride of 0 serves single registers, where the index must not move the offset.
  return Base + Stride * element(Idx);
}
template <uint32_t Base> uint32_t inboundOffsetOf(int Idx) {
  // Counts down to match inboundRegister: element 1 of PEXITAR is 0xDE0 - 0x20 = 0xDC0, which
  // decodes to k = 1.
  return Base - 0x20 * element(Idx);
}
using OffsetFn = uint32_t (*)(int);

// Gives a property write the effects of a bus write, such as emptying a cache or clearing bits
// written as 1. The result is ignored, so an offset writeRegister does not know is dropped
// silently.
template <OffsetFn At> void actionWriter(void *Obj, vorn_Propval V, int Idx) {
  writeRegister(self(Obj), At(Idx), uint32_t(vorn_asUnsigned(V)), false);
}

// Goes straight to the configuration access, in the unswapped form.
void configDataWriter(void *Obj, vorn_Propval V, int) {
  writeConfigData(self(Obj), uint32_t(vorn_asUnsigned(V)), false);
}
vorn_Propval configDataReader(void *Obj, int) {
  return vorn_unsignedPropval(voTY_U32, readConfigData(self(Obj), false));
}

#define FIELD(Name) uint32_t(offsetof(PCIe, Name))

struct PropertyEntry {
  const char *Name;
  uint32_t Field;
  int Count;
  vorn_PropWriter Writer;
  vorn_PropReader Reader;
  // Bus offset of element 0. Action writers do not read it; their offset is a template argument
  // and has to agree with it.
  uint32_t Offset;
  const char *Doc;
};

const PropertyEntry Registers[] = {
    {"PEX_CONFIG_ADDR", FIELD(PEX_CONFIG_ADDR), 1, nullptr, nullptr, 0x000,
     "Configuration Address Register"},
    {"PEX_CONFIG_DATA", FIELD(PEX_CONFIG_DATA), 1, configDataWriter,
     configDataReader, 0x004, "Configuration Data Register"},
    {"PEX_OTB_CPL_TOR", FIELD(PEX_OTB_CPL_TOR), 1, nullptr, nullptr, 0x00C,
     "Outbound Completion Timeout Register"},
    {"PEX_CONF_RTY_TOR", FIELD(PEX_CONF_RTY_TOR), 1, nullptr, nullptr, 0x010,
     "Configuration Retry Timeout Register"},
    {"PEX_CONFIG", FIELD(PEX_CONFIG), 1, nullptr, nullptr, 0x014,
     "Configuration Register"},
    {"PEX_PME_MES_DR", FIELD(PEX_PME_MES_DR), 1,
     actionWriter<offsetOf<0x020, 0>>, nullptr, 0x020,
     "PME and Message Detect Register"},
    {"PEX_PME_MES_DISR", FIELD(PEX_PME_MES_DISR), 1, nullptr, nullptr, 0x024,
     "PME and Message Disable Register"},
    {"PEX_PME_MES_IER", FIELD(PEX_PME_MES_IER), 1, nullptr, nullptr, 0x028,
     "PME and Message Interrupt Enable Register"},
    {"PEX_PMCR", FIELD(PEX_PMCR), 1, nullptr, nullptr, 0x02C,
     "Power Management Command Register"},
    {"PEX_IP_BLK_REV", FIELD(PEX_IP_BLK_REV), 2, nullptr, nullptr, 0xBF8,
     "IP Block Revision Register"},
    {"PEXOTAR", FIELD(PEXOTAR), 5, actionWriter<offsetOf<0xC00, 0x20>>,
     nullptr, 0xC00, "Outbound Translation Address Registers"},
    {"PEXOTEAR", FIELD(PEXOTEAR), 5, nullptr, nullptr, 0xC04,
     "Outbound Translation Extended Address Registers"},
    {"PEXOWAR", FIELD(PEXOWAR), 5, nullptr, nullptr, 0xC10,
     "Outbound Window Attributes Registers"},
    {"PEXOWBAR", FIELD(PEXOWBAR), 5, nullptr, nullptr, 0xC08,
     "Outbound Window Base Address Registers"},
    {"PEXITAR", FIELD(PEXITAR), 3, actionWriter<inboundOffsetOf<0xDE0>>,
     nullptr, 0xDE0, "Inbound Translation Address Registers"},
    {"PEXIWBAR", FIELD(PEXIWBAR), 3, actionWriter<inboundOffsetOf<0xDE8>>,
     nullptr, 0xDE8, "Inbound Window Base Address Registers"},
    {"PEXIWBEAR", FIELD(PEXIWBEAR), 3, actionWriter<inboundOffsetOf<0xDEC>>,
     nullptr, 0xDEC, "Inbound Window Base Extended Address Registers"},
    {"PEXIWAR", FIELD(PEXIWAR), 3, actionWriter<inboundOffsetOf<0xDF0>>,
     nullptr, 0xDF0, "Inbound Window Attributes Registers"},
    {"PEX_ERR_DR", FIELD(PEX_ERR_DR), 1, actionWriter<offsetOf<0xE00, 0>>,
     nullptr, 0xE00, "Error Detect Register"},
    {"PEX_ERR_EN", FIELD(PEX_ERR_EN), 1, nullptr, nullptr, 0xE08,
     "Error Interrupt Enable Register"},
    {"PEX_ERR_DISR", FIELD(PEX_ERR_DISR), 1, nullptr, nullptr, 0xE10,
     "Error Disable Register"},
    {"PEX_ERR_CAP_STAT", FIELD(PEX_ERR_CAP_STAT), 1, nullptr, nullptr, 0,
     "Error Capture Status Register"},
    {"PEX_ERR_CAP", FIELD(PEX_ERR_CAP), 4, nullptr, nullptr, 0xE28,
     "Error Capture Register"},
};

} // namespace

// RegisterIface is local to this source, so this is how other sources get at it. The table itself
// is returned, not a copy.
vorn_MemAccessIface *registerInterface() { return &RegisterIface; }

void init() {
  vorn_Class *cls = vorn_registerClass("PCIe", create, dispose);
  if (!cls)
    return;
  vorn_addProperty(cls, "pcieBuses", int(FIELD(pcieBuses)),
                   voTY_IfaceRefArray, 1, nullptr, nullptr, "PCI busses");
  vorn_addProperty(cls, "pciBridge", int(FIELD(pciBridge)), voTY_Obj, 1,
                   nullptr, nullptr, "PCIe rc bridge");
  vorn_addInterfaceReference(cls, "irqCtrl", int(FIELD(irqCtrl)),
                             "IrqCtrlIface", 1, 0, nullptr, nullptr,
                             "Interrupt controller (internal interface)");
  vorn_addInterfaceReference(cls, "extIrqCtrl", int(FIELD(extIrqCtrl)),
                             "IrqCtrlIface", 1, 0, nullptr, nullptr,
                             "Interrupt controller (external interface)");
  vorn_addInterfaceReference(cls, "pciMem", int(FIELD(pciMem)),
                             "vorn::MemorySpaceIface", 1, 0, nullptr, nullptr,
                             "PCIe memory space object");
  vorn_addInterfaceReference(cls, "ioMem", int(FIELD(ioMem)),
                             "vorn::MemorySpaceIface", 1, 0, nullptr, nullptr,
                             "PCIe i/o space object");
  vorn_addInterfaceReference(
      cls, "processorMem", int(FIELD(processorMem)), "MemAccessIface", 1, 0,
      nullptr, nullptr,
      "Access to the processor\u2019s memory space from inbound windows");
  vorn_addInterfaceReference(
      cls, "deviceMemAccess", int(FIELD(deviceMemAccess)), "MemAccessIface",
      1, 0, nullptr, nullptr,
      "Access to the pcie's memory space from inbound windows");
  vorn_addInterfaceReference(
      cls, "deviceIOAccess", int(FIELD(deviceIOAccess)), "MemAccessIface", 1,
      0, nullptr, nullptr, "Access to the pcie's io space from inbound windows");
  vorn_addProperty(cls, "config.internalInterrupt",
                   int(FIELD(internalInterrupt)), voTY_U8, 1, nullptr, nullptr,
                   "Internal interrupt");
  vorn_addProperty(cls, "config.externalInterrupt",
                   int(FIELD(externalInterrupt)), voTY_U8, 1, nullptr, nullptr,
                   "External interrupt (used as base by legacy PCI "
                   "interrupts)");
  vorn_addProperty(cls, "isEPMode", int(FIELD(isEPMode)), voTY_U8, 1, nullptr,
                   nullptr, "");
  vorn_RegisterBank *bank = vorn_addRegisterBank(cls, "default");
  for (const PropertyEntry &r : Registers)
    vorn_addRegister(bank, r.Name, r.Field, voTY_U32, r.Count, r.Writer,
                     r.Reader, r.Doc, r.Offset, 4);
  vorn_addInterface(cls, "MemAccessIface", "MemAccessIface", &RegisterIface, 0,
                    "Memory access interface (registers)");
  vorn_addInterface(cls, "OutboundMemAccessIface", "MemAccessIface",
                    &OutboundIface, 0, "PCIe outbound memory access interface.");
  // Two names for one table: an access through either is matched against the inbound windows.
  vorn_addInterface(cls, "WindowsAccessIface", "MemAccessIface", &InboundIface,
                    0, "PCIe windows and configuration access interface.");
  vorn_addInterface(cls, "InboundAccessIface", "MemAccessIface", &InboundIface,
                    0, "PCIe inbound access interfaceinterface.");
  registerConfigSide(cls);
  // Static because the class is given their addresses, and automatic variables would end with this
  // function.
  static vorn_ResetIface resetIface = {reset};
  static vorn_DeviceIface deviceIface = {reset, nullptr};
  vorn_addInterface(cls, "ResetIface", "ResetIface", &resetIface, 0,
                    "Reset Interface");
  vorn_addInterface(cls, "DeviceIface", "DeviceIface", &deviceIface, 0,
                    "Device Interface");
  void *cmd = vorn_createClassCmd(cls, "inject-inbound",
                                  "Send inbound transaction of 32 bit",
                                  injectInbound);
  // The names here must equal the strings injectInbound looks up, or the option is not found and
  // counts as 0.
  vorn_classCmdAddParam(cmd, "addr", voCOK_Int, 1,
                        "Address of the injected inbound write");
  vorn_classCmdAddParam(cmd, "value", voCOK_Int, 1, "Value to inject.");
}

} // namespace pcie
} // namespace p2020
} // namespace vorn
