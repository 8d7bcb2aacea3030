/*===- PcapLogger.h - Capture of a serial line into PCAPNG --------*- C -*-===*\
|*                                                                            *|
|* A "PcapLogger" object sits in a serial line: what the UART transmits     *|
|* enters its "SerialIface" and goes on to "out" (the console); what the   *|
|* console sends enters its "UartIface" and goes on to "in" (the UART).    *|
|* Every byte passes through unchanged; while a capture file is open,      *|
|* printable bytes are grouped into lines and written as packets, inbound  *|
|* (epb_flags 1) from the UART and outbound (2) towards it, time-stamped   *|
|* with the simulated nanoseconds of the object's time source.             *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_PCAPLOGGER_H
#define VORN_PCAPLOGGER_H

/* The record published as "PcapLoggerIface". */
typedef struct vorn_PcapLoggerIface {
  /* Closes the file; pending bytes are dropped. */
  void (*stopLog)(void *Obj);
  /* Starts logging to Path unless logging is active. */
  void (*startLogWithFile)(void *Obj, const char *Path);
  /* Starts logging to the path set before. */
  void (*startLog)(void *Obj);
} vorn_PcapLoggerIface;

#endif
