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
#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned CpuCount = 4;
constexpr unsigned TimerCount = 5;

const char *const Plugins[] = {"Leon4",   "AhbStat", "ApbUart", "IrqMp",
                               "GpTimer", "AhbCtrl", "ApbCtrl", "FtmCtrl",
                               "Machine", "Memory",  "Console"};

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

struct Member {
  const char *Name;
  const char *Class;
};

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

enum : uint64_t { RomSizeLength = ~uint64_t(0), RamSizeLength = ~uint64_t(1) };

struct Mapping {
  uint64_t Start;
  uint64_t Length; ///< or one of the size markers above
  const char *Object;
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

struct Connection {
  const char *Source;
  const char *Reference;
  const char *Target;
  const char *Interface;
};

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

struct Parameters {
  uint64_t RamSize = 0x8000000;
  uint64_t RomSize = 0x8000000;
  uint64_t Freq = 0;
};

/// The largest size the memories take: their size argument is 32 bits.
constexpr uint64_t MaxMemorySize = 0xFFFFF000;

uint64_t pageRounded(uint64_t Size) {
  return Size > ~uint64_t(0) - 4095 ? ~uint64_t(0) : (Size + 4095) / 4096 * 4096;
}

Parameters readParameters(const Variant &V, int32_t Argc,
                          const vorn_CreateArg *Args) {
  Parameters p;
  p.Freq = V.DefaultFreq;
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

/// False, with an error, for a size the memories cannot take.
bool sizesFit(const Variant &V, const char *Name, const Parameters &P) {
  const struct {
    const char *What;
    uint64_t Size;
  } sizes[] = {{"ramsize", P.RamSize}, {"romsize", P.RomSize}};
  for (const auto &s : sizes)
    if (s.Size > MaxMemorySize) {
      vorn_logError(nullptr,
                    "%s %s: %s 0x%llx is too large: the memory takes at "
                    "most 0x%llx bytes",
                    V.ClassName, Name, s.What, (unsigned long long)s.Size,
                    (unsigned long long)MaxMemorySize);
      return false;
    }
  return true;
}

vorn_Object *member(vorn_Component *Comp, const char *Name) {
  return vorn_componentGetObject(Comp, Name);
}

bool created(const Variant &V, const char *Name, vorn_Object *Obj,
             const char *Local, const char *Class) {
  if (!Obj)
    vorn_logError(nullptr, "%s %s: could not create %s-%s of class %s",
                  V.ClassName, Name, Name, Local, Class);
  return Obj != nullptr;
}

/// Loads the plug-ins and creates the members; false, with an error that
/// names what is missing, when one cannot be had.
bool createMembers(const Variant &V, vorn_Component *Comp, const char *Name,
                   const Parameters &P) {
  for (const char *plugin : Plugins) {
    int result = vorn_loadPlugin(plugin);
    if (result != 0 && result != 1) {
      vorn_logError(nullptr, "%s %s: the plug-in %s could not be loaded",
                    V.ClassName, Name, plugin);
      return false;
    }
  }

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
    if (!created(V, Name,
                 vorn_createComponentObject(Comp, "Leon4", cpuArgs, "%s",
                                            local),
                 local, "Leon4"))
      return false;
  }

  for (const Member &m : Members)
    if (!created(V, Name,
                 vorn_createComponentObject(Comp, m.Class, nullptr, "%s",
                                            m.Name),
                 m.Name, m.Class))
      return false;

  const Member memories[] = {{"ram", "Ram"}, {"rom", "Rom"}};
  const uint64_t sizes[] = {P.RamSize, P.RomSize};
  for (unsigned i = 0; i < 2; ++i) {
    vorn_CreateArg sizeArgs[2] = {};
    sizeArgs[0].Key = "size";
    sizeArgs[0].Val = vorn_unsignedPropval(voTY_U32, sizes[i]);
    if (!created(V, Name,
                 vorn_createComponentObject(Comp, memories[i].Class, sizeArgs,
                                            "%s", memories[i].Name),
                 memories[i].Name, memories[i].Class))
      return false;
  }
  return true;
}

void map(vorn_Component *Comp, const Mapping &M, const Parameters &P) {
  uint64_t length = M.Length == RomSizeLength   ? P.RomSize
                    : M.Length == RamSizeLength ? P.RamSize
                                                : M.Length;
  vorn_memoryMap(member(Comp, "mem"), M.Start, length, member(Comp, M.Object),
                 0);
}

void wire(const Variant &V, vorn_Component *Comp, const Parameters &P) {
  vorn_Object *cpus[CpuCount];
  for (unsigned n = 0; n < CpuCount; ++n) {
    char local[8];
    std::snprintf(local, sizeof local, "cpu%u", n);
    cpus[n] = member(Comp, local);
  }
  vorn_Object *machine = member(Comp, "machine");
  vorn_Object *mem = member(Comp, "mem");

  for (vorn_Object *cpu : cpus)
    vorn_connect(machine, "cpus", cpu, "CpuIface");
  if (V.MachineParentsCpus)
    for (vorn_Object *cpu : cpus)
      vorn_writeValueObj(cpu, "parentTimeSource", machine, 0);
  vorn_writeValueU8(member(Comp, "irqMp0"), "config.nCpu", CpuCount, 0);

  for (const Mapping &m : RamAndRom)
    map(Comp, m, P);
  for (const Mapping &m : Apb)
    map(Comp, m, P);
  if (V.MapsAhbCtrl) {
    map(Comp, ApbCtrl, P);
    for (const Mapping &m : AhbStats)
      map(Comp, m, P);
    map(Comp, AhbCtrl, P);
  } else {
    for (const Mapping &m : AhbStats)
      map(Comp, m, P);
    map(Comp, ApbCtrl, P);
  }

  for (vorn_Object *cpu : cpus) {
    vorn_connect(cpu, "memAccess", cpu, "MmuMemAccessIface");
    vorn_connect(cpu, "memAccessL2", mem, "MemAccessIface");
    vorn_connect(cpu, "memory", mem, "MemoryIface");
  }
  for (const Connection &c : Connections)
    vorn_connect(member(Comp, c.Source), c.Reference, member(Comp, c.Target),
                 c.Interface);

  if (V.SetsTimerIrqs)
    for (unsigned t = 0; t < TimerCount; ++t) {
      char local[12];
      std::snprintf(local, sizeof local, "gpTimer%u", t);
      vorn_Object *timer = member(Comp, local);
      vorn_writeValueU8(timer, "config.irqNumber", TimerIrqs[t], 0);
      if (t == 0)
        vorn_writeValueU8(timer, "config.separateInterrupts", 1, 0);
    }

  for (const char *uart : {"0", "1"}) {
    char name[8], local[12];
    std::snprintf(name, sizeof name, "uart%s", uart);
    std::snprintf(local, sizeof local, "apbuart%s", uart);
    vorn_Object *obj = member(Comp, local);
    vorn_componentAddDelegateIface(Comp, name, obj,
                                   vorn_getInterface(obj, "UartIface", 0));
    vorn_componentAddDelegateProp(Comp, name, obj, "tx");
  }
}

vorn_Object *create(const Variant &V, const char *Name, int32_t Argc,
                    const vorn_CreateArg *Args) {
  Parameters p = readParameters(V, Argc, Args);
  if (!sizesFit(V, Name, p))
    return nullptr;
  vorn_Component *comp = vorn_componentCreate(Name);
  if (!comp)
    return nullptr;
  if (!createMembers(V, comp, Name, p)) {
    vorn_componentDispose(comp);
    return nullptr;
  }
  wire(V, comp, p);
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

void registerClass(const char *ClassName, vorn_ObjectCreateFunc Create) {
  vorn_Class *cls = vorn_registerComponent(ClassName, Create, nullptr);
  if (!cls)
    return;
  void *newCmd = vorn_classGetCmd(cls->Super.Class, "new");
  vorn_classCmdAddParam(newCmd, "ramsize", voCOK_Int, 0,
                        "Size of RAM in bytes");
  vorn_classCmdAddParam(newCmd, "romsize", voCOK_Int, 0,
                        "Size of ROM in bytes");
  vorn_classCmdAddParam(newCmd, "freq", voCOK_Double, 0, "Frequcency in Hz");
}

} // namespace

extern "C" VORN_API void vorn_pluginInit(void) {
  vorn_logWarning(nullptr, "component support is experimental");
  registerClass(Ngmp.ClassName, createNGMP);
  registerClass(Gr740.ClassName, createGR740);
}
