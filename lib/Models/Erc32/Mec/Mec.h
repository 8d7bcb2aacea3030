//===- Mec.h - The ERC32 memory controller and its peripherals ----*- C++ -*-===//
//
// One object holds the registers of the ERC32 memory controller that a
// guest needs: system control, power-down, the interrupt controller, the
// real-time clock and general-purpose timer, the watchdog, two UARTs and the
// error and reset status. Other offsets of its window log an error and read
// 0; registers take word accesses only. The functions are split over one
// file each; this header is the record they share.
//
// Register window (offsets from 0x01F80000; every register a 32-bit word):
//
//   0x000 mcr      system control: bit 0 power-down enable, bit 19 UART
//                  baud doubling, bits 31:24 UART scaler; reset 0
//   0x008 pdr      power-down: a write idles the processor until an
//                  interrupt when mcr bit 0 is set; reads 0
//   0x044 ipr      interrupt pending, bits 15:1; read only
//   0x048 imr      interrupt mask, bits 15:1, 1 = masked; reset 0x7FFE
//   0x04C icr      interrupt clear: ones clear pending bits; reads 0
//   0x050 ifr      interrupt force, bits 15:1
//   0x060 wdog     watchdog program: bits 15:0 counter, 23:16 scaler; a
//                  write (re)starts it; reads the counter
//   0x064 wdtd     watchdog trap door: a write stops the watchdog; reads 0
//   0x080 rtcc     real-time clock counter: writes the reload value, reads
//                  the running count
//   0x084 rtcs     real-time clock scaler, bits 7:0
//   0x088 gptc     general-purpose timer counter: as rtcc
//   0x08C gpts     general-purpose timer scaler, bits 15:0
//   0x098 tcr      timer control, per timer (GPT bits 3:0, RTC bits 11:8):
//                  bit 0 reload at zero, bit 1 load counter, bit 2 enable,
//                  bit 3 load scaler; load bits act and read 0
//   0x0B0 ersr     error and reset status; 0 after a power-on reset; read
//                  only
//   0x0E0 uarta    UART A data: bits 7:0; a read takes the received byte
//   0x0E4 uartb    UART B data
//   0x0E8 uartstat UART status, A in bits 7:0, B in bits 23:16: bit 0 data
//                  ready, bit 1 transmitter shift register empty, bit 2
//                  transmitter hold register empty, bit 6 overrun; a write
//                  with bit 7 (A) or bit 23 (B) clears that UART's receive
//                  side; reset 0x00060006
//
// Interrupts: UART A 4, UART B 5, general-purpose timer 12, real-time
// clock 13, watchdog 15. The UART interrupt is raised when a byte arrives
// and when the hold register empties. A timer with scaler S and counter C
// reaches zero (S + 1) * (C + 1) cycles after it is enabled or loaded, raises
// its interrupt there and, with reload set, starts again from the reload
// value; else it stops. A character takes 10 * (mcr bit 19 ? 32 : 64) *
// (scaler + 1) cycles, or none with "infiniteUartSpeed" set.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_ERC32_MEC_H
#define VORN_MODELS_ERC32_MEC_H

#include "vorn/Event.h"
#include "vorn/IrqIface.h"
#include "vorn/Object.h"
#include "vorn/SerialIface.h"

#include <cstdint>

namespace vorn {
namespace erc32 {

enum MecIrq : uint8_t {
  UartAIrq = 4,
  UartBIrq = 5,
  GptIrq = 12,
  RtcIrq = 13,
  WatchdogIrq = 15
};

enum MecTimer : unsigned { Gpt = 0, Rtc = 1 };

struct MecTimerRegs {
  uint32_t Counter; ///< count while stopped
  uint32_t Reload;
  uint32_t Scaler;
};

struct MecUartRegs {
  uint32_t Hold, Shift, Rx;
};

struct Mec {
  vorn_Object Super;
  uint32_t Mcr;
  uint32_t PowerDown;
  uint32_t IrqPend, IrqMask, IrqClear, IrqForce;
  uint32_t Watchdog, WatchdogTrapDoor;
  MecTimerRegs Timer[2];
  uint32_t TimerControl;
  uint32_t ErrorResetStatus;
  MecUartRegs Uart[2];
  uint32_t UartStatus;
  uint32_t InfiniteUartSpeed;
  uint16_t IrqSignalStatus;
  int64_t TimerEvent[2], WatchdogEvent, UartEvent[2];
  vorn_IrqCtrlIfaceRef IrqControl;
  vorn_IfaceRef Cpu;
  vorn_SerialIfaceRef UartA, UartB;
};

inline Mec *self(void *Obj) { return static_cast<Mec *>(Obj); }

// Interrupt controller.
void raiseInterrupt(Mec *Dev, uint8_t Irq);
void updateInterrupts(void *Obj);
void irqMaskWrite(void *Obj, unsigned, uint32_t Value);
void irqClearWrite(void *Obj, unsigned, uint32_t Value);
void irqForceWrite(void *Obj, unsigned, uint32_t Value);
void powerDownWrite(void *Obj, unsigned, uint32_t Value);
extern vorn_IrqClientIface IrqClientTable;

// Timers and watchdog.
uint32_t timerCounterRead(Mec *Dev, unsigned Timer);
void timerCounterWrite(Mec *Dev, unsigned Timer, uint32_t Value);
void timerScalerWrite(Mec *Dev, unsigned Timer, uint32_t Value);
void timerControlWrite(void *Obj, unsigned, uint32_t Value);
uint32_t watchdogRead(void *Obj, unsigned);
void watchdogWrite(void *Obj, unsigned, uint32_t Value);
void watchdogTrapDoorWrite(void *Obj, unsigned, uint32_t Value);
void gptEvent(vorn_Event *Ev);
void rtcEvent(vorn_Event *Ev);
void watchdogEvent(vorn_Event *Ev);

// UARTs (0 is A).
uint32_t uartDataRead(Mec *Dev, unsigned Uart);
void uartDataWrite(Mec *Dev, unsigned Uart, uint32_t Value);
void uartStatusWrite(void *Obj, unsigned, uint32_t Value);
void uartAEvent(vorn_Event *Ev);
void uartBEvent(vorn_Event *Ev);
extern vorn_SerialIface UartATable, UartBTable; ///< receive of A, B

} // namespace erc32
} // namespace vorn

#endif
