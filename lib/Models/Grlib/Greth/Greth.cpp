//===- Greth.cpp - GRETH registers, management access, MAC and commands ---===//
//
// The seven registers are declared once as a RegisterSpec table, which
// gives the bus decoding, the bank "registers" and the register properties;
// ETHCTR and ETHMDC act on writes, ETHSIS clears the written ones of its
// low byte. A management access completes inside the ETHMDC write.
//
// The MAC address lives in MACMSB (two most significant bytes) and MACLSB.
//
//===----------------------------------------------------------------------===//

#include "Ethernet/MacSetting.h"
#include "FrameChecks.h"
#include "Greth.h"
#include "GrlibDevice.h"
#include "RegisterTable.h"

#include "vorn/Buffer.h"
#include "vorn/Commands.h"
#include "vorn/DeviceIface.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vorn {
namespace greth {

// Connects the registers and configuration of the device to the simulator. A bus access enters
// through memRead or memWrite, is looked up by offset in the register table, and either uses the
// backing field or runs a hook. Setting TE in ETHCTR leads to startTransmitter, whose event runs
// the descriptor ring code in GrethDma.cpp. The Greth record holds the state shared by both sides,
// so register values, ring pointers and configuration are read afresh at each access.
// vorn_pluginInit registers the class, and create must fill the record before an interface call
// can use it.
void raiseInterrupt(Greth &G) {
  if (G.IrqCtrl.Obj && G.IrqCtrl.Iface && G.IrqCtrl.Iface->raiseInterrupt)
    G.IrqCtrl.Iface->raiseInterrupt(G.IrqCtrl.Obj, G.Config.Irq);
}

// Writing TE and the end of a transmitted frame both come here, so the flag keeps a second event
// from being posted while one is waiting. transmitEvent clears it on entry.
void startTransmitter(Greth &G) {
  if (G.TransmitPosted)
    return;
  vorn_TimeSource *ts = G.Super.TimeSource;
  // Returning before the flag is set matters: a call that fails for want of a time source leaves
  // later calls free to post.
  if (!ts) {
    vorn_logSimError(&G, "no time source: the transmitter cannot run");
    return;
  }
  G.TransmitPosted = true;
  vorn_eventPostStack(ts, G.TransmitEvent, voSE_Cpu);
}

namespace {

#define FIELD(Name) VORN_OFFSETOF(Greth, Name)

using device::RegisterSpec;

/// The register reset: the capability bits of ETHCTR, the low status bits,
/// the PHY address and the ring bases stay; the MAC address, the
/// configuration and the references do not change.
void resetRegisters(Greth &G) {
  // On the zeroed record from create these masks change nothing except ETHMDC, which gains its
  // link fail bit.
  G.Ethctr &= CtrCapabilities;
  // 0x3F keeps bits 0 to 5. The two bits that go are SisTooSmall and SisInvalidAddress; the error,
  // interrupt and DMA bits below them survive.
  G.Ethsis &= 0x3Fu;
  // Data, register address and command bits are dropped and LF is set. For example 0x12340882
  // becomes 0x00000804.
  G.Ethmdc = (G.Ethmdc & MdcPhyAddress) | MdcLinkFail;
  // Clearing the offset sends both rings back to their first descriptor: 0x40000018 becomes
  // 0x40000000.
  G.Ethtdp &= RingBase;
  G.Ethrdp &= RingBase;
  G.TransmitPosted = false;
}

// The gigabit bit is merged in at read time from config.gbitVariant, so a change of that property
// shows at the next read without touching the stored register.
uint32_t readEthctr(void *Dev, unsigned) {
  Greth &g = *self(Dev);
  return g.Ethctr | (g.Config.GbitVariant ? uint32_t(CtrGigabit) : 0u);
}

// Works on edges: the old value is compared with the new one, so writing TE or RE again while it
// is already set starts nothing.
void writeEthctr(void *Dev, unsigned, uint32_t V) {
  Greth &g = *self(Dev);
  uint32_t old = g.Ethctr;
  if (V & CtrReset) {
    resetRegisters(g);
    // Treating the old value as zero makes enable bits in the same write count as fresh edges.
    // Writing 0x41 resets the device, stores 0x01 and starts the transmitter, even if TE was set
    // before.
    old = 0;
    // The reset is finished at this point, so the bit is not stored and software polling it reads
    // 0.
    V &= ~CtrReset;
  }
  if (!(old & CtrReceiveEnable) && (V & CtrReceiveEnable))
    vorn_logSimInfo(&g, "start rx");
  else if ((old & CtrReceiveEnable) && !(V & CtrReceiveEnable))
    vorn_logSimInfo(&g, "stop rx");
  // The new value is stored before the transmitter is started, so whatever startTransmitter
  // triggers sees the current control bits.
  g.Ethctr = V;
  if ((old & CtrTransmitEnable) && !(V & CtrTransmitEnable)) {
    vorn_logSimInfo(&g, "stop tx");
  } else if (!(old & CtrTransmitEnable) && (V & CtrTransmitEnable)) {
    vorn_logSimInfo(&g, "start tx");
    startTransmitter(g);
  }
}

// Any negative result means failure to writeEthmdc. A missing bus or method gives the same -1 as a
// failed access, and software sees it as LF.
int mdioRead(Greth &G, uint32_t Phy, uint16_t Reg) {
  if (!G.MdioBus.Obj || !G.MdioBus.Iface || !G.MdioBus.Iface->readMIIReg)
    return -1;
  return G.MdioBus.Iface->readMIIReg(G.MdioBus.Obj, Phy, Reg);
}
int mdioWrite(Greth &G, uint32_t Phy, uint16_t Reg, uint16_t Value) {
  if (!G.MdioBus.Obj || !G.MdioBus.Iface || !G.MdioBus.Iface->writeMIIReg)
    return -1;
  return G.MdioBus.Iface->writeMIIReg(G.MdioBus.Obj, Phy, Reg, Value);
}

// Bits 11-15 select the PHY and bits 6-10 its register. Writing 0x0882 reads register 2 of PHY 1;
// if the bus returns 0x1234, ETHMDC ends as 0x12340882. With both command bits set the read runs
// first, and the outcome of the write then decides LF.
void writeEthmdc(void *Dev, unsigned, uint32_t V) {
  Greth &g = *self(Dev);
  // The data half keeps its previous contents; only a successful read replaces it. The data to
  // write is taken straight from V further down.
  uint32_t r = (g.Ethmdc & 0xFFFF0000u) | (V & 0xFFFFu);
  uint32_t phy = (V >> 11) & 0x1F;
  uint16_t reg = uint16_t((V >> 6) & 0x1F);
  if (V & MdcRead) {
    r |= MdcBusy;
    int result = mdioRead(g, phy, reg);
    if (result < 0)
      r |= MdcLinkFail;
    else
      r = (uint32_t(result & 0xFFFF) << 16) | (r & 0xFFFFu & ~(MdcLinkFail));
    // The access has completed inside this call, so software never finds BU left set by it.
    r &= ~MdcBusy;
  }
  if (V & MdcWrite) {
    r |= MdcBusy;
    int result = mdioWrite(g, phy, reg, uint16_t(V >> 16));
    r &= ~(MdcLinkFail | MdcBusy);
    if (result < 0)
      r |= MdcLinkFail;
  }
  g.Ethmdc = r;
}

// The field tables are handed over as bare pointers without a count, so the row of nulls marks the
// end and must stay last. They only describe bits; behaviour follows the constants in Greth.h.
const vorn_FieldInfo EthctrFields[] = {
    {"EA", "EDCL available", 0x80000000u, 0, 1},
    {"BS", "EDCL buffer size", 0x70000000u, 0, 1},
    {"GA", "Gigabit MAC", 0x08000000u, 0, 1},
    {"MA", "MDIO interrupts supported", 0x04000000u, 0, 1},
    {"MC", "Multicast supported", 0x02000000u, 0, 1},
    {"SP", "Speed", 0x80, 0, 1},
    {"RS", "Reset", 0x40, 0, 1},
    {"PM", "Open Packet Mode", 0x20, 0, 1},
    {"FD", "Full Duplex", 0x10, 0, 1},
    {"RI", "Enable Receiver Interrupts", 0x08, 0, 1},
    {"TI", "Enable Transmitter Interrupts", 0x04, 0, 1},
    {"RE", "Receive Enable", 0x02, 0, 1},
    {"TE", "Transmit Enable", 0x01, 0, 1},
    {nullptr, nullptr, 0, 0, 0}};
const vorn_FieldInfo EthsisFields[] = {
    {"IA", "Invalid Address", 0x80, 0, 1},
    {"TS", "Too Small", 0x40, 0, 1},
    {"TA", "Transmitter AHB Error", 0x20, 0, 1},
    {"RA", "Receiver AHB Error", 0x10, 0, 1},
    {"TI", "Transmitter Interrupt", 0x08, 0, 1},
    {"RI", "Receiver Interrupt", 0x04, 0, 1},
    {"TE", "Transmitter Error", 0x02, 0, 1},
    {"RE", "Receiver Error", 0x01, 0, 1},
    {nullptr, nullptr, 0, 0, 0}};
const vorn_FieldInfo MacmsbFields[] = {
    {"MSB", "Two MSB of MAC", 0xFFFF, 0, 1}, {nullptr, nullptr, 0, 0, 0}};
const vorn_FieldInfo MaclsbFields[] = {
    {"LSB", "Four LSB of MAC", 0xFFFFFFFFu, 0, 1},
    {nullptr, nullptr, 0, 0, 0}};
const vorn_FieldInfo EthmdcFields[] = {
    {"Data", "Data for MMI read / write", 0xFFFF0000u, 0, 1},
    {"PHY_ADDR", "PHY address", 0xF800, 0, 1},
    {"REG_ADDR", "MII reg addr", 0x07C0, 0, 1},
    {"NV", "Not valid", 0x10, 0, 1},
    {"BU", "Busy", 0x08, 0, 1},
    {"LF", "Link fail", 0x04, 1, 1},
    {"RD", "Read", 0x02, 0, 1},
    {"WR", "Write", 0x01, 0, 1},
    {nullptr, nullptr, 0, 0, 0}};
const vorn_FieldInfo EthtdpFields[] = {
    {"TXDTRA", "Tx desc base address", 0xFFFFF800u, 0, 3},
    {"TX_DESCRIPTOR_PTR", "Tx desc offset", 0x03F8, 0, 3},
    {nullptr, nullptr, 0, 0, 0}};
const vorn_FieldInfo EthrdpFields[] = {
    {"RXDTRA", "Rx desc base address", 0xFFFFF800u, 0, 3},
    {"RX_DESCRIPTOR_PTR", "Rx desc offset", 0x03F8, 0, 3},
    {nullptr, nullptr, 0, 0, 0}};

// Each row ties a bus offset to a member of Greth through FIELD, so a new register needs a member
// as well as a row. ETHCTR alone has a read hook, while ETHCTR and ETHMDC have write hooks. The
// value MdcLinkFail in the ETHMDC row agrees with what resetRegisters leaves on a fresh record.
constexpr RegisterSpec Registers[] = {
    {"ETHCTR", "Ethernet Control Register", 0x00, 1, 4, FIELD(Ethctr),
     readEthctr, writeEthctr, false, 0, EthctrFields},
    {"ETHSIS", "Ethernet Status and Interrupt Source Register", 0x04, 1, 4,
     FIELD(Ethsis), nullptr, nullptr, false, 0, EthsisFields, 0, 0xFFu},
    {"MACMSB", "Ethernet MAC Address MSB", 0x08, 1, 4, FIELD(Macmsb), nullptr,
     nullptr, false, 0, MacmsbFields},
    {"MACLSB", "Ethernet MAC Address LSB", 0x0C, 1, 4, FIELD(Maclsb), nullptr,
     nullptr, false, 0, MaclsbFields},
    {"ETHMDC", "Ethernet MDIO Control and Status Register", 0x10, 1, 4,
     FIELD(Ethmdc), nullptr, writeEthmdc, false, MdcLinkFail, EthmdcFields},
    {"ETHTDP", "Ethernet Transmitter Descriptor Pointer Register", 0x14, 1, 4,
     FIELD(Ethtdp), nullptr, nullptr, false, 0, EthtdpFields, ~7u},
    {"ETHRDP", "Ethernet Receiver Descriptor Pointer Register", 0x18, 1, 4,
     FIELD(Ethrdp), nullptr, nullptr, false, 0, EthrdpFields, ~7u},
};
using Table = device::RegisterTable<Registers>;

// An offset that matches no register is logged and Mt->Value is left as the caller had it.
void memRead(void *Obj, vorn_MemTransaction *Mt) {
  const device::RegisterSlot *slot = Table::map().find(Mt->Offset);
  if (!slot) {
    vorn_logError(Obj, "invalid register read");
    return;
  }
  Mt->Value = device::RegisterMap::read(Obj, *slot);
}

void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  const device::RegisterSlot *slot = Table::map().find(Mt->Offset);
  if (!slot) {
    vorn_logError(Obj, "invalid register write");
    return;
  }
  // Registers are 32 bits wide, so the upper half of the transaction value is cut off.
  device::RegisterMap::write(Obj, *slot, uint32_t(Mt->Value));
}

// Keeps the plug and play record in step with the address at which the device was mapped.
void mapped(void *Obj, uint64_t Address, uint64_t) {
  Greth &g = *self(Obj);
  g.Pnp.Bar = grlib::apbBarAt(g.Pnp.Bar, Address);
}

// Serves both DeviceIface and ResetIface; the kind of reset is ignored, so all kinds act alike.
void reset(void *Obj, int) { resetRegisters(*self(Obj)); }

// --- The MAC address ----------------------------------------------------

void storeMac(void *Obj, uint64_t Mac) {
  Greth &g = *self(Obj);
  vorn_logInfo(&g, "set mac %.12lx", static_cast<unsigned long>(Mac));
  g.Macmsb = uint32_t(Mac >> 32);
  g.Maclsb = uint32_t(Mac);
}

/// The fixed test frame: to Destination from the device, a length field of
/// 15 and the text "Hello World", padded to 64 bytes with its check
/// sequence.
int sendFrameCommand(vorn_Object *Obj, void *Interp, int Argc,
                     const vorn_CmdArg *Argv) {
  Greth &g = *self(Obj);
  const char *text = bus::ethernet::textOption(Argc, Argv, "mac");
  uint64_t destination = 0;
  // parseMacAddress hands back a message on failure and null on success, so nothing is sent for a
  // malformed address.
  if (const char *failure = bus::ethernet::parseMacAddress(text, destination))
    return vorn_raiseCmdError(Interp, "%s", failure);
  vorn_logInfo(&g, "source mac = %.12lx", static_cast<unsigned long>(g.mac()));
  vorn_logConfigInfo(&g, "send frame to %s", text);
  if (!g.Phy.Obj || !g.Phy.Iface || !g.Phy.Iface->send)
    return vorn_raiseCmdError(Interp, "no PHY is connected");

  // The frame goes straight to the PHY. It uses no descriptor and leaves ETHSIS and the ring
  // pointers alone, so it works with the transmitter disabled.
  vorn_EthFrame frame = {};
  frame.Data = vorn_buffCreate(64);
  uint8_t *b = vorn_buffWritableData(&frame.Data);
  // The zeros supply the padding, the high byte of the length field and the four bytes before the
  // text.
  std::memset(b, 0, 64);
  uint64_t source = g.mac();
  for (int i = 0; i < 6; ++i) {
    // Addresses travel most significant byte first: i = 0 shifts by 40 and i = 5 by 0.
    b[i] = uint8_t(destination >> (40 - 8 * i));
    b[6 + i] = uint8_t(source >> (40 - 8 * i));
  }
  b[13] = 0x0F;
  // The data starts at byte 14, so four zero bytes and the eleven letters make up the length of
  // 15. The twelfth byte copied is the terminating null, which falls into the padding.
  std::memcpy(b + 18, "Hello World", 12);
  // The check sequence covers the 60 bytes before it and is stored least significant byte first,
  // the order in which receiveFrame reads it back.
  uint32_t crc = crc32(b, 60);
  for (int i = 0; i < 4; ++i)
    b[60 + i] = uint8_t(crc >> (8 * i));
  g.Phy.Iface->send(g.Phy.Obj, &frame);
  vorn_buffDispose(&frame.Data);
  return 0;
}

// --- Properties ---------------------------------------------------------

void writeIrq(void *Obj, vorn_Propval Val, int) {
  Greth &g = *self(Obj);
  uint64_t line = vorn_asUnsigned(Val);
  if (line > 30) {
    vorn_logError(&g, "Interrupt %u not valid, defaulting to 14",
                  unsigned(line));
    line = 14;
  }
  g.Config.Irq = uint8_t(line);
  g.Pnp.Config = (g.Pnp.Config & ~0x1Fu) | uint32_t(line);
}

// --- Interfaces ---------------------------------------------------------

void macConnected(void *Obj) { vorn_logInfo(Obj, "connected"); }
void macDisconnected(void *Obj) { vorn_logInfo(Obj, "disconnected"); }
void macUp(void *Obj) { vorn_logInfo(Obj, "link up"); }
void macDown(void *Obj) { vorn_logInfo(Obj, "link down"); }
uint64_t macGet(void *Obj) { return self(Obj)->mac(); }
void macSet(void *Obj, uint64_t Mac) { storeMac(Obj, Mac); }

// Returns the live record rather than a copy, so later changes by writeIrq and mapped are visible
// through the pointer.
vorn_ApbPnp *apbPnp(void *Obj) { return &self(Obj)->Pnp; }

// receiveFrame is defined in GrethDma.cpp; the other entries only log or reach the MAC registers.
vorn::MACIface MacIface = {macConnected, macDisconnected, macUp, macDown,
                           receiveFrame, macGet,          macSet};
vorn_MemAccessIface AccessIface = {nullptr, memRead, memWrite, nullptr,
                                   mapped,  nullptr, nullptr};
vorn_ApbIface ApbIface = {apbPnp};
vorn_DeviceIface DeviceIface = {reset, grlib::mapApbDevice<Greth>};
vorn_ResetIface ResetIface = {reset};

// calloc leaves the references null and the optional checks off, so only values other than zero
// are set here. The returned pointer is to Super, the first member, which is why self() can cast
// it back.
vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  Greth *g = static_cast<Greth *>(std::calloc(1, sizeof(Greth)));
  if (!g)
    return nullptr;
  g->Config.Irq = 14;
  g->Config.GenerateCrc = 1;
  // The final 14 repeats Config.Irq and must change together with it.
  g->Pnp.Config = VORN_AMBA_PNP_IDENT(0x01, 0x01D, 0, 14);
  g->Pnp.Bar = 0x0000FFF1;
  g->TransmitEvent = vorn_eventPublish("transmit", g, transmitEvent);
  // The single DMA transaction record names this device as the initiator once, for all later
  // transfers.
  g->Dma.InitiatorType = voIT_Device;
  g->Dma.Initiator = &g->Super;
  resetRegisters(*g);
  return &g->Super;
}

