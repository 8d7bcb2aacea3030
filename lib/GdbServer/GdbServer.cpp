//===- GdbServer.cpp - Initialisation of the GDB server library -----------===//
//
// The gdb-server command registers itself when the library is loaded, so
// the initialisation has nothing left to do.
//
//===----------------------------------------------------------------------===//

#include "vorn/GdbServer/GdbServer.h"

extern "C" VORN_API void vorn_initGdbServerLib(void) {}
