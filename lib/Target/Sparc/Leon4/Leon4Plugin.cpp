//===- Leon4Plugin.cpp - Entry of the LEON4 plug-in -----------------------===//

#include "Target/Sparc/Leon4/Leon4Cpu.h"

#include "vorn/Plugin.h"

void vorn_pluginInit(void) { vorn::sparc::leon4::registerClass(); }
