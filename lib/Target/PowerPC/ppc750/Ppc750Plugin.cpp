//===- Ppc750Plugin.cpp - The plug-in entry of libVORNPPC750 --------------===//

#include "Target/PowerPC/ppc750/Ppc750.h"

#include "vorn/Plugin.h"

void vorn_pluginInit(void) { vorn::powerpc::ppc750::registerClass(); }
