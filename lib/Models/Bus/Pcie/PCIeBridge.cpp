//===- PCIeBridge.cpp - A placeholder PCI Express bridge ------------------===//
//
// A type-1 configuration space answered by the standard bridge header's
// rules, with a small memory and I/O storage of its own. It forwards
// nothing between its primary and secondary buses: its windows are
// configuration words only. Offsets above 0x5FF are not implemented.
//
//===----------------------------------------------------------------------===//

#include "BusRegistration.h"

#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/MemTransaction.h"
#include "vorn/Objsys.h"
#include "vorn/PciIface.h"
#include "vorn/Properties.h"

#include <cstddef>

namespace vorn {
namespace bus {
namespace pcie {

namespace {

constexpr uint32_t ConfigBytes = 4096;
constexpr uint32_t LastImplemented = 0x5FF;
constexpr uint32_t MemCells = 256;
constexpr uint32_t IoCells = 4096;
constexpr uint32_t BarCount = 6;

struct DummyPCIeBridge {
  vorn_Object Super;
  vorn_PCIConfig Config;
  vorn_Object *PrimaryBus;   ///< "primaryBus", not used by the bridge
  vorn_Object *SecondaryBus; ///< "secondaryBus", not used by the bridge
  uint8_t PrimBusId;         ///< "primBusId"
  uint8_t SecBusId;          ///< "secBusId"
  uint8_t SubBusId;          ///< "subBusId"
  uint32_t ConfigWords[ConfigBytes / 4];
  uint32_t *IoData;        ///< IoCells cells
  uint32_t *MemData;       ///< MemCells cells
  vorn_Object *PciDevice;  ///< "pciDevice", stored only
};

DummyPCIeBridge *self(void *Obj) { return static_cast<DummyPCIeBridge *>(Obj); }

unsigned ui(uint64_t V) { return static_cast<unsigned>(V); }

void startSelfTest(void *) {}

vorn_PCIConfig getPciConfig(void *Obj) { return self(Obj)->Config; }

void writeConfig(void *Obj, uint32_t Offset, uint32_t Value) {
  vorn_logDebugFunc(Obj, "Write to configuration area offset 0x%x value 0x%x",
                    Offset, Value);
  vorn_logDebugFunc(Obj, "calling vorn_writePCIeConfigRegister");
  if (Offset > LastImplemented)
    return;
  vorn_writePCIeConfigRegister(&self(Obj)->Super, Offset, Value);
}

uint32_t readConfig(void *Obj, uint32_t Offset) {
  vorn_logDebugFunc(Obj, "Read from configuration area with offset 0x%x ",
                    Offset);
  if (Offset > LastImplemented)
    return 0xFFFFFFFFu;
  return vorn_readPCIeConfigRegister(&self(Obj)->Super, Offset).u32;
}

uint64_t getBARSize(void *, uint32_t Bar) {
  return Bar < BarCount ? 0x1000 : 0;
}

uint64_t getExpansionROMSize(void *) { return 0; }

void memRead(void *Obj, vorn_MemTransaction *Mt) {
  if (Mt->Offset >= MemCells) {
    vorn_logError(Obj, "Mem read: wrong offset");
  } else {
    vorn_logDebugFunc(Obj, "Mem read: address =0x%x, offset=0x%x", ui(Mt->Pa),
                      ui(Mt->Offset));
    Mt->Value = self(Obj)->MemData[Mt->Offset];
  }
  vorn_logDebugFunc(Obj, "Mem read value MT->Value = 0x%x", ui(Mt->Value));
}

void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  if (Mt->Offset >= MemCells) {
    vorn_logError(Obj, "Mem write: wrong offset, size = %d", int(MemCells));
    return;
  }
  vorn_logDebugFunc(Obj, "Mem write: address =0x%x, offset=0x%x, value=%d",
                    ui(Mt->Pa), ui(Mt->Offset), int(uint32_t(Mt->Value)));
  self(Obj)->MemData[Mt->Offset] = uint32_t(Mt->Value);
}

void ioRead(void *Obj, vorn_MemTransaction *Mt) {
  if (Mt->Offset >= IoCells) {
    vorn_logError(Obj, "IO read: wrong offset");
    return;
  }
  vorn_logDebugFunc(Obj, "IO read: address =0x%x, offset=0x%x", ui(Mt->Pa),
                    ui(Mt->Offset));
  Mt->Value = self(Obj)->IoData[Mt->Offset];
}

void ioWrite(void *Obj, vorn_MemTransaction *Mt) {
  if (Mt->Offset >= IoCells) {
    vorn_logError(Obj, "IO write: wrong offset");
    return;
  }
  vorn_logDebugFunc(Obj, "IO write: address =0x%x, offset=0x%x, value=%d",
                    ui(Mt->Pa), ui(Mt->Offset), int(uint32_t(Mt->Value)));
  self(Obj)->IoData[Mt->Offset] = uint32_t(Mt->Value);
}

void romAccess(void *, vorn_MemTransaction *) {}

vorn_MemAccessIface MemTable = {nullptr, memRead, memWrite, nullptr,
                                nullptr, nullptr, nullptr};
vorn_MemAccessIface IoTable = {nullptr, ioRead,  ioWrite, nullptr,
                               nullptr, nullptr, nullptr};
vorn_MemAccessIface RomTable = {nullptr, romAccess, romAccess, nullptr,
                                nullptr, nullptr,   nullptr};

vorn_MemAccessIface *getBARInterface(void *, uint32_t Bar, int Kind) {
  if (Bar >= BarCount)
    return nullptr;
  if (Kind == PciBarMemory)
    return &MemTable;
  if (Kind == PciBarIo)
    return &IoTable;
  return nullptr;
}

PCIDeviceIface DeviceTable = {startSelfTest, getPciConfig,
                              writeConfig,   readConfig,
                              getBARSize,    getExpansionROMSize,
                              getBARInterface};

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  DummyPCIeBridge *bridge = new DummyPCIeBridge();
  bridge->IoData = new uint32_t[IoCells]();
  bridge->MemData = new uint32_t[MemCells]();
  bridge->PrimBusId = 0;
  bridge->SecBusId = 1;
  bridge->SubBusId = 1;
  bridge->Config.Size = ConfigBytes;
  bridge->Config.Words = bridge->ConfigWords;
  vorn_PCIConfig cfg = bridge->Config;
  vorn_pciSetConfig(cfg, 0x00, 2, 0x1957);   // vendor
  vorn_pciSetConfig(cfg, 0x02, 2, 0x0071);   // device
  vorn_pciSetConfig(cfg, 0x09, 3, 0x0B2000); // class code
  vorn_pciSetConfig(cfg, 0x08, 1, 0x00);     // revision
  vorn_pciSetConfig(cfg, 0x0E, 1, 0x01);     // header type: bridge
  vorn_pciSetConfig(cfg, 0x4B0, 4, 1);
  return &bridge->Super;
}

void dispose(void *Obj) {
  delete[] self(Obj)->IoData;
  delete[] self(Obj)->MemData;
  delete self(Obj);
}

} // namespace

void registerPCIeDummyBridge() {
  vorn_Class *cls = vorn_registerClass("DummyPCIeBridge", create, dispose);
  if (!cls)
    return;
  vorn_pciExpressBridgeRegister(cls);
  vorn_addProperty(cls, "pciDevice", VORN_OFFSETOF(DummyPCIeBridge, PciDevice),
                   voTY_Obj, 1, nullptr, nullptr, "PCIe rc device");
  vorn_addInterface(cls, "PCIDevIface", "vorn::PCIDeviceIface", &DeviceTable,
                    0, "PCIe device interface");
  vorn_addInterface(cls, "MemAccessIface", "MemAccessIface", &MemTable, 0,
                    "Memory access interfaces per BAR");
  vorn_addInterface(cls, "ExpROMAccessIface", "MemAccessIface", &RomTable, 0,
                    "Exp ROM access interface");
  vorn_addInterface(cls, "IoAccessIface", "MemAccessIface", &IoTable, 0,
                    "Io access interfaces per BAR");
}

} // namespace pcie
} // namespace bus
} // namespace vorn
