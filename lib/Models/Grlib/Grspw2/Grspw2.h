//===- Grspw2.h - Record of the GRSPW2 SpaceWire controller ------*- C++ -*-===//
//
// The GRSPW2 with two SpaceWire ports, four DMA channels, time codes and an
// RMAP target, behind 32-bit APB registers. One link state serves the whole
// controller; packets leave through uplink 0 only.
//
// Grspw2.cpp holds the frame, registers, link and time codes;
// Grspw2Transmit.cpp the transmitter, Grspw2Receive.cpp the receive path and
// Grspw2Rmap.cpp the RMAP target.
//
// Every reference may be unconnected: without memAccess a DMA read yields
// zeros and a DMA write goes nowhere, without irqCtrl no line is raised.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_GRLIB_GRSPW2_GRSPW2_H
#define VORN_MODELS_GRLIB_GRSPW2_GRSPW2_H

#include "vorn/AmbaPnp.h"
#include "vorn/Buffer.h"
#include "vorn/Event.h"
#include "vorn/IrqIface.h"
#include "vorn/MemAccess.h"
#include "vorn/MemTransaction.h"
#include "vorn/Object.h"
#include "vorn/SpwPayloadBlock.h"
#include "vorn/SpwPortIface.h"

#include <cstdint>
#include <deque>

namespace vorn {
namespace grlib {
namespace spw {

constexpr unsigned Channels = 4;
constexpr unsigned Ports = 2;
constexpr uint8_t DefaultInterrupt = 6;

enum : uint32_t {
  // Control register.
  CtlLinkDisable = 1u << 0,
  CtlLinkStart = 1u << 1,
  CtlAutostart = 1u << 2,
  CtlInterruptEnable = 1u << 3,
  CtlTickIn = 1u << 4,
  CtlPromiscuous = 1u << 5,
  CtlTickOutInterrupt = 1u << 8,
  CtlTimeRxEnable = 1u << 11,
  CtlTimeFlagFilter = 1u << 12,
  CtlLinkErrorMark = 1u << 13,
  CtlRmapEnable = 1u << 16,
  CtlRmapAvailable = 1u << 31,
  CtlReset = 0x9C080000u,
  CtlKept = 0xFF8C4080u,
  CtlWritable = 0x0073BF7Fu,
  // Status register.
  StsTickOut = 1u << 0,
  StsOneBytePacket = 1u << 8,
  StsClearable = 0x0000019Fu,
  StsLinkShift = 21,
  StsLinkMask = 7u << 21,
  // DMA control register.
  DmaTxEnable = 1u << 0,
  DmaRxEnable = 1u << 1,
  DmaTxInterrupt = 1u << 2,
  DmaRxInterrupt = 1u << 3,
  DmaPacketSent = 1u << 5,
  DmaPacketReceived = 1u << 6,
  DmaRxDescriptors = 1u << 11,
  DmaOwnAddress = 1u << 13,
  DmaStopOnLinkError = 1u << 16,
  DmaLinkErrorAbort = 1u << 17,
  DmaTxRaised = 1u << 18,
  DmaRxRaised = 1u << 19,
  DmaTruncated = 1u << 22,
  DmaErrorEnd = 1u << 23,
  // Transmit descriptor PacketInfo.
  TxHeaderLength = 0xFu,
  TxEnable = 1u << 12,
  TxWrap = 1u << 13,
  TxInterrupt = 1u << 14,
  TxHeaderCrc = 1u << 16,
  TxDataCrc = 1u << 17,
  TxWriteBack = 0x00036FFFu,
  // Receive descriptor PacketInfo.
  RxLength = 0x01FFFFFFu,
  RxEnable = 1u << 25,
  RxWrap = 1u << 26,
  RxInterrupt = 1u << 27,
  RxErrorEnd = 1u << 28,
  RxTruncated = 1u << 31
};

struct Grspw2 {
  vorn_Object Super;
  vorn_ApbPnp Pnp;
  vorn_SpwPortIfaceRef Uplink[Ports];
  vorn_MemoryIfaceRef Memory;
  vorn_MemAccessIfaceRef MemAccess;
  vorn_IrqCtrlIfaceRef IrqCtrl;
  vorn_MemTransaction Dma;
  uint32_t Control;
  uint32_t Status;
  uint32_t NodeAddress;
  uint32_t ClockDiv;
  uint32_t DestKey;
  uint32_t Time;
  uint32_t DmaControl[Channels];
  uint32_t DmaRxMaxLen[Channels];
  uint32_t DmaTxTable[Channels];
  uint32_t DmaRxTable[Channels];
  uint32_t DmaAddr[Channels];
  uint8_t RxDescNum;
  uint8_t TxDescNum;
  uint8_t DataRate;
  uint32_t Frequency;
  uint8_t Interrupt;
  uint8_t InfiniteSpeed;
  uint8_t RealCrcCheck;
  uint64_t NsPerByte;
  uint8_t TxType;
  uint8_t TxCurrChan;
  uint32_t TxFlags;
  uint32_t TxHAddr;
  uint32_t TxDLength;
  uint32_t TxDAddr;
  int32_t LinkState;
  int64_t SendEvent;
  int64_t TimecodeEvent;
  bool SendOnStack; ///< the send event waits on the stack queue
  /// Cancelled stack entries of the send event that will still run.
  uint32_t StaleStackEntries;

