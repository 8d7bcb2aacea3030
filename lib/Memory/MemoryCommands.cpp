//===- MemoryCommands.cpp - Global commands of the memory plug-in ---------===//
//
// "memory-map" (alias "map") maps an object, or an explicit interface of
// one, into a memory space; "memory-ir-dump" lists the pre-decoded entries
// of a processor over a range of words. Both reach the memory space through
// its interfaces, so any object that is not a memory space is refused
// before anything is touched. The commands register when the plug-in is
// loaded.
//
//===----------------------------------------------------------------------===//

#include "MemorySpaceInternal.h"

#include "vorn/CmdError.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/NamedArgs.h"
#include "vorn/Support/OutStream.h"

#include <cinttypes>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace vorn;

namespace {

using Named = std::map<std::string, vorn_CmdArg>;
using Positional = std::vector<vorn_CmdArg>;

/// The memory space given as "memspace", or null after raising the error.
vorn_MemSpace *spaceOption(cl::Interpreter *interp, const Named &named,
                           const MemorySpaceIface **iface) {
  const vorn_CmdArg *arg = cl::findArg(named, "memspace");
  vorn_Object *obj = arg ? arg->Obj : nullptr;
  vorn_Class *spaceClass = vorn_classForName("MemorySpace");
  if (!obj || !spaceClass || vorn_classForObject(obj) != spaceClass) {
    vorn_raiseCmdError(interp, "'%s' is not a memory space",
                       obj && obj->Name ? obj->Name : "");
    return nullptr;
  }
  if (iface)
    *iface = static_cast<const MemorySpaceIface *>(
        vorn_getInterface(obj, "MemorySpaceIface", 0));
  return reinterpret_cast<vorn_MemSpace *>(obj);
}

/// False, with the error raised, when [addr, addr + length) overlaps a
/// mapping of \p ms: a command never hides part of a mapped device.
bool rangeIsFree(cl::Interpreter *interp, vorn_MemSpace *ms, uint64_t addr,
                 uint64_t length) {
  for (const vorn_MemSpaceMapEntry &e : ms->MapEntries) {
    bool overlaps = length && e.Length && addr <= e.Base + (e.Length - 1) &&
                    e.Base <= addr + (length - 1);
    if (!overlaps)
      continue;
    vorn_raiseCmdError(interp,
                       "cannot map 0x%" PRIx64 " - 0x%" PRIx64
                       ": it overlaps '%s' at 0x%" PRIx64 " - 0x%" PRIx64,
                       addr, addr + length - 1,
                       e.Object && e.Object->Name ? e.Object->Name : "",
                       e.Base, e.Base + e.Length - 1);
    return false;
  }
  return true;
}

/// False, with the error raised, when \p length exceeds the "size" of a
/// device that has one: the rest of the range would reach past its storage.
bool fitsDevice(cl::Interpreter *interp, vorn_Object *obj, uint64_t length) {
  if (!obj || !vorn_objectHasProp(obj, "size"))
    return true;
  vorn_Type kind = vorn_getPropType(obj, "size");
  if (kind != voTY_U64 && kind != voTY_U32 && kind != voTY_I64 &&
      kind != voTY_I32)
    return true;
  uint64_t size = vorn_getValueUnsigned(obj, "size", 0);
  if (length <= size)
    return true;
  vorn_raiseCmdError(interp,
                     "cannot map 0x%" PRIx64 " bytes of '%s': it has only "
                     "0x%" PRIx64 " bytes",
                     length, obj->Name ? obj->Name : "", size);
  return false;
}

int memoryMap(cl::Interpreter *interp, const Named &named, const Positional &) {
  const vorn_CmdArg *object = cl::findArg(named, "object");
  const vorn_CmdArg *iface = cl::findArg(named, "iface");
  if (!(object && object->Obj) && !(iface && iface->Iface.Obj)) {
    errs() << "no object or interface given\n";
    return -1;
  }
  const MemorySpaceIface *space = nullptr;
  vorn_MemSpace *ms = spaceOption(interp, named, &space);
  if (!ms || !space)
    return -1;
  uint64_t addr = uint64_t(cl::integerOr(named, "addr", 0));
  uint64_t length = uint64_t(cl::integerOr(named, "length", 0));
  uint32_t flags = cl::integerOr(named, "cacheable", 0) ? voMT_Cacheable : 0;
  vorn_Object *target = object && object->Obj ? object->Obj : iface->Iface.Obj;
  if (!rangeIsFree(interp, ms, addr, length) ||
      !fitsDevice(interp, target, length))
    return -1;
  int result;
  if (object && object->Obj)
    result = space->mapMemorySpaceFlags(ms, addr, length, object->Obj, flags);
  else
    result = space->mapExplicitMemoryIface(
        ms, addr, length, iface->Iface.Obj,
        static_cast<vorn_MemAccessIface *>(iface->Iface.Iface), flags);
  return result ? -1 : 0;
}

/// The label of a pseudo-operation entry, and whether the line shows the
/// handler value before it.
struct Label {
  PseudoOpKind Kind;
  const char *Text;
  bool ShowsHandler;
};

const Label Labels[] = {
    {PseudoEop, ": end-of-page ", false},
    {PseudoRebindPc, ": rebind-pc ", false},
    {PseudoRebindNpc, ": rebind-npc ", false},
    {PseudoAttribCheck, ": attrib-check ", false},
    {PseudoProfile, ": profile ", true},
    {PseudoIdle, ": idle ", true},
    {PseudoSkip, ": skip ", true},
    {PseudoCall, ": call ", true},
    {PseudoSkipAndCall, ": call-and-skip ", true},
};

std::string hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%" PRIx64, value);
  return text;
}

