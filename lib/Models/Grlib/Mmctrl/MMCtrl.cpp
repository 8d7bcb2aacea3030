//===- MMCtrl.cpp - The MMCTRL SDRAM controller's registers ---------------===//
//
// Two SDRAM configuration registers, a multiplexer configuration register
// and four fault-tolerance diagnostic and boundary registers behind an AHB
// window. Each register is a memory-mapped register record of the support
// library (value, masks, reset values, forced bits, notification ids), so
// tools can force bits and watch reads, writes and resets; the one
// register table below fills the records, decodes the window and is the
// bank published through "RegisterIface".
//
// A read returns (value, as the post-read notification leaves it, OR the
// forced bits) XOR the flipped bits. Writes follow each register's own
// rule; FTDD is read-only. A reset restores every register but FTDC and
// FTDD: to its cold value, or on a warm reset the warm-reset mask's bits
// from the warm value.
//
//===----------------------------------------------------------------------===//

#include "GrlibDevice.h"

#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/MemoryMappedRegisters.h"
#include "vorn/Notifications.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"

#include <array>
#include <cstddef>
#include <cstdlib>

namespace {

enum Reg { SDCFG0, SDCFG1, MUXCFG, FTDA, FTDC, FTDD, FTBND, RegCount };

struct MMCtrl {
  vorn_Object Super;
  vorn_AhbPnp Pnp;
  vorn_MemoryMappedRegister32 Regs[RegCount];
};

MMCtrl *self(void *Obj) { return static_cast<MMCtrl *>(Obj); }

constexpr int storageOf(Reg R) {
  return int(offsetof(MMCtrl, Regs) + sizeof(vorn_MemoryMappedRegister32) * R);
}

/// One register: its window offset, its reset values, and what a write
/// stores: (written AND Take) OR (old AND Keep).
struct MmRegister {
  const char *Name;
  uint32_t Offset;
  uint32_t ColdReset;
  uint32_t WarmMask;
  uint32_t WarmValue;
  uint32_t Take;
  uint32_t Keep;
  bool ReadOnly;
  bool Resets;
};

constexpr MmRegister Registers[RegCount] = {
    {"SDCFG0", 0x00, 0x7C400000, 0xFFFF8000, 0x7C400000, 0xFFFFC7FF, 0x00003800,
     false, true},
    {"SDCFG1", 0x04, 0x40000000, 0xFFFFFFFF, 0x40000000, 0x4000E000, 0xBFFF1FFF,
     false, true},
    {"MUXCFG", 0x20, 0x00001000, 0xFFFFFFFF, 0x00001000, 0x000000FF, 0xFFFFFF00,
     false, true},
    {"FTDA", 0x24, 0, 0xFFFFFFFF, 0, 0xFFFFFFFC, 0, false, true},
    {"FTDC", 0x28, 0, 0, 0, 0xFFFFFFFF, 0, false, false},
    {"FTDD", 0x2C, 0, 0, 0, 0, 0xFFFFFFFF, true, false},
    {"FTBND", 0x30, 0, 0, 0, 0xFFFFFFF8, 0, false, true},
};

constexpr uint32_t WindowWords = 0x34 / 4;

/// The register at each word of the window; RegCount where there is none.
constexpr std::array<uint8_t, WindowWords> decodeTable() {
  std::array<uint8_t, WindowWords> d{};
  for (auto &entry : d)
    entry = RegCount;
  for (unsigned r = 0; r < RegCount; ++r)
    d[Registers[r].Offset / 4] = uint8_t(r);
  return d;
}
constexpr std::array<uint8_t, WindowWords> Decode = decodeTable();

/// The register at Offset, or RegCount.
unsigned registerAt(uint64_t Offset) {
  if ((Offset & 3) || Offset >= WindowWords * 4)
    return RegCount;
  return Decode[size_t(Offset / 4)];
}

void notify(int64_t Id, void *Info) {
  if (Id)
    vorn_notify(Id, Info);
}

void memRead(void *Obj, vorn_MemTransaction *Mt) {
  MMCtrl *ctrl = self(Obj);
  Mt->Cycles = 0;
  unsigned r = registerAt(Mt->Offset);
  if (r == RegCount) {
    vorn_logTargetWarning(ctrl, "Reading unknown register at offset 0x%x",
                          unsigned(Mt->Offset));
    Mt->Value = 0;
    return;
  }
  vorn_MemoryMappedRegister32 &reg = ctrl->Regs[r];
  notify(reg.PreRead, Mt);
  Mt->Value = reg.Value;
  notify(reg.PostRead, Mt);
  Mt->Value = (uint32_t(Mt->Value) | reg.ForcedBits) ^ reg.ForcedFlippedBits;
}

void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  MMCtrl *ctrl = self(Obj);
  Mt->Cycles = 0;
  unsigned r = registerAt(Mt->Offset);
  if (r == RegCount) {
    vorn_logTargetWarning(ctrl, "Writing unknown register at offset 0x%x",
                          unsigned(Mt->Offset));
    return;
  }
  const MmRegister &spec = Registers[r];
  if (spec.ReadOnly) {
    vorn_logTargetError(ctrl, "Wrote to %s register, which is read only",
                        spec.Name);
    return;
  }
  vorn_MemoryMappedRegister32 &reg = ctrl->Regs[r];
  notify(reg.PreWrite, Mt);
  reg.Value = (uint32_t(Mt->Value) & spec.Take) | (reg.Value & spec.Keep);
  notify(reg.PostWrite, Mt);
}

