//===- CanOcFrames.cpp - CAN_OC transmission, reception and filters -------===//
//
// A transmission request sends the frame the transmit registers hold at
// once (infinite speed) or when the "transmit" event fires, one bit time
// per bit at 1 Mbit/s later; the registers are read when the frame goes
// out. The bus delivers every frame synchronously, so with infinite speed
// each receiver has stored it before the command write returns.
//
// Frames are stored in the FIFO as the receive window shows them:
//   BasicCAN          id[10:3] | id[2:0],RTR,DLC | data
//   PeliCAN standard  FI | id[10:3] | id[2:0]<<5 | data
//   PeliCAN extended  FI | id[28:21] | id[20:13] | id[12:5] | id[4:0]<<3 | data
// with FI = extended<<7 | RTR<<6 | DLC.
//
//===----------------------------------------------------------------------===//

#include "CanOc.h"

#include "vorn/Event.h"
#include "vorn/Logging.h"

#include <algorithm>
#include <cstring>

namespace vorn {
namespace canoc {

namespace {

unsigned dataBytes(bool Remote, unsigned Length) {
  return Remote ? 0 : std::min(Length, 8u);
}

/// Bytes of the FIFO layout before the data.
unsigned headerBytes(bool Pelican, bool Extended) {
  return Pelican ? (Extended ? 5 : 3) : 2;
}

bool busConnected(const CanOc &C) {
  return C.Bus.Obj && C.Bus.Iface && C.Bus.Iface->send;
}

vorn_CanFrame buildFrame(const CanOc &C) {
  vorn_CanFrame f;
  std::memset(&f, 0, sizeof f);
  bool remote;
  if (C.pelican()) {
    const uint8_t *id = C.Pelican.TxId;
    remote = C.Pelican.TxFi & 0x40;
    if (C.Pelican.TxFi & 0x80)
      f.Flags = (uint32_t(id[0]) << 21 | uint32_t(id[1]) << 13 |
                 uint32_t(id[2]) << 5 | uint32_t(id[3]) >> 3) |
                VORN_CAN_EXTENDED;
    else
      f.Flags = (uint32_t(id[0]) << 3 | uint32_t(id[1]) >> 5)
                << VORN_CAN_STANDARD_ID_SHIFT;
    f.Length = C.Pelican.TxFi & 0x0F;
  } else {
    const uint8_t *id = C.Basiccan.TxId;
    remote = id[1] & 0x10;
    f.Flags = (uint32_t(id[0]) << 3 | uint32_t(id[1]) >> 5)
              << VORN_CAN_STANDARD_ID_SHIFT;
    f.Length = id[1] & 0x0F;
  }
  if (remote)
    f.Flags |= VORN_CAN_REMOTE;
  std::memcpy(f.Data, C.TxData, dataBytes(remote, f.Length));
  return f;
}

unsigned bitCount(const vorn_CanFrame &F) {
  unsigned base = (F.Flags & VORN_CAN_EXTENDED) ? 64 : 44;
  return base + 8 * dataBytes(F.Flags & VORN_CAN_REMOTE, F.Length);
}

void send(CanOc &C, vorn_CanFrame &F) {
  if (busConnected(C))
    C.Bus.Iface->send(C.Bus.Obj, &C, &F);
}

/// Transmitter idle again with the buffer released; the transmit interrupt
/// when enabled.
void finishTransmission(CanOc &C) {
  C.Status &=
      uint8_t(~(StatusTxReleased | StatusTxComplete | StatusTxInProgress));
  C.Status |= StatusTxReleased | StatusTxComplete;
  bool enabled = C.pelican() ? (C.Pelican.InterruptEnable & IntTx)
                             : (C.Basiccan.Ctrl & CtrlTxIe);
  if (enabled) {
    C.Interrupt |= IntTx;
    raiseInterrupt(C);
  }
}

bool rxInterruptEnabled(const CanOc &C) {
  return C.pelican() ? (C.Pelican.InterruptEnable & IntRx)
                     : (C.Basiccan.Ctrl & CtrlRxIe);
}

/// X equals Code in every bit of Field where Mask is 0.
bool matches(unsigned X, unsigned Code, unsigned Mask, unsigned Field = 0xFF) {
  return ((X ^ Code) & ~Mask & Field) == 0;
}

bool pelicanAccepts(const CanOc &C, const vorn_CanFrame &F) {
  const uint8_t *acr = C.Pelican.AcceptCode;
  const uint8_t *amr = C.Pelican.AcceptMask;
  bool single = C.Pelican.Mode & ModeSingleFilter;
  unsigned rtr = (F.Flags & VORN_CAN_REMOTE) ? 1 : 0;
  if (F.Flags & VORN_CAN_EXTENDED) {
    uint32_t id = F.Flags & VORN_CAN_ID_MASK;
    unsigned b0 = (id >> 21) & 0xFF, b1 = (id >> 13) & 0xFF;
    if (single)
      return matches(b0, acr[0], amr[0]) && matches(b1, acr[1], amr[1]) &&
             matches((id >> 5) & 0xFF, acr[2], amr[2]) &&
             matches((id & 0x1F) << 3 | rtr << 2, acr[3], amr[3], 0xFC);
    return (matches(b0, acr[0], amr[0]) && matches(b1, acr[1], amr[1])) ||
           (matches(b0, acr[2], amr[2]) && matches(b1, acr[3], amr[3]));
  }
  uint32_t id = (F.Flags >> VORN_CAN_STANDARD_ID_SHIFT) & 0x7FF;
  unsigned high = id >> 3, low = (id & 7) << 5;
  if (single)
    return matches(high, acr[0], amr[0]) &&
           matches(low | rtr << 4, acr[1], amr[1], 0xF0) &&
           (F.Length < 1 || matches(F.Data[0], acr[2], amr[2])) &&
           (F.Length < 2 || matches(F.Data[1], acr[3], amr[3]));
  unsigned dataCode = (acr[1] & 0x0F) << 4 | (acr[3] & 0x0F);
  unsigned dataMask = (amr[1] & 0x0F) << 4 | (amr[3] & 0x0F);
  bool filter1 = matches(high, acr[0], amr[0]) &&
                 matches(low, acr[1], amr[1], 0xE0) &&
                 (F.Length == 0 || matches(F.Data[0], dataCode, dataMask));
  return filter1 || (matches(high, acr[2], amr[2]) &&
                     matches(low | rtr << 4, acr[3], amr[3], 0xF0));
}

bool basicAccepts(const CanOc &C, const vorn_CanFrame &F) {
  if (F.Flags & VORN_CAN_EXTENDED)
    return false;
  uint32_t id = (F.Flags >> VORN_CAN_STANDARD_ID_SHIFT) & 0x7FF;
  return matches(id >> 3, C.Basiccan.AcceptCode, C.Basiccan.AcceptMask);
}

/// The FIFO bytes of a frame in the current mode; the count.
unsigned layout(const CanOc &C, const vorn_CanFrame &F, uint8_t (&Out)[13]) {
  bool extended = F.Flags & VORN_CAN_EXTENDED;
  bool remote = F.Flags & VORN_CAN_REMOTE;
  unsigned length = F.Length & 0x0F;
  unsigned n = dataBytes(remote, F.Length);
  unsigned k = 0;
  if (!C.pelican()) {
    uint32_t id = (F.Flags >> VORN_CAN_STANDARD_ID_SHIFT) & 0x7FF;
    Out[k++] = uint8_t(id >> 3);
    Out[k++] = uint8_t((id & 7) << 5 | (remote ? 0x10 : 0) | length);
  } else {
    Out[k++] = uint8_t((extended ? 0x80 : 0) | (remote ? 0x40 : 0) | length);
    if (extended) {
      uint32_t id = F.Flags & VORN_CAN_ID_MASK;
      Out[k++] = uint8_t(id >> 21);
      Out[k++] = uint8_t(id >> 13);
      Out[k++] = uint8_t(id >> 5);
      Out[k++] = uint8_t((id & 0x1F) << 3);
    } else {
      uint32_t id = (F.Flags >> VORN_CAN_STANDARD_ID_SHIFT) & 0x7FF;
      Out[k++] = uint8_t(id >> 3);
      Out[k++] = uint8_t((id & 7) << 5);
    }
  }
  std::memcpy(Out + k, F.Data, n);
  return k + n;
}

void releaseReceiveBuffer(CanOc &C) {
  if (C.Fifo.Usage == 0) {
    C.Interrupt &= uint8_t(~IntRx);
    C.Status &= uint8_t(~StatusRxBuffer);
    return;
  }
  unsigned header, n;
  if (C.pelican()) {
    uint8_t fi = C.rxBuffer(0);
    header = headerBytes(true, fi & 0x80);
    n = dataBytes(fi & 0x40, fi & 0x0F);
  } else {
    uint8_t b1 = C.rxBuffer(1);
    header = headerBytes(false, false);
    n = dataBytes(b1 & 0x10, b1 & 0x0F);
  }
  unsigned removed = 0;
  for (; removed < header + n && C.Fifo.Usage; ++removed) {
    C.Fifo.Start = (C.Fifo.Start + 1) % FifoSize;
    --C.Fifo.Usage;
  }
  // The counter tracks whole frames; bytes poked into the window by hand
  // may outnumber them, and it never wraps below zero.
  if (C.Pelican.RxMsgCounter)
    --C.Pelican.RxMsgCounter;
  bool ranEmptyEarly = n && removed <= header;
  if (C.Pelican.RxMsgCounter == 0 || ranEmptyEarly) {
    C.Interrupt &= uint8_t(~IntRx);
    C.Status &= uint8_t(~StatusRxBuffer);
    return;
  }
  C.Status |= StatusRxBuffer;
  if (rxInterruptEnabled(C)) {
    C.Interrupt |= IntRx;
    raiseInterrupt(C);
  }
}

/// Posts Event one frame time ahead, or runs Run at once without a clock.
void startTimed(CanOc &C, int64_t Event, void (*Run)(CanOc &),
                const char *Busy) {
  if (C.Status & StatusTxInProgress) {
    vorn_logWarning(&C, "%s", Busy);
    return;
  }
  vorn_TimeSource *ts = C.Super.TimeSource;
  if (!ts) {
    Run(C);
    return;
  }
  vorn_eventPostSecs(ts, Event, secsForTxFrame(C), voSE_Cpu);
  C.Status &= uint8_t(~(StatusTxReleased | StatusTxComplete));
  C.Status |= StatusTxInProgress;
}

} // namespace

void raiseInterrupt(CanOc &C) {
  if (C.IrqCtrl.Obj && C.IrqCtrl.Iface && C.IrqCtrl.Iface->raiseInterrupt)
    C.IrqCtrl.Iface->raiseInterrupt(C.IrqCtrl.Obj, C.Config.Interrupt);
}

double secsForTxFrame(const CanOc &C) { return bitCount(buildFrame(C)) / 1e6; }

void cancelTransmission(CanOc &C) {
  if (!vorn_eventIsScheduled(C.TransmitEvent))
    return;
  vorn_eventDeschedule(C.TransmitEvent);
  // The transmitter is idle again, so that the next request is taken.
  C.Status &= uint8_t(~StatusTxInProgress);
  C.Status |= StatusTxReleased | StatusTxComplete;
}

void doTransmission(CanOc &C) {
  vorn_CanFrame f = buildFrame(C);
  send(C, f);
  finishTransmission(C);
}

void doSelfTestTransmission(CanOc &C) {
  vorn_CanFrame f = buildFrame(C);
  send(C, f);
  receive(C, &f);
  finishTransmission(C);
}

void writeCommand(CanOc &C, uint8_t Value) {
  C.Command = Value;
  if (Value & CmdClearOverrun)
    C.Status &= uint8_t(~StatusOverrun);
  if (Value & CmdRelease)
    releaseReceiveBuffer(C);
  if (Value & CmdAbort)
    cancelTransmission(C);
  if ((Value & CmdSelfReception) && C.pelican() &&
      (C.Pelican.Mode & ModeSelfTest)) {
    if (C.Config.InfiniteSpeed)
      doSelfTestTransmission(C);
    else
      startTimed(C, C.SelfTestEvent, doSelfTestTransmission,
                 "Attempted to start a self-test transmission with one "
                 "in-flight already.");
  }
  if (Value & CmdTransmit) {
    if (C.Config.InfiniteSpeed)
      doTransmission(C);
    else
      startTimed(C, C.TransmitEvent, doTransmission,
                 "Attempted to start a transmission with one in-flight "
                 "already.");
  }
}

void receive(CanOc &C, vorn_CanFrame *Frame) {
  if (C.pelican() ? !pelicanAccepts(C, *Frame) : !basicAccepts(C, *Frame))
    return;
  uint8_t bytes[13];
  unsigned count = layout(C, *Frame, bytes);
  unsigned room = C.Fifo.Usage >= FifoSize ? 0 : FifoSize - C.Fifo.Usage;
  if (count > room) {
    C.Status |= StatusOverrun;
    bool enabled = C.pelican() ? (C.Pelican.InterruptEnable & IntOverrun)
                               : (C.Basiccan.Ctrl & CtrlOverrunIe);
    if (enabled) {
      C.Interrupt |= IntOverrun;
      raiseInterrupt(C);
    }
    return;
  }
  for (unsigned i = 0; i < count; ++i)
    C.rxBuffer(C.Fifo.Usage++) = bytes[i];
  C.Status |= StatusRxBuffer;
  ++C.Pelican.RxMsgCounter;
  if (rxInterruptEnabled(C)) {
    C.Interrupt |= IntRx;
    raiseInterrupt(C);
  }
  if (C.pelican() && (C.Pelican.Mode & ModeListenOnly))
    Frame->Flags |= VORN_CAN_RECEIVER_MARK;
}

} // namespace canoc
} // namespace vorn
