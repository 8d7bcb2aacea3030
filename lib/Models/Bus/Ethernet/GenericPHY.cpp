//===- GenericPHY.cpp - A PHY with the clause 22 management registers -----===//
//
// The sixteen basic IEEE 802.3 clause 22 registers, reached through
// "MDIOIface" at whatever PHY address the PHY is wired to; frames, link
// status and auto-negotiation relayed between the controller ("macDevice",
// a MACIface) and the link ("ethernetLink", set by the link itself).
//
// A PHY whose controller or link is not wired ignores what would need it.
//
//===----------------------------------------------------------------------===//

#include "BusRegistration.h"

#include "vorn/EthernetIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"

#include <cstddef>
#include <cstring>

namespace vorn {
namespace bus {
namespace ethernet {

namespace {

constexpr unsigned RegisterCount = 16;

// Register numbers.
constexpr unsigned BasicModeControl = 0;
constexpr unsigned BasicModeStatus = 1;
constexpr unsigned PhyIdentifier1 = 2;
constexpr unsigned PhyIdentifier2 = 3;
constexpr unsigned LinkPartnerAbility = 5;
constexpr unsigned AutoNegExpansion = 6;
constexpr unsigned NextPageTransmit = 7;
constexpr unsigned GigabitControl = 9;
constexpr unsigned ExtendedStatus = 15;

// Bits of the basic mode control register.
constexpr uint16_t ControlLoopback = 1u << 14;
constexpr uint16_t ControlAutoNegEnable = 1u << 12;
constexpr uint16_t ControlRestartAutoNeg = 1u << 9;
constexpr uint16_t ControlWritable = 0x7F80;

// Bits of the basic mode status register.
constexpr uint16_t StatusAutoNegComplete = 1u << 5;
constexpr uint16_t StatusAutoNegAbility = 1u << 3;
constexpr uint16_t StatusLinkUp = 1u << 2;

constexpr uint16_t ExpansionPageReceived = 1u << 1;

// Capability bits of 1000BASE-T half and full duplex.
constexpr uint32_t CapGigabitHalf = 1u << 12;
constexpr uint32_t CapGigabitFull = 1u << 13;

/// Ability bits that each creation key ORs into the status register.
struct SpeedKey {
  const char *Key;
  uint16_t Abilities;
};
constexpr SpeedKey SpeedKeys[] = {
    {"base10", 0x1800}, {"base100", 0xE600}, {"base1000", 0x0100}};
constexpr uint16_t AllAbilities = 0xFF00;

struct GenericPHY {
  vorn_Object Super;
  uint16_t Registers[RegisterCount];
  vorn_IfaceRef MacDevice;             ///< "macDevice", a MACIface
  vorn_EthernetIfaceRef EthernetLink;  ///< "ethernetLink"
};

GenericPHY *self(void *Obj) { return static_cast<GenericPHY *>(Obj); }

PHYIface PhyTable;

MACIface *mac(GenericPHY *Phy) {
  return Phy->MacDevice.Obj ? static_cast<MACIface *>(Phy->MacDevice.Iface)
                            : nullptr;
}

bool hasLink(const GenericPHY *Phy) {
  return Phy->EthernetLink.Obj && Phy->EthernetLink.Iface;
}

/// This PHY's capability word: bits 7..0 are bits 15..8 of the status
/// register, bits 15..8 those of the extended status register.
uint32_t capabilities(const GenericPHY *Phy) {
  return uint32_t(Phy->Registers[BasicModeStatus] >> 8) |
         uint32_t(Phy->Registers[ExtendedStatus] & 0xFF00);
}

void writeBasicModeControl(GenericPHY *Phy, uint16_t Value) {
  if (Value & ControlLoopback)
    vorn_logSimError(Phy, "bit 0.14 loopback mode is not supported");
  Phy->Registers[BasicModeControl] = Value & ControlWritable;
  if ((Value & ControlAutoNegEnable) && (Value & ControlRestartAutoNeg)) {
    Phy->Registers[BasicModeStatus] &= uint16_t(~StatusAutoNegComplete);
    if (hasLink(Phy)) {
      vorn_EthernetIfaceRef link = Phy->EthernetLink;
      Phy->Registers[LinkPartnerAbility] =
          uint16_t(link.Iface->autoNegotiate(link.Obj, 0));
    }
  }
}

// --- MDIOIface -------------------------------------------------------------

int readMIIReg(void *Obj, uint32_t, uint16_t Reg) {
  GenericPHY *phy = self(Obj);
  if (Reg >= RegisterCount) {
    vorn_logTargetError(Obj, "target software read non-existing MII register "
                             "addr=%x",
                        unsigned(Reg));
    return -1;
  }
  vorn_logDebugFunc(Obj, "mii-register Addr=%x, read %x", unsigned(Reg),
                    unsigned(phy->Registers[Reg]));
  return phy->Registers[Reg];
}

int writeMIIReg(void *Obj, uint32_t, uint16_t Reg, uint16_t Value) {
  GenericPHY *phy = self(Obj);
  vorn_logDebugFunc(Obj, "mii-register Addr=%x, write %x", unsigned(Reg),
                    unsigned(Value));
  if (Reg >= RegisterCount) {
    vorn_logTargetError(Obj, "target software write non-existing MII "
                             "register addr=%x",
                        unsigned(Reg));
    return -1;
  }
  if (Reg == BasicModeControl)
    writeBasicModeControl(phy, Value);
  else if (Reg == PhyIdentifier1 || Reg == PhyIdentifier2)
    phy->Registers[Reg] = Value;
  return 0;
}

const MDIOIface MdioTable = {readMIIReg, writeMIIReg};

// --- PHYIface --------------------------------------------------------------

void connected(void *Obj, vorn_EthernetIfaceRef Link) {
  GenericPHY *phy = self(Obj);
  phy->EthernetLink = Link;
  MACIface *controller = mac(phy);
  if (!controller)
    return;
  controller->connected(phy->MacDevice.Obj);
  if (hasLink(phy))
    Link.Iface->addMAC(Link.Obj, {&phy->Super, &PhyTable},
                       controller->getMAC(phy->MacDevice.Obj));
}

void disconnected(void *Obj, vorn_EthernetIfaceRef) {
  GenericPHY *phy = self(Obj);
  MACIface *controller = mac(phy);
  if (controller) {
    controller->disconnected(phy->MacDevice.Obj);
    if (hasLink(phy))
      phy->EthernetLink.Iface->removeMAC(
          phy->EthernetLink.Obj, {&phy->Super, &PhyTable},
          controller->getMAC(phy->MacDevice.Obj));
  }
  phy->EthernetLink = {nullptr, nullptr};
}

void up(void *Obj) {
  GenericPHY *phy = self(Obj);
  phy->Registers[BasicModeStatus] |= StatusLinkUp;
  if (MACIface *controller = mac(phy))
    controller->up(phy->MacDevice.Obj);
}

void down(void *Obj) {
  GenericPHY *phy = self(Obj);
  phy->Registers[BasicModeStatus] &= uint16_t(~StatusLinkUp);
  if (MACIface *controller = mac(phy))
    controller->down(phy->MacDevice.Obj);
}

int send(void *Obj, vorn_EthFrame *Frame) {
  GenericPHY *phy = self(Obj);
  if (hasLink(phy))
    phy->EthernetLink.Iface->send(phy->EthernetLink.Obj, Frame);
  return 0;
}

int receive(void *Obj, vorn_EthFrame *Frame) {
  GenericPHY *phy = self(Obj);
  if (MACIface *controller = mac(phy))
    controller->receive(phy->MacDevice.Obj, Frame);
  return 0;
}

uint32_t autoNegotiate(void *Obj, uint32_t Capabilities) {
  return capabilities(self(Obj)) & Capabilities;
}

void autoNegotiateDone(void *Obj, uint32_t Capabilities) {
  GenericPHY *phy = self(Obj);
  vorn_logDebugFunc(Obj, "autonegotiation done, caps = %x",
                    unsigned(Capabilities));
  phy->Registers[BasicModeStatus] |= StatusAutoNegComplete;
  phy->Registers[AutoNegExpansion] |= ExpansionPageReceived;
  if (Capabilities & CapGigabitHalf)
    phy->Registers[GigabitControl] |= 1u << 8;
  if (Capabilities & CapGigabitFull)
    phy->Registers[GigabitControl] |= 1u << 9;
}

// --- Properties ------------------------------------------------------------

void writeControlProperty(void *Obj, vorn_Propval Val, int) {
  writeBasicModeControl(self(Obj), Val.u16);
}

void writePhyIdProperty(void *Obj, vorn_Propval Val, int Idx) {
  if (Idx == 0 || Idx == 1)
    self(Obj)->Registers[PhyIdentifier1 + unsigned(Idx)] = Val.u16;
}

void ignoreWrite(void *, vorn_Propval, int) {}

// --- Life cycle ------------------------------------------------------------

vorn_Object *create(const char *, int32_t Argc, const vorn_CreateArg *Args) {
  GenericPHY *phy = new GenericPHY();
  std::memset(&phy->Registers, 0, sizeof(phy->Registers));
  phy->MacDevice = {nullptr, nullptr};
  phy->EthernetLink = {nullptr, nullptr};
  uint16_t abilities = 0;
  bool gigabit = false;
  for (int32_t i = 0; i < Argc && Args && Args[i].Key; ++i)
    for (const SpeedKey &key : SpeedKeys)
      if (std::strcmp(Args[i].Key, key.Key) == 0) {
        abilities |= key.Abilities;
        gigabit |= std::strcmp(key.Key, "base1000") == 0;
      }
  bool anySpeed = abilities != 0;
  if (!anySpeed)
    abilities = AllAbilities;
  phy->Registers[BasicModeStatus] = abilities | StatusAutoNegAbility;
  phy->Registers[NextPageTransmit] = 0x2001;
  phy->Registers[ExtendedStatus] = (gigabit || !anySpeed) ? 0xF000 : 0;
  return &phy->Super;
}

void dispose(void *Obj) { delete self(Obj); }

int registerOffset(unsigned Reg) {
  return int(offsetof(GenericPHY, Registers) + Reg * sizeof(uint16_t));
}

} // namespace

void registerMII() {
  PhyTable = {connected, disconnected, up,           down,
              send,      receive,      autoNegotiate, autoNegotiateDone};
  vorn_Class *cls = vorn_registerClass("GenericPHY", create, dispose);
  if (!cls)
    return;
  vorn_addProperty(cls, "basicModeConfig", registerOffset(BasicModeControl),
                   voTY_U16, 1, writeControlProperty, nullptr,
                   "Basic mode config register");
  vorn_addProperty(cls, "basicModeStatus", registerOffset(BasicModeStatus),
                   voTY_U16, 1, ignoreWrite, nullptr,
                   "Basic mode status register");
  vorn_addProperty(cls, "phyID", registerOffset(PhyIdentifier1), voTY_U16, 2,
                   writePhyIdProperty, nullptr, "Physical ID registers");
  vorn_addProperty(cls, "autoNegAdvertisment", registerOffset(4), voTY_U16, 1,
                   ignoreWrite, nullptr,
                   "Auto negotiation advertisment register");
  vorn_addProperty(cls, "linkPartnerAbility",
                   registerOffset(LinkPartnerAbility), voTY_U16, 1, ignoreWrite,
                   nullptr, "Link partner ability register");
  vorn_addProperty(cls, "autoNegotiationExpansion",
                   registerOffset(AutoNegExpansion), voTY_U16, 1, ignoreWrite,
                   nullptr, "Auto negotiation expansion register");
  vorn_addInterfaceReference(cls, "macDevice",
                             VORN_OFFSETOF(GenericPHY, MacDevice),
                             "vorn::MACIface", 1, 0, nullptr, nullptr,
                             "MAC device.");
  vorn_addInterfaceReference(cls, "ethernetLink",
                             VORN_OFFSETOF(GenericPHY, EthernetLink),
                             "vorn::EthernetIface", 1, 0, nullptr, nullptr,
                             "Ethernet link.");
  vorn_addInterface(cls, "MDIOIface", "vorn::MDIOIface",
                    const_cast<MDIOIface *>(&MdioTable), 0, "");
  vorn_addInterface(cls, "PHYIface", "vorn::PHYIface", &PhyTable, 0, "");
}

} // namespace ethernet
} // namespace bus
} // namespace vorn
