//===- DummyPCIeDevice.cpp - A placeholder PCI Express endpoint -----------===//
//
// A type-0 function with a 4 KiB configuration space holding a fixed set
// of capability and device registers, configurable BAR sizes, six memory
// BAR tables over one shared storage of 256 cells and one I/O table over
// 4096 cells. As with the conventional placeholder, the byte offset of an
// access indexes the cells directly. Configuration writes are reported by
// field and then applied with the standard header's write rules.
//
//===----------------------------------------------------------------------===//

#include "BusRegistration.h"

#include "vorn/CmdError.h"
#include "vorn/Commands.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/MemTransaction.h"
#include "vorn/Objsys.h"
#include "vorn/PciIface.h"
#include "vorn/Properties.h"

#include <cstddef>
#include <cstring>

namespace vorn {
namespace bus {
namespace pcie {

namespace {

// Models a PCI Express endpoint whose configuration registers and BAR storage can be read, written
// and logged. A bridge works through DeviceTable: configuration writes are first described in the
// log and then applied by the library's PCI Express register function, while BAR queries return a
// size and a handler table. The handlers reach the cells through the device object passed with
// each access. ConfigWords backs the Config view, the "configSpace" property and the set-config
// command; the last two bypass the reports and write rules of writeConfig. create fills the
// capability registers first and the identification after them.
constexpr uint32_t ConfigBytes = 4096;
constexpr uint32_t MemCells = 256;
constexpr uint32_t IoCells = 4096;
constexpr uint32_t BarCount = 6;

// The device record. Super must stay first, because create returns its address as the object and
// self casts that back to the record.
struct PlaceholderPCIeDevice {
  vorn_Object Super;
  // Holds the size and a pointer into ConfigWords of this same record, so the record must not be
  // copied or moved.
  vorn_PCIConfig Config;
  vorn_Object *PrimaryBus; ///< "primaryBus", not used by the device
  vorn_IfaceRef Bridge;    ///< "bridge", not used by the device
  uint32_t ConfigWords[ConfigBytes / 4];
  // Set to 0x1000 by create and open to change through "barSize". It alters what getBARSize
  // reports, not the number of cells behind the BAR.
  uint64_t BarSize[BarCount];
  uint32_t *IoData;  ///< IoCells cells
  uint32_t *MemData; ///< MemCells cells, shared by the six BARs
};

PlaceholderPCIeDevice *self(void *Obj) {
  return static_cast<PlaceholderPCIeDevice *>(Obj);
}

// Narrows to 32 bits for the %x log formats; the upper half of a 64-bit address does not appear in
// the messages.
unsigned ui(uint64_t V) { return static_cast<unsigned>(V); }

/// The capability and device registers of a new function: power
/// management at 0x44, PCI Express at 0x4C and MSI at 0x70 (a root port
/// ends the list at the PCI Express capability), no extended capabilities.
void resetPCIeDevConfig(vorn_PCIConfig Cfg) {
  // The header type byte must already hold its final value, since it decides which rows are
  // written. On the zeroed record that create passes in, it reads 0 and the type-0 values apply.
  const bool type1 = vorn_pciGetConfig(Cfg, 0x0E, 1) != 0;
  struct Field {
    uint32_t Offset, Size, Value;
    bool Type1Only;
  };
  // Each row is a byte offset, a width in bytes and a value. Rows marked true belong to type-1
  // functions and are skipped otherwise, so on an endpoint 0x5C is set to 0x0011 while 0x64 keeps
  // its 0.
  const Field fields[] = {
      {0x44, 2, 0xFE02, false},
      {0x46, 1, 0x4C, false},
      {0x47, 1, 0x01, false},
      {0x48, 4, 0, false},
      {0x4C, 2, type1 ? 0x0041u : 0x0001u, false},
      {0x4E, 1, type1 ? 0x00u : 0x70u, false},
      {0x4F, 1, 0x10, false},
      {0x50, 4, 0x03FC0001, false},
      {0x54, 2, 0, false},
      {0x56, 2, 0x2810, false},
      {0x58, 4, 0x0003D481, false},
      {0x5C, 2, 0x0011, false},
      {0x5E, 2, 0, false},
      {0x60, 4, 0, true},
      {0x64, 2, 0x0048, true},
      {0x66, 2, 0x03C0, true},
      {0x6A, 2, 0, true},
      {0x6C, 4, 0, false},
      {0x70, 2, 0x0088, false},
      {0x72, 1, 0x00, false},
      {0x73, 1, 0x05, false},
      {0x74, 4, 0, false},
      {0x78, 4, 0, false},
      {0x7E, 2, 0, false},
      {0x100, 2, 0, false},
      {0x102, 2, 0, false},
      {0x104, 4, 0, false},
      {0x108, 4, 0, false},
      {0x10C, 4, 0, false},
      {0x110, 4, 0, false},
      {0x114, 4, 0, false},
      {0x118, 4, 0xB0, false},
      {0x11C, 4, 0xB0, false},
      {0x120, 4, 0xB0, false},
      {0x124, 4, 0xB0, false},
      {0x128, 4, 0xB0, false},
      {0x12C, 4, 0, true},
      {0x130, 4, 0, true},
      {0x134, 2, 0, false},
      {0x136, 2, 0x0010, false},
      {0x400, 4, 0, false},
      {0x404, 4, 0x17, false},
      {0x440, 4, 0x10, false},
      {0x450, 4, 0x0014D7CE, false},
      {0x454, 4, 0x01FC1E20, false},
      {0x478, 4, 0, false},
      {0x4B0, 4, 0x1, false},
      {0x4B8, 4, 0x80010428, false},
      {0x5A0, 4, 0x3F, false},
  };
  // Cfg is a copy, but it carries the pointer to the device's words, so these writes land in the
  // device.
  for (const Field &f : fields)
    if (!f.Type1Only || type1)
      vorn_pciSetConfig(Cfg, f.Offset, f.Size, f.Value);
}

// --- Configuration ----------------------------------------------------------

void startSelfTest(void *) {}

vorn_PCIConfig getPciConfig(void *Obj) { return self(Obj)->Config; }

// Decodes a BAR value for the log and changes no state. For example, 0xE000000C written at offset
// 0x18 has bit 0 clear, so it is a memory BAR: number (0x18 - 0x10) / 4 = 2, prefetch 1, type 2
// (64 bit), base 0xE0000000.
void reportBarWrite(void *Obj, uint32_t Offset, uint32_t Value) {
  // Bit 0 marks I/O space. The low two bits are not part of an I/O address, so 0xC001 is reported
  // as 0xC000.
  if (Value & 1) {
    vorn_logTargetInfo(Obj, "Map in I/O BAR at %.8x", Value & ~3u);
    return;
  }
  unsigned bar = (Offset - 0x10) / 4;
  unsigned prefetch = (Value >> 3) & 1;
  unsigned type = (Value >> 1) & 3;
  // The low four bits of a memory BAR hold the space, type and prefetch flags, so they are masked
  // off the address.
  uint32_t base = Value & ~0xFu;
  switch (type) {
  case 0:
    vorn_logInfo(Obj, "Map in 32 bit memory BAR %u (prefetch = %u) at %.8x",
                 bar, prefetch, base);
    break;
  case 1:
    vorn_logInfo(Obj, "Map in sub 1 MB memory BAR %u (prefetch = %u) at %.8x",
                 bar, prefetch, base);
    break;
  case 2:
    vorn_logInfo(Obj, "Map in 64 bit memory BAR %u (prefetch = %u) at %.8x",
                 bar, prefetch, base);
    break;
  default:
    vorn_logInfo(Obj, "Reserved BAR %u type (exploring size) %u at %.8x", bar,
                 prefetch, base);
    break;
  }
}

// Describes a write to one 32-bit header word. It expects the aligned offset that writeConfig
// checks for, as the cases name word starts only. An error here is just a log entry: the write
// still goes ahead.
void reportHeaderWrite(void *Obj, uint32_t Offset, uint32_t Value) {
  switch (Offset) {
  case 0x00:
    vorn_logTargetError(Obj, "Wrote to device ID / vendor ID");
    return;
  case 0x04:
    // These command bits belong to conventional PCI and are fixed at 0 in PCI Express. The error
    // does not replace the message below it: 0x0406 gives only the second message, with bus master
    // and interrupt disable at 1, while 0x0020 gives both.
    if (Value & (1u << 3 | 1u << 4 | 1u << 5 | 1u << 7 | 1u << 9))
      vorn_logTargetError(
          Obj,
          "Wrote command with invalid bits:\n\tSpecial Cycle Enable = "
          "%u\n\tMemory Write and Invalidate = %u\n\tVGA palette snoop = "
          "%u\n\tIDSEL stepping/wait cycle control = %u\n\tFast "
          "back-to-back transaction enable = %u",
          (Value >> 3) & 1, (Value >> 4) & 1, (Value >> 5) & 1,
          (Value >> 7) & 1, (Value >> 9) & 1);
    vorn_logTargetInfo(Obj,
                       "Wrote to status / command:\n\tbus master enable: "
                       "%u\n\tparity error response: %u\n\tSERR# enable: "
                       "%u\n\tinterrupt disable: %u",
                       (Value >> 2) & 1, (Value >> 6) & 1, (Value >> 8) & 1,
                       (Value >> 10) & 1);
    return;
  case 0x08:
    vorn_logTargetError(Obj, "Wrote to class code / revision id");
    return;
  case 0x0C:
    vorn_logTargetInfo(Obj, "Wrote to BIST/HT/MLT/CLS");
    return;
  case 0x28:
    vorn_logTargetInfo(Obj, "Wrote to cardbus CIS pointer");
    return;
  case 0x2C:
    vorn_logTargetInfo(Obj, "Wrote to Subsystem ID / Vendor ID");
    return;
  case 0x30:
    vorn_logTargetInfo(Obj, "Wrote to expansion ROM base address");
    return;
  case 0x34:
    vorn_logTargetInfo(Obj, "Wrote to capabilities pointer");
    return;
  case 0x38:
    vorn_logTargetError(Obj, "Wrote to reserved config word at offset 0x38");
    return;
  case 0x3C:
    // Interrupt line and pin fill the low two bytes, Min_Gnt and Max_Lat the high two. A value
    // such as 0x010B touches the first pair only; 0x0001010B has a bit in the upper half and is
    // reported as an error.
    if (Value < 0x10000)
      vorn_logTargetInfo(Obj, "Wrote to interrupt pin / line");
    else
      vorn_logTargetError(Obj, "Wrote to Min_Gnt / Max_Lat registers");
    return;
  default:
    // For the aligned offsets that writeConfig passes on, just the six BAR words from 0x10 to 0x24
    // arrive here; the others have their own case.
    if (Offset >= 0x10 && Offset <= 0x24)
      reportBarWrite(Obj, Offset, Value);
    return;
  }
}

void writeConfig(void *Obj, uint32_t Offset, uint32_t Value) {
  vorn_logDebugFunc(Obj, "Write to configuration area offset 0x%x value 0x%x",
                    Offset, Value);
  // The report covers the standard header words up to 0x3C. Unaligned offsets and those beyond go
  // straight to the register write.
  if (Offset <= 0x3C && Offset % 4 == 0)
    reportHeaderWrite(Obj, Offset, Value);
  vorn_writePCIeConfigRegister(&self(Obj)->Super, Offset, Value);
}

// The library returns a tagged property value; the register contents are in its u32 member.
uint32_t readConfig(void *Obj, uint32_t Offset) {
  vorn_logDebugFunc(Obj, "Read from configuration area with offset 0x%x ",
                    Offset);
  return vorn_readPCIeConfigRegister(&self(Obj)->Super, Offset).u32;
}

// Returns 0 for a BAR number above 5, which also keeps the index inside BarSize.
uint64_t getBARSize(void *Obj, uint32_t Bar) {
  return Bar < BarCount ? self(Obj)->BarSize[Bar] : 0;
}

uint64_t getExpansionROMSize(void *) { return 0; }

// --- Storage behind the BARs -------------------------------------------------

template <unsigned Bar> void memRead(void *Obj, vorn_MemTransaction *Mt) {
  // With the default BAR size of 0x1000, offsets 0x100 to 0xFFF fall here: they are logged as
  // errors and Mt->Value stays as it was.
  if (Mt->Offset >= MemCells) {
    vorn_logError(Obj, "Mem read: bar %d, address: 0x%x, offset: 0x%x",
                  int(Bar), ui(Mt->Pa), ui(Mt->Offset));
    return;
  }
  vorn_logInfo(Obj, "Mem read: bar %d, address: 0x%x, offset: 0x%x", int(Bar),
               ui(Mt->Pa), ui(Mt->Offset));
  Mt->Value = self(Obj)->MemData[Mt->Offset];
}

template <unsigned Bar> void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  // One format serves both outcomes; only the log level tells a refused write from a stored one.
  const char *text = "Mem write: bar %d, address: 0x%x, offset: 0x%x, value: %x";
  if (Mt->Offset >= MemCells) {
    vorn_logError(Obj, text, int(Bar), ui(Mt->Pa), ui(Mt->Offset),
                  ui(Mt->Value));
    return;
  }
  self(Obj)->MemData[Mt->Offset] = uint32_t(Mt->Value);
  vorn_logInfo(Obj, text, int(Bar), ui(Mt->Pa), ui(Mt->Offset), ui(Mt->Value));
}

void ioRead(void *Obj, vorn_MemTransaction *Mt) {
  // The 4096 cells cover a BAR of the default size in full, up to offset 0xFFF. Enlarging
  // "barSize" makes higher offsets reachable, and these end here with the value unchanged.
  if (Mt->Offset >= IoCells) {
    vorn_logError(Obj, "IO read: wrong offset");
    return;
  }
  Mt->Value = self(Obj)->IoData[Mt->Offset];
  vorn_logInfo(Obj, "IO read: address =0x%x, offset=0x%x", ui(Mt->Pa),
               ui(Mt->Offset));
}

void ioWrite(void *Obj, vorn_MemTransaction *Mt) {
  if (Mt->Offset >= IoCells) {
    vorn_logError(Obj, "IO write: wrong offset");
    return;
  }
  self(Obj)->IoData[Mt->Offset] = uint32_t(Mt->Value);
  vorn_logInfo(Obj, "IO write: address =0x%x, offset=0x%x, value=%d",
               ui(Mt->Pa), ui(Mt->Offset), int(uint32_t(Mt->Value)));
}

// Does nothing and leaves Mt->Value alone; getExpansionROMSize reports 0, so there is no ROM
// content to serve.
void romAccess(void *, vorn_MemTransaction *) {}

// Builds the table for one BAR, with the read and write handlers that log its number.
template <unsigned Bar> constexpr vorn_MemAccessIface memTable() {
  return {nullptr, memRead<Bar>, memWrite<Bar>, nullptr,
          nullptr, nullptr,      nullptr};
}

// The position is the BAR number: getBARInterface indexes this array with it, so the entries must
// stay in order and match BarCount.
vorn_MemAccessIface MemTables[BarCount] = {memTable<0>(), memTable<1>(),
                                           memTable<2>(), memTable<3>(),
                                           memTable<4>(), memTable<5>()};
vorn_MemAccessIface IoTable = {nullptr, ioRead,  ioWrite, nullptr,
                               nullptr, nullptr, nullptr};
vorn_MemAccessIface RomTable = {nullptr, romAccess, romAccess, nullptr,
                                nullptr, nullptr,   nullptr};

// Memory BARs get a table each, so that the log can name them; I/O BARs share one. An unknown BAR
// or kind yields null.
vorn_MemAccessIface *getBARInterface(void *, uint32_t Bar, int Kind) {
  if (Bar >= BarCount)
    return nullptr;
  if (Kind == PciBarMemory)
    return &MemTables[Bar];
  if (Kind == PciBarIo)
    return &IoTable;
  return nullptr;
}

PCIDeviceIface DeviceTable = {startSelfTest, getPciConfig,
                              writeConfig,   readConfig,
                              getBARSize,    getExpansionROMSize,
                              getBARInterface};

// --- Properties and the command -------------------------------------------

void writeConfigWord(void *Obj, vorn_Propval Val, int Idx) {
  if (Idx >= 0 && uint32_t(Idx) < ConfigBytes / 4)
    self(Obj)->ConfigWords[Idx] = Val.u32;
}

// Getter of "configSpace"; an index out of range reads as 0.
vorn_Propval readConfigWord(void *Obj, int Idx) {
  vorn_Propval v = {};
  v.Typ = voTY_U32;
  if (Idx >= 0 && uint32_t(Idx) < ConfigBytes / 4)
    v.u32 = self(Obj)->ConfigWords[Idx];
  return v;
}

// Writes 1 to 4 bytes at any byte offset, directly into the configuration space. Options left out
// keep the defaults: offset 0, value 0, size 4.
int setConfigCommand(vorn_Object *Obj, void *Interp, int Argc,
                     const vorn_CmdArg *Argv) {
  int64_t offset = 0, value = 0, size = 4;
  if (const vorn_CmdArg *arg = vorn_classCmdGetOption(Argc, Argv, "offset"))
    offset = arg->Integer;
  if (const vorn_CmdArg *arg = vorn_classCmdGetOption(Argc, Argv, "value"))
    value = arg->Integer;
  if (const vorn_CmdArg *arg = vorn_classCmdGetOption(Argc, Argv, "size"))
    size = arg->Integer;
  // Checked before the offset, because the next test adds the size to it.
  if (size < 1 || size > 4)
    return vorn_raiseCmdError(Interp, "size %lld is not 1, 2, 3 or 4",
                              static_cast<long long>(size));
  // The last byte counts, not just the first: offset 4094 is accepted with size 2 (4096) and
  // refused with size 4 (4098).
  if (offset < 0 || offset + size > int64_t(ConfigBytes))
    return vorn_raiseCmdError(
        Interp, "offset 0x%llx with size %lld is outside the %u-byte "
                "configuration space",
        static_cast<unsigned long long>(offset), static_cast<long long>(size),
        ConfigBytes);
  vorn_pciSetConfig(self(Obj)->Config, uint32_t(offset), uint32_t(size),
                    uint32_t(value));
  return 0;
}

// The parentheses after new zero the record and both cell arrays, so registers not set below read
// as 0. Config must point at ConfigWords before resetPCIeDevConfig uses it.
vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  PlaceholderPCIeDevice *dev = new PlaceholderPCIeDevice();
  dev->IoData = new uint32_t[IoCells]();
  dev->MemData = new uint32_t[MemCells]();
  for (uint64_t &size : dev->BarSize)
    size = 0x1000;
  dev->Config.Size = ConfigBytes;
  dev->Config.Words = dev->ConfigWords;
  resetPCIeDevConfig(dev->Config);
  vorn_pciSetConfig(dev->Config, 0x00, 2, 0x16D1);   // vendor
  vorn_pciSetConfig(dev->Config, 0x02, 2, 0x0103);   // device
  vorn_pciSetConfig(dev->Config, 0x08, 1, 0x00);     // revision
  vorn_pciSetConfig(dev->Config, 0x09, 3, 0x0B2001); // class code
  vorn_pciSetConfig(dev->Config, 0x0E, 1, 0x00);     // header type
  return &dev->Super;
}

// Both cell arrays are owned by the record and have to be freed while it still exists.
void dispose(void *Obj) {
  delete[] self(Obj)->IoData;
  delete[] self(Obj)->MemData;
  delete self(Obj);
}

} // namespace

#define FIELD(f) VORN_OFFSETOF(PlaceholderPCIeDevice, f)

void registerPCIeDummyDev() {
  vorn_Class *cls =
      vorn_registerClass("PlaceholderPCIeDevice", create, dispose);
  if (!cls)
    return;
  vorn_pciExpressDeviceRegister(cls);
  vorn_addInterfaceReference(cls, "bridge", FIELD(Bridge),
                             "vorn::PCIExpressBridgeIface", 1, 0, nullptr,
                             nullptr, "PCIe bridge reference");
  vorn_addPseudoProperty(cls, "configSpace", voTY_U32, int(ConfigBytes / 4),
                         writeConfigWord, readConfigWord, writeConfigWord,
                         readConfigWord, "Raw configuration space access");
  vorn_addProperty(cls, "barSize", FIELD(BarSize), voTY_U64, int(BarCount),
                   nullptr, nullptr, "PCIe BAR size");
  vorn_addInterface(cls, "PCIDevIface", "vorn::PCIDeviceIface", &DeviceTable,
                    0, "PCI device interface");
  // Publishes the six BAR tables as one array. The entry size is the stride from one BAR's table
  // to the next.
  vorn_addInterfaceArray(cls, "MemAccessIface", "MemAccessIface", MemTables,
                         BarCount, sizeof(vorn_MemAccessIface),
                         "Memory access interfaces per BAR");
  vorn_addInterface(cls, "ExpROMAccessIface", "MemAccessIface", &RomTable, 0,
                    "Exp ROM access interface");
  vorn_addInterface(cls, "IoAccessIface", "MemAccessIface", &IoTable, 0,
                    "Io access interfaces per BAR");
  void *cmd = vorn_createClassCmd(cls, "set-config",
                                  "Set configuration register",
                                  setConfigCommand);
  vorn_classCmdAddParam(cmd, "offset", voCOK_Int, 1,
                        "Offset in configuration space");
  vorn_classCmdAddParam(cmd, "value", voCOK_Int, 1, "Value tor write");
  // The 0 sets size apart from the two parameters above, which are registered with 1;
  // setConfigCommand falls back to 4 bytes when it is left out.
  vorn_classCmdAddParam(cmd, "size", voCOK_Int, 0,
                        "Size in bytes (default = 4, allowed = 1, 2, 3, 4)");
}

#undef FIELD

} // namespace pcie
} // namespace bus
} // namespace vorn
