//===- GdbServer.cpp - Initialisation of the GDB server library -----------===//
//
// The programs call the initialisation unconditionally, so that a later
// server that does need process-wide set-up (signal handling for the
// interrupt packet, say) gets it without a change to either program.
//
//===----------------------------------------------------------------------===//

#include "vorn/GdbServer/GdbServer.h"

extern "C" VORN_API void vorn_initGdbServerLib(void) {}
