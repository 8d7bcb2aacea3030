//===- GrAmbaPort.h - One AMBA port of the GRLIB SpaceWire router -*- C++ -*-===//
//
// An AMBA port ends a router port in a DMA engine on the processor's bus:
// an APB register window, four DMA channels with descriptor tables in
// simulated memory, a time-code interface and an interrupt line. All its
// memory accesses go through its memAccess reference with one reused
// transaction record whose initiator is the router.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_LIB_MODELS_GRLIB_GRSPWROUTER_GRAMBAPORT_H
#define VORN_LIB_MODELS_GRLIB_GRSPWROUTER_GRAMBAPORT_H

#include "vorn/AmbaPnp.h"
#include "vorn/IrqIface.h"
#include "vorn/List.h"
#include "vorn/MemAccess.h"
#include "vorn/MemTransaction.h"
#include "vorn/SpwPacket.h"
#include "vorn/SpwPayloadBlock.h"

#include <cstdint>

namespace vorn {
namespace grlib {
namespace spw {

struct GrSpwRouter;
struct GrAmbaPort;

constexpr unsigned AmbaPortChannels = 4;

using GrAmbaPortSendHook = void (*)(GrSpwRouter *, GrAmbaPort *,
                                    vorn_SpwPacket *);
using GrAmbaPortResetHook = void (*)(GrSpwRouter *, GrAmbaPort *);

struct GrAmbaPort {
  uint32_t Ctrl;
  uint32_t Status;
  uint32_t DefaultAddr;
  uint32_t DestKey;
  uint32_t Time;
  uint32_t DmaCtrl[AmbaPortChannels];
  uint32_t DmaRxMaxLen[AmbaPortChannels];
  uint32_t DmaTxDescTableAddr[AmbaPortChannels];
  uint32_t DmaRxDescTableAddr[AmbaPortChannels];
  uint32_t DmaChannelAddr[AmbaPortChannels];
  vorn_MemoryIfaceRef Memory; ///< deprecated, never used
  vorn_MemAccessIfaceRef MemAccess;
  vorn_IrqCtrlIfaceRef IrqCtrl;
  uint32_t BaseAddr;
  uint8_t Interrupt;
  uint8_t RealCrcCheck;
  uint8_t InfiniteSpeed;
  uint64_t NsPerByte;
  uint8_t LogRxPkt;
  uint8_t LogTxPkt;
  uint8_t LogRxHeader;
  uint8_t LogTxHeader;
  vorn_ApbPnp Pnp;
  vorn_MemTransaction Mt;
  uint8_t TxType; ///< 0 DMA engine, 1 RMAP reply
  uint8_t TxCurrChan;
  uint32_t TxFlags;
  uint32_t TxHAddr;
  uint32_t TxDLength;
  uint32_t TxDAddr;
  /// The send event waits; stack posts are not seen by
  /// vorn_eventIsScheduled.
  uint8_t SendPending;
  int64_t SendEvent;
  int64_t TimecodeEvent;
  vorn_List RmapReplies; ///< whole reply packets (Buffer values), oldest first
  GrAmbaPortSendHook Send;
  GrAmbaPortResetHook Reset;
  uint8_t Index;
  /// The bytes of the descriptor packet being sent.
  SpwPayloadBlock TxPayload;
};

/// Number of DMA channels, from bits 28:27 of the control register.
inline unsigned ambaPortChannelCount(const GrAmbaPort *P) {
  return ((P->Ctrl >> 27) & 3u) + 1;
}

// --- Registers (GrAmbaPort.cpp) ---------------------------------------------
void ambaPortResetRegisters(GrAmbaPort *P);
void ambaPortMemIfRead(GrSpwRouter *R, unsigned Index, vorn_MemTransaction *Mt);
void ambaPortMemIfWrite(GrSpwRouter *R, unsigned Index,
                        vorn_MemTransaction *Mt);
void ambaPortRegisterProperties(vorn_Class *Cls);

// --- DMA engine (GrAmbaPortDma.cpp) -----------------------------------------
void ambaPortReceivePkt(GrSpwRouter *R, GrAmbaPort *P, void *Sender,
                        vorn_SpwPacket *Pkt);
int ambaPortStorePackeToMatchingChan(GrSpwRouter *R, GrAmbaPort *P,
                                     const vorn_Buff *Data, uint32_t Type);
int ambaPortStorePackeToFirstChan(GrSpwRouter *R, GrAmbaPort *P,
                                  const vorn_Buff *Data, uint32_t Type);
void ambaPortStorePacketToChan(GrSpwRouter *R, GrAmbaPort *P,
                               const vorn_Buff *Data, uint32_t Type,
                               uint8_t Channel);
bool ambaPortAddrMatchDefault(GrSpwRouter *R, GrAmbaPort *P, uint8_t Address);
inline bool ambaPortAddrInRange(uint32_t A, uint32_t B, uint32_t Mask) {
  return ((A ^ B) & ~Mask) == 0;
}
void ambaPortStartTransmission(GrSpwRouter *R, GrAmbaPort *P, uint8_t Channel);
void ambaPortScheduleTransmission(GrSpwRouter *R, GrAmbaPort *P, bool Next);
void ambaPortSendScheduledPacket(GrSpwRouter *R, GrAmbaPort *P);
void ambaPortSendScheduledTimecode(GrSpwRouter *R, GrAmbaPort *P);
void ambaPortRaiseInterrupt(GrSpwRouter *R, GrAmbaPort *P);
/// One large transaction of Units units of 1 << Log2 bytes; false when it
/// failed or no memory is connected.
bool ambaPortAccess(GrSpwRouter *R, GrAmbaPort *P, bool Write,
                    uint32_t Address, void *Buffer, uint32_t Units,
                    unsigned Log2);

// --- RMAP target (GrAmbaPortRmap.cpp) ---------------------------------------
void ambaPortRmapPacketHandle(GrSpwRouter *R, GrAmbaPort *P,
                              const vorn_Buff *Packet, uint32_t Type,
                              uint8_t CrcFlags);
bool ambaPortRmapOutgoingQueueEmpty(GrSpwRouter *R, GrAmbaPort *P);

} // namespace spw
} // namespace grlib
} // namespace vorn

#endif
