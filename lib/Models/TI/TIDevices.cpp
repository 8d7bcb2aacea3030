//===- TIDevices.cpp - Entry of the TI peripherals plug-in ----------------===//

#include "TIDevices.h"

#include "vorn/Plugin.h"

void vorn_pluginInit(void) {
  vorn::ti::registerRTIClass();
  vorn::ti::registerVIMClass();
  vorn::ti::registerSCILINClass();
}
