/*===- GdbServer.h - The GDB remote debugging server library ------*- C -*-===*\
|*                                                                            *|
|* libVORNGdbServer, the library of the GDB remote debugging server. Both    *|
|* programs link it and call its initialisation once, after the support      *|
|* library's, before they run any script.                                    *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_GDBSERVER_GDBSERVER_H
#define VORN_GDBSERVER_GDBSERVER_H

#include "vorn/Support/Compiler.h"

VORN_EXTERN_C_BEGIN

/* Does nothing: the library holds no server. */
VORN_API void vorn_initGdbServerLib(void);

VORN_EXTERN_C_END

#endif
