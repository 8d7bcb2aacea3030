//===- Leon2Uarts.cpp - Two UARTs with a hold and a shift register --------===//
//
// A byte written to the data register waits in the hold register while the
// shift register is busy; one event per UART empties the shift register into
// the console one character time after it was filled. Received bytes arrive
// at once, one per console call.
//
//===----------------------------------------------------------------------===//

#include "Leon2SoC.h"

#include "vorn/Event.h"
#include "vorn/Logging.h"

namespace vorn {
namespace leon2 {
namespace {

enum : uint32_t { DR = 1u << 0, TS = 1u << 1, TH = 1u << 2, OV = 1u << 4 };
enum : uint32_t { RE = 1u << 0, TE = 1u << 1, RI = 1u << 2, TI = 1u << 3 };

struct UartPins {
  uint32_t TxPin, RxPin;
  const char *TxWarning, *RxWarning;
  uint8_t Irq;
};

constexpr UartPins Pins[2] = {
    {1u << 15, 1u << 14,
     "data written to enabled UART 1, but IODIR 15 is configured as input",
     "data read from enabled UART 1, but IODIR 14 is configured as output", 3},
    {1u << 11, 1u << 10,
     "data written to enabled UART 2, but IODIR 11 is configured as input",
     "data read from enabled UART 2, but IODIR 10 is configured as output", 2},
};

int64_t eventOf(const Leon2SoC *Dev, unsigned U) {
  return U == 0 ? Dev->Uart1DataOutEvent : Dev->Uart2DataOutEvent;
}

void send(Leon2SoC *Dev, unsigned U, uint32_t Byte) {
  const vorn_SerialIfaceRef &peer = U == 0 ? Dev->UartA : Dev->UartB;
  if (peer.Obj && peer.Iface && peer.Iface->write)
    peer.Iface->write(peer.Obj, uint8_t(Byte));
}

/// Posts the data-out event one character time ahead.
void postCharacter(Leon2SoC *Dev, unsigned U) {
  int64_t id = eventOf(Dev, U);
  vorn_eventDeschedule(id);
  if (!Dev->Super.TimeSource)
    return;
  uint64_t cycles = uint64_t(Dev->Uart[U].Scaler) * 8 + 8;
  vorn_eventPostCycles(Dev->Super.TimeSource, id, int64_t(cycles), voSE_Cpu);
}

/// Moves the hold byte into the shift register and starts its character.
void startCharacter(Leon2SoC *Dev, unsigned U) {
  UartRegs &u = Dev->Uart[U];
  u.Shift = u.Hold;
  postCharacter(Dev, U);
  u.Status = (u.Status & ~TS) | TH;
  if (u.Control & TI)
    raiseInterrupt(Dev, Pins[U].Irq);
}

void dataOut(Leon2SoC *Dev, unsigned U) {
  UartRegs &u = Dev->Uart[U];
  send(Dev, U, u.Shift);
  if (u.Status & TH) {
    u.Status |= TS;
    return;
  }
  startCharacter(Dev, U);
}

void receive(Leon2SoC *Dev, unsigned U, uint8_t Byte) {
  UartRegs &u = Dev->Uart[U];
  if (!(u.Control & RE))
    return;
  if (u.Status & DR)
    u.Status |= OV;
  if (u.Control & RI)
    raiseInterrupt(Dev, Pins[U].Irq);
  u.Status |= DR;
  u.Rx = Byte;
}

void uart1Write(void *Obj, uint8_t Byte) { receive(self(Obj), 0, Byte); }
void uart2Write(void *Obj, uint8_t Byte) { receive(self(Obj), 1, Byte); }
void uartCts(void *) {}

} // namespace

vorn_SerialIface UartATable = {uart1Write, uartCts};
vorn_SerialIface UartBTable = {uart2Write, uartCts};

void uartDataWrite(Leon2SoC *Dev, unsigned U, uint32_t Value) {
  UartRegs &u = Dev->Uart[U];
  u.Hold = Value & 0xFF;
  if (!(u.Control & TE))
    return;
  if (!(Dev->GpioDir & Pins[U].TxPin))
    vorn_logTargetWarning(Dev, "%s", Pins[U].TxWarning);
  if (Dev->InfiniteUartSpeed) {
    send(Dev, U, u.Hold);
    u.Status |= TH;
    return;
  }
  bool shiftBusy = !(u.Status & TS);
  u.Status &= ~TH;
  if (shiftBusy)
    return;
  startCharacter(Dev, U);
}

uint32_t uartDataRead(Leon2SoC *Dev, unsigned U) {
  UartRegs &u = Dev->Uart[U];
  if ((u.Control & RE) && (Dev->GpioDir & Pins[U].RxPin))
    vorn_logTargetWarning(Dev, "%s", Pins[U].RxWarning);
  u.Status &= ~DR;
  return u.Rx;
}

void uart1DataOutEvent(vorn_Event *Ev) { dataOut(self(Ev->Obj), 0); }
void uart2DataOutEvent(vorn_Event *Ev) { dataOut(self(Ev->Obj), 1); }

} // namespace leon2
} // namespace vorn
