//===- CanOc.h - Record of the CAN_OC controller -----------------*- C++
//-*-===//
//
// The CAN_OC controller has one byte-wide register file with two layouts:
// BasicCAN (clockDivider bit 7 clear; standard frames only) and PeliCAN
// (bit 7 set; standard and extended frames, dual or single acceptance
// filter, listen-only and self-test modes). "Reset mode" is bit 0 of
// Basiccan.Ctrl in BasicCAN and bit 0 of Pelican.Mode in PeliCAN; the
// layout can only be switched in reset mode.
//
// Received frames are kept whole in a 64-byte circular FIFO, in the layout
// of the mode in force when they arrived; a frame that does not fit is
// refused as a data overrun, so the FIFO never holds a partial frame and
// never wraps onto unread bytes.
//
// CanOc.cpp holds the registers, their decoding per mode and the resets;
// CanOcFrames.cpp the command register, transmission, reception and the
// acceptance filters.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_GRLIB_CANOC_CANOC_H
#define VORN_MODELS_GRLIB_CANOC_CANOC_H

#include "vorn/AmbaPnp.h"
#include "vorn/CanIface.h"
#include "vorn/IrqIface.h"
#include "vorn/Object.h"

#include <cstdint>

namespace vorn {
namespace canoc {

constexpr unsigned FifoSize = 64;

enum : uint8_t {
  // Pelican.Mode.
  ModeReset = 1u << 0,
  ModeListenOnly = 1u << 1,
  ModeSelfTest = 1u << 2,
  ModeSingleFilter = 1u << 3,
  // Basiccan.Ctrl.
  CtrlReset = 1u << 0,
  CtrlRxIe = 1u << 1,
  CtrlTxIe = 1u << 2,
  CtrlOverrunIe = 1u << 4,
  // Pelican.InterruptEnable and Interrupt.
  IntRx = 1u << 0,
  IntTx = 1u << 1,
  IntOverrun = 1u << 3,
  // Status.
  StatusRxBuffer = 1u << 0,
  StatusOverrun = 1u << 1,
  StatusTxReleased = 1u << 2,
  StatusTxComplete = 1u << 3,
  StatusTxInProgress = 1u << 5,
  // Command.
  CmdTransmit = 1u << 0,
  CmdAbort = 1u << 1,
  CmdRelease = 1u << 2,
  CmdClearOverrun = 1u << 3,
  CmdSelfReception = 1u << 4,
  // ClockDivider.
  ClockDividerPelican = 1u << 7
};

struct CanOc {
  vorn_Object Super;
  vorn_AhbPnp Pnp;
  struct {
    uint8_t Interrupt;
    uint8_t InfiniteSpeed;
  } Config;
  struct {
    uint8_t Ctrl;
    uint8_t AcceptCode;
    uint8_t AcceptMask;
    uint8_t TxId[2];
  } Basiccan;
  struct {
    uint8_t Mode;
    uint8_t InterruptEnable;
    uint8_t ArbLostCapture;
    uint8_t ErrCodeCapture;
    uint8_t ErrWarnLimit;
    uint8_t RxErrCounter;
    uint8_t TxErrCounter;
    uint8_t AcceptCode[4];
    uint8_t AcceptMask[4];
    uint8_t RxMsgCounter;
    uint8_t TxFi;
    uint8_t TxId[4];
  } Pelican;
  struct {
    uint32_t Start; ///< read position
    uint32_t Usage; ///< bytes held
    uint8_t Data[FifoSize];
  } Fifo;
  uint8_t Command; ///< storage only; the register reads 0
  uint8_t Status;
  uint8_t Interrupt;
  uint8_t ClockDivider;
  uint8_t BusTiming[2];
  uint8_t TxData[8];
  int64_t TransmitEvent;
  int64_t SelfTestEvent;
  vorn_CanBusIfaceRef Bus;
  vorn_IrqCtrlIfaceRef IrqCtrl;

  bool pelican() const { return ClockDivider & ClockDividerPelican; }
  bool inResetMode() const {
    return pelican() ? (Pelican.Mode & ModeReset) : (Basiccan.Ctrl & CtrlReset);
  }
  /// Receive buffer byte K: the FIFO seen from its read position.
  uint8_t &rxBuffer(unsigned K) {
    return Fifo.Data[(Fifo.Start + K) % FifoSize];
  }
};

inline CanOc *self(void *Obj) { return static_cast<CanOc *>(Obj); }

/// Raises the controller's line, when an interrupt controller is connected.
void raiseInterrupt(CanOc &C);

/// The command register's actions, in the order of its bits.
void writeCommand(CanOc &C, uint8_t Value);

/// Filters a delivered frame and stores it in the receive FIFO.
void receive(CanOc &C, vorn_CanFrame *Frame);

/// Cancels a scheduled "transmit" event; the transmitter is idle again.
void cancelTransmission(CanOc &C);

/// Seconds the frame the transmit registers hold takes on the bus.
double secsForTxFrame(const CanOc &C);

/// The handlers of the events "transmit" and "selfTestTransmit".
void doTransmission(CanOc &C);
void doSelfTestTransmission(CanOc &C);

} // namespace canoc
} // namespace vorn

#endif
