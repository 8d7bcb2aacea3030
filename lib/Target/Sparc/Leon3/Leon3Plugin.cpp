//===- Leon3Plugin.cpp - Entry of the LEON3 plug-in -----------------------===//

#include "Target/Sparc/Leon3/Leon3Cpu.h"

#include "vorn/Plugin.h"

void vorn_pluginInit(void) { vorn::sparc::leon3::registerClass(); }
