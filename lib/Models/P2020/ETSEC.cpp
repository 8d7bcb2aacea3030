//===- ETSEC.cpp - eTSEC controller: record, actions, MAC, commands --------===//
//
// Registration of the eTSEC class, its reset, the register actions of
// ECNTRL, DMACTRL, MACCFG and MII management, the station address with its
// text forms, and the "sendFrame" test frame.
//
//===----------------------------------------------------------------------===//

#include "ETSEC.h"
#include "Ethernet/MacSetting.h"

#include "vorn/Buffer.h"
#include "vorn/CmdArg.h"
#include "vorn/Commands.h"
#include "vorn/Event.h"
#include "vorn/Memory/DeviceDma.h"
#include "vorn/Support/Checksums.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace vorn {
namespace p2020 {
namespace eth {

const uint8_t StdPreamble[7] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};

void raiseLine(ETSEC *E, uint8_t Irq) { raiseIrq(E->IrqCtrl, Irq); }

void errorEvent(ETSEC *E, uint32_t Bit) {
  E->IEVENT |= Bit;
  if (E->IMASK & Bit) {
    vorn_logTrace(E, "Raising IRQ error %d", int(E->IrqError));
    raiseLine(E, E->IrqError);
  }
}

bool dma(ETSEC *E, bool Write, uint64_t Address, void *Buffer, uint32_t Len) {
  if (Len == 0) {
    const vorn_MemAccessIfaceRef &m = E->MemAccess;
    return m.Obj && m.Iface && (Write ? m.Iface->write : m.Iface->read);
  }
  return vorn_dmaBlock(&E->MemAccess, &E->DmaTransaction, Write, Address,
                       Buffer, Len, 0);
}

uint64_t stationAddress(const ETSEC *E) {
  uint64_t v = (uint64_t(E->MACSTNADDR[0]) << 32) | E->MACSTNADDR[1];
  return __builtin_bswap64(v);
}

void setStationAddress(ETSEC *E, uint64_t Mac) {
  uint64_t v = __builtin_bswap64(Mac & 0xFFFFFFFFFFFFull);
  E->MACSTNADDR[0] = uint32_t(v >> 32);
  E->MACSTNADDR[1] = uint32_t(v);
}

void postTransmit(ETSEC *E) {
  if (E->Super.TimeSource)
    vorn_eventPostStack(E->Super.TimeSource, E->TransmitEventId, voSE_Cpu);
}

// --- Register actions ---------------------------------------------------

void writeEcntrl(ETSEC *E, uint32_t V) {
  if (V & 0x4000) {
    std::memset(&E->Stats, 0, sizeof E->Stats);
    E->CAR[0] = E->CAR[1] = 0;
  }
  constexpr uint32_t ModeBits = 0x76;
  if ((V ^ E->ECNTRL) & ModeBits) {
    vorn_logWarning(E, "Interface mode can be defined during power-on reset "
                       "only!");
    V = (V & ~ModeBits) | (E->ECNTRL & ModeBits);
  }
  E->ECNTRL = V;
}

void writeDmactrl(ETSEC *E, uint32_t V) {
  uint32_t old = E->DMACTRL;
  E->DMACTRL = V;
  if (V & DmaGracefulRxStop)
    errorEvent(E, EvGracefulRxStop);
  if (V & DmaGracefulTxStop) {
    errorEvent(E, EvGracefulTxStop);
    if (!(old & DmaGracefulTxStop))
      E->GracefulStopPolled = 0;
  }
  if (V & DmaWaitOrPoll)
    vorn_eventDeschedule(E->PollEventId);
  else if (!(E->TCTRL & 0x6) && E->Super.TimeSource)
    vorn_eventRescheduleCycles(E->Super.TimeSource, E->PollEventId, 512,
                               voSE_Cpu);
  if (V & DmaTransmitOnDemand)
    transmitOnRingN(E, 0);
}

void writeMaccfg(ETSEC *E, unsigned N, uint32_t V) {
  if (N == 1) {
    E->MACCFG[1] = V;
    return;
  }
  if (N != 0)
    return;
  uint32_t old = E->MACCFG[0];
  E->MACCFG[0] = V;
  uint32_t rose = V & ~old, fell = old & ~V;
  if (rose & MacRxEnable)
    vorn_logSimInfo(E, "start rx");
  if (fell & MacRxEnable) {
    vorn_logTrace(E, "Shutting off rx");
    vorn_logSimInfo(E, "stop rx");
  }
  if (fell & MacTxEnable)
    vorn_logSimInfo(E, "stop tx");
  if (rose & MacTxEnable) {
    uint32_t d = E->DMACTRL;
    vorn_logSimInfo(E, "start tx %d",
                    !(E->TCTRL & 0x6) && !(d & DmaWaitOrPoll) ? 1 : 0);
    vorn_logSimInfo(E,
                    "dmactrl: wait or poll (tx): %d, write with response %d, "
                    "transmit on demand (ring 0): %d, graceful transmit stop: "
                    "%d, graceful receive stop: %d, txbd snoop: %d, txdata "
                    "snoop: %d, little endian %d",
                    int(d & 1), int((d >> 1) & 1), int((d >> 2) & 1),
                    int((d >> 3) & 1), int((d >> 4) & 1), int((d >> 6) & 1),
                    int((d >> 7) & 1), int((d >> 15) & 1));
    postTransmit(E);
  }
}

namespace {

const vorn::MDIOIface *mdio(ETSEC *E) {
  return E->MdioBus.Obj ? static_cast<const vorn::MDIOIface *>(E->MdioBus.Iface)
                        : nullptr;
}

constexpr uint32_t MiiBusy = 0x1;
constexpr uint32_t MiiNotValid = 0x4;

} // namespace

void writeMiimcom(ETSEC *E, uint32_t V) {
  if (!(E->MIIMCOM & 1) && (V & 1) && !(E->MIIMIND & MiiBusy)) {
    E->MIIMCOM = V;
    E->MIIMIND |= MiiBusy;
    uint32_t phy = (E->MIIMADD >> 8) & 0x1F, reg = E->MIIMADD & 0x1F;
    const vorn::MDIOIface *m = mdio(E);
    int result = m && m->readMIIReg ? m->readMIIReg(E->MdioBus.Obj, phy,
                                                    uint16_t(reg))
                                    : -1;
    if (result >= 0) {
      E->MIIMSTAT = (E->MIIMSTAT & 0xFFFF0000u) | (uint32_t(result) & 0xFFFF);
      E->MIIMIND &= ~MiiNotValid;
    } else {
      E->MIIMIND |= MiiNotValid;
    }
    E->MIIMIND &= ~MiiBusy;
  }
  E->MIIMCOM = V;
}

void writeMiimcon(ETSEC *E, uint32_t V) {
  E->MIIMCON = V;
  if (E->MIIMIND & MiiBusy)
    return;
  E->MIIMIND |= MiiBusy;
  uint32_t phy = (E->MIIMADD >> 8) & 0x1F, reg = E->MIIMADD & 0x1F;
  const vorn::MDIOIface *m = mdio(E);
  if (m && m->writeMIIReg)
    m->writeMIIReg(E->MdioBus.Obj, phy, uint16_t(reg), uint16_t(V & 0xFFFF));
  E->MIIMIND &= ~MiiBusy;
}

namespace {

// --- Reset --------------------------------------------------------------

struct ModeValues {
  uint32_t Ecntrl, Maccfg1;
};
constexpr ModeValues InterfaceModes[12] = {
    {0x00, 0x7100}, {0x0C, 0x7100}, {0x04, 0x7100}, {0x40, 0x7200},
    {0x50, 0x7200}, {0x58, 0x7100}, {0x50, 0x7100}, {0x20, 0x7200},
    {0x30, 0x7200}, {0x22, 0x7200}, {0x2A, 0x7100}, {0x22, 0x7100}};

void reset(void *Obj, int) {
  ETSEC *e = self(Obj);
  e->TSEC_ID[0] = 0x01240000;
  e->TSEC_ID[1] = 0x003000F0;
  e->DFVLAN = 0x81000000;
  e->TQUEUE = 0x00008000;
  e->MACCFG[1] = 0x00007000;
  e->IPGIFG = 0x40605060;
  e->HAFDUP = 0x00A1F037;
  e->MAXFRM = 0x00000600;
  e->MIIMCFG = 0x00000007;
  e->TMR_CTRL = 0x00010000;
  e->TMR_PRSC = 0x00000002;
  for (int i = 0; i < 2; ++i)
    e->TMR_ALARM_H[i] = e->TMR_ALARM_L[i] = e->TMR_FIPER[i] = 0xFFFFFFFF;
  if (e->InterfaceMode < 12) {
    e->ECNTRL = InterfaceModes[e->InterfaceMode].Ecntrl;
    e->MACCFG[1] = InterfaceModes[e->InterfaceMode].Maccfg1;
  } else {
    vorn_logError(e, "invalid interface mode %d", int(e->InterfaceMode));
  }
}

int sendFrameCommand(vorn_Object *Obj, void *Interp, int Argc,
                     const vorn_CmdArg *Argv) {
  ETSEC *e = self(Obj);
  const char *text = bus::ethernet::textOption(Argc, Argv, "mac");
  uint64_t target = 0;
  if (const char *failure = bus::ethernet::parseMacAddress(text, target))
    return vorn_raiseCmdError(Interp, "%s", failure);
  uint64_t source = stationAddress(e);
  vorn_logInfo(e, "source mac = %.12lx", (unsigned long)source);
  vorn_logConfigInfo(e, "send frame to %s", text);
  if (!e->PHY.Obj || !e->PHY.Iface || !e->PHY.Iface->send)
    return vorn_raiseCmdError(Interp, "no PHY is connected");
  vorn_EthFrame frame = {};
  frame.Data = vorn_buffCreate(64);
  uint8_t *b = vorn_buffWritableData(&frame.Data);
  std::memset(b, 0, 64);
  for (int i = 0; i < 6; ++i) {
    b[i] = uint8_t(target >> (40 - 8 * i));
    b[6 + i] = uint8_t(source >> (40 - 8 * i));
  }
  b[13] = 0x0F;
  std::memcpy(b + 18, "Hello World", 12);
  uint32_t crc = crc32(b, 60);
  for (int i = 0; i < 4; ++i)
    b[60 + i] = uint8_t(crc >> (8 * i));
  e->PHY.Iface->send(e->PHY.Obj, &frame);
  vorn_buffDispose(&frame.Data);
  return 0;
}

// --- MAC interface ------------------------------------------------------

void macConnected(void *Obj) { vorn_logInfo(Obj, "connected"); }
void macDisconnected(void *Obj) { vorn_logInfo(Obj, "disconnected"); }
void macUp(void *Obj) { vorn_logInfo(Obj, "link up"); }
void macDown(void *Obj) { vorn_logInfo(Obj, "link down"); }
uint64_t macGet(void *Obj) { return stationAddress(self(Obj)); }
void macSet(void *Obj, uint64_t Mac) {
  vorn_logInfo(Obj, "set mac %.12lx", (unsigned long)Mac);
  setStationAddress(self(Obj), Mac);
}

vorn::MACIface MacIface = {macConnected, macDisconnected, macUp, macDown,
                           receive,      macGet,          macSet};
vorn_MemAccessIface AccessIface = {nullptr, memRead, memWrite,       nullptr,
                                   nullptr, getCapabilities, nullptr};
vorn_ResetIface ResetIface = {reset};
vorn_DeviceIface DeviceIface = {reset, nullptr};

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  ETSEC *e = newRecord<ETSEC>();
  if (!e)
    return nullptr;
  reset(e, 0);
  e->TransmitEventId = vorn_eventPublish("transmit", e, transmitEvent);
  e->PollEventId = vorn_eventPublish("poll", e, pollEvent);
  e->GenerateCrc = 1;
  e->DmaTransaction.InitiatorType = voIT_Device;
  e->DmaTransaction.Initiator = &e->Super;
  e->PendingTx = new std::vector<TxInfo>();
  return &e->Super;
}

void dispose(void *Obj) {
  ETSEC *e = self(Obj);
  vorn_eventDeschedule(e->TransmitEventId);
  vorn_eventDeschedule(e->PollEventId);
  delete e->PendingTx;
  freeRecord(e);
}

// --- Register properties ------------------------------------------------

template <uint32_t ETSEC::*Field> void clearOnesWriter(void *Obj,
                                                        vorn_Propval V, int) {
  self(Obj)->*Field &= ~uint32_t(vorn_asUnsigned(V));
}
void ecntrlWriter(void *Obj, vorn_Propval V, int) {
  writeEcntrl(self(Obj), uint32_t(vorn_asUnsigned(V)));
}
void maccfgWriter(void *Obj, vorn_Propval V, int Idx) {
  writeMaccfg(self(Obj), element(Idx), uint32_t(vorn_asUnsigned(V)));
}
void miimcomWriter(void *Obj, vorn_Propval V, int) {
  writeMiimcom(self(Obj), uint32_t(vorn_asUnsigned(V)));
}
void miimconWriter(void *Obj, vorn_Propval V, int) {
  writeMiimcon(self(Obj), uint32_t(vorn_asUnsigned(V)));
}
void tctrlWriter(void *Obj, vorn_Propval V, int) {
  writeTctrl(self(Obj), uint32_t(vorn_asUnsigned(V)));
}
void tstatWriter(void *Obj, vorn_Propval V, int) {
  writeTstat(self(Obj), uint32_t(vorn_asUnsigned(V)));
}
template <uint32_t (ETSEC::*Ptr)[8]> void pointerWriter(void *Obj,
                                                         vorn_Propval V,
                                                         int Idx) {
  if (Idx >= 0 && Idx <= 7)
    (self(Obj)->*Ptr)[Idx] = uint32_t(vorn_asUnsigned(V)) & ~7u;
}
template <uint32_t (ETSEC::*Base)[8], uint32_t (ETSEC::*Ptr)[8]>
void baseWriter(void *Obj, vorn_Propval V, int Idx) {
  if (Idx >= 0 && Idx <= 7)
    (self(Obj)->*Base)[Idx] = (self(Obj)->*Ptr)[Idx] =
        uint32_t(vorn_asUnsigned(V)) & ~7u;
}
vorn_Propval tbptrReader(void *Obj, int Idx) {
  if (Idx < 0 || Idx > 7) {
    vorn_logError(Obj, "Wrong index for TBPTR register, idx = %d", Idx);
    return vorn_unsignedPropval(voTY_U32, 0);
  }
  return vorn_unsignedPropval(voTY_U32, self(Obj)->TBPTR[Idx]);
}
template <uint32_t (ETSEC::*Array)[16]> void macAddrWriter(void *Obj,
                                                            vorn_Propval V,
                                                            int Idx) {
  if (Idx >= 0 && Idx <= 15)
    (self(Obj)->*Array)[Idx] = uint32_t(vorn_asUnsigned(V));
}
template <uint32_t (ETSEC::*Array)[16]> vorn_Propval macAddrReader(void *Obj,
                                                                   int Idx) {
  if (Idx < 0 || Idx > 15) {
    vorn_logError(Obj, "Wrong index for MACADDR register, idx = %d", Idx);
    return vorn_unsignedPropval(voTY_U32, 0);
  }
  return vorn_unsignedPropval(voTY_U32, (self(Obj)->*Array)[Idx]);
}
void carWriter(void *Obj, vorn_Propval V, int Idx) {
  uint32_t v = uint32_t(vorn_asUnsigned(V));
  if (Idx <= 0)
    self(Obj)->CAR[0] &= ~v;
  else if (Idx == 1)
    self(Obj)->CAR[1] = v;
}
template <uint32_t (ETSEC::*Array)[8]> void eightWriter(void *Obj,
                                                         vorn_Propval V,
                                                         int Idx) {
  if (Idx >= 0 && Idx <= 7)
    (self(Obj)->*Array)[Idx] = uint32_t(vorn_asUnsigned(V));
}

#define FIELD(Name) uint32_t(offsetof(ETSEC, Name))

struct PropertyEntry {
  const char *Name;
  uint32_t Field;
  int Count;
  vorn_PropWriter Writer;
  vorn_PropReader Reader;
  const char *Doc;
};

const PropertyEntry RegisterProperties[] = {
    {"ETSEC_TSEC_ID", FIELD(TSEC_ID), 2, nullptr, nullptr,
     "ETSEC Controller ID registers (0, 1)"},
    {"ETSEC_IEVENT", FIELD(IEVENT), 1, clearOnesWriter<&ETSEC::IEVENT>,
     nullptr, "ETSEC Interrupt event register"},
    {"ETSEC_IMASK", FIELD(IMASK), 1, nullptr, nullptr,
     "ETSEC Interrupt mask register"},
    {"ETSEC_EDIS", FIELD(EDIS), 1, nullptr, nullptr,
     "ETSEC Error disabled register"},
    {"ETSEC_ECNTRL", FIELD(ECNTRL), 1, ecntrlWriter, nullptr,
     "ETSEC Ethernet control register"},
    {"ETSEC_PVT", FIELD(PVT), 1, nullptr, nullptr,
     "ETSEC Pause time value register"},
    {"ETSEC_DMACTRL", FIELD(DMACTRL), 1, nullptr, nullptr,
     "ETSEC DMA control register"},
    {"ETSEC_TBIPA", FIELD(TBIPA), 1, nullptr, nullptr,
     "ETSEC TBI PHY address register"},
    {"ETSEC_TCTRL", FIELD(TCTRL), 1, tctrlWriter, nullptr,
     "ETSEC Transmit control register"},
    {"ETSEC_TSTAT", FIELD(TSTAT), 1, tstatWriter, nullptr,
     "ETSEC Transmit status register"},
    {"ETSEC_DFVLAN", FIELD(DFVLAN), 1, nullptr, nullptr,
     "ETSEC Default VLAN control word"},
    {"ETSEC_TXIC", FIELD(TXIC), 1, nullptr, nullptr,
     "ETSEC Transmit interrupt coalescing register"},
    {"ETSEC_TQUEUE", FIELD(TQUEUE), 1, nullptr, nullptr,
     "ETSEC Transmit queue control register"},
    {"ETSEC_TR03WT", FIELD(TR03WT), 1, nullptr, nullptr,
     "ETSEC TxBD Rings 0-3 round-robin weightings"},
    {"ETSEC_TR47WT", FIELD(TR47WT), 1, nullptr, nullptr,
     "ETSEC TxBD Rings 4-7 round-robin weightings"},
    {"ETSEC_TBDBPH", FIELD(TBDBPH), 1, nullptr, nullptr,
     "ETSEC Tx data buffer pointer high bits"},
    {"ETSEC_TBPTR", FIELD(TBPTR), 8, pointerWriter<&ETSEC::TBPTR>,
     tbptrReader, "ETSEC TxBD pointer for ring n"},
    {"ETSEC_TBASEH", FIELD(TBASEH), 1, nullptr, nullptr,
     "ETSEC TxBD base address high bits"},
    {"ETSEC_TBASE", FIELD(TBASE), 8, baseWriter<&ETSEC::TBASE, &ETSEC::TBPTR>,
     nullptr, "ETSEC TxBD base address of ring n"},
    {"ETSEC_TMR_TXTS_ID", FIELD(TMR_TXTS_ID), 2, nullptr, nullptr,
     "ETSEC Transmit time stamp identification registers"},
    {"ETSEC_TMR_TXTS_H", FIELD(TMR_TXTS_H), 2, nullptr, nullptr,
     "ETSEC Transmit time stamp high registers"},
    {"ETSEC_TMR_TXTS_L", FIELD(TMR_TXTS_L), 2, nullptr, nullptr,
     "ETSEC Transmit time stamp low registers"},
    {"ETSEC_RCTRL", FIELD(RCTRL), 1, nullptr, nullptr,
     "ETSEC Receive control register"},
    {"ETSEC_RSTAT", FIELD(RSTAT), 1, clearOnesWriter<&ETSEC::RSTAT>, nullptr,
     "ETSEC Receive status register"},
    {"ETSEC_RXIC", FIELD(RXIC), 1, nullptr, nullptr,
     "ETSEC Receive interrupt coalescing register"},
    {"ETSEC_RQUEUE", FIELD(RQUEUE), 1, nullptr, nullptr,
     "ETSEC Receive queue control register"},
    {"ETSEC_RBIFX", FIELD(RBIFX), 1, nullptr, nullptr,
     "ETSEC Receive bit field extract control register"},
    {"ETSEC_RQFCR", FIELD(RQFCR), 1, nullptr, nullptr,
     "ETSEC Receive queue filing table control register"},
    {"ETSEC_RQFAR", FIELD(RQFAR), 1, nullptr, nullptr,
     "ETSEC Receive queue filing table address register"},
    {"ETSEC_RQFPR", FIELD(RQFPR), 1, nullptr, nullptr,
     "ETSEC Receive queue filing table property register"},
    {"ETSEC_MRBLR", FIELD(MRBLR), 1, nullptr, nullptr,
     "ETSEC Maximum receive buffer length register"},
    {"ETSEC_RBDBPH", FIELD(RBDBPH), 1, nullptr, nullptr,
     "ETSEC Rx data buffer pointer high bits"},
    {"ETSEC_RBPTR", FIELD(RBPTR), 8, pointerWriter<&ETSEC::RBPTR>, nullptr,
     "ETSEC RxBD pointer for ring n"},
    {"ETSEC_RBASEH", FIELD(RBASEH), 1, nullptr, nullptr,
     "ETSEC RxBD base address high bits"},
    {"ETSEC_RBASE", FIELD(RBASE), 8, baseWriter<&ETSEC::RBASE, &ETSEC::RBPTR>,
     nullptr, "ETSEC base address of ring n"},
    {"ETSEC_TMR_RXTS_H", FIELD(TMR_RXTS_H), 1, nullptr, nullptr,
     "ETSEC Receive time stamp high register"},
    {"ETSEC_TMR_RXTS_L", FIELD(TMR_RXTS_L), 1, nullptr, nullptr,
     "ETSEC Receive time stamp low register"},
    {"ETSEC_MACCFG", FIELD(MACCFG), 2, maccfgWriter, nullptr,
     "ETSEC MAC configuration register (0-1)"},
    {"ETSEC_IPGIFG", FIELD(IPGIFG), 1, nullptr, nullptr,
     "ETSEC Inter-packet gap/inter-frame gap register"},
    {"ETSEC_HAFDUP", FIELD(HAFDUP), 1, nullptr, nullptr,
     "ETSEC Half-duplex control register"},
    {"ETSEC_MAXFRM", FIELD(MAXFRM), 1, nullptr, nullptr,
     "ETSEC Maximum frame length register"},
    {"ETSEC_MIIMCFG", FIELD(MIIMCFG), 1, nullptr, nullptr,
     "ETSEC MII management configuration register"},
    {"ETSEC_MIIMCOM", FIELD(MIIMCOM), 1, miimcomWriter, nullptr,
     "ETSEC MII management command register"},
    {"ETSEC_MIIMCON", FIELD(MIIMCON), 1, miimconWriter, nullptr,
     "ETSEC MII management control register"},
    {"ETSEC_MIIMADD", FIELD(MIIMADD), 1, nullptr, nullptr,
     "ETSEC MII management address register"},
    {"ETSEC_MIIMSTAT", FIELD(MIIMSTAT), 1, nullptr, nullptr,
     "ETSEC MII management status register"},
    {"ETSEC_MIIMIND", FIELD(MIIMIND), 1, nullptr, nullptr,
     "ETSEC MII management indicator register"},
    {"ETSEC_IFSTAT", FIELD(IFSTAT), 1, nullptr, nullptr,
     "ETSEC Interface status register"},
    {"ETSEC_MACSTNADDR", FIELD(MACSTNADDR), 2, nullptr, nullptr,
     "ETSEC MAC station address registers"},
    {"ETSEC_MACnADDR1", FIELD(MACnADDR1), 16,
     macAddrWriter<&ETSEC::MACnADDR1>, macAddrReader<&ETSEC::MACnADDR1>,
     "ETSEC MAC exact match address n, part 1"},
    {"ETSEC_MACnADDR2", FIELD(MACnADDR2), 16,
     macAddrWriter<&ETSEC::MACnADDR2>, macAddrReader<&ETSEC::MACnADDR2>,
     "ETSEC MAC exact match address n, part 2"},
};

#define COUNTER(Name, Doc)                                                     \
  {"ETSEC_" #Name, uint32_t(offsetof(ETSEC, Stats) + offsetof(Counters, Name)), \
   1, nullptr, nullptr, Doc}

const PropertyEntry CounterProperties[] = {
    COUNTER(TR64, "ETSEC Transmit and receive 64-byte frame counter"),
    COUNTER(TR127, "ETSEC Transmit and receive 65- to 127-byte frame counter"),
    COUNTER(TR255, "ETSEC Transmit and receive 128- to 255-byte frame counter"),
    COUNTER(TR511, "ETSEC Transmit and receive 256- to 511-byte frame counter"),
    COUNTER(TR1K, "ETSEC Transmit and receive 512- to 1023-byte frame counter"),
    COUNTER(TRMAX, "ETSEC Transmit and receive 1024- to 1518-byte frame counter"),
    COUNTER(TRMGV, "ETSEC Transmit and receive 1519- to 1522-byte good VLAN "
                   "frame counter"),
    COUNTER(RBYT, "ETSEC Receive byte counter"),
    COUNTER(RPKT, "ETSEC Receive packet counter"),
    COUNTER(RFCS, "ETSEC Receive FCS error counter"),
    COUNTER(RMCA, "ETSEC Receive multicast packet counter"),
    COUNTER(RBCA, "ETSEC Receive broadcast packet counter"),
    COUNTER(RXCF, "ETSEC Receive control frame packet counter"),
    COUNTER(RXPF, "ETSEC Receive PAUSE frame packet counter"),
    COUNTER(RXUO, "ETSEC Receive unknown OP code counter"),
    COUNTER(RALN, "ETSEC Receive alignment error counter"),
    COUNTER(RFLR, "ETSEC Receive frame length error counter"),
    COUNTER(RCDE, "ETSEC Receive code error counter"),
    COUNTER(RCSE, "ETSEC Receive carrier sense error counter"),
    COUNTER(RUND, "ETSEC Receive undersize packet counter"),
    COUNTER(ROVR, "ETSEC Receive oversize packet counter"),
    COUNTER(RFRG, "ETSEC Receive fragments counter"),
    COUNTER(RJBR, "ETSEC Receive jabber counter"),
    COUNTER(RDRP, "ETSEC Receive drop counter"),
    COUNTER(TBYT, "ETSEC Transmit byte counter"),
    COUNTER(TPKT, "ETSEC Transmit packet counter"),
    COUNTER(TMCA, "ETSEC Transmit multicast packet counter"),
    COUNTER(TBCA, "ETSEC Transmit broadcast packet counter"),
    COUNTER(TXPF, "ETSEC Transmit PAUSE control frame counter"),
    COUNTER(TDRF, "ETSEC Transmit deferral packet counter"),
    COUNTER(TEDF, "ETSEC Transmit excessive deferral packet counter"),
    COUNTER(TSCL, "ETSEC Transmit single collision packet counter"),
    COUNTER(TMCL, "ETSEC Transmit multiple collision packet counter"),
    COUNTER(TLCL, "ETSEC Transmit late collision packet counter"),
    COUNTER(TXCL, "ETSEC Transmit excessive collision packet counter"),
    COUNTER(TNCL, "ETSEC Transmit total collision counter"),
    COUNTER(TFCS, "ETSEC Transmit FCS error counter"),
    COUNTER(TJBR, "ETSEC Transmit jabber frame counter"),
    COUNTER(TDRP, "ETSEC Transmit drop frame counter"),
    COUNTER(TXCF, "ETSEC Transmit control frame counter"),
    COUNTER(TOVR, "ETSEC Transmit oversize frame counter"),
    COUNTER(TUND, "ETSEC Transmit undersize frame counter"),
    COUNTER(TFRG, "ETSEC Transmit fragments frame counter"),
};

const PropertyEntry TailProperties[] = {
    {"ETSEC_CAR", FIELD(CAR), 2, carWriter, nullptr,
     "ETSEC Carry registers (1, 2)"},
    {"ETSEC_CAM", FIELD(CAM), 2, nullptr, nullptr,
     "ETSEC Carry mask registers (1, 2)"},
    {"ETSEC_RREJ", FIELD(RREJ), 1, nullptr, nullptr,
     "ETSEC Receive filer rejected packet counter"},
    {"ETSEC_IGADDR", FIELD(IGADDR), 16, nullptr, nullptr,
     "ETSEC Individual/group address registers"},
    {"ETSEC_GADDR", FIELD(GADDR), 16, nullptr, nullptr,
     "ETSEC Group address registers"},
    {"ETSEC_ATTR", FIELD(ATTR), 1, nullptr, nullptr,
     "ETSEC Attribute register"},
    {"ETSEC_ATTRELI", FIELD(ATTRELI), 1, nullptr, nullptr,
     "ETSEC Attribute extract length and extract index register"},
    {"ETSEC_RQPRM", FIELD(RQPRM), 8, eightWriter<&ETSEC::RQPRM>, nullptr,
     "ETSEC Receive Queue Parameters register n"},
    {"ETSEC_RFBPTR", FIELD(RFBPTR), 8, eightWriter<&ETSEC::RFBPTR>, nullptr,
     "ETSEC Receive Queue Parameters register n"},
    {"ETSEC_1588_TMR_CTRL", FIELD(TMR_CTRL), 1, nullptr, nullptr,
     "ETSEC 1588 timer control register"},
    {"ETSEC_1588_TMR_TEVENT", FIELD(TMR_TEVENT), 1, nullptr, nullptr,
     "ETSEC 1588 time stamp event register"},
    {"ETSEC_1588_TMR_TEMASK", FIELD(TMR_TEMASK), 1, nullptr, nullptr,
     "ETSEC 1588 timer event mask register"},
    {"ETSEC_1588_TMR_PEVENT", FIELD(TMR_PEVENT), 1, nullptr, nullptr,
     "ETSEC 1588 time stamp event register"},
    {"ETSEC_1588_TMR_PEMASK", FIELD(TMR_PEMASK), 1, nullptr, nullptr,
     "ETSEC 1588 timer event mask register"},
    {"ETSEC_1588_TMR_STAT", FIELD(TMR_STAT), 1, nullptr, nullptr,
     "ETSEC 1588 time stamp status register"},
    {"ETSEC_1588_TMR_CNT_H", FIELD(TMR_CNT_H), 1, nullptr, nullptr,
     "ETSEC 1588 timer counter high register"},
    {"ETSEC_1588_TMR_CNT_L", FIELD(TMR_CNT_L), 1, nullptr, nullptr,
     "ETSEC 1588 timer counter low register"},
    {"ETSEC_1588_TMR_ADD", FIELD(TMR_ADD), 1, nullptr, nullptr,
     "ETSEC 1588 timer drift compensation addend register"},
    {"ETSEC_1588_TMR_ACC", FIELD(TMR_ACC), 1, nullptr, nullptr,
     "ETSEC 1588 timer accumulator register"},
    {"ETSEC_1588_TMR_PRSC", FIELD(TMR_PRSC), 1, nullptr, nullptr,
     "ETSEC 1588 timer prescale register"},
    {"ETSEC_1588_TMR_TMROFF_H", FIELD(TMROFF_H), 1, nullptr, nullptr,
     "ETSEC 1588 timer offset high register"},
    {"ETSEC_1588_TMR_TMROFF_L", FIELD(TMROFF_L), 1, nullptr, nullptr,
     "ETSEC 1588 timer offset low register"},
    {"ETSEC_1588_TMR_ALARM_H", FIELD(TMR_ALARM_H), 2, nullptr, nullptr,
     "ETSEC 1588 timer alarm high registers"},
    {"ETSEC_1588_TMR_ALARM_L", FIELD(TMR_ALARM_L), 2, nullptr, nullptr,
     "ETSEC 1588 timer alarm low registers"},
    {"ETSEC_1588_TMR_FIPER", FIELD(TMR_FIPER), 2, nullptr, nullptr,
     "ETSEC 1588 timer fixed period interval registers"},
    {"ETSEC_1588_TMR_ETTS_H", FIELD(TMR_ETTS_H), 2, nullptr, nullptr,
     "ETSEC 1588 external trigger stamp high registers"},
    {"ETSEC_1588_TMR_ETTS_L", FIELD(TMR_ETTS_L), 2, nullptr, nullptr,
     "ETSEC 1588 external trigger stamp low registers"},
};

template <size_t N>
void addProperties(vorn_RegisterBank *Bank,
                   const PropertyEntry (&Entries)[N]) {
  for (const PropertyEntry &p : Entries)
    vorn_addRegister(Bank, p.Name, p.Field, voTY_U32, p.Count, p.Writer,
                     p.Reader, p.Doc, 0, 4);
}

void addConfig(vorn_Class *Cls, const char *Name, uint32_t Field,
               const char *Doc) {
  vorn_addProperty(Cls, Name, int(Field), voTY_U8, 1, nullptr, nullptr, Doc);
}

} // namespace

