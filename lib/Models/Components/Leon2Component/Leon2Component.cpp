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

const char *const Plugins[] = {"Leon2", "Leon2SoC", "Memory"};

struct Member {
  const char *Name;
  const char *Class;
};

// Creation order: the processor first, so that it is every other member's
// time source.
const Member Members[] = {{"cpu", "Leon2"},
                          {"leon2soc", "Leon2SoC"},
                          {"mem", "MemorySpace"},
                          {"rom", "Rom"},
                          {"ram", "Ram"}};

enum : uint64_t { RomSizeLength = ~uint64_t(0), RamSizeLength = ~uint64_t(1) };

struct Mapping {
  uint64_t Start;
  uint64_t Length; ///< or one of the size markers above
  const char *Object;
};

const Mapping Mappings[] = {{0x00000000, RomSizeLength, "rom"},
                            {0x40000000, RamSizeLength, "ram"},
                            {0x80000000, 0x2000, "leon2soc"}};

struct Connection {
  const char *Source;
  const char *Reference;
  const char *Target;
  const char *Interface;
};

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

struct Delegate {
  const char *Name;
  const char *Object;
  const char *Inner;
};

const Delegate InterfaceDelegates[] = {{"uarta", "leon2soc", "UartAIface"},
                                       {"uartb", "leon2soc", "UartBIface"}};
const Delegate PropertyDelegates[] = {{"uarta", "leon2soc", "uarta"},
                                      {"uartb", "leon2soc", "uartb"}};

struct Parameters {
  uint64_t RamSize = 0x800000;
  uint64_t RomSize = 8192;
  uint64_t Freq = 50000000;
};

uint64_t pageRounded(uint64_t Size) { return (Size + 4095) / 4096 * 4096; }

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
bool createMembers(vorn_Component *Comp, const char *ClassName,
                   const char *Name) {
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
  vorn_writeValueU64(member(Comp, "cpu"), "freq", P.Freq, 0);
  vorn_writeValueU64(member(Comp, "rom"), "size", P.RomSize, 0);
  vorn_writeValueU64(member(Comp, "ram"), "size", P.RamSize, 0);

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

vorn_Object *createSystem(const char *ClassName, const char *Name,
                          int32_t Argc, const vorn_CreateArg *Args) {
  vorn_Component *comp = vorn_componentCreate(Name);
  if (!comp)
    return nullptr;
  if (!createMembers(comp, ClassName, Name)) {
    vorn_componentDispose(comp);
    return nullptr;
  }
  wire(comp, readParameters(Argc, Args));
  return reinterpret_cast<vorn_Object *>(comp);
}

vorn_Object *createLEON2(const char *Name, int32_t Argc,
                         const vorn_CreateArg *Args) {
  return createSystem("leon2-component", Name, Argc, Args);
}

vorn_Object *createAT697E(const char *Name, int32_t Argc,
                          const vorn_CreateArg *Args) {
  return createSystem("at697e-component", Name, Argc, Args);
}

vorn_Object *createAT697F(const char *Name, int32_t Argc,
                          const vorn_CreateArg *Args) {
  return createSystem("at697f-component", Name, Argc, Args);
}

struct ComponentClass {
  const char *Name;
  vorn_Object *(*Create)(const char *, int32_t, const vorn_CreateArg *);
};

const ComponentClass Classes[] = {{"leon2-component", createLEON2},
                                  {"at697e-component", createAT697E},
                                  {"at697f-component", createAT697F}};

} // namespace

extern "C" VORN_API void vorn_pluginInit(void) {
  vorn_logWarning(nullptr, "component support is experimental");
  for (const ComponentClass &c : Classes) {
    vorn_Class *cls = vorn_registerComponent(c.Name, c.Create, nullptr);
    if (!cls)
      continue;
    void *newCmd = vorn_classGetCmd(cls->Super.Class, "new");
    vorn_classCmdAddParam(newCmd, "ramsize", voCOK_Int, 0,
                          "Size of RAM in bytes");
    vorn_classCmdAddParam(newCmd, "romsize", voCOK_Int, 0,
                          "Size of ROM in bytes");
    vorn_classCmdAddParam(newCmd, "freq", voCOK_Double, 0,
                          "Frequcency in Hz");
  }
}
