//===- EmuDialect.cpp - Registration of the emu dialect -------------------===//
//
// The dialect has no types, attributes or interfaces of its own: it
// registers its operation classes, in the byte order of their names, and
// nothing else.
//
//===----------------------------------------------------------------------===//

#include "Dialect/EmuOps/EmuOps.h"

#include "Dialect/EmuOps/EmuOpsDialect.cpp.inc"

void emu::EmuOpsDialect::initialize() {
  addOperations<
#define GET_OP_LIST
#include "Dialect/EmuOps/EmuOps.cpp.inc"
      >();
}
