//===- Leon2Component.cpp - A LEON2 system built by one "new" command -----===//
//
// "leon2-component", "at697e-component" and "at697f-component" build the
// same system: a LEON2 processor, the LEON2 on-chip register block (two
// UARTs, timers, interrupt controller), a memory space, a boot PROM and
// RAM, mapped and wired together. The AT697 classes differ only in their
// names; their processor has no errata detector, which exists only when
// the processor is created with it. The component exposes both UARTs;
// consoles are connected by the user.
//
// The system is described below as data. A plug-in that cannot be loaded
// or a member that cannot be created stops the creation with an error
// naming it, and nothing of the half-built system is left.
//
//===----------------------------------------------------------------------===//

#include "ComponentBuilder.h"

#include "vorn/Logging.h"
#include "vorn/Plugin.h"

namespace {

using namespace vorn::components;

const PluginUse Plugins[] = {
    {"Leon2"}, {"Leon2SoC"}, {"Memory", "MemorySpace"}};

const Member Members[] = {{"cpu", "Leon2"},
                          {"leon2soc", "Leon2SoC"},
                          {"mem", "MemorySpace"},
                          {"rom", "Rom"},
                          {"ram", "Ram"}};

const Mapping Mappings[] = {{0x00000000, RomSizeLength, "rom"},
                            {0x40000000, RamSizeLength, "ram"},
                            {0x80000000, 0x2000, "leon2soc"}};

// The processor has no MMU: its accesses go to the memory space through
// "memAccess". "memAccessL2" reaches the memory space too, so that page
// probes and a cold reset's drop of stale pre-decoded code find it.
const Connection Connections[] = {
    {"cpu", "memAccess", "mem", "MemAccessIface"},
    {"cpu", "memAccessL2", "mem", "MemAccessIface"},
    {"cpu", "memory", "mem", "MemoryIface"},
    {"cpu", "devices", "leon2soc", "DeviceIface"},
    {"mem", "invalidaccess", "cpu", "InvalidMemAccessIface"},
    {"mem", "cpus", "cpu", "CpuIface"},
    {"cpu", "irqClient", "leon2soc", "IrqClientIface"},
};

const Delegate InterfaceDelegates[] = {{"uarta", "leon2soc", "UartAIface"},
                                       {"uartb", "leon2soc", "UartBIface"}};
const Delegate PropertyDelegates[] = {{"uarta", "leon2soc", "uarta"},
                                      {"uartb", "leon2soc", "uartb"}};

const BoardDescription Leon2 = {Plugins,
                                Members,
                                Mappings,
                                Connections,
                                InterfaceDelegates,
                                PropertyDelegates,
                                "cpu",
                                {0x800000, 8192, 50000000},
                                nullptr};

vorn_Object *createLEON2(const char *Name, int32_t Argc,
                         const vorn_CreateArg *Args) {
  return createBoard(Leon2, "leon2-component", Name, Argc, Args);
}

vorn_Object *createAT697E(const char *Name, int32_t Argc,
                          const vorn_CreateArg *Args) {
  return createBoard(Leon2, "at697e-component", Name, Argc, Args);
}

vorn_Object *createAT697F(const char *Name, int32_t Argc,
                          const vorn_CreateArg *Args) {
  return createBoard(Leon2, "at697f-component", Name, Argc, Args);
}

} // namespace

extern "C" VORN_API void vorn_pluginInit(void) {
  vorn_logWarning(nullptr, "component support is experimental");
  registerBoardClass("leon2-component", createLEON2);
  registerBoardClass("at697e-component", createAT697E);
  registerBoardClass("at697f-component", createAT697F);
}
