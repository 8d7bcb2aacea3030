//===- Grpci2.cpp - The GRPCI2 PCI host bridge ----------------------------===//
//
// The bridge serves its APB registers, turns accesses to its configuration
// window into configuration cycles of the PCI devices in "pciDevices"
// (mapping their BARs into the PCI memory and I/O spaces as software
// programs them), forwards INTA to INTD to the AMBA interrupt controller
// under its masks, and lets PCI devices reach the processor's memory
// through six upstream windows translated by the PCI2AHB registers. The
// DMA engine and the AHB-to-PCI translation are not modelled: their
// registers are storage only. The bridge posts no events.
//
//===----------------------------------------------------------------------===//

#include "vorn/AmbaPnp.h"
#include "vorn/Interfaces.h"
#include "vorn/IrqIface.h"
#include "vorn/Logging.h"
#include "vorn/Memory/MemorySpace.h"
#include "vorn/Objsys.h"
#include "vorn/PciIface.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/Registers.h"
#include "vorn/Snapshot.h"

#include <cstddef>

namespace vorn {
namespace grpci2 {
namespace {

// There is one upstream window per PCI BAR. The count sizes Pci2Ahb and WindowTables, and the
// window number doubles as the BAR index in pciMemRead and pciMemWrite, so changing it also means
// changing the register offsets and the template list.
constexpr unsigned Windows = 6;
constexpr unsigned MasterMaps = 16;
// 64 words make 256 bytes, the size of a conventional PCI configuration space.
constexpr unsigned OwnConfigWords = 64;

// State of one bridge. The registers are plain words that vorn_pluginInit exposes by field offset,
// so a renamed or retyped field must be changed there too.
struct Grpci2 {
  // Must stay the first member: create hands out the address of Super, and self casts that same
  // address back to Grpci2.
  vorn_Object Super;
  // A view of ConfigWords rather than separate storage: create points Words at that array, so code
  // may go through either one and see the same bits.
  vorn_PCIConfig OwnConfig;
  vorn_ApbPnp Pnp;
  vorn_IfaceRef ProcessorMem; ///< "processorMem", MemAccessIface
  uint32_t ConfigWords[OwnConfigWords];
  vorn_Object *PciBus; ///< "pciBus", stored only
  // Interrupt line used for the forced interrupt (DIF) and for system errors. INTA to INTD do not
  // use it; their line comes from ambaLine.
  uint8_t ConfigIrq;   ///< "config.Irq"
  uint32_t Ctrl;
  uint32_t Statcap;
  uint32_t Bcim;
  uint32_t Ahb2Pci;
  uint32_t DmaCtrl;
  uint32_t DmaBase;
  uint32_t DmaChan;
  uint32_t Pci2Ahb[Windows];
  uint32_t Ahbm2Pci[MasterMaps];
  vorn_IfaceRef IrqCtrl;         ///< "irqCtrl"
  vorn_IfaceRefArray PciDevices; ///< "pciDevices", PCIDeviceIface
  vorn_IfaceRef PciMem;          ///< "pciMem", MemorySpaceIface
  vorn_IfaceRef IoMem;           ///< "ioMem", MemorySpaceIface
};

Grpci2 *self(void *Obj) { return static_cast<Grpci2 *>(Obj); }

unsigned long ul(uint64_t V) { return static_cast<unsigned long>(V); }

// CTRL
constexpr uint32_t CtrlRE = 1u << 31;
constexpr uint32_t CtrlSI = 1u << 27;
constexpr uint32_t CtrlDIF = 1u << 8;
// Bits of CTRL that a write can set. Bits 30 to 28 and 15 to 12 are dropped, so for example a
// write of 0xC0000001 is stored as 0x80000001.
constexpr uint32_t CtrlStored = 0x8FFF0FFFu;
// STATCAP
constexpr uint32_t StatIrqMode2 = 1u << 25;
constexpr uint32_t StatCFGDO = 1u << 20;
constexpr uint32_t StatCFGER = 1u << 19;
// Bits 18 to 12, which software clears by writing 1 to them. The other STATCAP bits ignore
// register writes.
constexpr uint32_t StatCoreInterrupts = 0x0007F000u;
// Bits 22 to 12 and 7 to 5 survive resetRegisters, among them CFGDO, CFGER and the
// write-1-to-clear interrupt bits. The host interrupt status in bits 11 to 8 does not.
constexpr uint32_t StatKeptOnReset = 0x007FF0E0u;
// DMACTRL
constexpr uint32_t DmaSAFE = 1u << 31;

// --- Interrupts ----------------------------------------------------------------

vorn_IrqCtrlIface *irqCtrl(Grpci2 *B) {
  return B->IrqCtrl.Obj ? static_cast<vorn_IrqCtrlIface *>(B->IrqCtrl.Iface)
                        : nullptr;
}

// Raises a line of the AMBA controller without looking at any mask; callers decide whether the
// interrupt is enabled. A missing controller costs a warning, not a crash, whereas raiseIRQ skips
// the forwarding silently.
void raiseLine(Grpci2 *B, unsigned Line) {
  vorn_IrqCtrlIface *ctrl = irqCtrl(B);
  if (!ctrl || !ctrl->raiseInterrupt) {
    vorn_logSimWarning(B, "Interrupt %u not raised: irqCtrl is not connected",
                       Line);
    return;
  }
  ctrl->raiseInterrupt(B->IrqCtrl.Obj, uint8_t(Line));
}

// --- Registers -------------------------------------------------------------------

void resetRegisters(Grpci2 *B) {
  B->Ctrl = 0;
  B->Statcap &= StatKeptOnReset;
  B->Bcim = 0xFF;
  B->Ahb2Pci = 0;
  // Sets SAFE, which arms the next DMACTRL write to change the interrupt enable and the channel
  // count.
  B->DmaCtrl = 0x80000000u;
  B->DmaBase = 0;
  B->DmaChan = 0;
  for (uint32_t &r : B->Pci2Ahb)
    r = 0;
  for (uint32_t &r : B->Ahbm2Pci)
    r = 0;
}

// The order matters: the reset comes first because it zeroes Ctrl, and the final assignment then
// stores the written value, RE included.
void writeCtrl(Grpci2 *B, uint32_t Value) {
  // Edge triggered. While RE stays set in Ctrl, further writes with RE set do not reset again;
  // software must write it as 0 first.
  if ((Value & CtrlRE) && !(B->Ctrl & CtrlRE))
    resetRegisters(B);
  if (Value & CtrlDIF)
    raiseLine(B, B->ConfigIrq);
  B->Ctrl = Value & CtrlStored;
}

// Builds the new value from three kinds of bits: write-1-to-clear status, bits software cannot
// change, and control bits. For example, with 0x80000180 stored, writing 0x81 clears bit 7, keeps
// bit 8 and sets EN, giving 0x101.
void writeDmaCtrl(Grpci2 *B, uint32_t Value) {
  uint32_t old = B->DmaCtrl;
  uint32_t next = old & 0x000FFF80u & ~Value; // bits 19:7 written 1 clear
  next |= old & 0x07F00008u;                  // ACTIVE and bits 26:20 kept
  next |= Value & 0x5u;                       // EN and DIS
  if (old & DmaSAFE)
    next |= Value & 0x72u; // IE and NumDMAChans, only while armed
  B->DmaCtrl = next;       // SAFE and bits 30:27 become 0
}

// Refused offsets return with Mt->Value untouched, except the trace buffer range, which reads as
// 0. The checks run from the general to the specific and leave the array indexing below them in
// range.
void memRead(void *Obj, vorn_MemTransaction *Mt) {
  Grpci2 *b = self(Obj);
  uint64_t off = Mt->Offset;
  if (off % 4 || off > 0x9C) {
    vorn_logTargetWarning(Obj, "Read from non-existing register at offset 0x%lx.",
                          ul(off));
    return;
  }
  // This check also protects the indexing below: 0x1C would select element 7 of the seven-entry
  // regs array, and 0x38 would select element 6 of the six-entry Pci2Ahb.
  if (off == 0x1C || off == 0x38 || off == 0x3C) {
    vorn_logTargetWarning(Obj, "Read from reserved register.");
    return;
  }
  if (off >= 0x80) {
    vorn_logSimWarning(Obj, "PCI trace buffers not supported (reg %.2x)",
                       unsigned(off));
    Mt->Value = 0;
    return;
  }
  uint32_t v = 0;
  if (off >= 0x40)
    v = b->Ahbm2Pci[(off - 0x40) / 4];
  else if (off >= 0x20)
    v = b->Pci2Ahb[(off - 0x20) / 4];
  else {
    // The order must follow the register offsets, since the index is off / 4: offset 0x10 gives 4,
    // which is DmaCtrl.
    const uint32_t regs[] = {b->Ctrl,    b->Statcap, b->Bcim,   b->Ahb2Pci,
                             b->DmaCtrl, b->DmaBase, b->DmaChan};
    v = regs[off / 4];
  }
  Mt->Value = v;
}

// Decodes the same map as memRead. The switch handles the registers with their own write rules and
// the reserved holes, so that past it the offset is 0x20 to 0x34 or at least 0x40.
void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  Grpci2 *b = self(Obj);
  uint64_t off = Mt->Offset;
  uint32_t value = uint32_t(Mt->Value);
  if (off % 4 || off > 0x9C) {
    vorn_logTargetWarning(Obj, "Write to non-existing register.");
    return;
  }
  switch (off) {
  case 0x00:
    writeCtrl(b, value);
    return;
  case 0x04:
    // Write 1 to clear: writing 0x1000 clears bit 12 and leaves the other bits alone.
    b->Statcap &= ~(value & StatCoreInterrupts);
    return;
  case 0x08:
    // Bits 15 to 8 belong to no BCIM field and are dropped, so they read back as 0.
    b->Bcim = value & 0xFFFF00FFu;
    return;
  case 0x0C:
    b->Ahb2Pci = value & 0xFFFF0000u;
    return;
  case 0x10:
    writeDmaCtrl(b, value);
    return;
  case 0x14:
    b->DmaBase = value;
    return;
  case 0x18:
    b->DmaChan = value;
    return;
  case 0x1C:
  case 0x38:
  case 0x3C:
    vorn_logTargetWarning(Obj, "Write to reserved register.");
    return;
  default:
    break;
  }
  if (off >= 0x80) {
    vorn_logSimWarning(Obj, "PCI trace buffers not supported (reg %.2x)",
                       unsigned(off));
  } else if (off >= 0x40) {
    b->Ahbm2Pci[(off - 0x40) / 4] = value;
  } else {
    // Offsets 0x38 and 0x3C have already returned from the switch, so the largest offset here is
    // 0x34, which gives n = 5, the last window.
    unsigned n = unsigned(off - 0x20) / 4;
    b->Pci2Ahb[n] = value;
    vorn_logInfo(Obj, "Setting PCI2AHB %d = %x", int(n), value);
  }
}

vorn_MemAccessCapabilities RegisterCaps = {0x0FF0, 0, voMK_MMIO,
                                           voME_BigEndian};
// PCI configuration space is little-endian by definition, while the APB registers above are
// big-endian; hence the two separate capability records.
vorn_MemAccessCapabilities ConfigCaps = {0x0FF0, 0, voMK_MMIO,
                                         voME_LittleEndian};

const vorn_MemAccessCapabilities *registerCaps(void *) { return &RegisterCaps; }
const vorn_MemAccessCapabilities *configCaps(void *) { return &ConfigCaps; }

// --- Configuration cycles -------------------------------------------------------

struct Device {
  vorn_Object *Obj;
  PCIDeviceIface *Iface;
  vorn_PCIConfig Cfg;
  uint32_t word(uint32_t Offset) const {
    return vorn_pciGetConfig(Cfg, Offset, 4);
  }
  // Changes the device's configuration words directly and does not call its writeConfig, so the
  // caller has to apply any masking first. It can be const because the words are reached through
  // Cfg.
  void store(uint32_t Offset, uint32_t Value) const {
    vorn_pciSetConfig(Cfg, Offset, 4, Value);
  }
};

// Returns null for an unset reference, which callers must check before mapping or unmapping.
MemorySpaceIface *space(const vorn_IfaceRef &Ref) {
  return Ref.Obj ? static_cast<MemorySpaceIface *>(Ref.Iface) : nullptr;
}

// Asks the device for the access interface of this BAR and maps it at Base in the I/O or memory
// space chosen by Kind. If the space or the interface is missing, the problem is logged and
// nothing is mapped; the caller is not told.
void mapBar(Grpci2 *B, const Device &D, unsigned Bar, int Kind, uint64_t Base,
            uint64_t Size) {
  const vorn_IfaceRef &ref = Kind == PciBarIo ? B->IoMem : B->PciMem;
  MemorySpaceIface *ms = space(ref);
  if (!ms) {
    vorn_logConfigError(B, Kind == PciBarIo ? "no pci io space attached"
                                            : "no pci memory space attached");
    return;
  }
  vorn_MemAccessIface *iface = D.Iface->getBARInterface(D.Obj, Bar, Kind);
  if (!iface) {
    vorn_logWarning(B, Kind == PciBarIo ? "I/O Access Iface was not found"
                                        : "Memory Access Iface was not found");
    return;
  }
  ms->mapExplicitMemoryIface(ref.Obj, Base, Size, D.Obj, iface, 0);
}

// The mask keeps address bits 31 to 11 and drops the enable bit: a ROM register of 0xC0000801 maps
// at 0xC0000800. Callers check the enable bits beforehand. The handler is looked up on the device
// by name, not through getBARInterface.
void mapRom(Grpci2 *B, const Device &D, uint32_t Rom) {
  MemorySpaceIface *ms = space(B->PciMem);
  if (!ms) {
    vorn_logConfigError(B, "no pci memory space attached");
    return;
  }
  ms->mapNamedMemoryIface(B->PciMem.Obj, Rom & 0xFFFFF800u,
                          D.Iface->getExpansionROMSize(D.Obj), D.Obj,
                          "ExpROMAccessIface", 0);
}

// The word holds two registers with different rules: the command half is replaced, while the
// status half is write 1 to clear. With a status of 0x0290, writing 0x0200 to the upper half
// leaves 0x0090. Spaces that become enabled by this write then get their BARs mapped.
void writeCommand(Grpci2 *B, const Device &D, uint32_t Value) {
  uint32_t old = D.word(0x04);
  uint32_t oldCommand = old & 0xFFFF;
  uint32_t command = Value & 0xFFFF;
  uint32_t status = (old >> 16) & ~(Value >> 16);
  D.store(0x04, status << 16 | command);
  // Keeps just the bits going from 0 to 1, so rewriting an already enabled command does not map
  // again. An old command of 0x1 and a new one of 0x3 give 0x2, and so only memory BARs and the
  // ROM are mapped.
  uint32_t enabled = (oldCommand ^ command) & command;
  for (unsigned bar = 0; bar < 6; ++bar) {
    uint32_t v = D.word(0x10 + 4 * bar);
    uint64_t size = D.Iface->getBARSize(D.Obj, bar);
    // Bit 0 of the command enables I/O space and bit 1 memory space; bit 0 of a BAR says which of
    // the two it belongs to. The low flag bits are masked off to get the base.
    if ((enabled & 1) && (v & 1))
      mapBar(B, D, bar, PciBarIo, v & 0xFFFFFFFCu, size);
    if ((enabled & 2) && !(v & 1))
      mapBar(B, D, bar, PciBarMemory, v & 0xFFFFFFF0u, size);
  }
  if (enabled & 2) {
    // The header type decides where the ROM register lies: 0x30 in a type 0 header, 0x38 in a type
    // 1 (bridge) header.
    uint32_t romOffset = vorn_pciGetConfig(D.Cfg, 0x0E, 1) ? 0x38 : 0x30;
    uint32_t rom = D.word(romOffset);
    if (rom & 1)
      mapRom(B, D, rom);
  }
}

/// False when the write ended early (no CFGDO).
bool writeBar(Grpci2 *B, const Device &D, uint32_t Offset, uint32_t Value) {
  unsigned bar = (Offset - 0x10) / 4;
  // Must be read before writeConfig, which may overwrite the register; the old base is needed
  // below to remove the previous mapping.
  uint32_t old = D.word(Offset);
  uint64_t size = D.Iface->getBARSize(D.Obj, bar);
  D.Iface->writeConfig(D.Obj, Offset, Value);
  // Read back instead of using Value, because the device decides in writeConfig which bits it
  // keeps. The mapping thus follows what the register really holds.
  uint32_t now = D.word(Offset);
  vorn_logInfo(B, "Written BAR %x", now);
  switch ((now >> 1) & 3) {
  case 1:
    vorn_logSimError(B, "legacy device encoding in BAR not supported (type = "
                        "0b01)");
    return true;
  case 2:
    vorn_logSimError(B, "64 bit BAR not supported");
    return true;
  case 3:
    vorn_logTargetError(B, "reserved device encoding in BAR (type = 0b11)");
    return true;
  default:
    break;
  }
  vorn_logInfo(B, "write 32 bit bar");
  uint32_t base = now & 0xFFFFFFF0u;
  uint32_t oldBase = old & 0xFFFFFFF0u;
  bool io = now & 1;
  const vorn_IfaceRef &ref = io ? B->IoMem : B->PciMem;
  MemorySpaceIface *ms = space(ref);
  if (!ms) {
    vorn_logConfigError(B, io ? "no pci io space attached"
                              : "no pci memory space attached");
    return false;
  }
  vorn_logDebugFunc(B, io ? "Mapping io device @ 0x%x"
                          : "Mapping memory device @ 0x%x",
                    base);
  // Unmapping has to come before mapping. If software writes the same base twice, the reverse
  // order would take away the mapping just made.
  if (ms->unmapRange)
    ms->unmapRange(ref.Obj, oldBase, size);
  mapBar(B, D, bar, io ? PciBarIo : PciBarMemory, base, size);
  return true;
}

// The stored register tells whether the ROM was enabled, and its base is the one to unmap, so it
// is read first and overwritten last.
void writeRom(Grpci2 *B, const Device &D, uint32_t Value) {
  uint32_t old = D.word(0x30);
  MemorySpaceIface *ms = space(B->PciMem);
  if (old & 1) {
    if (ms && ms->unmapRange)
      ms->unmapRange(B->PciMem.Obj, old & 0xFFFFF800u,
                     D.Iface->getExpansionROMSize(D.Obj));
  } else if ((Value & 1) && (D.word(0x04) & 2)) {
    mapRom(B, D, Value);
  }
  D.store(0x30, Value);
}

/// The device at Number, or false for an absent one.
bool deviceAt(Grpci2 *B, uint32_t Number, Device &D) {
  if (Number >= B->PciDevices.Size)
    return false;
  const vorn_IfaceRef &ref = B->PciDevices.Ifaces[Number];
  auto *iface = static_cast<PCIDeviceIface *>(ref.Iface);
  if (!ref.Obj || !iface || !iface->getPciConfig)
    return false;
  D = {ref.Obj, iface, iface->getPciConfig(ref.Obj)};
  return true;
}

/// Refuses a type 1 cycle; true when the bus number is not 0.
bool typeOneCycle(Grpci2 *B) {
  if (((B->Ctrl >> 16) & 0xFF) == 0)
    return false;
  vorn_logSimError(B, "PCI config type 1 not yet supported");
  B->Statcap |= StatCFGER;
  if (B->Ctrl & CtrlSI)
    raiseLine(B, B->ConfigIrq);
  return true;
}

// The window offset carries the device in bits 15 to 11, the function in bits 10 to 8 and the
// register in bits 7 to 2. Offset 0x1810 is therefore device 3, function 0, register 0x10, the
// first BAR.
void configRead(void *Obj, vorn_MemTransaction *Mt) {
  Grpci2 *b = self(Obj);
  uint32_t dev = uint32_t(Mt->Offset >> 11) & 0x1F;
  uint32_t fn = uint32_t(Mt->Offset >> 8) & 0x7;
  uint32_t reg = uint32_t(Mt->Offset & 0xFC);
  vorn_logDebugFunc(Obj, "ConfigRead Bus=%u Device=%u Func=%u Reg=%u",
                    (b->Ctrl >> 16) & 0xFF, dev, fn, reg);
  if (typeOneCycle(b))
    return;
  Device d;
  if (!deviceAt(b, dev, d)) {
    // All ones is what a PCI host reads where no device answers, and it is how enumeration
    // software recognises an empty slot.
    Mt->Value = ~0ull;
    return;
  }
  vorn_logDebugFunc(Obj, "Config for device DeviceNumber=%u with offset = 0x%lx",
                    dev, ul(reg));
  Mt->Value = d.word(reg);
  b->Statcap |= StatCFGDO;
}

// Splits the offset as configRead does, then picks a handler by register, because the header
// registers differ in what a write may change and in its side effects. Refused writes to the ID
// and class registers still end with CFGDO set.
void configWrite(void *Obj, vorn_MemTransaction *Mt) {
  Grpci2 *b = self(Obj);
  uint32_t dev = uint32_t(Mt->Offset >> 11) & 0x1F;
  uint32_t fn = uint32_t(Mt->Offset >> 8) & 0x7;
  uint32_t reg = uint32_t(Mt->Offset & 0xFC);
  uint32_t value = uint32_t(Mt->Value);
  vorn_logDebugFunc(Obj, "ConfigWrite Bus=%u Device=%u Func=%u Reg=%u Val=0x%lx",
                    (b->Ctrl >> 16) & 0xFF, dev, fn, reg, ul(value));
  if (typeOneCycle(b))
    return;
  Device d;
  if (!deviceAt(b, dev, d)) {
    Mt->Value = ~0ull;
    return;
  }
  vorn_logDebugFunc(Obj, "Config %p for device DeviceNumber=%u, offset = 0x%lx",
                    static_cast<void *>(d.Cfg.Words), dev, ul(reg));
  switch (reg) {
  case 0x00:
    vorn_logTargetError(Obj, "Write to vendor and device id is illegal.");
    break;
  case 0x04:
    writeCommand(b, d, value);
    break;
  case 0x08:
    vorn_logTargetError(Obj, "Write to class code and revision id is illegal.");
    break;
  case 0x0C: {
    // Sampled before the store below, whose mask drops bit 31, the BIST capable flag. The self
    // test starts only if the device had that flag, bit 30 is written as 1 and the device supplies
    // startSelfTest.
    uint32_t bist = vorn_pciGetConfig(d.Cfg, 0x0F, 1);
    d.store(0x0C, value & 0x4000FFFFu);
    if ((bist & 0x80) && (value & (1u << 30)) && d.Iface->startSelfTest)
      d.Iface->startSelfTest(d.Obj);
    break;
  }
  case 0x28:
  case 0x2C:
    d.store(reg, value);
    break;
  case 0x30:
    writeRom(b, d, value);
    break;
  default:
    // Offsets 0x10 to 0x24 are the six BARs, giving indexes 0 to 5 in writeBar. Remaining
    // registers, such as 0x3C, are left to the device's own writeConfig.
    if (reg >= 0x10 && reg <= 0x24) {
      if (!writeBar(b, d, reg, value))
        return;
    } else {
      d.Iface->writeConfig(d.Obj, reg, value);
    }
    break;
  }
  b->Statcap |= StatCFGDO;
}

// --- PCI interrupts ---------------------------------------------------------------

unsigned ambaLine(Grpci2 *B, uint8_t N) {
  unsigned base = B->Pnp.Config & 0x1F;
  return (B->Statcap & StatIrqMode2) ? base + N : base;
}

// N is 0 to 3 for INTA to INTD; larger values are ignored. The status bit in STATCAP is set even
// if the CTRL mask blocks the line, so software can poll it. INTC, for instance, sets bit 10 and
// is forwarded if CTRL bit 2 is set.
void raiseIRQ(void *Obj, uint8_t N) {
  Grpci2 *b = self(Obj);
  if (N > 3)
    return;
  // Bit 10 of the PCI command register is Interrupt Disable. When it is set in the bridge's own
  // header, the interrupt is dropped before even the STATCAP bit is recorded.
  if (vorn_pciGetConfig(b->OwnConfig, 0x04, 4) & (1u << 10))
    return;
  b->Statcap |= 1u << (8 + N);
  vorn_IrqCtrlIface *ctrl = irqCtrl(b);
  if ((b->Ctrl & (1u << N)) && ctrl && ctrl->raiseInterrupt) {
    // Word 1 holds the command in its lower half and the status in its upper half, so bit 19 is
    // status bit 3, Interrupt Status.
    b->ConfigWords[1] |= 1u << 19;
    ctrl->raiseInterrupt(b->IrqCtrl.Obj, uint8_t(ambaLine(b, N)));
  }
}

// Unlike raiseIRQ, this does not look at Interrupt Disable, so a status bit recorded before
// software set that bit is still cleared. Forwarding depends on the same CTRL mask bit and the
// same ambaLine result as the raise.
void lowerIRQ(void *Obj, uint8_t N) {
  Grpci2 *b = self(Obj);
  if (N > 3)
    return;
  b->Statcap &= ~(1u << (8 + N));
  vorn_IrqCtrlIface *ctrl = irqCtrl(b);
  if ((b->Ctrl & (1u << N)) && ctrl && ctrl->lowerInterrupt)
    ctrl->lowerInterrupt(b->IrqCtrl.Obj, uint8_t(ambaLine(b, N)));
  b->ConfigWords[1] &= ~(1u << 19);
}

// --- Upstream windows ---------------------------------------------------------------

/// The last element of pciDevices whose object is the initiator.
bool initiatorDevice(Grpci2 *B, vorn_Object *Initiator, Device &D) {
  for (uint32_t i = B->PciDevices.Size; i-- > 0;) {
    const vorn_IfaceRef &ref = B->PciDevices.Ifaces[i];
    // The null test keeps a transaction without an initiator from matching an empty slot.
    if (ref.Obj && ref.Obj == Initiator)
      return deviceAt(B, i, D);
  }
  return false;
}

vorn_MemAccessIface *processorMem(Grpci2 *B) {
  return B->ProcessorMem.Obj
             ? static_cast<vorn_MemAccessIface *>(B->ProcessorMem.Iface)
             : nullptr;
}

/// The device's window for the access, or false (the access refused).
bool window(Grpci2 *B, unsigned N, vorn_MemTransaction *Mt, Device &D) {
  if (initiatorDevice(B, Mt->Initiator, D))
    return true;
  vorn_logSimError(B, "Upstream access through window %u from an initiator "
                      "that is not in pciDevices refused",
                   N);
  Mt->Flags |= voMT_Failed;
  return false;
}

// Checks the address against BAR N of the initiating device, translates it and forwards the same
// transaction to the processor's memory. The window number is a template parameter because the
// interface passes just the object and the transaction, so each window needs its own function.
template <unsigned N> void pciMemRead(void *Obj, vorn_MemTransaction *Mt) {
  Grpci2 *b = self(Obj);
  vorn_logWarning(Obj, "PCI mem read %d, 0x%lx", int(N), ul(Mt->Pa));
  Device d;
  if (!window(b, N, Mt, d))
    return;
  uint32_t base = d.word(0x10 + 4 * N) & 0xFFFFFFF0u;
  uint64_t size = d.Iface->getBARSize(d.Obj, N);
  // The sum is done in 64 bits because size is 64 bits wide. A BAR at 0xFFFF0000 with size 0x10000
  // ends at 0x100000000 instead of wrapping to 0.
  if (Mt->Pa < base || Mt->Pa >= base + size) {
    vorn_logWarning(Obj,
                    "Upstream read address 0x%lx is not in BAR window (from "
                    "0x%x to 0x%x)",
                    ul(Mt->Pa), base, unsigned(base + size));
    return;
  }
  // The window register supplies the upper address bits and the PCI address the low 16. With
  // PCI2AHB holding 0x40000000, PCI address 0x80001234 becomes 0x40001234.
  uint64_t ahb = b->Pci2Ahb[N] | (Mt->Pa & 0xFFFF);
  vorn_MemAccessIface *mem = processorMem(b);
  if (!mem || !mem->read) {
    Mt->Flags |= voMT_Failed;
    return;
  }
  // The transaction is rewritten in place and not restored, so after the call the initiator sees
  // the AHB address in it.
  Mt->Pa = Mt->Va = Mt->Offset = ahb;
  mem->read(b->ProcessorMem.Obj, Mt);
}

// Follows the same path as pciMemRead, with the same window check, translation and failure flag,
// but ends in the memory's write function.
template <unsigned N> void pciMemWrite(void *Obj, vorn_MemTransaction *Mt) {
  Grpci2 *b = self(Obj);
  Device d;
  if (!window(b, N, Mt, d))
    return;
  uint32_t base = d.word(0x10 + 4 * N) & 0xFFFFFFF0u;
  uint64_t size = d.Iface->getBARSize(d.Obj, N);
  if (Mt->Pa < base || Mt->Pa >= base + size) {
    vorn_logWarning(Obj,
                    "Upstream write to address 0x%lx is not in BAR window "
                    "(from 0x%x)",
                    ul(Mt->Pa), base);
    return;
  }
  uint64_t ahb = b->Pci2Ahb[N] | (Mt->Pa & 0xFFFF);
  vorn_MemAccessIface *mem = processorMem(b);
  if (!mem || !mem->write) {
    Mt->Flags |= voMT_Failed;
    return;
  }
  Mt->Pa = ahb;
  mem->write(b->ProcessorMem.Obj, Mt);
}

template <unsigned N> constexpr vorn_MemAccessIface windowTable() {
  return {nullptr, pciMemRead<N>, pciMemWrite<N>, nullptr,
          nullptr, nullptr,       nullptr};
}

// The position is the window number, so entry n must be built from windowTable<n>; otherwise an
// access would be checked against the wrong BAR and translated by the wrong register.
vorn_MemAccessIface WindowTables[Windows] = {
    windowTable<0>(), windowTable<1>(), windowTable<2>(),
    windowTable<3>(), windowTable<4>(), windowTable<5>()};

// --- Bridge operations --------------------------------------------------------------

void bridgeReset(void *) {}

// Appends to pciDevices, so the order of connection fixes the device numbers: the first device
// added to an empty list answers as device 0. The interface is resolved here once, and an object
// without it is reported and not added.
void connectDevice(void *Obj, vorn_Object *Dev) {
  vorn_logInfo(Obj, "Connected device %s", vorn_nameForObject(Dev));
  // PCI functions publish their table as "PCIDevIface".
  void *iface = Dev ? vorn_getInterface(Dev, "PCIDevIface", 0) : nullptr;
  if (!iface) {
    vorn_logSimError(Obj,
                     "Connected object '%s' does not implement PCIDeviceIface.",
                     Dev ? vorn_nameForObject(Dev) : "");
    return;
  }
  vorn_ifaceRefArrayPush(&self(Obj)->PciDevices, Dev, iface);
}

void disconnectDevice(void *Obj, vorn_Object *Dev) {
  vorn_logInfo(Obj, "Disconnected device %s",
               Dev ? vorn_nameForObject(Dev) : "");
}

vorn_MemAccessIface RegisterTable = {nullptr, memRead, memWrite, nullptr,
                                     nullptr, registerCaps, nullptr};
vorn_MemAccessIface ConfigTable = {nullptr, configRead, configWrite, nullptr,
                                   nullptr, configCaps,  nullptr};
vorn_IrqCtrlIface IrqTable = {raiseIRQ, lowerIRQ};
PCIBridgeIface BridgeTable = {bridgeReset, bridgeReset, connectDevice,
                              disconnectDevice};
// Returns the record inside the object, not a copy, so a change to Config through this pointer
// also changes the base line ambaLine uses.
vorn_ApbPnp *apbPnp(void *Obj) { return &self(Obj)->Pnp; }
vorn_ApbIface ApbTable = {apbPnp};

// --- Snapshots ---------------------------------------------------------------

// The bridge's own configuration header (its interrupt status bit); a
// snapshot saved before the bridge kept it leaves it as it is.
void serialise(void *Obj, const char *, void *Extra) {
  vorn_serialiseProp(Extra, "configWords", voTY_U32, int(OwnConfigWords),
                     self(Obj)->ConfigWords);
}

// Restores into the existing array, so the pointer in OwnConfig.Words stays valid.
void deserialise(void *Obj, const char *, void *Extra) {
  vorn_snapshotRestoreWords(Extra, "configWords", int(OwnConfigWords),
                            self(Obj)->ConfigWords);
}

vorn_ObjectIface ObjectTable = {serialise, deserialise, nullptr, nullptr,
                                nullptr};

// The value-initialising new zeroes the state, so only nonzero defaults need setting. OwnConfig
// must be complete before the header is filled in, as vorn_pciSetConfig reaches ConfigWords
// through it.
vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  Grpci2 *b = new Grpci2();
  b->OwnConfig.Size = sizeof(b->ConfigWords);
  b->OwnConfig.Words = b->ConfigWords;
  // Copies the size and the pointer, not the words, so the writes below land in ConfigWords.
  vorn_PCIConfig cfg = b->OwnConfig;
  vorn_pciSetConfig(cfg, 0x00, 2, 0x1AC8);
  vorn_pciSetConfig(cfg, 0x02, 2, 0x0740);
  vorn_pciSetConfig(cfg, 0x08, 1, 0x00);
  vorn_pciSetConfig(cfg, 0x09, 3, 0x0B4000);
  // The capabilities pointer leads software to the entry at 0x40. Its length of 0x40 bytes makes
  // it end at 0x7F, so the halfword at 0x7C still lies inside it.
  vorn_pciSetConfig(cfg, 0x34, 1, 0x40);
  vorn_pciSetConfig(cfg, 0x40, 1, 9);    // vendor-specific capability
  vorn_pciSetConfig(cfg, 0x41, 1, 0);    // end of list
  vorn_pciSetConfig(cfg, 0x42, 1, 0x40); // its length
  vorn_pciSetConfig(cfg, 0x7C, 2, 0xFFFF);
  b->Pnp.Config = 0x0107C000u;
  // Default line; the "config.Irq" property can replace it.
  b->ConfigIrq = 12;
  b->PciDevices = vorn_ifaceRefArrayAlloc(8);
  resetRegisters(b);
  return &b->Super;
}

void dispose(void *Obj) {
  // The array has to be released first, because the reference to it is stored in the object being
  // deleted.
  vorn_ifaceRefArrayDispose(&self(Obj)->PciDevices);
  delete self(Obj);
}

// Names the bits of CTRL for the register bank; an entry with a null name ends the list. The masks
// describe and do not enforce: what a write may change is decided by CtrlStored, which leaves out
// MR and TR.
constexpr vorn_FieldInfo CtrlFields[] = {
    {"RE", "Reset", 1u << 31, 0, 3},
    {"MR", "Master Reset", 1u << 30, 0, 3},
    {"TR", "Target Reset", 1u << 29, 0, 3},
    {"SI", "System Error Interrupt Enable", 1u << 27, 0, 3},
    {"PE", "Parity Error", 1u << 26, 0, 3},
    {"ER", "Master / Target Error", 1u << 25, 0, 3},
    {"EI", "Master / Target Interrupt", 1u << 24, 0, 3},
    {"BusNumber", "Bus number for config cycles", 0x00FF0000u, 0, 3},
    {"DFA", "DMA fair arbitration", 1u << 11, 0, 3},
    {"IB", "Burst I/O cycles", 1u << 10, 0, 3},
    {"CB", "Burst config cycles", 1u << 9, 0, 3},
    {"DIF", "Device Interrupt Force", 1u << 8, 0, 3},
    {"DeviceINTMask", "Device interrupt mask", 0xF0u, 0, 3},
    {"HostINTMask", "Host interrupt mask", 0x0Fu, 0, 3},
    {nullptr, nullptr, 0, 0, 0},
};

// IRQmode spans bits 25 and 24, of which ambaLine tests bit 25, so values 2 and 3 give separate
// lines. HostInterruptStatus covers the four bits that raiseIRQ sets and lowerIRQ clears.
constexpr vorn_FieldInfo StatcapFields[] = {
    {"Host", "Core allowed ot act as system host", 1u << 31, 0, 0},
    {"MST", "Master implemented", 1u << 30, 0, 0},
    {"TAR", "Target implemented", 1u << 29, 0, 0},
    {"DMA", "DMA implemented", 1u << 28, 0, 0},
    {"DI", "Device drives PCI INTA", 1u << 27, 0, 0},
    {"HI", "Device samples PCI INTA..D", 1u << 26, 0, 0},
    {"IRQmode", "APB IRQ mode", 0x03000000u, 0, 0},
    {"Trace", "PCI trace buffer implemented", 1u << 23, 0, 0},
    {"FH", "Fake device in system slot", 1u << 21, 0, 2},
    {"CFGDO", "PCI config access done", 1u << 20, 0, 2},
    {"CFGER", "Error during PCI config access", 1u << 19, 0, 3},
    {"CoreInterruptStatus", "Interrupt status", 0x0007F000u, 0, 7},
    {"HostInterruptStatus", "Host interrupt status", 0x00000F00u, 0, 0},
    {"FDEPTH", "Words in each FIFO", 0x1Cu, 0, 0},
    {"FNUM", "Number of FIFOs", 0x3u, 0, 0},
    {nullptr, nullptr, 0, 0, 0},
};

// The value 0xFF for burst_length agrees with what resetRegisters stores; keep the two in step.
constexpr vorn_FieldInfo BcimFields[] = {
    {"AHB_master_unmask", "Limit prefetch burst", 0xFFFF0000u, 0, 3},
    {"burst_length", "Max number of beats / burst", 0xFFu, 0xFF, 3},
    {nullptr, nullptr, 0, 0, 0},
};

// CHIRQ and the five error bits together make up the 0x000FFF80 mask that writeDmaCtrl treats as
// write 1 to clear.
constexpr vorn_FieldInfo DmaCtrlFields[] = {
    {"SAFE", "Arming of control field updates", 1u << 31, 1, 3},
    {"CHIRQ", "Channel IRQ status", 0x000FF000u, 0, 7},
    {"MA", "Master abort", 1u << 11, 0, 7},
    {"TA", "Target abort", 1u << 10, 0, 7},
    {"PE", "Parity error", 1u << 9, 0, 7},
    {"AE", "AHB data error", 1u << 8, 0, 7},
    {"DE", "Descriptor error", 1u << 7, 0, 7},
    {"NumDMAChans", "Number of DMA channels", 0x70u, 0, 3},
    {"ACTIVE", "DMA is active", 1u << 3, 0, 2},
    {"DIS", "DMA disable", 1u << 2, 0, 3},
    {"IE", "Interrupt enable", 1u << 1, 0, 3},
    {"EN", "DMA enable", 1u << 0, 0, 3},
    {nullptr, nullptr, 0, 0, 0},
};

} // namespace
} // namespace grpci2
} // namespace vorn

