/*===- GdbServer.h - The GDB remote debugging server library ------*- C -*-===*\
|*                                                                            *|
|* libVORNGdbServer serves the GDB remote serial protocol for the simulated  *|
|* processors. Both programs link it and call its initialisation once, after *|
|* the support library's, before they run any script.                        *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_GDBSERVER_GDBSERVER_H
#define VORN_GDBSERVER_GDBSERVER_H

#include "vorn/Support/Compiler.h"

VORN_EXTERN_C_BEGIN

/* Prepares the library for use. It has nothing to set up yet: the server
 * keeps no process-wide state, and a server object is made only when a
 * program attaches one to a machine. */
VORN_API void vorn_initGdbServerLib(void);

VORN_EXTERN_C_END

#endif
