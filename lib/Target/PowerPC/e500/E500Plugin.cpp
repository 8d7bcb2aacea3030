//===- E500Plugin.cpp - The plug-in entry of libVORNE500 ------------------===//

#include "Target/PowerPC/e500/E500.h"

#include "vorn/Plugin.h"

void vorn_pluginInit(void) { vorn::powerpc::e500::registerClass(); }