void reset(void *Obj, int Kind) {
  MMCtrl *ctrl = self(Obj);
  for (unsigned r = 0; r < RegCount; ++r) {
    if (!Registers[r].Resets)
      continue;
    vorn_MemoryMappedRegister32 &reg = ctrl->Regs[r];
    notify(reg.PreReset, &Kind);
    reg.Value = Kind == 0 ? reg.ColdResetValue
                          : (reg.Value & ~reg.ResetMask) |
                                (reg.ResetValue & reg.ResetMask);
    notify(reg.PostReset, &Kind);
  }
}

// --- Register descriptions -------------------------------------------------

void readRegister(vorn_Object *Obj, vorn_MemTransaction *Mt) {
  memRead(Obj, Mt);
}
void writeRegister(vorn_Object *Obj, vorn_MemTransaction *Mt) {
  memWrite(Obj, Mt);
}

std::array<vorn_RegisterMetaData, RegCount> describe() {
  std::array<vorn_RegisterMetaData, RegCount> meta{};
  for (unsigned r = 0; r < RegCount; ++r) {
    const MmRegister &spec = Registers[r];
    vorn_RegisterMetaData &m = meta[r];
    m.Name = spec.Name;
    m.Doc = "";
    m.Index = r;
    m.Offset = spec.Offset;
    m.Size = 4;
    m.ColdResetValue = spec.ColdReset;
    m.WarmResetMask = spec.WarmMask;
    m.WarmResetValue = spec.WarmValue;
    m.Flags = 0x800;
    m.ReadTransaction = readRegister;
    m.WriteTransaction = writeRegister;
    m.StorageFlags = 1;
    m.StorageOffset = storageOf(Reg(r));
  }
  return meta;
}

const std::array<vorn_RegisterMetaData, RegCount> Descriptions = describe();
const vorn_RegisterBankMetaData Bank = {"default", "Device Registers", 1,
                                        RegCount, Descriptions.data()};

int32_t numberOfBanks(vorn_Object *) { return 1; }
const vorn_RegisterBankMetaData *bankInfo(vorn_Object *, uint64_t Index) {
  return Index == 0 ? &Bank : nullptr;
}

vorn_MemAccessIface AccessIface = {nullptr,
                                   memRead,
                                   memWrite,
                                   nullptr,
                                   vorn::grlib::mapAhbDevice<MMCtrl>,
                                   vorn::grlib::registerWindowCapabilities,
                                   nullptr};
vorn_DeviceIface DeviceIface = {reset, vorn::grlib::mapAhbDevice<MMCtrl>};
vorn_ResetIface ResetIface = {reset};
vorn_AhbIface AhbIface = {vorn::grlib::ahbPnpOf<MMCtrl>};
vorn_RegisterIface RegisterIface = {numberOfBanks, bankInfo};

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  MMCtrl *ctrl = static_cast<MMCtrl *>(std::calloc(1, sizeof(MMCtrl)));
  if (!ctrl)
    return nullptr;
  ctrl->Pnp.Ident = VORN_AMBA_PNP_IDENT(0x01, 0x05D, 0, 0);
  vorn_autoInitRegisters(ctrl, &Bank);
  reset(ctrl, 0);
  return &ctrl->Super;
}

void dispose(void *Obj) { std::free(Obj); }

#define FIELD(Name) VORN_OFFSETOF(MMCtrl, Name)

} // namespace

void vorn_pluginInit(void) {
  vorn_Class *cls = vorn_registerClass("MMCTRL", create, dispose);
  if (!cls)
    return;
  vorn::grlib::addAhbPnpProperties(cls, FIELD(Pnp), "ahb.pnp.identReg",
                                   "ahb.pnp.userDef", "ahb.pnp.bar", true);
  vorn_addMemoryMappedRegister32(cls, "SDCFG", uint32_t(storageOf(SDCFG0)), 2,
                                 "SDRAM configuration registers");
  vorn_addMemoryMappedRegister32(cls, "MUXCFG", uint32_t(storageOf(MUXCFG)), 1,
                                 "Mux configuration register");
  vorn_addMemoryMappedRegister32(cls, "FTDA", uint32_t(storageOf(FTDA)), 1,
                                 "FT diagnostic address register");
  vorn_addMemoryMappedRegister32(cls, "FTDC", uint32_t(storageOf(FTDC)), 1,
                                 "FT diagnostic checkbits register");
  vorn_addMemoryMappedRegister32(cls, "FTDD", uint32_t(storageOf(FTDD)), 1,
                                 "FT diagnostic data register");
  vorn_addMemoryMappedRegister32(cls, "FTBND", uint32_t(storageOf(FTBND)), 1,
                                 "FT boundary address register");
  vorn_addInterface(cls, "MemAccessIface", "MemAccessIface", &AccessIface, 0,
                    "");
  vorn_addInterface(cls, "DeviceIface", "DeviceIface", &DeviceIface, 0, "");
  vorn_addInterface(cls, "AhbIface", "AhbIface", &AhbIface, 0, "");
  vorn_addInterface(cls, "ResetIface", "ResetIface", &ResetIface, 0, "");
  vorn_addInterface(cls, "RegisterIface", "vorn::RegisterIface", &RegisterIface,
                    0, "");
}
