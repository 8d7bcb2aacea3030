//===- Leon5Plugin.cpp - Entry of the LEON5 plug-in -----------------------===//

#include "Target/Sparc/Leon5/Leon5Cpu.h"

#include "vorn/Plugin.h"

void vorn_pluginInit(void) { vorn::sparc::leon5::registerClass(); }
