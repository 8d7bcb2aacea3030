//===- Init.cpp - Entry of the SMP2 runtime plug-in -----------------------===//

#include "Smp2Runtime/Smp2Sim.h"

#include "vorn/Plugin.h"

void vorn_pluginInit() {
  vorn::smp2::registerSmp2Sim();
}
