//===- SparcAsmCpu.cpp - The small SPARC processor as a plug-in -----------===//
//
// Load name "SparcAsmCpu": registers class "SmallSparc", so that scripts run
// by vorn can assemble into and list its RAM.
//
//===----------------------------------------------------------------------===//

#include "../../Target/Sparc/Assembler/SmallSparc.h"

#include "vorn/Plugin.h"

void vorn_pluginInit(void) { small_sparc::registerSmallSparc(); }
