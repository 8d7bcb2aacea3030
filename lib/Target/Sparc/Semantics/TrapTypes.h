//===- TrapTypes.h - Trap types the instruction semantics return -*- C++ -*-===//
//
// The trap types of the SPARC Version 8 manual that instructions raise
// themselves, beyond those in SparcTraps.h.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SEMANTICS_TRAPTYPES_H
#define VORN_TARGET_SPARC_SEMANTICS_TRAPTYPES_H

#include "Target/Sparc/SparcTraps.h"

#include <cstdint>

constexpr uint32_t TrapIllegalInstruction = 0x02;
constexpr uint32_t TrapWindowOverflow = 0x05;
constexpr uint32_t TrapWindowUnderflow = 0x06;
constexpr uint32_t TrapTagOverflow = 0x0a;
constexpr uint32_t TrapDivisionByZero = 0x2a;

#endif
