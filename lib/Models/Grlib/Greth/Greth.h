//===- Greth.h - Record of the GRETH Ethernet MAC ----------------*- C++ -*-===//
//
// The GRETH 10/100 MAC (optionally with the gigabit additions: byte-aligned
// buffers, frames over several descriptors, checksum offload) behind seven
// 32-bit APB registers. Frames move between descriptor rings in target
// memory and a PHY: the transmitter sends one frame per stack event, the
// receiver stores a frame inside the PHY's receive call.
//
// Every reference may be unconnected: without memAccess a descriptor access
// counts as a DMA error, without mdioBus a management access fails (LF),
// without phy a transmitted frame goes nowhere, without irqCtrl no line is
// raised.
//
// Greth.cpp holds the registers, management accesses, MAC address and
// commands; GrethDma.cpp the descriptor rings.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_GRLIB_GRETH_GRETH_H
#define VORN_MODELS_GRLIB_GRETH_GRETH_H

#include "vorn/AmbaPnp.h"
#include "vorn/EthernetIface.h"
#include "vorn/Event.h"
#include "vorn/IrqIface.h"
#include "vorn/MemAccess.h"
#include "vorn/MemTransaction.h"
#include "vorn/Object.h"

#include <cstdint>

namespace vorn {
namespace greth {

enum : uint32_t {
  // ETHCTR.
  CtrTransmitEnable = 1u << 0,
  CtrReceiveEnable = 1u << 1,
  CtrTxInterrupts = 1u << 2,
  CtrRxInterrupts = 1u << 3,
  CtrPromiscuous = 1u << 5,
  CtrReset = 1u << 6,
  CtrGigabit = 1u << 27,
  CtrCapabilities = 0xFE000000u, ///< bits 25-31, kept by a reset
  // ETHSIS.
  SisReceiveError = 1u << 0,
  SisTransmitError = 1u << 1,
  SisReceiveInterrupt = 1u << 2,
  SisTransmitInterrupt = 1u << 3,
  SisReceiveDmaError = 1u << 4,
  SisTransmitDmaError = 1u << 5,
  SisTooSmall = 1u << 6,
  SisInvalidAddress = 1u << 7,
  // ETHMDC.
  MdcWrite = 1u << 0,
  MdcRead = 1u << 1,
  MdcLinkFail = 1u << 2,
  MdcBusy = 1u << 3,
  MdcPhyAddress = 0xF800u,
  // Descriptor word 0.
  DescLength = 0x7FFu,
  DescEnable = 1u << 11,
  DescWrap = 1u << 12,
  DescInterrupt = 1u << 13,
  DescTooLong = 1u << 15,
  DescCrcError = 1u << 16,
  DescMore = 1u << 17,
  // Transmit: checksums to insert (gigabit variant).
  DescInsertIp = 1u << 18,
  DescInsertTcp = 1u << 19,
  DescInsertUdp = 1u << 20,
  // Receive: what the frame held (bits 19-25 with the gigabit variant).
  DescLengthError = 1u << 18,
  DescIpv4 = 1u << 19,
  DescIpError = 1u << 20,
  DescUdp = 1u << 21,
  DescTcp = 1u << 23,
  DescChecksumError = 1u << 24,
  DescFragment = 1u << 25,
  // Descriptor pointers: ring base and the offset of the current descriptor.
  RingBase = 0xFFFFFC00u,
  RingOffset = 0x3F8u
};

/// Descriptors in one ring.
constexpr unsigned RingDescriptors = 128;
/// The most bytes a received frame may put into its buffer.
constexpr uint32_t MaxStoredFrame = 1522;

struct MDIOIfaceRef {
  vorn_Object *Obj;
  vorn::MDIOIface *Iface;
};

struct Greth {
  vorn_Object Super;
  struct {
    uint8_t Irq;
    uint8_t LogTraffic;
    uint8_t GbitVariant;
    uint8_t GenerateCrc;
    uint8_t CheckCrc;
    uint8_t CheckIpCrc;
    uint8_t CheckTcpCrc;
    uint8_t CheckUdpCrc;
  } Config;
  vorn_ApbPnp Pnp;
  uint32_t Ethctr;
  uint32_t Ethsis;
  uint32_t Macmsb;
  uint32_t Maclsb;
  uint32_t Ethmdc;
  uint32_t Ethtdp;
  uint32_t Ethrdp;
  int64_t TransmitEvent;
  vorn_MemoryIfaceRef Memory;
  vorn_MemAccessIfaceRef MemAccess;
  vorn_MemTransaction Dma;
  MDIOIfaceRef MdioBus;
  vorn_IrqCtrlIfaceRef IrqCtrl;
  vorn_PHYIfaceRef Phy;
  bool TransmitPosted; ///< the "transmit" event is on the stack queue

  uint64_t mac() const { return uint64_t(Macmsb & 0xFFFF) << 32 | Maclsb; }
};

inline Greth *self(void *Obj) { return static_cast<Greth *>(Obj); }

/// The descriptor pointer after the descriptor Word0 at Pointer finished.
inline uint32_t nextDescriptor(uint32_t Pointer, uint32_t Word0) {
  if (Word0 & DescWrap)
    return Pointer & RingBase;
  return (Pointer & RingBase) | ((Pointer + 8) & RingOffset);
}

/// Posts the "transmit" event on the stack queue unless it is posted.
void startTransmitter(Greth &G);

/// The handler of the "transmit" event: one frame from the ring.
void transmitEvent(vorn_Event *Ev);

/// MACIface receive: stores one frame through the receive ring.
int receiveFrame(void *Obj, vorn_EthFrame *Frame);

/// Raises the device's line when an interrupt controller is connected.
void raiseInterrupt(Greth &G);

} // namespace greth
} // namespace vorn

#endif
