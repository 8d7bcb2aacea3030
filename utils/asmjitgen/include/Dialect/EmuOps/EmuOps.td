//===- EmuOps.td - Every operation of the emu dialect ---------------------===//
//
// The families, one file each. The operations are registered in the byte
// order of their class names, which is the order of the records here.
//
//===----------------------------------------------------------------------===//

#ifndef EMU_OPS_TD
#define EMU_OPS_TD

include "Dialect/EmuOps/EmuBase.td"
include "Dialect/EmuOps/EmuControlFlowOps.td"
include "Dialect/EmuOps/EmuAggregateOps.td"
include "Dialect/EmuOps/EmuIntegerOps.td"
include "Dialect/EmuOps/EmuValueOps.td"
include "Dialect/EmuOps/EmuDivisionOps.td"
include "Dialect/EmuOps/EmuBitOps.td"
include "Dialect/EmuOps/EmuStateOps.td"
include "Dialect/EmuOps/EmuTargetOps.td"
include "Dialect/EmuOps/EmuFloatOps.td"
include "Dialect/EmuOps/EmuFloatMathOps.td"
include "Dialect/EmuOps/EmuMemoryOps.td"
include "Dialect/EmuOps/EmuAtomicOps.td"

#endif // EMU_OPS_TD
