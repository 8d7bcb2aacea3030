//===- PciConfig.cpp - PCI configuration space fields and write rules -----===//
//
// Field access works on the word holding the first byte only: device models
// lay out their headers with naturally aligned fields, and the bus delivers
// configuration writes one word at a time. The bound checks run in 64 bits
// so that an offset near 2^32 cannot wrap around the size test.
//
//===----------------------------------------------------------------------===//

#include "vorn/Pci.h"

#include "vorn/Logging.h"
#include "vorn/Properties.h"

#include <cstddef>

namespace {

const uint32_t masks[5] = {0, 0xff, 0xffff, 0xffffff, 0xffffffff};

// The start of the records the register and registration helpers work on.
struct PCIeDeviceRecord {
  vorn_Object Super;
  vorn_PCIConfig Config;
  vorn_Object *PrimaryBus;
};

struct PCIeBridgeRecord {
  vorn_Object Super;
  vorn_PCIConfig Config;
  vorn_Object *PrimaryBus;
  vorn_Object *SecondaryBus;
  uint8_t PrimBusId;
  uint8_t SecBusId;
  uint8_t SubBusId;
};

struct PCIeBusRecord {
  vorn_Object Super;
  uint8_t BusId;
  vorn_Object *ParentBridge;
  vorn_IfaceRefArray Devices;
};

const char *const getError =
    "Getting PCI config word for bad PCI config offset + size";

bool accessFits(const vorn_PCIConfig &cfg, uint32_t offset, uint32_t size) {
  return uint64_t(offset) + size <= cfg.Size;
}

vorn_PCIConfig &configOf(vorn_Object *dev) {
  return reinterpret_cast<PCIeDeviceRecord *>(dev)->Config;
}

// The old word with the bits of Clear's upper half cleared in its upper
// half (write-one-to-clear) and the lower half taken from Lower.
uint32_t clearUpper(uint32_t old, uint32_t clear, uint32_t lower) {
  return ((old & ~clear) & 0xffff0000u) | (lower & 0x0000ffffu);
}

} // namespace

uint32_t vorn_pciGetConfig(vorn_PCIConfig Cfg, uint32_t Offset,
                           uint32_t Size) {
  if (Size > 4 || !accessFits(Cfg, Offset, Size))
    vorn_logFatal(nullptr, "%s", getError);
  if (Size == 0)
    return 0;
  uint32_t shift = (Offset * 8) % 32;
  return (Cfg.Words[Offset / 4] >> shift) & masks[Size];
}

void vorn_pciSetConfig(vorn_PCIConfig Cfg, uint32_t Offset, uint32_t Size,
                       uint32_t Value) {
  if (Size > 4 || !accessFits(Cfg, Offset, Size))
    vorn_logFatal(nullptr,
                  "Setting PCI config word for bad PCI config offset + size");
  if (Size == 0)
    return;
  uint32_t shift = (Offset * 8) % 32;
  uint32_t m = masks[Size];
  uint32_t &word = Cfg.Words[Offset / 4];
  // Masking the value keeps an oversized one from spilling into the
  // neighbouring fields of the word.
  word = (word & ~(m << shift)) | ((Value & m) << shift);
}

vorn_Propval vorn_readPCIeConfigRegister(vorn_Object *Dev, uint32_t Offset) {
  const vorn_PCIConfig &cfg = configOf(Dev);
  if (!accessFits(cfg, Offset, 4))
    vorn_logFatal(nullptr, "%s", getError);
  vorn_Propval v{};
  v.Typ = voTY_U32;
  v.u32 = cfg.Words[Offset / 4] >> ((Offset * 8) % 32);
  return v;
}

