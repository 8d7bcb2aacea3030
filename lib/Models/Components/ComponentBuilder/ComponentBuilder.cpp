//===- ComponentBuilder.cpp - Building a system component from its tables -===//
//
// The steps every system component takes, in the order its tables give.
//
//===----------------------------------------------------------------------===//

#include "ComponentBuilder.h"

#include "vorn/Commands.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"

#include <cstring>

namespace vorn {
namespace components {

namespace {

/// Up to a whole page; a size no page count reaches stays the largest.
uint64_t pageRounded(uint64_t Size) {
  // The last 4095 values below the 64-bit limit would wrap to a small number when 4095 is added
  // and then pass the size check, so they become the largest value instead. Otherwise 0x1001 gives
  // 0x2000, while 0x2000 and 0 stay as they are.
  return Size > ~uint64_t(0) - 4095 ? ~uint64_t(0)
                                    : (Size + 4095) / 4096 * 4096;
}

} // namespace

BoardParameters readParameters(BoardParameters Defaults, int32_t Argc,
                               const vorn_CreateArg *Args) {
  BoardParameters p = Defaults;
  // A null key ends the scan even before Argc, and a null Args leaves the defaults. Unknown keys
  // and non-numeric values are skipped without a message; of two arguments with the same key, the
  // later one wins.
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
  // Defaults are rounded as well. Since sizesFit runs on the result, 0xFFFFF001 becomes
  // 0x100000000 here and is refused there.
  p.RamSize = pageRounded(p.RamSize);
  p.RomSize = pageRounded(p.RomSize);
  return p;
}

bool sizesFit(const char *ClassName, const char *Name,
              const BoardParameters &P) {
  const struct {
    const char *What;
    uint64_t Size;
  } sizes[] = {{"ramsize", P.RamSize}, {"romsize", P.RomSize}};
  for (const auto &s : sizes)
    if (s.Size > MaxMemorySize) {
      vorn_logError(nullptr,
                    "%s %s: %s 0x%llx is too large: the memory takes at "
                    "most 0x%llx bytes",
                    ClassName, Name, s.What, (unsigned long long)s.Size,
                    (unsigned long long)MaxMemorySize);
      return false;
    }
  return true;
}

vorn_Object *ComponentBuilder::member(const char *Local) const {
  return vorn_componentGetObject(Comp, Local);
}

bool ComponentBuilder::loadPlugins(Table<PluginUse> Plugins) const {
  for (const PluginUse &plugin : Plugins) {
    if (vorn_classForName(plugin.Class ? plugin.Class : plugin.LoadName))
      continue;
    int result = vorn_loadPlugin(plugin.LoadName);
    // Results 0 and 1 both count as success. Any other ends the loop, and plug-ins loaded by
    // earlier entries stay loaded.
    if (result != 0 && result != 1) {
      vorn_logError(nullptr, "%s %s: the plug-in %s could not be loaded",
                    ClassName, Name, plugin.LoadName);
      return false;
    }
  }
  return true;
}

bool ComponentBuilder::create(const char *Local, const char *Class,
                              const vorn_CreateArg *Args) const {
  // The name goes in as an argument to "%s", so a percent sign in it is not read as a format.
  if (vorn_createComponentObject(Comp, Class, Args, "%s", Local))
    return true;
  vorn_logError(nullptr, "%s %s: could not create %s-%s of class %s", ClassName,
                Name, Name, Local, Class);
  return false;
}

bool ComponentBuilder::createMembers(Table<Member> Members) const {
  // Stops at the first failure; members created so far still belong to the component until
  // createBoard disposes of it.
  for (const Member &m : Members)
    if (!create(m.Name, m.Class))
      return false;
  return true;
}

void ComponentBuilder::map(const Mapping &M, const BoardParameters &P) const {
  // The markers are swapped for the board's sizes, so a "rom" entry with RomSizeLength and a
  // RomSize of 8192 maps 8192 bytes; a length such as 0x80000 is used as written.
  uint64_t length = M.Length == RomSizeLength   ? P.RomSize
                    : M.Length == RamSizeLength ? P.RamSize
                                                : M.Length;
  vorn_memoryMap(member("mem"), M.Start, length, member(M.Object), 0);
}

void ComponentBuilder::map(Table<Mapping> Mappings,
                           const BoardParameters &P) const {
  for (const Mapping &m : Mappings)
    map(m, P);
}

void ComponentBuilder::connect(Table<Connection> Connections) const {
  for (const Connection &c : Connections)
    vorn_connect(member(c.Source), c.Reference, member(c.Target), c.Interface);
}

void ComponentBuilder::delegate(Table<Delegate> Interfaces,
                                Table<Delegate> Properties) const {
  for (const Delegate &d : Interfaces) {
    // An entry {"uarta", "mec", "UartAIface"} looks up UartAIface on "mec" and publishes it on the
    // component as "uarta".
    vorn_Object *obj = member(d.Object);
    vorn_componentAddDelegateIface(Comp, d.Name, obj,
                                   vorn_getInterface(obj, d.Inner, 0));
  }
  for (const Delegate &d : Properties)
    vorn_componentAddDelegateProp(Comp, d.Name, member(d.Object), d.Inner);
}

vorn_Object *createBoard(const BoardDescription &Board, const char *ClassName,
                         const char *Name, int32_t Argc,
                         const vorn_CreateArg *Args) {
  // Sizes are checked before the component exists, so a refusal has nothing to dispose of.
  BoardParameters p = readParameters(Board.Defaults, Argc, Args);
  if (!sizesFit(ClassName, Name, p))
    return nullptr;
  vorn_Component *comp = vorn_componentCreate(Name);
  if (!comp)
    return nullptr;
  ComponentBuilder builder(comp, ClassName, Name);
  // Plug-ins come first because they register the classes that createMembers asks for; if loading
  // fails, no member is created.
  if (!builder.loadPlugins(Board.Plugins) ||
      !builder.createMembers(Board.Members)) {
    vorn_componentDispose(comp);
    return nullptr;
  }
  // Cpu has to name an entry of Members, and "rom", "ram" and "mem" are fixed names that each
  // board's table has to contain. The sizes written here are the same rounded values that the
  // mappings use.
  vorn_writeValueU64(builder.member(Board.Cpu), "freq", p.Freq, 0);
  vorn_writeValueU64(builder.member("rom"), "size", p.RomSize, 0);
  vorn_writeValueU64(builder.member("ram"), "size", p.RamSize, 0);
  if (Board.Configure)
    Board.Configure(builder);
  builder.map(Board.Mappings, p);
  // Connections wait until all members exist, since they may run both ways, as between "cpu" and
  // "mem".
  builder.connect(Board.Connections);
  builder.delegate(Board.InterfaceDelegates, Board.PropertyDelegates);
  return reinterpret_cast<vorn_Object *>(comp);
}

void registerBoardClass(const char *ClassName, vorn_ObjectCreateFunc Create) {
  vorn_Class *cls = vorn_registerComponent(ClassName, Create, nullptr);
  if (!cls)
    return;
  // The command is taken from the class of the class object, not from cls itself. The parameter
  // names below have to match the strings compared in readParameters, or the argument is ignored
  // and the default stays.
  void *newCmd = vorn_classGetCmd(cls->Super.Class, "new");
  vorn_classCmdAddParam(newCmd, "ramsize", voCOK_Int, 0,
                        "Size of RAM in bytes");
  vorn_classCmdAddParam(newCmd, "romsize", voCOK_Int, 0,
                        "Size of ROM in bytes");
  vorn_classCmdAddParam(newCmd, "freq", voCOK_Double, 0, "Frequcency in Hz");
}

} // namespace components
} // namespace vorn
