//===- B1553Brm.h - Record of the B1553BRM 1553 controller ------*- C++ -*-===//
//
// The B1553BRM is an AMBA wrapper around a MIL-STD-1553 core with 16-bit
// registers. The core keeps every data structure (bus-controller command
// blocks, remote-terminal descriptors and buffers, the interrupt log) in a
// 64 Ki-word memory placed in AHB memory at ambaAhbPageAddress; core word
// address W is AHB address ambaAhbPageAddress | 2W, reached by DMA through
// memAccess with one reused transaction.
//
// Bits 9:8 of BrmOperationAndStatus select the role: 0 bus controller
// (B1553BrmBusController.cpp), 1 and 3 remote terminal
// (B1553BrmRemoteTerminal.cpp), 2 bus monitor, which ignores the bus.
// B1553Brm.cpp holds the register window, interrupts and their log, the
// timers, reset, the bus attachment and the class.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_GRLIB_B1553BRM_B1553BRM_H
#define VORN_MODELS_GRLIB_B1553BRM_B1553BRM_H

#include "vorn/AmbaPnp.h"
#include "vorn/IrqIface.h"
#include "vorn/MemAccess.h"
#include "vorn/MemTransaction.h"
#include "vorn/Mil1553Iface.h"
#include "vorn/Object.h"

#include <cstdint>

namespace vorn {
namespace brm {

enum : uint16_t {
  // BrmControl.
  CtrlStart = 1u << 15,
  CtrlSelfTest = 1u << 14,
  CtrlReset = 1u << 13,
  CtrlChannelA = 1u << 12,
  CtrlChannelB = 1u << 11,
  CtrlLongTimeOut = 1u << 9,
  CtrlCircular = 1u << 8,
  CtrlCircular2 = 1u << 7, // with CtrlCircular; bus controller: 1553A modes
  CtrlBroadcast = 1u << 4,
  CtrlPingPong = 1u << 2, // bus controller: retry on the other bus
  CtrlInterruptLog = 1u << 1,
  // BrmOperationAndStatus.
  OpsBcActive = 1u << 3,
  OpsLocked = 1u << 6,
  OpsExtendedTimeOut = 1u << 7,
};

/// Interrupts, by bit of the pending and mask registers.
enum : unsigned {
  IrqBcCommand = 1,   // opcode 10
  IrqBcHalted = 3,    // opcode 13
  IrqBcFormat = 4,    // RT-to-RT command words in the wrong order
  IrqBcEnd = 5,       // opcode 0
  IrqIllegal = 7,
  IrqBufferEnd = 8,
  IrqBroadcast = 9,
  IrqAccess = 10,
  IrqWordCount = 11,  // also the bus controller's failed reception
};

/// Remote-terminal command kinds and phases.
enum : uint32_t {
  KindNone = 0,
  KindReceive = 1,
  KindTransmit = 2,
  KindBroadcastReceive = 3,
  KindMode = 4,
  KindModeReceive = 5,
  KindModeTransmit = 6,
};
enum : uint32_t {
  PhaseError = 0,
  PhaseSendData = 1,
  PhaseReceiveData = 2,
  PhaseSendStatus = 3,
  PhaseComplete = 4,
};

/// One 1553 word on the bus.
constexpr int64_t WordNanos = 20000;

struct B1553Brm {
  vorn_Object Super;
  vorn_AhbPnp Pnp;
  // The register block, from ambaStatusControlReg to the last legalization
  // register; a reset zeroes it whole.
  uint32_t AmbaStatusControlReg;
  uint32_t AmbaInterruptSettings;
  uint32_t AmbaAhbPageAddress;
  uint16_t BrmControl;
  uint16_t BrmOperationAndStatus;
  uint16_t BrmCurrentCommand;
  uint16_t BrmInterruptMask;
  uint16_t BrmPendingInterrupt;
  uint16_t BrmInterruptPointer;
  uint16_t BrmBuiltinTestRegister;
  uint16_t BrmBcMinorFrameTimerRegister;
  uint16_t BrmBcCommandBlockPointer;
  uint16_t BrmRt1553abStatusWordRegister;
  uint16_t BrmEnhancedFeaturesRegister;
  uint16_t BrmRtLegalizationRegisters[16];

