//===- Gr1553B.h - Record of the GR1553B MIL-STD-1553 controller -*- C++ -*-===//
//
// One APB device holding a bus controller (BC), a remote terminal (RT) and
// the registers of a bus monitor that logs nothing. Only one of BC and RT
// is in force: while either BC list runs (statCfg bits 2:0 or 9:8 non-zero)
// every message from the bus goes to the BC, otherwise to the RT when it is
// enabled (rt.cfg bit 0), otherwise nowhere.
//
// Gr1553B.cpp holds the register window, the class and the bus attachment;
// Gr1553BBusController.cpp the list walk and the transfers it runs;
// Gr1553BRemoteTerminal.cpp the terminal. All target memory is reached
// through memAccess with the one transaction record Dma, one block per call.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_GRLIB_GR1553B_GR1553B_H
#define VORN_MODELS_GRLIB_GR1553B_GR1553B_H

#include "vorn/AmbaPnp.h"
#include "vorn/IrqIface.h"
#include "vorn/MemAccess.h"
#include "vorn/MemTransaction.h"
#include "vorn/Mil1553Iface.h"
#include "vorn/Object.h"
#include "vorn/Propval.h"

#include <cstdint>

namespace vorn {
namespace gr1553b {

/// One bus word takes 20 us.
constexpr int64_t WordNanos = 20000;

enum : uint32_t {
  IrqBcEvent = 1u << 0,
  IrqRtEvent = 1u << 8,
  BcKey = 0x1552,
  RtKey = 0x1553,
  // RT status flags, as they appear in the status word.
  FlagMessageError = 1u << 10,
  FlagBroadcastReceived = 1u << 4,
  FlagBusy = 1u << 3,
};

/// The register values, in the order of the register window.
struct Registers {
  uint32_t Irq;
  uint32_t IrqEnable;
  uint32_t HwConfig;
  struct {
    uint32_t StatCfg;
    uint32_t Action;
    uint32_t TransferListNextPtr;
    uint32_t AsyncListNextPtr;
    uint32_t Timer;
    uint32_t TimerWakeup;
    uint32_t TrigIrqRingPos;
    uint32_t PerRtBusSwap;
    uint32_t TransListCurrentSlot;
    uint32_t AsyncListCurrentSlot;
  } Bc;
  struct {
    uint32_t Status;
    uint32_t Cfg;
    uint32_t BusStatBits;
    uint32_t StatWord;
    uint32_t Sync;
    uint32_t SubAddrTableBaseAddr;
    uint32_t ModeCodeCtrl;
    uint32_t TimeTagCtrl;
    uint32_t EventLogSizeMask;
    uint32_t EventLogPos;
    uint32_t EventLogIrqPos;
  } Rt;
  struct {
    uint32_t Stat;
    uint32_t Ctrl;
    uint32_t RtAddrFilt;
    uint32_t RtSubAddrFilt;
    uint32_t RtMcFilt;
    uint32_t LogBuffStart;
    uint32_t LogBuffEnd;
    uint32_t LogBuffPos;
    uint32_t TimeTagCtrl;
  } Bm;
};

struct Gr1553B {
  vorn_Object Super;
  vorn_ApbPnp Pnp;
  struct {
    uint8_t Interrupt;
    uint8_t InfiniteSpeed;
  } Config;
  Registers Regs;
  int64_t BcSendMessageEvent;
  int64_t ScheduleEvent;
  vorn_Mil1553BusIfaceRef Bus;
  vorn_IfaceRef Memory; ///< never set
  vorn_MemAccessIfaceRef MemAccess;
  vorn_IrqCtrlIfaceRef IrqCtrl;
  vorn_MemTransaction Dma;

