//===- SerialEnd.h - The console end of a UART's serial line ----*- C++ -*-===//
//
// What every console class does on its side of the line, over its own
// record: the connected UART and the time source, each reported once when
// missing; the clear-to-send answer posted after each byte the UART sent;
// and one byte moved between a descriptor and the UART. A console record
// has the fields Super, Serial, CtsEvent, NoUartReported and
// NoClockReported.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_CONSOLE_SERIALEND_H
#define VORN_MODELS_CONSOLE_SERIALEND_H

#include "vorn/Event.h"
#include "vorn/Logging.h"
#include "vorn/SerialIface.h"

#include <cerrno>
#include <cstdint>
#include <unistd.h>

namespace vorn {
namespace console {

/// The UART's SerialIface, or null (reported once) when none is connected.
template <typename C> const vorn_SerialIface *uartOf(C *Console) {
  if (Console->Serial.Obj && Console->Serial.Iface)
    return Console->Serial.Iface;
  if (!Console->NoUartReported)
    vorn_logWarning(Console, "no UART connected to serial");
  Console->NoUartReported = true;
  return nullptr;
}

/// The console's time source, or null (reported once) when it has none.
template <typename C> vorn_TimeSource *timeSourceOf(C *Console) {
  if (Console->Super.TimeSource)
    return Console->Super.TimeSource;
  if (!Console->NoClockReported)
    vorn_logWarning(Console, "no time source: events cannot be posted");
  Console->NoClockReported = true;
  return nullptr;
}

/// Hands Byte to the UART, as if typed.
template <typename C> void sendToUart(C *Console, uint8_t Byte) {
  if (const vorn_SerialIface *s = uartOf(Console))
    if (s->write)
      s->write(Console->Serial.Obj, Byte);
}

/// Answers a byte from the UART with clear-to-send, as an event.
template <typename C> void postCts(C *Console) {
  if (vorn_TimeSource *ts = timeSourceOf(Console))
    vorn_eventPostStack(ts, Console->CtsEvent, voSE_Cpu);
}

/// The clear-to-send event's callback.
template <typename C> void ctsEvent(vorn_Event *Ev) {
  // The record starts with its vorn_Object.
  C *console = static_cast<C *>(static_cast<void *>(Ev->Obj));
  if (const vorn_SerialIface *s = uartOf(console))
    if (s->cts)
      s->cts(console->Serial.Obj);
}

/// One byte read from or written to Fd, retried when interrupted: 1 when
/// moved, else what read(2) or write(2) returned.
inline ssize_t readByte(int Fd, uint8_t &Byte) {
  ssize_t n;
  do
    n = read(Fd, &Byte, 1);
  while (n < 0 && errno == EINTR);
  return n;
}

inline ssize_t writeByte(int Fd, uint8_t Byte) {
  ssize_t n;
  do
    n = write(Fd, &Byte, 1);
  while (n < 0 && errno == EINTR);
  return n;
}

} // namespace console
} // namespace vorn

#endif
