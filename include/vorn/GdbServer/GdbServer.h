/*===- GdbServer.h - The GDB remote debugging server library ------*- C -*-===*\
|*                                                                            *|
|* libVORNGdbServer, the library of the GDB remote debugging server. Both    *|
|* programs link it and call its initialisation once, after the support      *|
|* library's, before they run any script. The plain functions hand a server  *|
|* out as an opaque pointer: create, add a machine or processors, wait for   *|
|* the connection, run, dispose.                                             *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_GDBSERVER_GDBSERVER_H
#define VORN_GDBSERVER_GDBSERVER_H

#include "vorn/Compiler.h"

VORN_EXTERN_C_BEGIN

/* Does nothing: the gdb-server command registers itself on load. */
VORN_API void vorn_initGdbServerLib(void);

/* A server listening on 127.0.0.1:Port; null, with the reason printed, when
 * the socket cannot be made, bound or listened on. */
VORN_API void *vorn_createGdbServer(int Port);
/* A null server is ignored. */
VORN_API void vorn_disposeGdbServer(void *Server);
/* The client's descriptor, or -1 when accepting failed. */
VORN_API int vorn_gdbWaitForConnection(void *Server);
VORN_API void vorn_gdbAddMachine(void *Server, const char *Name);
VORN_API void vorn_gdbAddCpu(void *Server, const char *Name);
/* Callable from another thread while vorn_gdbRun runs the target. */
VORN_API void vorn_gdbAsyncStop(void *Server);
/* 0 when GDB closed the connection, -1 when a stop was requested. */
VORN_API int vorn_gdbRun(void *Server);

VORN_EXTERN_C_END

#endif
