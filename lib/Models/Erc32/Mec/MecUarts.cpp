//===- MecUarts.cpp - Two UARTs with a hold and a shift register ----------===//
//
// A byte written to the data register waits in the hold register while the
// shift register is busy; one event per UART empties the shift register into
// the console one character time after it was filled. Received bytes arrive
// at once, one per console call. Both UARTs share one status register.
//
//===----------------------------------------------------------------------===//

#include "Mec.h"

#include "vorn/Event.h"

namespace vorn {
namespace erc32 {
namespace {

// Status bits of UART A; UART B's are 16 places up.
enum : uint32_t {
  DR = 1u << 0,
  TSE = 1u << 1,
  THE = 1u << 2,
  FE = 1u << 4,
  PE = 1u << 5,
  OE = 1u << 6,
  ClearRx = 1u << 7
};
constexpr uint32_t BaudDouble = 1u << 19;

constexpr uint8_t UartIrq[2] = {UartAIrq, UartBIrq};

uint32_t bit(unsigned U, uint32_t Bits) { return Bits << (16 * U); }

void send(Mec *Dev, unsigned U, uint32_t Byte) {
  const vorn_SerialIfaceRef &peer = U == 0 ? Dev->UartA : Dev->UartB;
  if (peer.Obj && peer.Iface && peer.Iface->write)
    peer.Iface->write(peer.Obj, uint8_t(Byte));
}

uint64_t characterCycles(const Mec *Dev) {
  uint64_t perBit = (Dev->Mcr & BaudDouble) ? 32 : 64;
  return 10 * perBit * ((uint64_t(Dev->Mcr) >> 24) + 1);
}

/// Moves the hold byte into the shift register and starts its character.
void startCharacter(Mec *Dev, unsigned U) {
  MecUartRegs &u = Dev->Uart[U];
  u.Shift = u.Hold;
  Dev->UartStatus = (Dev->UartStatus & ~bit(U, TSE)) | bit(U, THE);
  int64_t id = Dev->UartEvent[U];
  vorn_eventDeschedule(id);
  if (Dev->Super.TimeSource)
    vorn_eventPostCycles(Dev->Super.TimeSource, id,
                         int64_t(characterCycles(Dev)), voSE_Cpu);
  raiseInterrupt(Dev, UartIrq[U]);
}

void characterOut(Mec *Dev, unsigned U) {
  send(Dev, U, Dev->Uart[U].Shift);
  if (Dev->UartStatus & bit(U, THE))
    Dev->UartStatus |= bit(U, TSE);
  else
    startCharacter(Dev, U);
}

void receive(Mec *Dev, unsigned U, uint8_t Byte) {
  if (Dev->UartStatus & bit(U, DR))
    Dev->UartStatus |= bit(U, OE);
  Dev->UartStatus |= bit(U, DR);
  Dev->Uart[U].Rx = Byte;
  raiseInterrupt(Dev, UartIrq[U]);
}

void uartAWrite(void *Obj, uint8_t Byte) { receive(self(Obj), 0, Byte); }
void uartBWrite(void *Obj, uint8_t Byte) { receive(self(Obj), 1, Byte); }
void uartCts(void *) {}

} // namespace

vorn_SerialIface UartATable = {uartAWrite, uartCts};
vorn_SerialIface UartBTable = {uartBWrite, uartCts};

void uartDataWrite(Mec *Dev, unsigned U, uint32_t Value) {
  MecUartRegs &u = Dev->Uart[U];
  u.Hold = Value & 0xFF;
  if (Dev->InfiniteUartSpeed) {
    send(Dev, U, u.Hold);
    raiseInterrupt(Dev, UartIrq[U]);
    return;
  }
  if (Dev->UartStatus & bit(U, TSE))
    startCharacter(Dev, U);
  else
    Dev->UartStatus &= ~bit(U, THE);
}

uint32_t uartDataRead(Mec *Dev, unsigned U) {
  Dev->UartStatus &= ~bit(U, DR);
  return Dev->Uart[U].Rx;
}

void uartStatusWrite(void *Obj, unsigned, uint32_t Value) {
  Mec *dev = self(Obj);
  for (unsigned u = 0; u < 2; ++u)
    if (Value & bit(u, ClearRx))
      dev->UartStatus &= ~bit(u, DR | FE | PE | OE);
}

void uartAEvent(vorn_Event *Ev) { characterOut(self(Ev->Obj), 0); }
void uartBEvent(vorn_Event *Ev) { characterOut(self(Ev->Obj), 1); }

} // namespace erc32
} // namespace vorn
