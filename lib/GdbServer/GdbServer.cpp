//===- GdbServer.cpp - Initialisation of the GDB server library -----------===//
//
// The initialisation does nothing: the library holds no server.
//
//===----------------------------------------------------------------------===//

#include "vorn/GdbServer/GdbServer.h"

extern "C" VORN_API void vorn_initGdbServerLib(void) {}
