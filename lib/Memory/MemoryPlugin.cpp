//===- MemoryPlugin.cpp - Entry point of the memory models plug-in --------===//
//
// Loading "Memory" registers the memory space, the simple memory models,
// the break manager, the cache model and the tracer. Its global commands
// ("memory-map", "memory-ir-dump" and the breakpoint and watchpoint
// commands) are registered by their static constructors when the library
// is opened, before this entry runs.
//
//===----------------------------------------------------------------------===//

#include "MemorySpaceInternal.h"

#include "vorn/Plugin.h"

void vorn_pluginInit(void) {
  InitMemorySpace();
  InitROM();
  InitRAM();
  InitDummy();
  InitBreakManager();
  InitGenericCache();
  InitTracer();
}
