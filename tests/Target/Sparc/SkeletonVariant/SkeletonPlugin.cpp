//===- SkeletonPlugin.cpp - Entry of the skeleton variant's plug-in -------===//

#include "SkeletonCpu.h"

#include "vorn/Plugin.h"

void vorn_pluginInit(void) { vorn::sparc::skeleton::registerClass(); }
