//===- Leon2Plugin.cpp - Entry of the LEON2 plug-in -----------------------===//

#include "Target/Sparc/Leon2/Leon2Cpu.h"

#include "vorn/Plugin.h"

void vorn_pluginInit(void) { vorn::sparc::leon2::registerClass(); }
