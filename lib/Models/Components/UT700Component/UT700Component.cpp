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

#include "vorn/Commands.h"
#include "vorn/Component.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"

#include <cstdint>
#include <cstring>

namespace {

const char *const ClassName = "ut700-component";

const char *const Plugins[] = {"Leon3",   "AhbStat", "ApbUart", "IrqMp",
                               "GpTimer", "AhbCtrl", "ApbCtrl", "FtmCtrl",
                               "Memory",  "Console", "OpenCores"};

struct Member {
  const char *Name;
  const char *Class;
};

// Creation order: the processor first, so that it is every other member's
// time source.
const Member Members[] = {
    {"cpu0", "Leon3"},        {"ahbstat", "AhbStat"},
    {"apbuart", "ApbUart"},   {"irqMp", "IrqMp"},
    {"gpTimer", "GpTimer"},   {"ahbctrl", "AhbCtrl"},
    {"apbctrl0", "ApbCtrl"},  {"apbctrl1", "ApbCtrl"},
    {"ftmctrl", "FtmCtrl"},   {"canoc0", "CAN_OC"},
    {"canoc1", "CAN_OC"},     {"mem", "MemorySpace"},
    {"rom", "Rom"},           {"ram", "Ram"},
};

enum : uint64_t { RomSizeLength = ~uint64_t(0), RamSizeLength = ~uint64_t(1) };

struct Mapping {
  uint64_t Start;
  uint64_t Length; ///< or one of the size markers above
  const char *Object;
};

const Mapping Mappings[] = {
    {0x00000000, RomSizeLength, "rom"},   {0x40000000, RamSizeLength, "ram"},
    {0x80000000, 0x100, "ftmctrl"},       {0x80000100, 0x100, "apbuart"},
    {0x80000200, 0x100, "irqMp"},         {0x80000300, 0x100, "gpTimer"},
    {0x80000F00, 0x100, "ahbstat"},       {0x800FF000, 0x1000, "apbctrl0"},
    {0x801FF000, 0x1000, "apbctrl1"},     {0xFFF20000, 0x100, "canoc0"},
    {0xFFF20100, 0x100, "canoc1"},        {0xFFFFF000, 0x1000, "ahbctrl"},
};

struct Connection {
  const char *Source;
  const char *Reference;
  const char *Target;
  const char *Interface;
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

struct Delegate {
  const char *Name;
  const char *Object;
  const char *Inner;
};

const Delegate InterfaceDelegates[] = {{"uart", "apbuart", "UartIface"},
                                       {"can_0", "canoc0", "CanDevIface"},
                                       {"can_1", "canoc1", "CanDevIface"}};
const Delegate PropertyDelegates[] = {{"uart", "apbuart", "tx"},
                                      {"can_0", "canoc0", "bus"},
                                      {"can_1", "canoc1", "bus"}};

struct Parameters {
  uint64_t RamSize = 0x8000000;
  uint64_t RomSize = 0x100000;
  uint64_t Freq = 50000000;
};

uint64_t pageRounded(uint64_t Size) {
  return (Size + 4095) / 4096 * 4096;
}

Parameters readParameters(int32_t Argc, const vorn_CreateArg *Args) {
  Parameters p;
  for (int32_t i = 0; Args && i < Argc && Args[i].Key; ++i) {
    if (!vorn_isNumber(Args[i].Val))
      continue;
    uint64_t value = vorn_asUnsigned(Args[i].Val);
    if (std::strcmp(Args[i].Key, "ramsize") == 0)
      p.RamSize = value;
    else if (std::strcmp(Args[i].Key, "romsize") == 0)
      p.RomSize = value;
    else if (std::strcmp(Args[i].Key, "freq") == 0)
      p.Freq = value;
  }
  p.RamSize = pageRounded(p.RamSize);
  p.RomSize = pageRounded(p.RomSize);
  return p;
}

vorn_Object *member(vorn_Component *Comp, const char *Name) {
  return vorn_componentGetObject(Comp, Name);
}

/// Loads the plug-ins and creates the members; false, with an error that
/// names what is missing, when one cannot be had.
bool createMembers(vorn_Component *Comp, const char *Name) {
  for (const char *plugin : Plugins) {
    int result = vorn_loadPlugin(plugin);
    if (result != 0 && result != 1) {
      vorn_logError(nullptr, "%s %s: the plug-in %s could not be loaded",
                    ClassName, Name, plugin);
      return false;
    }
  }
  for (const Member &m : Members)
    if (!vorn_createComponentObject(Comp, m.Class, nullptr, "%s", m.Name)) {
      vorn_logError(nullptr, "%s %s: could not create %s-%s of class %s",
                    ClassName, Name, Name, m.Name, m.Class);
      return false;
    }
  return true;
}

void wire(vorn_Component *Comp, const Parameters &P) {
  vorn_writeValueU64(member(Comp, "cpu0"), "freq", P.Freq, 0);
  vorn_writeValueU64(member(Comp, "rom"), "size", P.RomSize, 0);
  vorn_writeValueU64(member(Comp, "ram"), "size", P.RamSize, 0);
  vorn_writeValueU8(member(Comp, "canoc0"), "config.interrupt", 4, 0);
  vorn_writeValueU8(member(Comp, "canoc1"), "config.interrupt", 5, 0);

  vorn_Object *mem = member(Comp, "mem");
  for (const Mapping &m : Mappings) {
    uint64_t length = m.Length == RomSizeLength   ? P.RomSize
                      : m.Length == RamSizeLength ? P.RamSize
                                                  : m.Length;
    vorn_memoryMap(mem, m.Start, length, member(Comp, m.Object), 0);
  }
  for (const Connection &c : Connections)
    vorn_connect(member(Comp, c.Source), c.Reference, member(Comp, c.Target),
                 c.Interface);

  for (const Delegate &d : InterfaceDelegates) {
    vorn_Object *obj = member(Comp, d.Object);
    vorn_componentAddDelegateIface(Comp, d.Name, obj,
                                   vorn_getInterface(obj, d.Inner, 0));
  }
  for (const Delegate &d : PropertyDelegates)
    vorn_componentAddDelegateProp(Comp, d.Name, member(Comp, d.Object),
                                  d.Inner);
}

vorn_Object *createUT700(const char *Name, int32_t Argc,
                         const vorn_CreateArg *Args) {
  vorn_Component *comp = vorn_componentCreate(Name);
  if (!comp)
    return nullptr;
  if (!createMembers(comp, Name)) {
    vorn_componentDispose(comp);
    return nullptr;
  }
  wire(comp, readParameters(Argc, Args));
  return reinterpret_cast<vorn_Object *>(comp);
}

} // namespace

extern "C" VORN_API void vorn_pluginInit(void) {
  vorn_logWarning(nullptr, "component support is experimental");
  vorn_Class *cls = vorn_registerComponent(ClassName, createUT700, nullptr);
  if (!cls)
    return;
  void *newCmd = vorn_classGetCmd(cls->Super.Class, "new");
  vorn_classCmdAddParam(newCmd, "ramsize", voCOK_Int, 0,
                        "Size of RAM in bytes");
  vorn_classCmdAddParam(newCmd, "romsize", voCOK_Int, 0,
                        "Size of ROM in bytes");
  vorn_classCmdAddParam(newCmd, "freq", voCOK_Double, 0, "Frequcency in Hz");
}
