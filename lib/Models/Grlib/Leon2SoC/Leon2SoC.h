//===- Leon2SoC.h - The LEON2 on-chip register block --------------*- C++ -*-===//
//
// One object holds every on-chip register of a LEON2 system: memory
// configuration, write protection, AHB failure status, cache control and
// power-down, two timers over one prescaler and a watchdog, two UARTs, the
// interrupt controller and the I/O port. The functions are split over one
// file each; this header is the record they share and the entry points one
// part calls in another.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_LEON2SOC_LEON2SOC_H
#define VORN_MODELS_LEON2SOC_LEON2SOC_H

#include "vorn/Event.h"
#include "vorn/GpioBusIface.h"
#include "vorn/IrqIface.h"
#include "vorn/Memory/CacheIface.h"
#include "vorn/Object.h"
#include "vorn/Propval.h"
#include "vorn/SerialIface.h"
#include "vorn/SignalIface.h"

#include <array>
#include <cstdint>

namespace vorn {
namespace leon2 {

enum Behaviour : uint8_t { Leon2 = 0, Cole = 1, Creole = 2 };

constexpr unsigned IoPins = 16;

struct TimerRegs {
  uint32_t Counter;
  uint32_t Reload;
  uint32_t Control;
};

struct UartRegs {
  uint32_t Hold;  ///< transmit hold byte
  uint32_t Shift; ///< transmit shift byte
  uint32_t Rx;    ///< received byte
  uint32_t Status;
  uint32_t Control;
  uint32_t Scaler;
};

struct Leon2SoC {
  vorn_Object Super;
  uint32_t MemCfg1, MemCfg2, MemCfg3;
  uint32_t AhbFailAddr;
  uint32_t AhbStat;
  uint32_t CacheCtrl;
  uint32_t PowerDown;
  uint32_t WriteProt1, WriteProt2;
  uint32_t WriteProtStart1, WriteProtStop1, WriteProtStart2, WriteProtStop2;
  uint32_t LeonCfg;
  TimerRegs Timer1;
  uint32_t Watchdog;
  TimerRegs Timer2;
  uint32_t PrescalerCounter, PrescalerReload;
  UartRegs Uart[2];
  uint32_t IrqMask, IrqPend, IrqForce;
  uint32_t IrqClear;
  uint32_t GpioInOut, GpioDir, GpioIrqCfg, GpioIrqCfg2;
  uint32_t GpioIrqMask, GpioIrqLevel, GpioIrqPolarity;
  uint32_t InputBits;
  uint16_t IrqSignalStatus;
  uint32_t DebugUartStatus, DebugUartControl, DebugUartScaler;
  uint8_t Behaviour;
  uint32_t MemCfg4, MemCfg5, Mr;
  uint32_t InfiniteUartSpeed;
  int64_t Timer1Event, Timer2Event, Uart1DataOutEvent, Uart2DataOutEvent;
  vorn_IrqCtrlIfaceRef IrqControl;
  vorn_IfaceRef Cpu;
  vorn_SerialIfaceRef UartA, UartB;
  vorn_GpioBusIfaceRef GpioBus;
  vorn_SignalIfaceRef OutSignals[IoPins];
  vorn_CacheIfaceRef ICache, DCache;
  uint32_t LevelMask;
  uint8_t LogInterrupts;
};

inline Leon2SoC *self(void *Obj) { return static_cast<Leon2SoC *>(Obj); }

// Interrupt controller.
void raiseInterrupt(void *Obj, uint8_t Irq);
void lowerInterrupt(void *Obj, uint8_t Irq);
void updateInterrupts(void *Obj);
void irqPendWrite(void *Obj, unsigned, uint32_t Value);
void irqForceWrite(void *Obj, unsigned, uint32_t Value);
void irqClearWrite(void *Obj, unsigned, uint32_t Value);
uint32_t irqClearRead(void *Obj, unsigned);
void registerInterruptCommands(vorn_Class *Cls);
extern vorn_IrqCtrlIface ExternalIrqTable; ///< external line numbering
extern vorn_IrqCtrlIface InternalIrqTable; ///< internal numbering
extern vorn_IrqClientIface IrqClientTable;

// Timers.
uint32_t timerCounterRead(Leon2SoC *Dev, unsigned Timer);
void timerControlWrite(Leon2SoC *Dev, unsigned Timer, uint32_t Value);
uint32_t prescalerCounterRead(void *Obj, unsigned);
void prescalerReloadWrite(void *Obj, unsigned, uint32_t Value);
void timer1Event(vorn_Event *Ev);
void timer2Event(vorn_Event *Ev);
/// Cycles per timer tick for a prescaler reload value.
uint64_t prescalerDivisor(uint32_t Reload);

// UARTs (Uart 0 is UART 1, port A).
uint32_t uartDataRead(Leon2SoC *Dev, unsigned Uart);
void uartDataWrite(Leon2SoC *Dev, unsigned Uart, uint32_t Value);
void uart1DataOutEvent(vorn_Event *Ev);
void uart2DataOutEvent(vorn_Event *Ev);
extern vorn_SerialIface UartATable, UartBTable; ///< receive of UART 1, 2

// Cache control and power-down.
void cacheCtrlWrite(void *Obj, unsigned, uint32_t Value);
void powerDownWrite(void *Obj, unsigned, uint32_t Value);
void freezeCachesOnInterrupt(Leon2SoC *Dev);
/// Writers of the cache references: store, then describe the cache.
void icacheWrite(void *Obj, vorn_Propval Val, int);
void dcacheWrite(void *Obj, vorn_Propval Val, int);
extern vorn::CacheCtrlIface ICacheCtrlTable, DCacheCtrlTable;

// I/O port.
void gpioInOutWrite(void *Obj, unsigned, uint32_t Value);
void gpioIrqCfgWrite(void *Obj, unsigned, uint32_t Value);
void gpioIrqCfg2Write(void *Obj, unsigned, uint32_t Value);
/// The level term of the pins: the pending bits their levels hold up.
uint32_t gpioLevelTerm(const Leon2SoC *Dev);
/// Element n: raise and lower of input pin n.
extern std::array<vorn_SignalIface, IoPins> InputSignalTables;
extern vorn_GpioClientIface GpioClientTable;

} // namespace leon2
} // namespace vorn

#endif