int memoryIrDump(cl::Interpreter *interp, const Named &named,
                 const Positional &) {
  vorn_MemSpace *ms = spaceOption(interp, named, nullptr);
  if (!ms)
    return -1;
  uint64_t addr = uint64_t(cl::integerOr(named, "addr", 0));
  int64_t count = cl::integerOr(named, "count", 1);
  int64_t cpu = cl::integerOr(named, "cpu", 0);
  if (cpu < 0 || uint64_t(cpu) >= ms->ProcessorCount)
    return vorn_raiseCmdError(interp,
                              "processor %" PRId64 " is not one of the %u "
                              "processors of memory space '%s'",
                              cpu, ms->ProcessorCount, ms->Super.Name);
  OutStream &os = outs();
  const uint64_t *h = ms->PseudoOpHandlers[size_t(cpu)].data();
  for (int64_t i = 0; i < count; ++i) {
    uint64_t word = addr + uint64_t(i) * 4;
    Page *page = ms->pageFor(word);
    if (!page || size_t(cpu) >= page->IRSets.size())
      continue;
    const ext_ir_t &e = page->allocIR(int(cpu), 0)[(word >> 2) & 0x3ff];
    uint64_t target = e.inst.target;
    std::string line = hex(word) + ": " + hex(reinterpret_cast<uintptr_t>(&e));
    if (target == h[PseudoUnknown]) {
      line += ": unknown, " + hex(e.inst.params);
    } else if (target == h[PseudoTrampoline]) {
      line += ": trampoline, " + hex(e.inst.params) + ", " + hex(e.extpar);
    } else {
      const Label *label = nullptr;
      for (const Label &l : Labels)
        if (target == h[l.Kind]) {
          label = &l;
          break;
        }
      if (label && label->ShowsHandler)
        line += "/" + hex(target) + label->Text + hex(e.inst.params);
      else if (label)
        line += label->Text + hex(e.inst.params);
      else
        line += ": instr " + hex(target) + ", " + hex(e.inst.params);
    }
    os << line << "\n";
  }
  return 0;
}

cl::Command MemoryMapCommand(
    "memory-map",
    {cl::Option("addr", voCOK_Int, true, "", "", false),
     cl::Option("length", voCOK_Int, true, "", "", false),
     cl::Option("memspace", voCOK_Obj, true, "", "", false),
     cl::Option("object", voCOK_Obj, false, "", "", false),
     cl::Option("iface", voCOK_Iface, false, "", "", false),
     cl::Option("cacheable", voCOK_Int, false, "", "", false)},
    memoryMap,
    "Maps object in a memory space. An object can be either given with the\n"
    "object argument in which case the default memory access interface of\n"
    "MemAccessIface will be used. If 'iface' is specified instead, an "
    "explicit\n"
    "memory access interface can be provided. This is usefulf for devices "
    "that\n"
    "multiple memory ranges to map.",
    {"map"}, {});

cl::Command MemoryIrDumpCommand(
    "memory-ir-dump",
    {cl::Option("memspace", voCOK_Obj, true, "", "", false),
     cl::Option("addr", voCOK_Int, true, "", "", false),
     cl::Option("count", voCOK_Int, false, "", "", false),
     cl::Option("cpu", voCOK_Int, false, "", "", false)},
    memoryIrDump, "Dumps IR to stdout", {}, {});

} // namespace
