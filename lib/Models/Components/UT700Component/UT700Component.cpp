//===- UT700Component.cpp - A UT700 system built by one "new" command -----===//
//
// "ut700-component" builds the chip: one LEON3 with the GRLIB devices of
// the UT700 (AHB status register, UART, IRQMP, GPTIMER, AHB controller, two
// APB bridges, FTMCTRL), two CAN_OC controllers, a memory space, a boot
// PROM and RAM, mapped and wired like the chip. It exposes the UART and the
// two CAN controllers; consoles and CAN buses are connected by the user.
//
// The system is described below as data: the members in creation order,
// their mappings and their connections. A plug-in that cannot be loaded or
// a member that cannot be created stops the creation with an error naming
// it, and nothing of the half-built system is left.
//
//===----------------------------------------------------------------------===//

#include "ComponentBuilder.h"

#include "vorn/Logging.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"

namespace {

using namespace vorn::components;

const char *const ClassName = "ut700-component";

const PluginUse Plugins[] = {
    {"Leon3"},   {"AhbStat"}, {"ApbUart"}, {"IrqMp"},
    {"GpTimer"}, {"AhbCtrl"}, {"ApbCtrl"}, {"FtmCtrl"},
    {"Memory", "MemorySpace"}, {"Console"}, {"OpenCores", "CAN_OC"}};

const Member Members[] = {
    {"cpu0", "Leon3"},        {"ahbstat", "AhbStat"},
    {"apbuart", "ApbUart"},   {"irqMp", "IrqMp"},
    {"gpTimer", "GpTimer"},   {"ahbctrl", "AhbCtrl"},
    {"apbctrl0", "ApbCtrl"},  {"apbctrl1", "ApbCtrl"},
    {"ftmctrl", "FtmCtrl"},   {"canoc0", "CAN_OC"},
    {"canoc1", "CAN_OC"},     {"mem", "MemorySpace"},
    {"rom", "Rom"},           {"ram", "Ram"},
};

const Mapping Mappings[] = {
    {0x00000000, RomSizeLength, "rom"},   {0x40000000, RamSizeLength, "ram"},
    {0x80000000, 0x100, "ftmctrl"},       {0x80000100, 0x100, "apbuart"},
    {0x80000200, 0x100, "irqMp"},         {0x80000300, 0x100, "gpTimer"},
    {0x80000F00, 0x100, "ahbstat"},       {0x800FF000, 0x1000, "apbctrl0"},
    {0x801FF000, 0x1000, "apbctrl1"},     {0xFFF20000, 0x100, "canoc0"},
    {0xFFF20100, 0x100, "canoc1"},        {0xFFFFF000, 0x1000, "ahbctrl"},
};

const Connection Connections[] = {
    {"cpu0", "memAccess", "cpu0", "MmuMemAccessIface"},
    {"cpu0", "memAccessL2", "mem", "MemAccessIface"},
    {"cpu0", "memory", "mem", "MemoryIface"},
    {"mem", "invalidaccess", "cpu0", "InvalidMemAccessIface"},
    {"mem", "cpus", "cpu0", "CpuIface"},
    {"cpu0", "devices", "apbctrl0", "DeviceIface"},
    {"cpu0", "devices", "apbctrl1", "DeviceIface"},
    {"cpu0", "devices", "ahbctrl", "DeviceIface"},
    {"cpu0", "devices", "gpTimer", "DeviceIface"},
    {"cpu0", "devices", "irqMp", "DeviceIface"},
    {"cpu0", "devices", "ahbstat", "DeviceIface"},
    {"cpu0", "devices", "apbuart", "DeviceIface"},
    {"cpu0", "irqClient", "irqMp", "IrqClientIface"},
    {"gpTimer", "irqCtrl", "irqMp", "IrqIface"},
    {"apbuart", "irqCtrl", "irqMp", "IrqIface"},
    {"apbctrl0", "slaves", "ftmctrl", "ApbIface"},
    {"apbctrl0", "slaves", "apbuart", "ApbIface"},
    {"apbctrl0", "slaves", "irqMp", "ApbIface"},
    {"apbctrl0", "slaves", "gpTimer", "ApbIface"},
    {"apbctrl0", "slaves", "ahbstat", "ApbIface"},
    {"ahbctrl", "masters", "cpu0", "AhbIface"},
    {"ahbctrl", "slaves", "ftmctrl", "AhbIface"},
    {"ahbctrl", "slaves", "apbctrl0", "AhbIface"},
    {"ahbctrl", "slaves", "apbctrl1", "AhbIface"},
    {"ahbctrl", "slaves", "canoc0", "AhbIface"},
    {"ahbctrl", "slaves", "canoc1", "AhbIface"},
    {"canoc0", "irqCtrl", "irqMp", "IrqIface"},
    {"canoc1", "irqCtrl", "irqMp", "IrqIface"},
};

const Delegate InterfaceDelegates[] = {{"uart", "apbuart", "UartIface"},
                                       {"can_0", "canoc0", "CanDevIface"},
                                       {"can_1", "canoc1", "CanDevIface"}};
const Delegate PropertyDelegates[] = {{"uart", "apbuart", "tx"},
                                      {"can_0", "canoc0", "bus"},
                                      {"can_1", "canoc1", "bus"}};

/// The CAN controllers' interrupt lines.
void configure(const ComponentBuilder &Builder) {
  vorn_writeValueU8(Builder.member("canoc0"), "config.interrupt", 4, 0);
  vorn_writeValueU8(Builder.member("canoc1"), "config.interrupt", 5, 0);
}

const BoardDescription UT700 = {Plugins,
                                Members,
                                Mappings,
                                Connections,
                                InterfaceDelegates,
                                PropertyDelegates,
                                "cpu0",
                                {0x8000000, 0x100000, 50000000},
                                configure};

vorn_Object *createUT700(const char *Name, int32_t Argc,
                         const vorn_CreateArg *Args) {
  return createBoard(UT700, ClassName, Name, Argc, Args);
}

} // namespace

extern "C" VORN_API void vorn_pluginInit(void) {
  vorn_logWarning(nullptr, "component support is experimental");
  registerBoardClass(ClassName, createUT700);
}