  std::deque<vorn_Buff> *RmapQueue; ///< oldest first, each a reference
  /// The bytes of the descriptor packet being sent.
  SpwPayloadBlock TxPayload;

  bool uplinkConnected(unsigned Port = 0) const {
    return Uplink[Port].Obj && Uplink[Port].Iface;
  }
  /// The send event is posted: on the heap (also after a snapshot was
  /// restored) or on the stack queue.
  bool sendPending() const {
    return SendOnStack || vorn_eventIsScheduled(SendEvent);
  }
  unsigned txSizeCode() const { return (Status >> 24) & 3u; }
  unsigned rxSizeCode() const { return (Status >> 26) & 3u; }
};

inline Grspw2 *self(void *Obj) { return static_cast<Grspw2 *>(Obj); }

enum TxKind : uint8_t { TxDescriptor = 0, TxRmapReply = 1 };

// Grspw2.cpp
void raiseInterrupt(Grspw2 &G);
void setLinkState(Grspw2 &G, unsigned Port, vorn_SpwLinkState State,
                  bool Log);
void cancelPendingSend(Grspw2 &G);
void handleLinkError(Grspw2 &G);
void receiveTimecode(Grspw2 &G, const vorn_Buff &Payload);
/// Sends Payload to uplink 0 as a packet of Type with clear CRC flags.
void sendToUplink(Grspw2 &G, const vorn_Buff &Payload, uint32_t Type);
/// One DMA block of Count units of 2^Log2Unit bytes. A read without a
/// memory leaves the host bytes as they are.
void dma(Grspw2 &G, bool Write, uint32_t Address, void *Host, uint64_t Count,
         unsigned Log2Unit);
/// The table register Reg after a descriptor of Size bytes (16 transmit,
/// 8 receive) in a table of 1024 << K bytes: back to the base with Wrap,
/// else the next descriptor modulo the table.
uint32_t advanceSelector(Grspw2 &G, uint32_t Reg, bool Wrap, unsigned K,
                         unsigned Size);
/// True when logical address A matches Address (bits 0-7) under its mask
/// (bits 8-15).
inline bool addressMatches(uint8_t A, uint32_t Address) {
  return (((A ^ Address) & ~(Address >> 8)) & 0xFFu) == 0;
}

// Grspw2Transmit.cpp
void startTransmit(Grspw2 &G, unsigned Channel);
void postRmapPacket(Grspw2 &G, const vorn_Buff &Reply);
void scheduleTransmission(Grspw2 &G, bool Advance);
void sendScheduledPacket(vorn_Event *Ev);

// Grspw2Receive.cpp
void receivePacket(Grspw2 &G, vorn_SpwPacket *Packet, unsigned Port);
void storeToMatchingChannel(Grspw2 &G, const vorn_Buff &Payload,
                            uint32_t Type);
void storeToChannel(Grspw2 &G, const vorn_Buff &Payload, uint32_t Type,
                    unsigned Channel);

// Grspw2Rmap.cpp
void rmapTarget(Grspw2 &G, const vorn_SpwPacket &Packet);

void registerGrSpw2Class();

} // namespace spw
} // namespace grlib
} // namespace vorn

#endif
