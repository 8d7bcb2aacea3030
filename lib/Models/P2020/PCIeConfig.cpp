//===- PCIeConfig.cpp - PCIe configuration access, messages, device side ---===//
//
// Configuration reads and writes reach the devices on the controller's
// buses (element b of "pcieBuses" is bus b; a bus lists its devices by
// device number). Writes of a device's BARs map the BAR into the PCI
// memory or I/O space before the device sees the write. Messages raise
// legacy interrupts on the external controller or record power management
// and hot-plug events.
//
//===----------------------------------------------------------------------===//

#include "PCIe.h"

#include "vorn/Memory/MemorySpace.h"

#include <cstddef>

namespace vorn {
namespace p2020 {
namespace pcie {
namespace {

/// The start of a PCIe bus record.
struct BusRecord {
  // The fields mirror, in order and type, the start of the bus object, because busAt casts an
  // object pointer straight to this struct. A change on either side has to be made on both.
  vorn_Object Super;
  uint8_t BusId;
  vorn_Object *ParentBridge;
  vorn_IfaceRefArray Devices;
};

/// Bus B, or null when the element holds no PCIe bus (only an object that
/// offers "PCIeBusIface" is read as a bus record).
const BusRecord *busAt(const PCIe *P, uint32_t B) {
  // An index past the array and an element without a PCIe bus both give null here. Callers that
  // need to tell the two apart compare the index with pcieBuses.Size themselves.
  if (B >= P->pcieBuses.Size)
    return nullptr;
  vorn_Object *obj = P->pcieBuses.Ifaces[B].Obj;
  if (!obj || !vorn_getInterface(obj, "PCIeBusIface", 0))
    return nullptr;
  return reinterpret_cast<const BusRecord *>(obj);
}

// Iface is returned without a look at Obj, so callers test both ref.Obj and the result before they
// call through it.
const vorn::PCIDeviceIface *deviceIface(const vorn_IfaceRef &Ref) {
  return static_cast<const vorn::PCIDeviceIface *>(Ref.Iface);
}

// A reference without an object gives null, which turns map and unmap into silent no-ops when no
// memory space is attached.
vorn::MemorySpaceIface *spaceOf(const vorn_IfaceRef &Ref) {
  return Ref.Obj ? static_cast<vorn::MemorySpaceIface *>(Ref.Iface) : nullptr;
}

uint32_t swap32(uint32_t V) { return __builtin_bswap32(V); }

void unmap(const vorn_IfaceRef &Space, uint64_t Base, uint64_t Size) {
  if (vorn::MemorySpaceIface *s = spaceOf(Space))
    if (s->unmapRange)
      s->unmapRange(Space.Obj, Base, Size);
}
void map(const vorn_IfaceRef &Space, uint64_t Base, uint64_t Size,
         vorn_Object *Dev, vorn_MemAccessIface *Iface) {
  if (vorn::MemorySpaceIface *s = spaceOf(Space))
    if (s->mapExplicitMemoryIface)
      s->mapExplicitMemoryIface(Space.Obj, Base, Size, Dev, Iface, 0);
}

/// The BAR writes of the configuration write, before the device sees it.
void configureBar(PCIe *P, vorn_Object *Dev, const vorn::PCIDeviceIface *D,
                  vorn_PCIConfig Cfg, uint32_t Offset, uint32_t V,
                  uint32_t Device) {
  // A reference into the device's configuration words: every assignment to word below changes them
  // at once, ahead of the writeConfig call that configWrite makes afterwards.
  uint32_t &word = Cfg.Words[Offset / 4];
  // Bit 7 of the header type only marks a multi-function device, so it is masked off. What remains
  // is 0 for an ordinary device and nonzero for a bridge-type header.
  uint32_t header = vorn_pciGetConfig(Cfg, 0x0E, 1) & 0x7F;
  if (header != 0) {
    // With a nonzero header type only the first BAR is mapped here. The other offsets leave with
    // the word unchanged and reach just the device's writeConfig.
    if (Offset != 0x10)
      return;
    vorn_logDebugFunc(P, "Device is in RC mode");
    // Saved before the overwrite, since both the test for a changed value and the unmapping below
    // need the previous contents.
    uint32_t old = word;
    word = V;
    if (V & 1)
      vorn_logError(P, "PEXCSRBAR can not access IO memory in RC mode");
    // Mapping needs a 32-bit memory type (bits 2:1 zero) and the memory space enable, bit 1 of the
    // command register in word 1. Otherwise the value is stored and nothing is mapped.
    if ((V & 6) == 0 && (Cfg.Words[1] & 2)) {
      if (!P->pciMem.Obj) {
        vorn_logConfigError(P, "no pci memory space attached");
        return;
      }
      vorn_logTrace(P, "Mapping memory bar @ 0x%x for device #%d", V,
                    int(Device));
      if (V != old) {
        uint64_t size = D->getBARSize ? D->getBARSize(Dev, 0) : 0;
        // All ones is what software writes to probe a BAR's size. Its type bits are not zero, so
        // the test above never let such a value be mapped and there is nothing to remove.
        if (old != 0xFFFFFFFF)
          unmap(P->pciMem, old, size);
        // The base is cut to a 1 MB boundary, which also removes the flag bits: 0xE0012340 maps at
        // 0xE0000000. barSize reports the same 1 MB for BAR 0 of this controller.
        if (size && D->getBARInterface)
          map(P->pciMem, V & 0xFFF00000u, size, Dev,
              D->getBARInterface(Dev, 0, vorn::PciBarMemory));
      }
    }
    return;
  }
  // Offsets 0x10 to 0x24 give BAR numbers 0 to 5; 0x18, for example, is BAR 2.
  uint32_t bar = (Offset - 0x10) / 4;
  uint64_t size = D->getBARSize ? D->getBARSize(Dev, bar) : 0;
  // A size of 0 means the device has no such BAR, or no getBARSize at all. The word then takes the
  // raw value, and the mask below is never built from a zero size.
  if (size == 0) {
    word = V;
    return;
  }
  // Works only for sizes that are a power of two. A size of 0x1000 gives a mask ending in F000, so
  // 0xE0001008 becomes the base 0xE0001000 with its flag bits gone.
  uint64_t mask = ~(size - 1);
  uint32_t old = word;
  // Bit 0 selects I/O space. The bases are compared after masking, so a write that changes only
  // flag bits does not unmap the range.
  if (V & 1) {
    uint64_t oldBase = old & mask, newBase = V & mask;
    if (oldBase != newBase && oldBase != 0xFFFFFFFF)
      unmap(P->ioMem, oldBase, size);
    word = V;
    if (D->getBARInterface)
      map(P->ioMem, newBase, size, Dev,
          D->getBARInterface(Dev, bar, vorn::PciBarIo));
    return;
  }
  // Bits 2:1 of a memory BAR hold its type: 0 is a 32-bit address, 2 a 64-bit one. The remaining
  // two encodings are logged and stored but map nothing.
  switch ((V >> 1) & 3) {
  case 0: {
    uint64_t from = old & mask, to = V & mask;
    vorn_logTrace(P, "Remapping 32-bit device %s %d from: %lx to: %lx size: %lx",
                  vorn_nameForObject(Dev), int(bar), (unsigned long)from,
                  (unsigned long)to, (unsigned long)size);
    word = V;
    if (D->getBARInterface)
      map(P->pciMem, to, size, Dev,
          D->getBARInterface(Dev, bar, vorn::PciBarMemory));
    return;
  }
  case 2: {
    // The upper half of a 64-bit BAR sits in the following word. BAR 5 has no BAR after it, so its
    // upper half counts as 0.
    uint64_t high = bar < 5 ? Cfg.Words[Offset / 4 + 1] : 0;
    uint64_t from = ((high << 32) | old) & mask, to = V & mask;
    vorn_logTrace(P, "Remapping 64-bit from: %lx, to: %lx, size: %lx",
                  (unsigned long)from, (unsigned long)to,
                  (unsigned long)size);
    word = V;
    vorn_logDebugFunc(P,
                      "Setting the bar %d with address = 0x%lx, mapped to "
                      "device %d, bus %d",
                      int(bar), (unsigned long)to, int(Device), 0);
    if (D->getBARInterface)
      map(P->pciMem, to, size, Dev,
          D->getBARInterface(Dev, bar, vorn::PciBarMemory));
    return;
  }
  case 1:
    vorn_logSimError(P, "legacy device encoding in BAR not supported (type = "
                        "0b01)");
    word = V;
    return;
  default:
    vorn_logTargetError(P, "reserved device encoding in BAR (type = 0b11)");
    word = V;
  }
}

bool endPoint(const PCIe *P) { return P->isEPMode; }

/// The detect/disable/enable rule of the PME and message registers.
void pmeEvent(PCIe *P, uint32_t Bit) {
  // A disabled event leaves no trace at all, whereas a cleared enable bit only holds back the
  // interrupt: the event is still recorded in PEX_PME_MES_DR.
  if (P->PEX_PME_MES_DISR & Bit)
    return;
  P->PEX_PME_MES_DR |= Bit;
  if (P->PEX_PME_MES_IER & Bit)
    raiseInternal(P);
}

} // namespace

uint32_t configRead(PCIe *P, uint32_t Bus, uint32_t Dev, uint32_t Offset,
                    bool Outbound) {
  const BusRecord *bus = busAt(P, Bus);
  // Separates a bus number outside the array from an element that holds no bus. The latter goes on
  // with a device count of 0 and is reported as an absent device.
  if (Bus >= P->pcieBuses.Size) {
    vorn_logError(P, "Wrong bus number %d", int(Bus));
    setError(P, ErrAbsentDevice);
    return 0xFFFFFFFF;
  }
  uint32_t count = bus ? bus->Devices.Size : 0;
  // A null bus has count 0, so every device number ends here and bus can be dereferenced further
  // down.
  if (Dev >= count) {
    vorn_logTargetWarning(P,
                          "Reading configuration for bus %s using device "
                          "number %d (size = %d), device is absent, generating "
                          "PCIe ERR_ICCA",
                          bus ? vorn_nameForObject(&bus->Super) : "(none)",
                          int(Dev), int(count));
    setError(P, ErrAbsentDevice);
    return 0xFFFFFFFF;
  }
  // Only outbound accesses are limited. readConfigData passes false and can reach every offset
  // that configOffset yields, up to 0xFFC.
  if (Outbound && Offset > 0x400) {
    setError(P, ErrOutboundConfig);
    return 0xFFFFFFFF;
  }
  const vorn_IfaceRef &ref = bus->Devices.Ifaces[Dev];
  const vorn::PCIDeviceIface *d = deviceIface(ref);
  // An empty slot inside the bus's range reads as all ones like an absent device, but sets no
  // error bit.
  if (!ref.Obj || !d || !d->readConfig)
    return 0xFFFFFFFF;
  uint32_t v = d->readConfig(ref.Obj, Offset);
  vorn_logTrace(P,
                "Read %x configuration for bus: %d, dev: %d  offset: %d, "
                "outbound atmu: %d",
                v, int(Bus), int(Dev), int(Offset), int(Outbound));
  return v;
}

void configWrite(PCIe *P, uint32_t V, uint32_t Bus, uint32_t Dev,
                 uint32_t Offset, bool Outbound) {
  // Checked before busAt is used, so that a bad bus number gets its own message. The device check
  // below covers a null bus through its count of 0.
  if (Bus >= P->pcieBuses.Size) {
    vorn_logTargetWarning(P,
                          "Write config to absent bus, bus number: %d, bus "
                          "count: %d",
                          int(Bus), int(P->pcieBuses.Size));
    setError(P, ErrAbsentDevice);
    return;
  }
  const BusRecord *bus = busAt(P, Bus);
  uint32_t count = bus ? bus->Devices.Size : 0;
  if (Dev >= count) {
    vorn_logTargetWarning(P,
                          "Writing config for bus: %d and device: %d, but "
                          "device is absent (max devices: %d)",
                          int(Bus), int(Dev), int(count));
    setError(P, ErrAbsentDevice);
    return;
  }
  const vorn_IfaceRef &ref = bus->Devices.Ifaces[Dev];
  const vorn::PCIDeviceIface *d = deviceIface(ref);
  // Without getPciConfig the write ends here, even if the device offers writeConfig.
  if (!ref.Obj || !d || !d->getPciConfig)
    return;
  vorn_PCIConfig cfg = d->getPciConfig(ref.Obj);
  vorn_logTrace(ref.Obj, "Configuring for offset %x", Offset);
  // Has to come before the words are touched, so that a refused write changes neither the
  // configuration space nor a mapping.
  if (Outbound && Offset > 0x400) {
    vorn_logWarning(P, "Outbound ATMU should not be used to program internal "
                       "registers");
    setError(P, ErrOutboundConfig);
    return;
  }
  // When the device exposes no words, or too few for this offset, the special handling is skipped
  // and the write still goes to writeConfig.
  if (cfg.Words && Offset + 4 <= cfg.Size) {
    if (Offset == 0x04) {
      uint32_t &word = cfg.Words[1];
      // The status half is write-one-to-clear and the command half is replaced, except that bit 0
      // is stored as 0. With word 0x20100006 and V 0x20000007 the result is 0x00100006: status bit
      // 29 is cleared and bit 20 survives.
      word = (word & ~V & 0xFFFF0000u) | (V & 0xFFFEu);
    } else if (Offset >= 0x10 && Offset <= 0x24 && Offset % 4 == 0) {
      configureBar(P, ref.Obj, d, cfg, Offset, V, Dev);
    }
  }
  // Called for every offset that gets this far. For the command register and the BARs, the
  // device's words may already hold the new contents by now.
  if (d->writeConfig)
    d->writeConfig(ref.Obj, Offset, V);
}

namespace {

uint32_t configOffset(uint32_t Addr) {
  // Address bits 27:24 choose a 256-byte page and bits 7:2 a word in it: 0x81000010 gives 1 * 256
  // + 4 * 4 = 0x110. The result is a multiple of 4 and at most 0xFFC.
  return ((Addr >> 24) & 0xF) * 256 + ((Addr >> 2) & 0x3F) * 4;
}

} // namespace

void writeConfigData(PCIe *P, uint32_t Value, bool Swap) {
  // The register keeps the value as written, before any byte swap, and does so even when the
  // enable bit is clear and the access is dropped.
  P->PEX_CONFIG_DATA = Value;
  uint32_t a = P->PEX_CONFIG_ADDR;
  if (!(a & 0x80000000u)) {
    vorn_logDebugFunc(P, "Access to PCI Express configuration is disabled");
    return;
  }
  uint32_t v = Swap ? swap32(Value) : Value;
  // The bus is in bits 23:16 and the device in bits 15:11. An address of 0x80010810 selects bus 1,
  // device 1, offset 0x10.
  uint32_t bus = (a >> 16) & 0xFF, dev = (a >> 11) & 0x1F,
           off = configOffset(a);
  vorn_logDebugFunc(P, "ConfAddressReg = 0x%x", a);
  vorn_logDebugFunc(P,
                    "Write to config via PEX_CONFIG_DATA:  BusNumber = %d, "
                    "DeviceNumber = %d, offset = 0x%x , Value = 0x%x",
                    int(bus), int(dev), off, v);
  configWrite(P, v, bus, dev, off, false);
}

uint32_t readConfigData(PCIe *P, bool Swap) {
  uint32_t a = P->PEX_CONFIG_ADDR;
  // Bit 31 enables configuration access. Without it no device is touched, and the read returns all
  // ones without setting an error bit.
  if (!(a & 0x80000000u)) {
    vorn_logWarning(P, "Access to PCI Express configuration is disabled");
    return 0xFFFFFFFF;
  }
  uint32_t v = configRead(P, (a >> 16) & 0xFF, (a >> 11) & 0x1F,
                          configOffset(a), false);
  return Swap ? swap32(v) : v;
}

// The mode decides which bit counts: a Value of 5 passes message 0x18 to processMessage in end
// point mode and 0x19 otherwise. Value itself is not stored here.
void writePmcr(PCIe *P, uint32_t Value) {
  if (endPoint(P) && (Value & 4))
    processMessage(P, 0x18, P->Config);
  else if (!endPoint(P) && (Value & 1))
    processMessage(P, 0x19, P->Config);
}

// Cfg need not be the controller's own space: receiveMessage may pass that of the first device on
// bus 0. The registers and interrupt lines used are those of P in either case.
void processMessage(PCIe *P, uint32_t Code, vorn_PCIConfig Cfg) {
  uint32_t header = vorn_pciGetConfig(Cfg, 0x0E, 1) & 0x7F;
  if (Code == 0x19) {
    // Follows the rule of pmeEvent with bit 0x8000: the disable bit suppresses the record, the
    // enable bit only the interrupt. Outside end point mode the message is dropped.
    if (endPoint(P) && !(P->PEX_PME_MES_DISR & 0x8000)) {
      P->PEX_PME_MES_DR |= 0x8000;
      if (P->PEX_PME_MES_IER & 0x8000)
        raiseInternal(P);
    }
    return;
  }
  if (Code >= 0x20 && Code <= 0x23) {
    if (header == 0)
      return;
    if (vorn_pciGetConfig(Cfg, 0x3D, 1) == Code - 0x1F)
      raiseIrq(P->extIrqCtrl, uint8_t(Code - 0x20 + P->externalInterrupt));
    else
      vorn_logWarning(P, "Legacy INTx message is received but it is disabled");
    return;
  }
  if (Code >= 0x24 && Code <= 0x27) {
    // Lowering does not consult the pin register; a bridge-type header is enough.
    if (header != 0)
      lowerIrq(P->extIrqCtrl, uint8_t(Code - 0x24 + P->externalInterrupt));
    return;
  }
  if (Code == 0x30 || Code == 0x31 || Code == 0x33) {
    // Error messages count only for a bridge-type header whose bridge control register at 0x3E has
    // bit 1, the SERR enable, set.
    if (header == 0 || !(vorn_pciGetConfig(Cfg, 0x3E, 2) & 2))
      return;
    uint32_t enables = vorn_pciGetConfig(Cfg, 0x12C, 4);
    uint32_t status = vorn_pciGetConfig(Cfg, 0x130, 4);
    // Each code has its own enable bit, but 0x31 and 0x33 share status bit 2. Code 0x33 with
    // enables 4 adds 4 to the status; bits already set are kept.
    if (Code == 0x30 && (enables & 1))
      status |= 1;
    else if ((Code == 0x31 && (enables & 2)) || (Code == 0x33 && (enables & 4)))
      status |= 4;
    vorn_pciSetConfig(Cfg, 0x130, 4, status);
    raiseInternal(P);
    return;
  }
  // Whatever code is left is looked up by mode. In end point mode 0x43, for example, records bit
  // 5, that is 0x20; otherwise only 0x48 has an effect. Codes that are not listed do nothing.
  if (endPoint(P)) {
    const struct {
      uint32_t Code, Bit;
    } indicators[] = {{0x40, 4}, {0x41, 6}, {0x43, 5},
                      {0x44, 1}, {0x45, 3}, {0x47, 2}};
    for (const auto &i : indicators)
      if (i.Code == Code)
        pmeEvent(P, 1u << i.Bit);
  } else if (Code == 0x48) {
    pmeEvent(P, 1u);
  }
}

namespace {

void receiveMessage(void *Obj, vorn::vorn_PCIeMessageTypes Type, void *) {
  PCIe *p = self(Obj);
  uint32_t t = uint32_t(Type);
  // This code is handled here instead of in processMessage: it takes effect once for each device
  // on bus 1 that has a type 0 header, and it is dropped when element 1 holds no bus.
  if (t == 0x19) {
    const BusRecord *bus = busAt(p, 1);
    if (!bus)
      return;
    for (uint32_t i = 0; i < bus->Devices.Size; ++i) {
      const vorn_IfaceRef &ref = bus->Devices.Ifaces[i];
      const vorn::PCIDeviceIface *d = deviceIface(ref);
      if (!ref.Obj || !d || !d->getPciConfig)
        continue;
      vorn_PCIConfig cfg = d->getPciConfig(ref.Obj);
      if ((vorn_pciGetConfig(cfg, 0x0E, 1) & 0x7F) == 0 && endPoint(p) &&
          !(p->PEX_PME_MES_DISR & 0x8000)) {
        p->PEX_PME_MES_DR |= 0x8000;
        if (p->PEX_PME_MES_IER & 0x8000)
          raiseInternal(p);
      }
    }
    return;
  }
  // For these codes the first device on bus 0 supplies the configuration space, and a type 0
  // header there drops the message. The controller's own space is used only when bus 0 is missing
  // or has no devices.
  if (t == 0x1B || (t >= 0x20 && t <= 0x27)) {
    const BusRecord *bus = busAt(p, 0);
    if (bus && bus->Devices.Size > 0) {
      const vorn_IfaceRef &ref = bus->Devices.Ifaces[0];
      const vorn::PCIDeviceIface *d = deviceIface(ref);
      if (!ref.Obj || !d || !d->getPciConfig)
        return;
      vorn_PCIConfig cfg = d->getPciConfig(ref.Obj);
      if ((vorn_pciGetConfig(cfg, 0x0E, 1) & 0x7F) == 0)
        return;
      processMessage(p, t, cfg);
      return;
    }
    processMessage(p, t, p->Config);
    return;
  }
  // The switch only logs. Types that are warned about go on to processMessage like the others.
  switch (t) {
  case 0x00: case 0x14: case 0x18: case 0x30: case 0x31: case 0x33:
  case 0x40: case 0x41: case 0x43: case 0x44: case 0x45: case 0x47:
  case 0x48: case 0x50: case 0x7E: case 0x7F:
    vorn_logSimWarning(p, "Unhandled message type for receive");
    break;
  default:
    break;
  }
  processMessage(p, t, p->Config);
}

void bridgeReset(void *) {}
void bridgeConnect(void *Obj, vorn_Object *Device) {
  // Connecting records nothing: the devices that configuration accesses reach come from the bus
  // records, so this only checks and reports the interface.
  if (Device && vorn_getInterface(Device, "PCIDevIface", 0))
    vorn_logTrace(Obj, "Device connected");
  else
    vorn_logSimError(Obj,
                     "Connected object '%s' does not implement "
                     "PCIDeviceIface.",
                     Device ? vorn_nameForObject(Device) : "(none)");
}
void bridgeDisconnect(void *, vorn_Object *) {}

void irqRaise(void *Obj, uint8_t N) {
  PCIe *p = self(Obj);
  raiseIrq(p->extIrqCtrl, uint8_t(N + p->externalInterrupt));
}
void irqLower(void *Obj, uint8_t N) {
  PCIe *p = self(Obj);
  lowerIrq(p->extIrqCtrl, uint8_t(N + p->externalInterrupt));
}

void selfTest(void *) {}
// The copy returned carries the same Words pointer, so a caller that writes through it changes the
// words that Config refers to.
vorn_PCIConfig getConfig(void *Obj) { return self(Obj)->Config; }
void devWriteConfig(void *Obj, uint32_t Offset, uint32_t Value) {
  vorn_logTrace(Obj, "Write to configuration area offset 0x%x value 0x%x",
                Offset, Value);
  vorn_logTrace(Obj, "calling vorn_writePCIeConfigRegister");
  if (Offset + 4 <= 4 * ConfigWords)
    vorn_writePCIeConfigRegister(&self(Obj)->Super, Offset, Value);
}
uint32_t devReadConfig(void *Obj, uint32_t Offset) {
  // The whole word has to lie within the 4096 bytes: offset 0xFFC is read, 0xFFD gives all ones.
  if (Offset + 4 > 4 * ConfigWords)
    return 0xFFFFFFFF;
  uint32_t v = vorn_readPCIeConfigRegister(&self(Obj)->Super, Offset).u32;
  vorn_logTrace(Obj, "Read %x from configuration area with offset 0x%x ", v,
                Offset);
  return v;
}
uint64_t inboundSize(const PCIe *P, unsigned K) {
  // The low six bits n stand for a size of 2^(n+1) bytes: n = 19 gives 1 MB. Anything below 4 KB
  // is raised to 4 KB, including n = 63, where the shift leaves 0.
  uint64_t s = uint64_t(2) << (P->PEXIWAR[K] & 0x3F);
  return s < 4096 ? 4096 : s;
}
uint64_t barSize(void *Obj, uint32_t Bar) {
  PCIe *p = self(Obj);
  // BARs 1, 2 and 4 take their sizes from inbound windows 0, 1 and 2, so the reported size follows
  // PEXIWAR. BARs 3 and 5 report 0, which callers treat as having nothing to map.
  switch (Bar) {
  case 0: return 1u << 20;
  case 1: return inboundSize(p, 0);
  case 2: return inboundSize(p, 1);
  case 4: return inboundSize(p, 2);
  default: return 0;
  }
}
uint64_t romSize(void *) { return 0; }
vorn_MemAccessIface *barInterface(void *, uint32_t Bar, int Kind) {
  // Every memory BAR gets the same register table, and an I/O request gets null.
  return Kind == vorn::PciBarMemory && Bar < 6 ? registerInterface() : nullptr;
}

void writeConfigWord(void *Obj, vorn_Propval V, int Idx) {
  // Idx counts 32-bit words, not bytes. The store goes directly to ConfigSpace without
  // vorn_writePCIeConfigRegister, and an index out of range is ignored.
  if (Idx >= 0 && unsigned(Idx) < ConfigWords)
    self(Obj)->ConfigSpace[Idx] = uint32_t(vorn_asUnsigned(V));
}
vorn_Propval readConfigWord(void *Obj, int Idx) {
  uint32_t v = Idx >= 0 && unsigned(Idx) < ConfigWords
                   ? self(Obj)->ConfigSpace[Idx]
                   : 0;
  return vorn_unsignedPropval(voTY_U32, v);
}

vorn_IrqCtrlIface IrqIface = {irqRaise, irqLower};
// The initialisers are positional, so their order has to match the interface struct. One empty
// function serves the first two entries.
vorn::PCIExpressBridgeIface BridgeIface = {bridgeReset,      bridgeReset,
                                           bridgeConnect,    bridgeDisconnect,
                                           receiveMessage,   nullptr};
vorn::PCIDeviceIface DevIface = {selfTest, getConfig, devWriteConfig,
                                 devReadConfig, barSize, romSize,
                                 barInterface};

} // namespace

void initConfigSpace(PCIe *P) {
  vorn_PCIConfig c = P->Config;
  // Fields that are not listed keep their contents. The value 1 at 0x0E gives the controller a
  // bridge-type header, which the interrupt and error branches of processMessage require.
  const struct {
    uint32_t Offset, Width, Value;
  } values[] = {
      {0x00, 2, 0x1957},     {0x02, 2, 0x0071},     {0x06, 2, 0x0010},
      {0x08, 1, 0x00},       {0x09, 3, 0x0B2000},   {0x0E, 1, 0x01},
      {0x24, 2, 0x0001},     {0x26, 2, 0x0001},     {0x34, 1, 0x44},
      {0x3D, 1, 0x01},       {0x44, 1, 0x01},       {0x45, 1, 0x4C},
      {0x46, 2, 0xFE02},     {0x4C, 1, 0x10},       {0x4D, 1, 0x70},
      {0x4E, 2, 0x0001},     {0x50, 4, 0x03FC0001}, {0x56, 2, 0x2810},
      {0x58, 4, 0x0003D481}, {0x5E, 2, 0x0011},     {0x70, 1, 0x05},
      {0x72, 2, 0x0088},     {0x118, 4, 0xB0},      {0x11C, 4, 0xB0},
      {0x120, 4, 0xB0},      {0x124, 4, 0xB0},      {0x128, 4, 0xB0},
      {0x404, 4, 0x16},      {0x440, 4, 0x10},      {0x450, 4, 0x0014D7CE},
      {0x454, 4, 0x01FC1E20}, {0x4B0, 4, 0x1},      {0x4B8, 4, 0x80010428},
      {0x5A0, 4, 0x3F},
  };
  for (const auto &v : values) {
    // A three-byte field is written as one byte and then two: 0x0B2000 at 0x09 puts 0x00 at 0x09
    // and 0x0B20 at 0x0A.
    if (v.Width == 3) {
      vorn_pciSetConfig(c, v.Offset, 1, v.Value & 0xFF);
      vorn_pciSetConfig(c, v.Offset + 1, 2, v.Value >> 8);
    } else {
      vorn_pciSetConfig(c, v.Offset, v.Width, v.Value);
    }
  }
}

void registerConfigSide(vorn_Class *Cls) {
  vorn_addInterface(Cls, "IrqIface", "IrqCtrlIface", &IrqIface, 0, "");
  vorn_addInterface(Cls, "PCIExpressBridgeIface", "vorn::PCIExpressBridgeIface",
                    &BridgeIface, 0, "");
  // Registered under the name that bridgeConnect looks up, so a controller is itself accepted as a
  // device on another bridge.
  vorn_addInterface(Cls, "PCIDevIface", "vorn::PCIDeviceIface", &DevIface, 0,
                    "");
  // Both accessor pairs are the same functions, so either route reads and writes the raw words
  // with no side effects.
  vorn_addPseudoProperty(Cls, "configSpace", voTY_U32, int(ConfigWords),
                         writeConfigWord, readConfigWord, writeConfigWord,
                         readConfigWord, "Raw configuration space access");
}

} // namespace pcie
} // namespace p2020
} // namespace vorn
