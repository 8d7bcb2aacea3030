//===- MemorySpaceClass.cpp - Class "MemorySpace": records and properties -===//
//
// Registration of the memory space: its create and dispose functions, the
// handler references around accesses (pseudo-references that keep exactly
// the pair they are given), the processor list, the configuration switches,
// the interfaces and the class VTable that processors use for fast calls.
//
//===----------------------------------------------------------------------===//

#include "BreakManager.h"
#include "MemorySpaceInternal.h"

#include "vorn/Commands.h"
#include "vorn/DeviceIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Memory/CodeFragmentManager.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Scheduler.h"
#include "vorn/Snapshot.h"
#include "vorn/Support/EventQueue.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

using namespace vorn;
using memory::asSpace;

namespace {

constexpr uint32_t DefaultProcessorCount = 4;
/// One bit per processor in a page's IR-present mask.
constexpr uint64_t MaxProcessorCount = 64;

/// The break manager made for the space named \p name, or null.
memory::BreakManager *managerFor(const char *name) {
  if (!name)
    return nullptr;
  std::string managerName = std::string(name) + "-breakmanager";
  vorn_Object *manager = vorn_objectForName(managerName.c_str());
  if (!manager || vorn_classForObject(manager) !=
                      vorn_classForName("BreakManager"))
    return nullptr;
  return reinterpret_cast<memory::BreakManager *>(manager);
}

/// Gives every page, and the pre-decode index, room for \p count
/// processors; the state of processors beyond a smaller count goes.
void resizeProcessors(vorn_MemSpace *ms, uint32_t count) {
  // Flushing takes the arrays out of the index, so it works on a copy.
  for (size_t p = count; p < ms->irToPage.size(); ++p) {
    std::vector<Page *> pages;
    for (const auto &entry : ms->irToPage[p])
      pages.push_back(entry.second);
    for (Page *page : pages)
      page->flushAllIR(int(p));
  }
  ms->irToPage.resize(count);
  ms->PseudoOpHandlers.resize(count);
  for (PageTable *table : ms->PageTables) {
    if (!table)
      continue;
    for (unsigned i = 0; i < PageTable::PageCount; ++i) {
      Page *page = table->madePage(i);
      if (!page)
        continue;
      for (size_t p = count; p < page->IRSets.size(); ++p)
        page->flushAllIR(int(p));
      page->IRSets.resize(count);
      for (size_t p = count; p < page->Fragments.size(); ++p)
        ms->CodeFragments->uncountCodeBytes(
            page->clearPageFragments(int(p), *ms->CodeFragments));
      if (page->Fragments.size() > count)
        page->Fragments.resize(count);
    }
  }
  ms->ProcessorCount = count;
}

bool validProcessorCount(vorn_Object *obj, uint64_t count) {
  if (count >= 1 && count <= MaxProcessorCount)
    return true;
  vorn_logConfigError(obj,
                      "processor count %llu is out of range; a memory space "
                      "serves 1 to %llu processors",
                      (unsigned long long)count,
                      (unsigned long long)MaxProcessorCount);
  return false;
}

vorn_Object *createMemSpace(const char *name, int32_t argc,
                            const vorn_CreateArg *args) {
  uint64_t count = DefaultProcessorCount;
  for (int32_t i = 0; i < argc && args; ++i) {
    if (!args[i].Key || std::strcmp(args[i].Key, "processor-count") != 0)
      continue;
    if (!vorn_isDiscrete(args[i].Val)) {
      vorn_logConfigError(nullptr, "processor-count of '%s' is not a number",
                          name ? name : "");
      return nullptr;
    }
    int64_t given = vorn_asInteger(args[i].Val);
    if (given < 1 || !validProcessorCount(nullptr, uint64_t(given)))
      return nullptr;
    count = uint64_t(given);
  }

  auto *ms = new (std::nothrow) vorn_MemSpace();
  if (!ms)
    return nullptr;
  ms->Cpus = vorn_ifaceRefArrayAlloc(16);
  ms->ProcessorCount = uint32_t(count);
  ms->MakeLazyTable = memory::makeLazyTable;
  ms->MakePage = memory::makePage;
  ms->irToPage.resize(count);
  ms->PseudoOpHandlers.resize(count);
  ms->CodeFragments = new (std::nothrow) memory::CodeFragmentManager(ms);
  if (!ms->CodeFragments) {
    vorn_ifaceRefArrayDispose(&ms->Cpus);
    delete ms;
    return nullptr;
  }
  ms->CodeFragments->Trampolines = {&ms->Super, &memory::MemSpacePDCIface};

  // The break manager comes with its class; without the class the space
  // has no break/watch handler until one is connected.
  if (name && vorn_classForName("BreakManager")) {
    std::string managerName = std::string(name) + "-breakmanager";
    // A space made again under a disposed one's name finds its manager.
    vorn_Object *manager = nullptr;
    if (memory::BreakManager *found = managerFor(name))
      manager = &found->Super;
    else
      manager = vorn_createObject("BreakManager", managerName.c_str(), nullptr);
    if (manager) {
      reinterpret_cast<memory::BreakManager *>(manager)->Space = ms;
      ms->BreakWatchHandlers.Obj = manager;
      ms->BreakWatchHandlers.Iface = static_cast<vorn_MemAccessIface *>(
          vorn_getInterface(manager, "MemAccessIface", 0));
    }
  }
  return &ms->Super;
}

void disposeMemSpace(void *obj) {
  vorn_MemSpace *ms = asSpace(obj);
  // The manager outlives the space; it asks no debugger of a space gone.
  vorn_Object *wired = ms->BreakWatchHandlers.Obj;
  for (memory::BreakManager *manager :
       {managerFor(vorn_nameForObject(&ms->Super)),
        wired && vorn_classForObject(wired) == vorn_classForName("BreakManager")
            ? reinterpret_cast<memory::BreakManager *>(wired)
            : nullptr})
    if (manager && manager->Space == ms)
      manager->Space = nullptr;
  memory::forgetMappedObjects(ms);
  // Processors that stay must not run on in the arrays of its pages, nor
  // reach the space itself.
  memory::dropPredecodedState(ms);
  memory::releaseProcessors(ms);
  memory::forgetDeferredDrops(ms);
  for (std::atomic<PageTable *> &table : ms->PageTables)
    delete table.exchange(nullptr);
  vorn_ifaceRefArrayDispose(&ms->Cpus);
  delete ms->CodeFragments;
  delete ms;
}

//===----------------------------------------------------------------------===//
// Properties
//===----------------------------------------------------------------------===//

template <vorn_MemAccessIfaceRef vorn_MemSpace::*Member>
void writeRef(void *obj, vorn_Propval value, int) {
  vorn_MemAccessIfaceRef &ref = asSpace(obj)->*Member;
  if (value.Typ == voTY_IfaceRef) {
    ref.Obj = value.IfaceRef.Obj;
    ref.Iface = static_cast<vorn_MemAccessIface *>(value.IfaceRef.Iface);
  } else if (value.Typ == voTY_Obj && !value.Obj) {
    ref.Obj = nullptr;
    ref.Iface = nullptr;
  }
}

template <vorn_MemAccessIfaceRef vorn_MemSpace::*Member>
vorn_Propval readRef(void *obj, int) {
  const vorn_MemAccessIfaceRef &ref = asSpace(obj)->*Member;
  vorn_Propval value;
  std::memset(&value, 0, sizeof(value));
  value.Typ = voTY_IfaceRef;
  value.IfaceRef.Obj = ref.Obj;
  value.IfaceRef.Iface = ref.Iface;
  return value;
}

void writeTarget(void *obj, vorn_Propval value, int) {
  vorn_MemSpace *ms = asSpace(obj);
  if (value.Typ == voTY_IfaceRef)
    ms->Target = value.IfaceRef;
  else if (value.Typ == voTY_Obj && !value.Obj)
    ms->Target = vorn_IfaceRef{nullptr, nullptr};
}

vorn_Propval readTarget(void *obj, int) {
  vorn_Propval value;
  std::memset(&value, 0, sizeof(value));
  value.Typ = voTY_IfaceRef;
  value.IfaceRef = asSpace(obj)->Target;
  return value;
}

void writeProcessorCount(void *obj, vorn_Propval value, int) {
  vorn_MemSpace *ms = asSpace(obj);
  if (!vorn_isDiscrete(value))
    return;
  int64_t count = vorn_asInteger(value);
  if (count < 1 || !validProcessorCount(&ms->Super, uint64_t(count)))
    return;
  resizeProcessors(ms, uint32_t(count));
}

vorn_Propval readProcessorCount(void *obj, int) {
  return vorn_unsignedPropval(voTY_U32, asSpace(obj)->ProcessorCount);
}

struct RefProperty {
  const char *Name;
  vorn_PropWriter Writer;
  vorn_PropReader Reader;
  const char *Doc;
};

#define VORN_MS_REF(name, member, doc)                                         \
  {name, writeRef<&vorn_MemSpace::member>, readRef<&vorn_MemSpace::member>,    \
   doc}

const RefProperty RefProperties[] = {
    VORN_MS_REF("invalidaccess", InvalidAccess,
                "Invalid memory access interface."),
    VORN_MS_REF("preTransaction", PreTransaction,
                "Pre transaction interface invoked before transaction has "
                "effect."),
    VORN_MS_REF("postTransaction", PostTransaction,
                "Post transaction interface invoked after transaction has "
                "effect."),
    VORN_MS_REF("breakWatchHandlers", BreakWatchHandlers,
                "Break- and watchpoint handlers invoked on break-/watchpoint "
                "hits."),
    VORN_MS_REF("upsetHandlers", UpsetHandlers,
                "Upset handlers invoked on upset (correctable error) memory "
                "access."),
    VORN_MS_REF("faultyHandlers", FaultyHandlers,
                "Faulty handlers invoked on faulty (uncorrectable error) "
                "memory access."),
    VORN_MS_REF("user1Handlers", User1Handlers,
                "User handlers invoked on User1 flagged memory access."),
    VORN_MS_REF("user2Handlers", User2Handlers,
                "User handlers invoked on User2 flagged memory access."),
    VORN_MS_REF("user3Handlers", User3Handlers,
                "User handlers invoked on User3 flagged memory access."),
    VORN_MS_REF("absentHandlers", AbsentHandlers,
                "Absent handlers invoked on accesses to unmapped memory."),
};

#undef VORN_MS_REF

//===----------------------------------------------------------------------===//
// Interfaces
//===----------------------------------------------------------------------===//

void attachDebugger(void *obj, void *debugger, vorn_DebuggerIface *iface) {
  vorn_MemSpace *ms = asSpace(obj);
  ms->Debugger.Obj = debugger;
  ms->Debugger.Iface = iface;
}

void detachDebugger(void *obj) {
  vorn_MemSpace *ms = asSpace(obj);
  ms->Debugger.Obj = nullptr;
  ms->Debugger.Iface = nullptr;
}

MemorySpaceIface SpaceIface = {
    vorn_mapMemorySpaceFlags, vorn_setMemAttr,  vorn_clearMemAttr,
    vorn_getMemAttrs,         vorn_mapNamedMemoryIface, vorn_unmapRange,
    vorn_mapExplicitMemoryIface, vorn_memspaceGetStat};

MemMapEntryIface MapEntryIface = {vorn_getMemoryMapEntries};
vorn_ResetIface SpaceResetIface = {vorn_memspaceReset};
vorn_ObjectIface SpaceObjectIface = {memspaceSerialise, memspaceDeserialise,
                                     nullptr, nullptr, memspacePrint};
vorn_DebuggerAttachIface SpaceDebuggerIface = {attachDebugger,
                                               detachDebugger};
MemVTable SpaceVTable = {&memory::MemSpaceFastAccessIface,
                         &memory::MemSpaceMemoryIface,
                         &memory::MemSpacePDCIface};

event::DeviceLock *deviceLockOf(vorn_Object *ms) {
  return &asSpace(ms)->DeviceLock;
}

} // namespace