void init() {
  buildRegisterNames();
  vorn_Class *cls = vorn_registerClass("eTSEC", create, dispose);
  if (!cls)
    return;
  addConfig(cls, "config.irqError", FIELD(IrqError),
            "IRQ number for eTSEC error");
  addConfig(cls, "config.irqTransmit", FIELD(IrqTransmit),
            "IRQ number for eTSEC transmit event");
  addConfig(cls, "config.irqReceive", FIELD(IrqReceive),
            "IRQ number for eTSEC receieve event");
  addConfig(cls, "config.logTraffic", FIELD(LogTraffic),
            "Enable traffic logging");
  addConfig(cls, "config.logRegisterAccess", FIELD(LogRegisterAccess),
            "Enable logging of register accesses");
  addConfig(cls, "config.interfaceMode", FIELD(InterfaceMode),
            "Set interface mode");
  addConfig(cls, "config.generateCrc", FIELD(GenerateCrc),
            "Enable ethernet frame CRC generation.");
  addConfig(cls, "config.checkCrc", FIELD(CheckCrc),
            "Enable ethernet frame CRC checking.");
  vorn_addInterfaceReference(cls, "phy", int(FIELD(PHY)), "vorn::PHYIface", 1,
                             0, nullptr, nullptr, "PHY device");
  vorn_addInterfaceReference(cls, "irqCtrl", int(FIELD(IrqCtrl)),
                             "IrqCtrlIface", 1, 0, nullptr, nullptr,
                             "IRQ controller");
  vorn_addInterfaceReference(cls, "memory", int(FIELD(Memory)), "MemoryIface",
                             1, 0, nullptr, nullptr, "Memory");
  vorn_addInterfaceReference(cls, "memAccess", int(FIELD(MemAccess)),
                             "MemAccessIface", 1, 0, nullptr, nullptr,
                             "Memory access (for DMA).");
  vorn_addInterfaceReference(cls, "mdioBus", int(FIELD(MdioBus)),
                             "vorn::MDIOIface", 1, 0, nullptr, nullptr,
                             "MDIO bus");
  vorn_addInterface(cls, "MemAccessIface", "MemAccessIface", &AccessIface, 0,
                    "Mem access interface");
  vorn_addInterface(cls, "MACIface", "vorn::MACIface", &MacIface, 0,
                    "MAC interface");
  vorn_addInterface(cls, "ResetIface", "ResetIface", &ResetIface, 0,
                    "Reset Interface");
  vorn_addInterface(cls, "DeviceIface", "DeviceIface", &DeviceIface, 0,
                    "Device Interface");
  bus::ethernet::addSetMacCommand<macSet>(cls);
  void *cmd =
      vorn_createClassCmd(cls, "sendFrame", "Send frame", sendFrameCommand);
  vorn_classCmdAddParam(cmd, "mac", voCOK_String, 1, "MAC address of target");
  bus::ethernet::addMacProperty<macSet>(cls);
  vorn_RegisterBank *bank = vorn_addRegisterBank(cls, "default");
  addProperties(bank, RegisterProperties);
  addProperties(bank, CounterProperties);
  addProperties(bank, TailProperties);
}

} // namespace eth
} // namespace p2020
} // namespace vorn
