//===- NGMPComponent.cpp - Quad-core LEON4 systems built by one command ---===//
//
// "ngmp-component" and "gr740-component" build the same system: four
// LEON4 processors run by a machine, the GRLIB devices of the chip (two AHB
// status registers, two UARTs, the IRQMP for four processors, five
// GPTIMERs, the AHB controller, the APB bridge, the FTMCTRL), a memory
// space, RAM at 0 and ROM at 0xC0000000. The two differ in the default
// frequency, in the processors' time-source parent, in the mapping of the
// AHB controller and in the timers' interrupts (Variant below). Both expose
// the two UARTs; consoles are connected by the user.
//
// A plug-in that cannot be loaded, a member that cannot be created or a
// memory size that the memories cannot take stops the creation with an
// error naming it, and nothing of the half-built system is left.
//
//===----------------------------------------------------------------------===//

#include "ComponentBuilder.h"

#include "vorn/Component.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"

#include <cstdint>
#include <cstdio>

namespace {

using namespace vorn::components;

constexpr unsigned CpuCount = 4;
constexpr unsigned TimerCount = 5;

const PluginUse Plugins[] = {
    {"Leon4"},   {"AhbStat"}, {"ApbUart"}, {"IrqMp"},
    {"GpTimer"}, {"AhbCtrl"}, {"ApbCtrl"}, {"FtmCtrl"},
    {"Machine"}, {"Memory", "MemorySpace"}, {"Console"}};

/// What tells the two systems apart.
struct Variant {
  const char *ClassName;
  uint64_t DefaultFreq;
  bool MachineParentsCpus; ///< the processors' "parentTimeSource"
  bool MapsAhbCtrl;        ///< the AHB plug-and-play area at 0xFFFFF000
  bool SetsTimerIrqs;      ///< gpTimer0 on lines 1.., gpTimer1-4 on 6-9
};

const Variant Ngmp = {"ngmp-component", 50000000, true, false, false};
const Variant Gr740 = {"gr740-component", 250000000, false, true, true};

// Creation order; the processors come first and have their own arguments.
const Member Members[] = {
    {"machine", "Machine"},   {"ahbstat0", "AhbStat"},
    {"ahbstat1", "AhbStat"},  {"apbuart0", "ApbUart"},
    {"apbuart1", "ApbUart"},  {"irqMp0", "IrqMp"},
    {"gpTimer0", "GpTimer"},  {"gpTimer1", "GpTimer"},
    {"gpTimer2", "GpTimer"},  {"gpTimer3", "GpTimer"},
    {"gpTimer4", "GpTimer"},  {"ahbctrl", "AhbCtrl"},
    {"apbctrl", "ApbCtrl"},   {"ftmctrl", "FtmCtrl"},
    {"mem", "MemorySpace"},
};

const Mapping RamAndRom[] = {{0x00000000, RamSizeLength, "ram"},
                             {0xC0000000, RomSizeLength, "rom"}};
const Mapping Apb[] = {
    {0xFF900000, 0x1000, "apbuart0"}, {0xFF901000, 0x1000, "apbuart1"},
    {0xFF903000, 0x1000, "ftmctrl"},  {0xFF904000, 0x1000, "irqMp0"},
    {0xFF908000, 0x1000, "gpTimer0"}, {0xFF909000, 0x1000, "gpTimer1"},
    {0xFF90A000, 0x1000, "gpTimer2"}, {0xFF90B000, 0x1000, "gpTimer3"},
    {0xFF90C000, 0x1000, "gpTimer4"}};
const Mapping ApbCtrl = {0xFF9FF000, 0x1000, "apbctrl"};
const Mapping AhbStats[] = {{0xFFA06000, 0x1000, "ahbstat0"},
                            {0xFFA07000, 0x1000, "ahbstat1"}};
const Mapping AhbCtrl = {0xFFFFF000, 0x1000, "ahbctrl"};

// The processors' own connections are made per processor in wire().
const Connection Connections[] = {
    {"mem", "invalidaccess", "cpu0", "InvalidMemAccessIface"},
    {"mem", "cpus", "cpu0", "CpuIface"},
    {"mem", "cpus", "cpu1", "CpuIface"},
    {"mem", "cpus", "cpu2", "CpuIface"},
    {"mem", "cpus", "cpu3", "CpuIface"},
    {"cpu0", "devices", "apbctrl", "DeviceIface"},
    {"cpu0", "devices", "ahbctrl", "DeviceIface"},
    {"cpu0", "devices", "gpTimer0", "DeviceIface"},
    {"cpu0", "devices", "gpTimer1", "DeviceIface"},
    {"cpu0", "devices", "gpTimer2", "DeviceIface"},
    {"cpu0", "devices", "gpTimer3", "DeviceIface"},
    {"cpu0", "devices", "gpTimer4", "DeviceIface"},
    {"cpu0", "devices", "irqMp0", "DeviceIface"},
    {"cpu0", "devices", "ahbstat0", "DeviceIface"},
    {"cpu0", "devices", "ahbstat1", "DeviceIface"},
    {"cpu0", "devices", "apbuart0", "DeviceIface"},
    {"cpu0", "devices", "apbuart1", "DeviceIface"},
    {"irqMp0", "cpu", "cpu0", "CpuIface"},
    {"irqMp0", "cpu", "cpu1", "CpuIface"},
    {"irqMp0", "cpu", "cpu2", "CpuIface"},
    {"irqMp0", "cpu", "cpu3", "CpuIface"},
    {"cpu0", "irqClient", "irqMp0", "IrqClientIface[0]"},
    {"cpu1", "irqClient", "irqMp0", "IrqClientIface[1]"},
    {"cpu2", "irqClient", "irqMp0", "IrqClientIface[2]"},
    {"cpu3", "irqClient", "irqMp0", "IrqClientIface[3]"},
    {"gpTimer0", "irqCtrl", "irqMp0", "IrqIface"},
    {"gpTimer1", "irqCtrl", "irqMp0", "IrqIface"},
    {"gpTimer2", "irqCtrl", "irqMp0", "IrqIface"},
    {"gpTimer3", "irqCtrl", "irqMp0", "IrqIface"},
    {"gpTimer4", "irqCtrl", "irqMp0", "IrqIface"},
    {"apbuart0", "irqCtrl", "irqMp0", "IrqIface"},
    {"apbuart1", "irqCtrl", "irqMp0", "IrqIface"},
    {"apbctrl", "slaves", "ftmctrl", "ApbIface"},
    {"apbctrl", "slaves", "apbuart0", "ApbIface"},
    {"apbctrl", "slaves", "apbuart1", "ApbIface"},
    {"apbctrl", "slaves", "irqMp0", "ApbIface"},
    {"apbctrl", "slaves", "gpTimer0", "ApbIface"},
    {"apbctrl", "slaves", "gpTimer1", "ApbIface"},
    {"apbctrl", "slaves", "gpTimer2", "ApbIface"},
    {"apbctrl", "slaves", "gpTimer3", "ApbIface"},
    {"apbctrl", "slaves", "gpTimer4", "ApbIface"},
    {"apbctrl", "slaves", "ahbstat0", "ApbIface"},
    {"apbctrl", "slaves", "ahbstat1", "ApbIface"},
    {"ahbctrl", "masters", "cpu0", "AhbIface"},
    {"ahbctrl", "masters", "cpu1", "AhbIface"},
    {"ahbctrl", "masters", "cpu2", "AhbIface"},
    {"ahbctrl", "masters", "cpu3", "AhbIface"},
    {"ahbctrl", "slaves", "ftmctrl", "AhbIface"},
    {"ahbctrl", "slaves", "apbctrl", "AhbIface"},
};

const uint8_t TimerIrqs[TimerCount] = {1, 6, 7, 8, 9};

const Delegate UartInterfaces[] = {{"uart0", "apbuart0", "UartIface"},
                                   {"uart1", "apbuart1", "UartIface"}};
const Delegate UartProperties[] = {{"uart0", "apbuart0", "tx"},
                                   {"uart1", "apbuart1", "tx"}};

/// Loads the plug-ins and creates the members; false, with an error that
/// names what is missing, when one cannot be had.
bool createMembers(const ComponentBuilder &B, const BoardParameters &P) {
  if (!B.loadPlugins(Plugins))
    return false;

  // The processors share one argument list; only "cpuid" changes.
  vorn_CreateArg cpuArgs[4] = {};
  cpuArgs[0].Key = "cpuid";
  cpuArgs[1].Key = "freq";
  cpuArgs[1].Val = vorn_unsignedPropval(voTY_U64, P.Freq);
  cpuArgs[2].Key = "cputype";
  cpuArgs[2].Val.Typ = voTY_String;
  cpuArgs[2].Val.String = "ngmp";
  for (unsigned n = 0; n < CpuCount; ++n) {
    char local[8];
    std::snprintf(local, sizeof local, "cpu%u", n);
    cpuArgs[0].Val = vorn_unsignedPropval(voTY_U32, n);
    if (!B.create(local, "Leon4", cpuArgs))
      return false;
  }

  if (!B.createMembers(Members))
    return false;

  const Member memories[] = {{"ram", "Ram"}, {"rom", "Rom"}};
  const uint64_t sizes[] = {P.RamSize, P.RomSize};
  for (unsigned i = 0; i < 2; ++i) {
    vorn_CreateArg sizeArgs[2] = {};
    sizeArgs[0].Key = "size";
    sizeArgs[0].Val = vorn_unsignedPropval(voTY_U32, sizes[i]);
    if (!B.create(memories[i].Name, memories[i].Class, sizeArgs))
      return false;
  }
  return true;
}

void wire(const Variant &V, const ComponentBuilder &B,
          const BoardParameters &P) {
  vorn_Object *cpus[CpuCount];
  for (unsigned n = 0; n < CpuCount; ++n) {
    char local[8];
    std::snprintf(local, sizeof local, "cpu%u", n);
    cpus[n] = B.member(local);
  }
  vorn_Object *machine = B.member("machine");
  vorn_Object *mem = B.member("mem");

  for (vorn_Object *cpu : cpus)
    vorn_connect(machine, "cpus", cpu, "CpuIface");
  if (V.MachineParentsCpus)
    for (vorn_Object *cpu : cpus)
      vorn_writeValueObj(cpu, "parentTimeSource", machine, 0);
  vorn_writeValueU8(B.member("irqMp0"), "config.nCpu", CpuCount, 0);

  B.map(RamAndRom, P);
  B.map(Apb, P);
  if (V.MapsAhbCtrl) {
    B.map(ApbCtrl, P);
    B.map(AhbStats, P);
    B.map(AhbCtrl, P);
  } else {
    B.map(AhbStats, P);
    B.map(ApbCtrl, P);
  }

  for (vorn_Object *cpu : cpus) {
    vorn_connect(cpu, "memAccess", cpu, "MmuMemAccessIface");
    vorn_connect(cpu, "memAccessL2", mem, "MemAccessIface");
    vorn_connect(cpu, "memory", mem, "MemoryIface");
  }
  B.connect(Connections);

  if (V.SetsTimerIrqs)
    for (unsigned t = 0; t < TimerCount; ++t) {
      char local[12];
      std::snprintf(local, sizeof local, "gpTimer%u", t);
      vorn_Object *timer = B.member(local);
      vorn_writeValueU8(timer, "config.irqNumber", TimerIrqs[t], 0);
      if (t == 0)
        vorn_writeValueU8(timer, "config.separateInterrupts", 1, 0);
    }

  B.delegate(UartInterfaces, UartProperties);
}

vorn_Object *create(const Variant &V, const char *Name, int32_t Argc,
                    const vorn_CreateArg *Args) {
  BoardParameters p =
      readParameters({0x8000000, 0x8000000, V.DefaultFreq}, Argc, Args);
  if (!sizesFit(V.ClassName, Name, p))
    return nullptr;
  vorn_Component *comp = vorn_componentCreate(Name);
  if (!comp)
    return nullptr;
  ComponentBuilder builder(comp, V.ClassName, Name);
  if (!createMembers(builder, p)) {
    vorn_componentDispose(comp);
    return nullptr;
  }
  wire(V, builder, p);
  return reinterpret_cast<vorn_Object *>(comp);
}

vorn_Object *createNGMP(const char *Name, int32_t Argc,
                        const vorn_CreateArg *Args) {
  return create(Ngmp, Name, Argc, Args);
}

vorn_Object *createGR740(const char *Name, int32_t Argc,
                         const vorn_CreateArg *Args) {
  return create(Gr740, Name, Argc, Args);
}

} // namespace

extern "C" VORN_API void vorn_pluginInit(void) {
  vorn_logWarning(nullptr, "component support is experimental");
  registerBoardClass(Ngmp.ClassName, createNGMP);
  registerBoardClass(Gr740.ClassName, createGR740);
}
