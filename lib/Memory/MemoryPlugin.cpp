//===- MemoryPlugin.cpp - Entry point of the memory models plug-in --------===//
//
// Loading "Memory" registers the memory space and the simple memory models.
// Its global commands ("memory-map", "memory-ir-dump") are registered by
// their static constructors when the library is opened, before this entry
// runs.
//
//===----------------------------------------------------------------------===//

#include "MemorySpaceInternal.h"

#include "vorn/Plugin.h"

void vorn_pluginInit(void) {
  InitMemorySpace();
  InitROM();
  InitRAM();
  InitDummy();
}
