//===- Erc32Component.cpp - An ERC32 system built by one "new" command ----===//
//
// "erc32-component" builds the system: the ERC32 processor, its memory
// controller "Mec" with the two UARTs, a memory space, a boot ROM at 0 and
// RAM at 0x02000000, mapped and wired. It exposes the UARTs as "uarta" and
// "uartb"; consoles are connected by the user.
//
// A plug-in that cannot be loaded or a member that cannot be created stops
// the creation with an error naming it, and nothing of the half-built
// system is left.
//
//===----------------------------------------------------------------------===//

#include "ComponentBuilder.h"

#include "vorn/Logging.h"
#include "vorn/Plugin.h"

namespace {

using namespace vorn::components;

const char *const ClassName = "erc32-component";

const PluginUse Plugins[] = {
    {"Erc32"}, {"Mec"}, {"Memory", "MemorySpace"}};

const Member Members[] = {{"cpu", "Erc32"},
                          {"mec", "Mec"},
                          {"mem", "MemorySpace"},
                          {"rom", "Rom"},
                          {"ram", "Ram"}};

const Mapping Mappings[] = {{0x00000000, RomSizeLength, "rom"},
                            {0x01F80000, 0x80000, "mec"},
                            {0x02000000, RamSizeLength, "ram"}};

const Connection Connections[] = {
    {"mem", "invalidaccess", "cpu", "InvalidMemAccessIface"},
    {"mem", "cpus", "cpu", "CpuIface"},
    {"cpu", "memAccess", "mem", "MemAccessIface"},
    {"cpu", "memory", "mem", "MemoryIface"},
    {"cpu", "devices", "mec", "DeviceIface"},
    {"cpu", "irqClient", "mec", "IrqClientIface"},
    {"mec", "irqControl", "cpu", "IrqIface"},
    {"mec", "cpu", "cpu", "CpuIface"},
};

const Delegate InterfaceDelegates[] = {{"uarta", "mec", "UartAIface"},
                                       {"uartb", "mec", "UartBIface"}};
const Delegate PropertyDelegates[] = {{"uarta", "mec", "uarta"},
                                      {"uartb", "mec", "uartb"}};

const BoardDescription Erc32 = {Plugins,
                                Members,
                                Mappings,
                                Connections,
                                InterfaceDelegates,
                                PropertyDelegates,
                                "cpu",
                                {8192, 8192, 25000000},
                                nullptr};

vorn_Object *createERC32(const char *Name, int32_t Argc,
                         const vorn_CreateArg *Args) {
  return createBoard(Erc32, ClassName, Name, Argc, Args);
}

} // namespace

extern "C" VORN_API void vorn_pluginInit(void) {
  vorn_logWarning(nullptr, "component support is experimental");
  registerBoardClass(ClassName, createERC32);
}
