//===- DummyPciDevice.cpp - A stand-alone placeholder PCI function --------===//
//
// A type-0 configuration header with fixed identification, six 4 KiB BARs
// and a small storage behind them, for host bridge models to enumerate.
// The byte offset of a memory access indexes the 256 memory cells directly
// (every byte address below 256 is its own 32-bit cell); the I/O storage
// has two cells, the last word of the BAR and everything else.
//
//===----------------------------------------------------------------------===//

#include "BusRegistration.h"

#include "vorn/Commands.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/MemTransaction.h"
#include "vorn/Objsys.h"
#include "vorn/PciIface.h"
#include "vorn/Properties.h"
#include "vorn/Snapshot.h"

#include <cstddef>
#include <cstring>

namespace vorn {
namespace bus {
namespace pci {

namespace {

// Stands in for a PCI function towards a host bridge, which goes through DeviceTable to read and
// write the header, ask for BAR sizes and fetch the handlers to map. The handlers receive the
// device object with each access and work on its MemData and IoData, so one static table serves
// every instance. ConfigWords holds the header and Config is a view of the same words, which
// create sets up before it writes a field. In the other direction, the read-via-pci command reads
// through the PciAccess reference and leaves the result in memory cell 0. Snapshots carry the
// header words and both storages.
constexpr uint32_t ConfigBytes = 256;
constexpr uint32_t MemCells = 256;
constexpr uint32_t IoCells = 2;
constexpr uint32_t BarCount = 6;
constexpr uint64_t BarBytes = 0x1000;
// 0x1000 - 4 = 0xFFC, the one byte offset that ioCell sends to the second I/O cell.
constexpr uint64_t LastIoWord = BarBytes - 4;

// The device record. Super must stay first: create hands out its address as the object, and self
// casts that address straight back to the record.
struct PlaceholderPCIDevice {
  vorn_Object Super;
  // Size and pointer only; Words points into ConfigWords of this same record, so the record must
  // not be copied or moved.
  vorn_PCIConfig Config;
  vorn_IfaceRef Bridge;  ///< "bridge", not used by the device
  vorn_IfaceRef IrqCtrl; ///< "irqCtrl", not used by the device
  uint32_t ConfigWords[ConfigBytes / 4];
  // Allocated zeroed by create and owned by the record until dispose.
  uint32_t *MemData; ///< MemCells cells
  uint32_t IoData[IoCells];
  uint8_t RunningSelfTest;
  vorn_IfaceRef PciAccess; ///< "PciAccess"
};

PlaceholderPCIDevice *self(void *Obj) {
  return static_cast<PlaceholderPCIDevice *>(Obj);
}

// Matches the %lu and %lx log formats. Where unsigned long has 32 bits the upper half is cut off,
// so use it for messages only.
unsigned long ul(uint64_t V) { return static_cast<unsigned long>(V); }

// --- Configuration ----------------------------------------------------------

void startSelfTest(void *Obj) { self(Obj)->RunningSelfTest = 1; }

// Returns the view by value; its Words pointer still refers to the device's own header, so a write
// through the copy changes the device.
vorn_PCIConfig getPciConfig(void *Obj) { return self(Obj)->Config; }

// Handles BAR 0 and BAR 5 specially, because bit 0 of a BAR tells memory from I/O space and must
// not follow the written value. Other offsets are stored as given.
void writeConfig(void *Obj, uint32_t Offset, uint32_t Value) {
  PlaceholderPCIDevice *dev = self(Obj);
  vorn_logDebugFunc(Obj, "Write to configuration area offset %x value %x",
                    Offset, Value);
  if (Offset == 0x10) {
    // Bit 0 is forced to 0, which marks a memory BAR: writing 0xE0000001 stores 0xE0000000.
    vorn_pciSetConfig(dev->Config, 0x10, 4, Value & ~1u);
    vorn_logInfo(Obj, "Bar 0 written with value: 0x%x. Bar value: 0x%x",
                 Value, vorn_pciGetConfig(dev->Config, 0x10, 4));
    return;
  }
  if (Offset == 0x24) {
    // Bit 0 is forced to 1, which marks an I/O BAR: writing 0xC000 stores 0xC001.
    vorn_pciSetConfig(dev->Config, 0x24, 4, Value | 1u);
    vorn_logInfo(Obj, "Bar 5 written with value: 0x%x. Bar value: 0x%x",
                 Value, vorn_pciGetConfig(dev->Config, 0x24, 4));
    return;
  }
  vorn_logInfo(Obj, "Bar at offset 0x%u not implemented", Offset);
  // The word holding the offset; a write past the header has no word.
  if (Offset >= ConfigBytes) {
    vorn_logError(Obj, "Configuration write at offset 0x%x outside the "
                       "256-byte header",
                  Offset);
    return;
  }
  dev->ConfigWords[Offset / 4] = Value;
}

// Shifts the addressed byte down to bit 0, with zeros entering from above. After create, word 3 is
// 0x80000000 (the BIST byte at 0x0F), so reading 0x0F gives 0x80 and reading 0x0E gives 0x8000.
// Past the header the result is all ones, as on a PCI bus when no device answers.
uint32_t readConfig(void *Obj, uint32_t Offset) {
  vorn_logDebugFunc(Obj, "Read from configuration area offset 0x%u", Offset);
  if (Offset >= ConfigBytes)
    return 0xFFFFFFFFu;
  return self(Obj)->ConfigWords[Offset / 4] >> (8 * (Offset % 4));
}

// A size of 0 tells the caller that there is no such BAR; numbers 0 to 5 give 0x1000.
uint64_t getBARSize(void *, uint32_t Bar) {
  return Bar < BarCount ? BarBytes : 0;
}

uint64_t getExpansionROMSize(void *) { return 0; }

// --- Storage behind the BARs -------------------------------------------------

void memRead(void *Obj, vorn_MemTransaction *Mt) {
  vorn_logDebugFunc(Obj, "Memory read access pa=0x%lu offset=0x%lu", ul(Mt->Pa),
                    ul(Mt->Offset));
  // The BAR spans 0x1000 bytes but has only 256 cells: offset 0xFF is the last one served. From
  // 0x100 on the access is logged and Mt->Value stays as the caller left it.
  if (Mt->Offset >= MemCells) {
    vorn_logError(Obj, "Mem read: wrong offset");
    return;
  }
  Mt->Value = self(Obj)->MemData[Mt->Offset];
}

void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  vorn_logDebugFunc(Obj, "Memory write access pa=0x%lu offset=0x%lu size=%lu",
                    ul(Mt->Pa), ul(Mt->Offset), ul(Mt->Size));
  if (Mt->Offset >= MemCells) {
    vorn_logError(Obj, "Mem write: wrong offset, size = %d", int(MemCells));
    return;
  }
  // Keeps the low 32 bits of the value, whatever Mt->Size says.
  self(Obj)->MemData[Mt->Offset] = uint32_t(Mt->Value);
}

// Yields 0 or 1 for any offset, which is why ioRead and ioWrite index IoData without a range
// check. Only 0xFFC gives 1; 0xFF8 and 0xFFD both give 0.
uint32_t ioCell(uint64_t Offset) { return Offset == LastIoWord ? 1 : 0; }

void ioRead(void *Obj, vorn_MemTransaction *Mt) {
  vorn_logDebugFunc(Obj, "IO read access pa=0x%lu offset=0x%lu size=%lu",
                    ul(Mt->Pa), ul(Mt->Offset), ul(Mt->Size));
  Mt->Value = self(Obj)->IoData[ioCell(Mt->Offset)];
}

void ioWrite(void *Obj, vorn_MemTransaction *Mt) {
  vorn_logDebugFunc(Obj, "IO write access pa=0x%lu offset=0x%lusize=%lu",
                    ul(Mt->Pa), ul(Mt->Offset), ul(Mt->Size));
  self(Obj)->IoData[ioCell(Mt->Offset)] = uint32_t(Mt->Value);
}

// Leaves the transaction untouched; the device reports an expansion ROM size of 0.
void romAccess(void *, vorn_MemTransaction *) {}

vorn_MemAccessIface MemTable = {nullptr, memRead, memWrite, nullptr,
                                nullptr, nullptr, nullptr};
vorn_MemAccessIface IoTable = {nullptr, ioRead,  ioWrite, nullptr,
                               nullptr, nullptr, nullptr};
vorn_MemAccessIface RomTable = {nullptr, romAccess, romAccess, nullptr,
                                nullptr, nullptr,   nullptr};

// Picks the table by address space, not by BAR number: the six BARs share one storage per space,
// so a cell written through one memory BAR is read back through another. Null means an unknown BAR
// or kind.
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

// --- Properties and the command -------------------------------------------

vorn_Propval u32Value(uint32_t V) {
  vorn_Propval v = {};
  v.Typ = voTY_U32;
  v.u32 = V;
  return v;
}

// Getter of "mem_data". An index outside the 256 cells reads as 0 instead of touching the array.
vorn_Propval readMemData(void *Obj, int Idx) {
  if (Idx < 0 || uint32_t(Idx) >= MemCells)
    return u32Value(0);
  return u32Value(self(Obj)->MemData[Idx]);
}

// Any index other than 0 selects cell 1, so the array cannot be overrun.
vorn_Propval readIoData(void *Obj, int Idx) {
  return u32Value(self(Obj)->IoData[Idx != 0 ? 1 : 0]);
}

// Issues a two-byte read as a bus initiator. A missing "address" means 0, and with PciAccess
// unconnected or without a read handler the command returns 0 and changes nothing.
int readViaPciCommand(vorn_Object *Obj, void *, int Argc,
                      const vorn_CmdArg *Argv) {
  PlaceholderPCIDevice *dev = self(Obj);
  uint64_t address = 0;
  if (const vorn_CmdArg *arg = vorn_classCmdGetOption(Argc, Argv, "address"))
    address = uint64_t(arg->Integer);
  vorn_logDebugFunc(Obj, "Read Command: arg-addr = 0x%lx", ul(address));
  auto *access = static_cast<vorn_MemAccessIface *>(dev->PciAccess.Iface);
  if (!dev->PciAccess.Obj || !access || !access->read)
    return 0;
  vorn_MemTransaction mt;
  // Clearing the transaction also sets Value to 0, so a target that returns without filling it in,
  // as memRead does for a bad offset, yields 0 rather than stack contents.
  std::memset(&mt, 0, sizeof(mt));
  mt.Va = mt.Pa = mt.Offset = address;
  mt.Size = 2;
  mt.InitiatorType = voIT_Device;
  mt.Initiator = Obj;
  mt.Flags = voMT_LittleEndian;
  access->read(dev->PciAccess.Obj, &mt);
  vorn_logDebugFunc(Obj,
                    "Read Command: Memory read from pa=0x%lx , value=0x%lx "
                    "arg-addr = 0x%lx",
                    ul(mt.Pa), ul(mt.Value), ul(address));
  // Overwrites the cell that BAR offset 0 and mem_data[0] show, which is where the result can be
  // picked up.
  dev->MemData[0] = uint32_t(mt.Value);
  return 0;
}

// --- Snapshots ---------------------------------------------------------------

// The header as the bridge programmed it (BARs, command) and the storage
// behind the BARs; a snapshot saved before the device kept them leaves them
// as they are.
void serialise(void *Obj, const char *, void *Extra) {
  PlaceholderPCIDevice *dev = self(Obj);
  vorn_serialiseProp(Extra, "configWords", voTY_U32, int(ConfigBytes / 4),
                     dev->ConfigWords);
  vorn_serialiseProp(Extra, "memoryCells", voTY_U32, int(MemCells),
                     dev->MemData);
  vorn_serialiseProp(Extra, "ioCells", voTY_U32, int(IoCells), dev->IoData);
}

// Restores in place, so the Config view that create set up stays valid. The names and counts must
// match those in serialise. A negative result ends the restore, and blocks already read keep their
// restored values.
void deserialise(void *Obj, const char *, void *Extra) {
  PlaceholderPCIDevice *dev = self(Obj);
  if (vorn_snapshotRestoreWords(Extra, "configWords", int(ConfigBytes / 4),
                                dev->ConfigWords) < 0 ||
      vorn_snapshotRestoreWords(Extra, "memoryCells", int(MemCells),
                                dev->MemData) < 0)
    return;
  vorn_snapshotRestoreWords(Extra, "ioCells", int(IoCells), dev->IoData);
}

vorn_ObjectIface ObjectTable = {serialise, deserialise, nullptr, nullptr,
                                nullptr};

// The parentheses after new zero the record, so header bytes not set below, and both I/O cells,
// start at 0. Config needs its size and word pointer before the first vorn_pciSetConfig call.
vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  PlaceholderPCIDevice *dev = new PlaceholderPCIDevice();
  dev->MemData = new uint32_t[MemCells]();
  dev->Config.Size = ConfigBytes;
  dev->Config.Words = dev->ConfigWords;
  vorn_pciSetConfig(dev->Config, 0x00, 2, 0x0000); // vendor
  vorn_pciSetConfig(dev->Config, 0x02, 2, 0x0000); // device
  vorn_pciSetConfig(dev->Config, 0x08, 1, 0x01);   // revision
  vorn_pciSetConfig(dev->Config, 0x09, 3, 0x000000); // class code
  vorn_pciSetConfig(dev->Config, 0x0E, 1, 0x00);   // header type
  vorn_pciSetConfig(dev->Config, 0x0F, 1, 0x80);   // BIST capable
  return &dev->Super;
}

// The cells go first, since their pointer is lost with the record.
void dispose(void *Obj) {
  delete[] self(Obj)->MemData;
  delete self(Obj);
}

} // namespace

#define FIELD(f) VORN_OFFSETOF(PlaceholderPCIDevice, f)

// Publishes the tables and fields under the names by which other models and scripts find them.
// Without a class there is nothing to attach them to, so it returns early.
void registerPciDummyDev() {
  vorn_Class *cls =
      vorn_registerClass("PlaceholderPCIDevice", create, dispose);
  if (!cls)
    return;
  vorn_addProperty(cls, "runningSelfTest", FIELD(RunningSelfTest), voTY_U8, 1,
                   nullptr, nullptr, "Running self test flag");
  vorn_addInterfaceReference(cls, "bridge", FIELD(Bridge),
                             "vorn::PCIBridgeIface", 1, 0, nullptr, nullptr,
                             "");
  vorn_addInterfaceReference(cls, "irqCtrl", FIELD(IrqCtrl), "IrqCtrlIface", 1,
                             0, nullptr, nullptr, "IRQ controller reference");
  vorn_addInterface(cls, "PCIDevIface", "vorn::PCIDeviceIface", &DeviceTable,
                    0, "PCI device interface");
  vorn_addInterface(cls, "MemAccessIface", "MemAccessIface", &MemTable, 0,
                    "Memory access interfaces per BAR");
  // Reached through getBARInterface; published so that a snapshot names the
  // I/O space's mapping of it.
  vorn_addInterface(cls, "IOAccessIface", "MemAccessIface", &IoTable, 0,
                    "IO access interface per BAR");
  vorn_addInterface(cls, "ExpROMAccessIface", "MemAccessIface", &RomTable, 0,
                    "Exp ROM access interface");
  vorn_addInterfaceReference(cls, "PciAccess", FIELD(PciAccess),
                             "MemAccessIface", 1, 0, nullptr, nullptr,
                             "PCI memory access");
  vorn_addInterface(cls, "ObjectIface", "ObjectIface", &ObjectTable, 0, "");
  void *cmd = vorn_createClassCmd(cls, "read-via-pci", "Memory read",
                                  readViaPciCommand);
  vorn_classCmdAddParam(cmd, "address", voCOK_Int, 1, "Address where to write");
  // The null arguments take the setters' places: mem_data and io_data can be read but not written.
  vorn_addPseudoProperty(cls, "mem_data", voTY_U32, int(MemCells), nullptr,
                         readMemData, nullptr, readMemData,
                         "Memory data values");
  vorn_addPseudoProperty(cls, "io_data", voTY_U32, int(IoCells), nullptr,
                         readIoData, nullptr, readIoData, "IO data values");
}

#undef FIELD

} // namespace pci
} // namespace bus
} // namespace vorn
