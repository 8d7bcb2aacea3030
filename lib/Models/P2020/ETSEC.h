//===- ETSEC.h - One eTSEC Ethernet controller -------------------*- C++ -*-===//
//
// The record of an eTSEC object and the entry points its units share: the
// register actions (ETSEC.cpp), the register map of the 4 KiB block
// (ETSECRegisters.cpp), the transmit path (ETSECTransmit.cpp) and the
// receive path (ETSECReceive.cpp). Every descriptor and frame byte moves
// through the memAccess reference with the one DMA transaction.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_P2020_ETSEC_H
#define VORN_MODELS_P2020_ETSEC_H

#include "P2020Device.h"

#include "vorn/EthernetIface.h"
#include "vorn/Event.h"

#include <cstdint>
#include <vector>

namespace vorn {
namespace p2020 {
namespace eth {

/// Registers the eTSEC class.
void init();

/// One collected transmit buffer descriptor, fields in host order.
struct TxInfo {
  uint64_t Addr;
  uint16_t Flags;
  uint16_t Length;
  uint32_t Pointer;
};

/// The statistics counters, cleared together by ECNTRL.
struct Counters {
  uint32_t TR64, TR127, TR255, TR511, TR1K, TRMAX, TRMGV;
  uint32_t RBYT, RPKT, RFCS, RMCA, RBCA, RXCF, RXPF, RXUO, RALN, RFLR, RCDE,
      RCSE, RUND, ROVR, RFRG, RJBR, RDRP;
  uint32_t TBYT, TPKT, TMCA, TBCA, TXPF, TDRF, TEDF, TSCL, TMCL, TLCL, TXCL,
      TNCL, TFCS, TJBR, TDRP, TXCF, TOVR, TUND, TFRG;
};

struct ETSEC {
  vorn_Object Super;
  uint8_t IrqError, IrqTransmit, IrqReceive, LogTraffic, InterfaceMode,
      CheckCrc, GenerateCrc, LogRegisterAccess;
  int64_t TransmitEventId, PollEventId;
  vorn_MemoryIfaceRef Memory;
  vorn_MemAccessIfaceRef MemAccess;
  vorn_IfaceRef IrqCtrl;
  vorn_PHYIfaceRef PHY;
  vorn_IfaceRef MdioBus;
  vorn_MemTransaction DmaTransaction;
  uint8_t GracefulStopPolled;

  uint32_t TSEC_ID[2], IEVENT, IMASK, EDIS, ECNTRL, PVT, DMACTRL, TBIPA,
      TCTRL, TSTAT, DFVLAN, TXIC, TQUEUE, TR03WT, TR47WT, TBDBPH, TBPTR[8],
      TBASEH, TBASE[8], TMR_TXTS_ID[2], TMR_TXTS_H[2], TMR_TXTS_L[2];
  uint32_t RCTRL, RSTAT, RXIC, RQUEUE, RBIFX, RQFCR, RQFAR, RQFPR, MRBLR,
      RBDBPH, RBPTR[8], RBASEH, RBASE[8], TMR_RXTS_H, TMR_RXTS_L;
  uint32_t MACCFG[2], IPGIFG, HAFDUP, MAXFRM, MIIMCFG, MIIMCOM, MIIMCON,
      MIIMADD, MIIMSTAT, MIIMIND, IFSTAT, MACSTNADDR[2], MACnADDR1[16],
      MACnADDR2[16];
  Counters Stats;
  uint32_t CAR[2], CAM[2], RREJ, IGADDR[16], GADDR[16], ATTR, ATTRELI,
      RQPRM[8], RFBPTR[8];
  uint32_t TMR_CTRL, TMR_TEVENT, TMR_TEMASK, TMR_PEVENT, TMR_PEMASK, TMR_STAT,
      TMR_CNT_H, TMR_CNT_L, TMR_ADD, TMR_ACC, TMR_PRSC, TMROFF_H, TMROFF_L,
      TMR_ALARM_H[2], TMR_ALARM_L[2], TMR_FIPER[2], TMR_ETTS_H[2],
      TMR_ETTS_L[2];

  std::vector<TxInfo> *PendingTx;
};

inline ETSEC *self(void *Obj) { return static_cast<ETSEC *>(Obj); }

// IEVENT bits.
constexpr uint32_t EvGracefulTxStop = 0x02000000;
constexpr uint32_t EvGracefulRxStop = 0x00000100;
constexpr uint32_t EvTransmit = 0x00800000;
constexpr uint32_t EvRxDescriptor = 0x00000080;
constexpr uint32_t EvReceive = 0x40000000;
// DMACTRL bits.
constexpr uint32_t DmaWaitOrPoll = 0x0001;
constexpr uint32_t DmaTransmitOnDemand = 0x0004;
constexpr uint32_t DmaGracefulTxStop = 0x0008;
constexpr uint32_t DmaGracefulRxStop = 0x0010;
constexpr uint32_t DmaLittleEndian = 0x8000;
// MACCFG0 bits.
constexpr uint32_t MacTxEnable = 0x1;
constexpr uint32_t MacRxEnable = 0x4;

/// Sets Bit in IEVENT and raises the error line when IMASK has it.
void errorEvent(ETSEC *E, uint32_t Bit);
/// Raises line Irq when the interrupt controller is connected.
void raiseLine(ETSEC *E, uint8_t Irq);

/// One DMA access of Len bytes at Address; false when it failed or no
/// memory is connected.
bool dma(ETSEC *E, bool Write, uint64_t Address, void *Buffer, uint32_t Len);

/// The station address as a 48-bit number, first byte on the wire highest.
uint64_t stationAddress(const ETSEC *E);
void setStationAddress(ETSEC *E, uint64_t Mac);

// Register actions shared by the register map and the properties.
void writeEcntrl(ETSEC *E, uint32_t V);
void writeDmactrl(ETSEC *E, uint32_t V);
void writeMaccfg(ETSEC *E, unsigned N, uint32_t V);
void writeMiimcom(ETSEC *E, uint32_t V);
void writeMiimcon(ETSEC *E, uint32_t V);
void writeTctrl(ETSEC *E, uint32_t V);
void writeTstat(ETSEC *E, uint32_t V);

// Transmit path.
void transmitEvent(vorn_Event *Ev);
void pollEvent(vorn_Event *Ev);
void transmitOnRingN(ETSEC *E, uint8_t Ring);
/// Posts the transmit event on the stack queue of the time source.
void postTransmit(ETSEC *E);

/// Counts a frame of L bytes in the length counters TR64 to TRMGV.
void countFrameLength(Counters &S, uint32_t L);

// Receive path.
int receive(void *Obj, vorn_EthFrame *Frame);

// Register map.
void buildRegisterNames();
void memRead(void *Obj, vorn_MemTransaction *Mt);
void memWrite(void *Obj, vorn_MemTransaction *Mt);
const vorn_MemAccessCapabilities *getCapabilities(void *Obj);

/// The standard preamble: seven 0xAA bytes.
extern const uint8_t StdPreamble[7];

} // namespace eth
} // namespace p2020
} // namespace vorn

#endif