void vorn_writePCIeConfigRegister(vorn_Object *Dev, uint32_t Offset,
                                  uint32_t Value) {
  const vorn_PCIConfig &cfg = configOf(Dev);
  if (cfg.Size <= 15 || !accessFits(cfg, Offset, 4))
    vorn_logFatal(nullptr, "%s", getError);

  uint32_t *words = cfg.Words;
  uint32_t headerType = (words[0x0C / 4] >> 16) & 0xff;
  uint32_t &word = words[Offset / 4];
  uint32_t shift = (Offset * 8) % 32;
  uint32_t old = word >> shift;
  auto defaultRule = [&] { word = Value << shift; };

  if (Offset % 4 != 0 || Offset >= 0x40) {
    defaultRule();
    return;
  }

  switch (Offset) {
  case 0x00:
    vorn_logTargetError(nullptr, "Write to vendor and device id is illegal.");
    return;
  case 0x04:
    // Status bits are write-one-to-clear; the command register is plain.
    word = clearUpper(old, Value, Value);
    return;
  case 0x08:
    vorn_logTargetError(nullptr,
                        "Write to class code and revision id is illegal.");
    return;
  case 0x0C:
    word = (old & 0xffffff00u) | (Value & 0xffu);
    return;
  case 0x1C:
    // Type 1: secondary status is write-one-to-clear; I/O base and limit
    // are not writable here.
    if (headerType != 0)
      word = clearUpper(old, Value, old);
    else
      defaultRule();
    return;
  case 0x24:
    // Type 1: the low nibbles of the prefetchable base and limit give the
    // decoder width and are read-only.
    if (headerType != 0)
      word = (old & 0x000f000fu) | (Value & 0xfff0fff0u);
    else
      defaultRule();
    return;
  case 0x2C:
    if (headerType == 0)
      vorn_logTargetError(nullptr,
                          "Write to SubsystemVendorID register is illegal.");
    else
      defaultRule();
    return;
  case 0x30:
    if (headerType != 0)
      vorn_logTargetError(
          nullptr, "Write to Upper(Base)IOLimitIOBase register is illegal.");
    return;
  case 0x34:
    vorn_logTargetError(nullptr, "Write to CapPointer register is illegal.");
    return;
  case 0x3C:
    if (headerType == 0) {
      word = (old & 0xffffff00u) | (Value & 0xffu);
    } else if (headerType == 1) {
      word = (Value & 0xffff0000u) | (Value & 0xffu);
    } else {
      defaultRule();
    }
    return;
  default: // 0x10 to 0x38 not listed above: the base address registers.
    defaultRule();
    return;
  }
}

void vorn_pciExpressDeviceRegister(vorn_Class *Cls) {
  vorn_addProperty(
      Cls, "primaryBus", VORN_OFFSETOF(PCIeDeviceRecord, PrimaryBus),
      voTY_Obj, 1, nullptr, nullptr,
      "Access to the primary bus that is connected to the upstream interface");
}

void vorn_pciExpressBridgeRegister(vorn_Class *Cls) {
  vorn_addProperty(
      Cls, "primaryBus", VORN_OFFSETOF(PCIeBridgeRecord, PrimaryBus),
      voTY_Obj, 1, nullptr, nullptr,
      "Access to the primary bus that is connected to the upstream interface");
  vorn_addProperty(Cls, "primBusId", VORN_OFFSETOF(PCIeBridgeRecord, PrimBusId),
                   voTY_U8, 1, nullptr, nullptr, "Primary bus id");
  vorn_addProperty(Cls, "secBusId", VORN_OFFSETOF(PCIeBridgeRecord, SecBusId),
                   voTY_U8, 1, nullptr, nullptr, "Secondary bus id");
  vorn_addProperty(Cls, "subBusId", VORN_OFFSETOF(PCIeBridgeRecord, SubBusId),
                   voTY_U8, 1, nullptr, nullptr, "Subordinate bus id");
  vorn_addProperty(Cls, "secondaryBus",
                   VORN_OFFSETOF(PCIeBridgeRecord, SecondaryBus), voTY_Obj, 1,
                   nullptr, nullptr,
                   "Access to the secondary bus that is connected to the "
                   "downstream interface");
}

void vorn_pciExpressBusRegister(vorn_Class *Cls) {
  vorn_addProperty(Cls, "busId", VORN_OFFSETOF(PCIeBusRecord, BusId), voTY_U8,
                   1, nullptr, nullptr, "Bus id");
  vorn_addProperty(Cls, "pcieDevices", VORN_OFFSETOF(PCIeBusRecord, Devices),
                   voTY_IfaceRefArray, 1, nullptr, nullptr,
                   "Attached PCI devices");
  vorn_addProperty(Cls, "parentBridge",
                   VORN_OFFSETOF(PCIeBusRecord, ParentBridge), voTY_Obj, 1,
                   nullptr, nullptr, "Access to an upstream bridge device");
}