  // Bus controller.
  uint32_t BcBusState;
  uint8_t BcExtTrigger;
  uint32_t BcTlDescAddr;
  uint32_t BcTlDesc[4]; ///< shadow of the descriptor; [3] is its result
  uint32_t BcTransferType;
  uint64_t BcTransferStart;
  uint32_t BcAsyncDesc[4];
  uint64_t BcSlotStart;
  uint64_t BcSlotTime;
  uint64_t BcSlotBorrowed;
  uint64_t BcAsyncSlotEnd;
  uint64_t BcAsyncSlotTime;
  uint64_t BcAsyncSlotBorrowed;
  /// Counts the bus states entered, so a send that was answered inside the
  /// call knows the transfer has moved on.
  uint64_t BcStateChanges;

  // Remote terminal.
  uint32_t RtState;
  uint16_t RtCmd;
  uint32_t RtCmdType;
  uint32_t RtCmdMcActivation;
  uint16_t RtStatusFlags;
  uint32_t RtDesc[3];
  struct {
    uint32_t CtrlWord;
    uint32_t TransmitDescPtr;
    uint32_t ReceiveDescPtr;
  } RtSubAddrTableEntry;
  uint32_t RtSubAddrEntryWord3;
  uint8_t RtInhibitTerminalFlag;
  uint16_t RtPreviousStatusWord;
  uint16_t RtPreviousCommand;
  uint64_t RtTimeTagSetTime;
  uint16_t RtTimeTagSetValue;
  int64_t RtSendMessageEvent;

  unsigned primaryState() const { return Regs.Bc.StatCfg & 7u; }
  unsigned asyncState() const { return (Regs.Bc.StatCfg >> 8) & 3u; }
  void setPrimaryState(unsigned S) {
    Regs.Bc.StatCfg = (Regs.Bc.StatCfg & ~7u) | (S & 7u);
  }
  void setAsyncState(unsigned S) {
    Regs.Bc.StatCfg = (Regs.Bc.StatCfg & ~0x300u) | ((S & 3u) << 8);
  }
  bool bcActive() const { return primaryState() != 0 || asyncState() != 0; }
  bool rtEnabled() const { return Regs.Rt.Cfg & 1u; }
  unsigned rtAddress() const { return (Regs.Rt.Cfg >> 1) & 0x1Fu; }
};

inline Gr1553B *self(void *Obj) { return static_cast<Gr1553B *>(Obj); }

// --- Frame services (Gr1553B.cpp) -------------------------------------

/// Current simulated time of the device's time source, in ns (0 without).
uint64_t now(const Gr1553B &D);
/// Posts an event Nanos ahead, or on the stack queue when Nanos < 0.
void post(Gr1553B &D, int64_t Event, int64_t Nanos);
constexpr int64_t OnStack = -1;
/// Moves Units units of 2 (Log2 1) or 4 (Log2 2) bytes between target
/// memory at Address and Buffer; false when the access failed or no
/// memory is connected.
bool dmaRead(Gr1553B &D, uint32_t Address, void *Buffer, unsigned Units,
             unsigned Log2);
bool dmaWrite(Gr1553B &D, uint32_t Address, const void *Buffer,
              unsigned Units, unsigned Log2);
/// Raises the device's line on irqCtrl; dropped when none is connected.
void raiseInterrupt(Gr1553B &D);
/// Puts words on the bus, when one is connected.
void sendOnBus(Gr1553B &D, uint32_t Type, uint16_t *Words, unsigned Count);
/// Recomputes the time tag into bits 15:0 of rt.timeTagCtrl; returns it.
uint16_t refreshTimeTag(Gr1553B &D);

// --- Bus controller (Gr1553BBusController.cpp) ------------------------

void bcWriteAction(Gr1553B &D, uint32_t Value);
void bcReceive(Gr1553B &D, const vorn_Mil1553Msg &Msg);
void bcBusEnteredIdle(Gr1553B &D);
void bcSendMessageEvent(Gr1553B &D);
void bcScheduleEvent(Gr1553B &D);
/// The transfer type of a descriptor's word 1.
uint32_t bcTransferTypeOf(uint32_t Word1);

// --- Remote terminal (Gr1553BRemoteTerminal.cpp) ----------------------

void rtReceive(Gr1553B &D, const vorn_Mil1553Msg &Msg);
void rtSendMessageEvent(Gr1553B &D);

} // namespace gr1553b
} // namespace vorn

#endif