void InitMemorySpace() {
  vorn_Class *cls =
      vorn_registerClass("MemorySpace", createMemSpace, disposeMemSpace);
  if (!cls)
    return;

  // The record is not standard-layout (it holds containers), so the field
  // offsets are measured on a record.
  auto probe = std::make_unique<vorn_MemSpace>();
  const vorn_MemSpace &layout = *probe;
  auto at = [&layout](const void *member) {
    return int(static_cast<const char *>(member) -
               reinterpret_cast<const char *>(&layout));
  };

  for (const RefProperty &ref : RefProperties)
    vorn_addPseudoInterfaceReference(cls, ref.Name, "MemAccessIface", 1, 0,
                                     ref.Writer, ref.Reader, nullptr, nullptr,
                                     ref.Doc);
  vorn_addProperty(cls, "cpus", at(&layout.Cpus), voTY_IfaceRefArray, 1,
                   nullptr, nullptr, "");
  vorn_addPseudoInterfaceReference(cls, "target", "vorn::TargetExecutionIface",
                                   1, 0, writeTarget, readTarget, nullptr,
                                   nullptr, "Target execution interface.");
  vorn_addProperty(cls, "config.noRemapping", at(&layout.NoRemapping),
                   voTY_U8, 1, nullptr, nullptr, "");
  vorn_addProperty(cls, "config.processorHasSync",
                   at(&layout.ProcessorHasSync), voTY_U8, 1, nullptr, nullptr,
                   "");
  vorn_addProperty(cls, "config.processorCount", at(&layout.ProcessorCount),
                   voTY_U32, 1, writeProcessorCount, readProcessorCount,
                   "Max number of processors.");

  vorn_addInterface(cls, "MemoryIface", "MemoryIface",
                    &memory::MemSpaceMemoryIface, 0, "");
  vorn_addInterface(cls, "MemAccessIface", "MemAccessIface",
                    &memory::MemSpaceAccessIface, 0, "");
  vorn_addInterface(cls, "ResetIface", "ResetIface", &SpaceResetIface, 0, "");
  vorn_addInterface(cls, "MemorySpaceIface", "vorn::MemorySpaceIface",
                    &SpaceIface, 0, "");
  vorn_setSnapshotCheck(cls, memspaceCheck);
  vorn_addInterface(cls, "PDCIface", "PDCIface", &memory::MemSpacePDCIface, 0,
                    "");
  vorn_addInterface(cls, "ObjectIface", "ObjectIface", &SpaceObjectIface, 0,
                    "");
  vorn_addInterface(cls, "MemMapEntryIface", "MemMapEntryIface",
                    &MapEntryIface, 0, "");
  vorn_addInterface(cls, "DebuggerAttachIface", "vorn::DebuggerAttachIface",
                    &SpaceDebuggerIface, 0, "");
  vorn_qualifyAsMemory(cls);
  vorn_setVTable(cls, &SpaceVTable);

  void *create = vorn_classGetCmd(cls, "new");
  if (!create)
    create = vorn_classGetCmd(cls->Super.Class, "new");
  vorn_classCmdAddParam(create, "processor-count", voCOK_Int, 0,
                        "Number of processors supported by memory space "
                        "(default = 4)");

  event::setDeviceLockLocator(deviceLockOf);
  InitMemorySpaceCommands(cls);
}