#define FIELD(f) VORN_OFFSETOF(vorn::grpci2::Grpci2, f)

// Entry point of the plugin. It registers the class, then ties each register, property and
// reference to a field offset in Grpci2, and publishes the static interface tables. If the class
// cannot be registered, nothing else is attempted.
void vorn_pluginInit(void) {
  using namespace vorn::grpci2;
  vorn_Class *cls = vorn_registerClass("GRPCI2", create, dispose);
  if (!cls)
    return;
  vorn_RegisterBank *bank = vorn_addRegisterBank(cls, "default");
  struct Reg {
    const char *Name, *Doc;
    int Field;
    uint32_t Offset;
    int Count;
    const vorn_FieldInfo *Fields;
  };
  // The offsets repeat those decoded by memRead and memWrite, so a register that is moved or added
  // must be changed in all three places. PCI2AHB covers 0x20 to 0x34 and AHBM2PCI 0x40 to 0x7C.
  const Reg regs[] = {
      {"CTRL", "Control register", FIELD(Ctrl), 0x00, 1, CtrlFields},
      {"STATCAP", "Status and Capability register", FIELD(Statcap), 0x04, 1,
       StatcapFields},
      {"BCIM", "PCI master prefetch burst limit", FIELD(Bcim), 0x08, 1,
       BcimFields},
      {"AHB2PCI", "AHB to PCI mapping for PCI I/O", FIELD(Ahb2Pci), 0x0C, 1,
       nullptr},
      {"DMACTRL", "GRPCI2 DMA control and status register", FIELD(DmaCtrl),
       0x10, 1, DmaCtrlFields},
      {"DMABASE", "DMA descriptor base address", FIELD(DmaBase), 0x14, 1,
       nullptr},
      {"DMACHAN", "DMA channel active", FIELD(DmaChan), 0x18, 1, nullptr},
      {"PCI2AHB", "PCI to AHB map registers", FIELD(Pci2Ahb), 0x20,
       int(Windows), nullptr},
      {"AHBM2PCI", "AHB master to PCI map registers", FIELD(Ahbm2Pci), 0x40,
       int(MasterMaps), nullptr},
  };
  for (const Reg &r : regs)
    vorn_addRegisterWithFields(bank, r.Name, uint32_t(r.Field), voTY_U32,
                               r.Count, nullptr, nullptr, r.Doc, r.Offset, 4,
                               r.Fields);

  vorn_addProperty(cls, "pciDevices", FIELD(PciDevices), voTY_IfaceRefArray, 1,
                   nullptr, nullptr, "PCI devices");
  vorn_addProperty(cls, "pciBus", FIELD(PciBus), voTY_Obj, 1, nullptr, nullptr,
                   "PCI bus object");
  vorn_addInterfaceReference(cls, "pciMem", FIELD(PciMem),
                             "vorn::MemorySpaceIface", 1, 0, nullptr, nullptr,
                             "PCI memory space object");
  vorn_addInterfaceReference(cls, "ioMem", FIELD(IoMem),
                             "vorn::MemorySpaceIface", 1, 0, nullptr, nullptr,
                             "PCI i/o space object");
  vorn_addInterfaceReference(cls, "irqCtrl", FIELD(IrqCtrl), "IrqCtrlIface", 1,
                             0, nullptr, nullptr,
                             "Upward interrupt controller (i.e. on AMBA bus)");
  vorn_addProperty(cls, "config.Irq", FIELD(ConfigIrq), voTY_U8, 1, nullptr,
                   nullptr, "PCI irq number");
  vorn_addInterfaceReference(cls, "processorMem", FIELD(ProcessorMem),
                             "MemAccessIface", 1, 0, nullptr, nullptr,
                             "Access to the processor\xE2\x80\x99s memory space");

  // This and the next entry share one interface type and differ by name: "MemAccessIface" reaches
  // the APB registers, "ConfigAccessIface" the configuration window.
  vorn_addInterface(cls, "MemAccessIface", "MemAccessIface", &RegisterTable, 0,
                    "Memory access interface (registers)");
  vorn_addInterface(cls, "ConfigAccessIface", "MemAccessIface", &ConfigTable,
                    0, "PCI config access interface.");
  vorn_addInterface(cls, "IrqIface", "IrqCtrlIface", &IrqTable, 0,
                    "PCI IRQ interface");
  vorn_addInterface(cls, "PCIBridgeIface", "vorn::PCIBridgeIface",
                    &BridgeTable, 0, "PCI bridge interface.");
  vorn_addInterface(cls, "ApbIface", "ApbIface", &ApbTable, 0,
                    "APB P&P interface");
  vorn_addInterface(cls, "ObjectIface", "ObjectIface", &ObjectTable, 0, "");
  // Published as an array with the table size as its stride, so element n reaches the functions
  // for window n.
  vorn_addInterfaceArray(cls, "PCIMemAccessIface", "MemAccessIface",
                         WindowTables, Windows, sizeof(vorn_MemAccessIface),
                         "PCI memory access interfaces");
}

#undef FIELD
