//===- Erc32Plugin.cpp - Entry of the ERC32 plug-in -----------------------===//

#include "Target/Sparc/Erc32/Erc32Cpu.h"

#include "vorn/Plugin.h"

void vorn_pluginInit(void) { vorn::sparc::erc32::registerClass(); }