void dispose(void *Obj) {
  Greth *g = self(Obj);
  // The event was published with this object, so it is descheduled before the memory is freed.
  vorn_eventDeschedule(g->TransmitEvent);
  std::free(g);
}

// Registers one byte, so it suits only the uint8_t members of Config. A null Writer means that no
// code here checks the value.
void addConfig(vorn_Class *Cls, const char *Name, int Offset,
               vorn_PropWriter Writer, const char *Doc) {
  vorn_addProperty(Cls, Name, Offset, voTY_U8, 1, Writer, nullptr, Doc);
}

} // namespace
} // namespace greth
} // namespace vorn

void vorn_pluginInit(void) {
  using namespace vorn::greth;
  vorn_Class *cls = vorn_registerClass("GRETH", create, dispose);
  if (!cls)
    return;
  addConfig(cls, "config.irq", FIELD(Config.Irq), writeIrq, "IRQ");
  addConfig(cls, "config.logTraffic", FIELD(Config.LogTraffic), nullptr,
            "Enable traffic logging");
  addConfig(cls, "config.gbitVariant", FIELD(Config.GbitVariant), nullptr,
            "Enable GRETH_GBIT behaviour.");
  addConfig(cls, "config.generateCrc", FIELD(Config.GenerateCrc), nullptr,
            "Enable ethernet frame CRC generation.");
  addConfig(cls, "config.checkCrc", FIELD(Config.CheckCrc), nullptr,
            "Enable ethernet frame CRC checking.");
  addConfig(cls, "config.checkIpCrc", FIELD(Config.CheckIpCrc), nullptr,
            "Enable IP header CRC checking.");
  addConfig(cls, "config.checkTcpCrc", FIELD(Config.CheckTcpCrc), nullptr,
            "Enable TCP header CRC checking.");
  addConfig(cls, "config.checkUdpCrc", FIELD(Config.CheckUdpCrc), nullptr,
            "Enable UDP header CRC checking.");
  vorn::grlib::addApbPnpProperties(cls, FIELD(Pnp), "pnp.", true);
  Table::publishBank(cls, "registers");

  vorn::bus::ethernet::addMacProperty<storeMac>(cls);
  vorn::bus::ethernet::addSetMacCommand<storeMac>(cls);
  void *cmd = vorn_createClassCmd(cls, "sendFrame", "Send frame", sendFrameCommand);
  vorn_classCmdAddParam(cmd, "mac", voCOK_String, 1, "MAC address of target");

  vorn_addInterfaceReference(cls, "phy", FIELD(Phy), "vorn::PHYIface", 1, 0,
                             nullptr, nullptr, "PHY device.");
  vorn_addInterfaceReference(cls, "irqCtrl", FIELD(IrqCtrl), "IrqCtrlIface", 1,
                             0, nullptr, nullptr, "IRQ controller.");
  // DMA runs through memAccess; this older reference is registered with refuseMemoryProperty as
  // its writer.
  vorn_addInterfaceReference(cls, "memory", FIELD(Memory), "MemoryIface", 1, 0,
                             vorn::grlib::refuseMemoryProperty, nullptr,
                             "Memory (deprecated)");
  vorn_addInterfaceReference(cls, "memAccess", FIELD(MemAccess),
                             "MemAccessIface", 1, 0, nullptr, nullptr,
                             "Memory access (for DMA).");
  vorn_addInterfaceReference(cls, "mdioBus", FIELD(MdioBus), "vorn::MDIOIface",
                             1, 0, nullptr, nullptr, "MDIO bus.");

  vorn_addInterface(cls, "MACIface", "vorn::MACIface", &MacIface, 0,
                    "MAC interface");
  vorn_addInterface(cls, "MemAccessIface", "MemAccessIface", &AccessIface, 0,
                    "Mem access interface");
  vorn_addInterface(cls, "ApbIface", "ApbIface", &ApbIface, 0,
                    "APB P&P interface");
  vorn_addInterface(cls, "DeviceIface", "DeviceIface", &DeviceIface, 0, "");
  vorn_addInterface(cls, "ResetIface", "ResetIface", &ResetIface, 0, "");
}