  vorn_Mil1553BusIfaceRef Bus;
  vorn_MemAccessIfaceRef MemAccess;
  vorn_IrqCtrlIfaceRef IrqCtrl;
  uint8_t Lock;
  int64_t SendMessageEvent;
  int64_t MessageEvent;
  int64_t MinorFrameEvent;
  int64_t TimeOutEvent;
  uint64_t MinorFrameTimerFreq;
  uint64_t MsgToMsgTimerFreq;
  uint16_t MinorFrameReload;
  uint16_t CommandBlock[8];
  uint16_t RtDescriptor[4];
  vorn_MemTransaction Dma;
  uint32_t TransferType;  // vorn_Mil1553TransferType
  uint32_t ProtocolPhase; // vorn_Mil1553BusSmState
  uint8_t InterruptHw;
  uint8_t InterruptMsg;
  uint64_t TimeTagFreq; // nanoseconds per time-tag count
  uint8_t MilRetriesLeft; // retries made so far
  uint8_t MilSelectedBus; // 0 channel B, 1 channel A
  uint32_t RtCommandKind;
  uint32_t RtPhase;
  uint16_t RtMessageFlags;
  uint64_t TimeTagStart;
  uint16_t TimeTagCmd;
  uint8_t ReceivedOnBusA;
  uint16_t RtReceivedCommand;
  /// How the bus attached the core: -1 as controller, 0-31 as terminal,
  /// -2 not attached.
  int AttachedAs;
};

enum : uint16_t {
  RtMsgIllegal = 1u << 4,
  RtMsgWordCount = 1u << 2,
};

inline B1553Brm *self(void *Obj) { return static_cast<B1553Brm *>(Obj); }

inline unsigned mode(const B1553Brm &B) {
  return (B.BrmOperationAndStatus >> 8) & 3u;
}
inline unsigned rtAddress(const B1553Brm &B) {
  return B.BrmOperationAndStatus >> 11;
}
/// A broadcast as the core sees it: enabled and addressed to terminal 31.
inline bool isBroadcast(const B1553Brm &B, uint16_t Command) {
  return (B.BrmControl & CtrlBroadcast) &&
         vorn_mil1553CmdAddress(Command) == VORN_MIL1553_BROADCAST;
}
/// The data words a command carries: its count (0 for 32), one for a mode
/// code of 16 and above, none below.
inline unsigned dataWordsOf(uint16_t Command) {
  unsigned field = vorn_mil1553CmdCountOrCode(Command);
  if (vorn_mil1553CmdIsModeCode(Command))
    return field >= 16 ? 1 : 0;
  return field ? field : 32;
}

// --- Shared by the roles (B1553Brm.cpp) --------------------------------

/// DMA of Count words at core word address Word; false when the access
/// failed or no memory is connected.
bool readCore(B1553Brm &B, uint16_t Word, uint16_t *Buffer, unsigned Count);
bool writeCore(B1553Brm &B, uint16_t Word, const uint16_t *Buffer,
               unsigned Count);
/// writeCore with the debug line and error message of a data block.
void storeBlock(B1553Brm &B, uint16_t Word, const uint16_t *Buffer,
                unsigned Count);

/// Message interrupt N: pending bit, log entry and the line, when unmasked.
void raiseMessageInterrupt(B1553Brm &B, unsigned N);
/// Only the pending bit, when unmasked.
void pendInterrupt(B1553Brm &B, unsigned N);
/// The entry of the interrupt log for the current pending bits.
void writeLogEntry(B1553Brm &B);
/// The message interrupt line, when an interrupt controller is connected.
void raiseLine(B1553Brm &B);

/// Puts a message on the bus (dropped with an error when none is
/// connected).
void sendOnBus(B1553Brm &B, uint32_t Type, uint16_t *Words, unsigned Count,
               uint32_t Flags);

void postNanos(B1553Brm &B, int64_t Event, int64_t Nanos);
void postStack(B1553Brm &B, int64_t Event);
uint64_t nowNanos(const B1553Brm &B);
/// The time-tag counter now.
uint16_t timeTag(B1553Brm &B);

/// The word address of the descriptor a terminal command selects.
uint16_t descriptorAddress(const B1553Brm &B, uint16_t Command);

// --- Bus controller (B1553BrmBusController.cpp) ------------------------

void bcStart(B1553Brm &B);
void bcStop(B1553Brm &B);
void bcMessageEvent(B1553Brm &B);
void bcSendEvent(B1553Brm &B);
void bcTimeOutEvent(B1553Brm &B);
void bcMinorFrameEvent(B1553Brm &B);
void bcReceive(B1553Brm &B, const vorn_Mil1553Msg &Msg);
void bcBusIdle(B1553Brm &B);

// --- Remote terminal (B1553BrmRemoteTerminal.cpp) ----------------------

void rtReceive(B1553Brm &B, const vorn_Mil1553Msg &Msg);
void rtSendEvent(B1553Brm &B);

} // namespace brm
} // namespace vorn

#endif
