//===- CallOperations.cpp - "add-call", "add-skip", "add-idle" ------------===//
//
// Each installs a one-word pattern that matches any instruction at one
// physical address; the processor turns it into its pseudo-operation when
// it next decodes that address.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/Commands/CallScripts.h"
#include "Target/Sparc/Commands/MemorySpaceOf.h"
#include "Target/Sparc/Commands/SparcCommands.h"
#include "Target/Sparc/SparcLifecycle.h"

#include "vorn/CodePatterns.h"
#include "vorn/Commands.h"
#include "vorn/Event.h"
#include "vorn/Logging.h"
#include "vorn/Support/ObjectUse.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace vorn {
namespace sparc {

namespace {

// Places call, skip and idle operations at physical addresses and runs the scripts attached to
// calls. addCallCmd stores a script's path and puts its number into the pattern's data; when the
// call is reached, genericCallHandler queues that number and posts an event. The event's handler
// empties the queue and runs each script while an InUseGuard holds the processor and its memory.
constexpr uint64_t WordAddressMask = 0xFFFFFFFFCull;
// With value and mask both zero no instruction bit is compared, so whatever word is at the address
// matches.
const vorn_CodePatternEntry AnyInstruction = {0, 0};

void install(cpu_t *cpu, uint64_t pa, vorn_CodePatternAction action,
             uint32_t parameter, uint64_t callee = 0, void *data = nullptr) {
  vorn_CodePattern p{};
  p.PhysAddrValue = pa;
  // The mask keeps bits 2 to 35, a word address within SPARC's 36-bit physical space.
  p.PhysAddrMask = WordAddressMask;
  p.Action = action;
  p.Callee = callee;
  p.Data = data;
  p.Parameter = parameter;
  p.EntryCount = 1;
  p.Entries = &AnyInstruction;
  codePatternIface().installPattern(cpu, &p);
}

void callScriptEvent(vorn_Event *event) {
  runPendingCallScripts(sparcCpu(event->Obj));
}

/// Marks the processor and its memory in use for the life of the guard:
/// the spaces it is connected to and what they map (the pages it may be
/// executing from), nested spaces included.
class InUseGuard {
public:
  explicit InUseGuard(cpu_t *cpu) {
    mark(&cpu->Super.Super.Super);
    mark(cpu->MemAccessL2.Obj);
    mark(cpu->memory.Obj);
    mark(cpu->Super.memSpace);
  }
  ~InUseGuard() {
    for (vorn_Object *obj : Marked)
      releaseObjectInUse(obj);
  }
  // A copy would release the same objects a second time.
  InUseGuard(const InUseGuard &) = delete;
  InUseGuard &operator=(const InUseGuard &) = delete;

private:
  void mark(vorn_Object *obj) {
    // An object may be reached by several paths, and spaces may map each other. Recording it
    // before its map entries are followed ends such cycles and gives one release for each mark.
    if (!obj || std::find(Marked.begin(), Marked.end(), obj) != Marked.end())
      return;
    markObjectInUse(obj);
    Marked.push_back(obj);
    if (const vorn_MemSpace *ms = memorySpaceOf(obj))
      for (const vorn_MemSpaceMapEntry &e : ms->MapEntries)
        mark(e.Object);
  }
  std::vector<vorn_Object *> Marked;
};

// Numbers start at one. A number outside the list, zero included, makes at() throw, and that is
// logged like any other exception.
void runScript(cpu_t *cpu, uintptr_t number) {
  try {
    const std::string &path = callScripts(cpu).Paths.at(number - 1);
    InUseGuard guard(cpu);
    if (vorn_execCommandFile(path.c_str()) != 0)
      vorn_logError(cpu, "Execution of %s failed", path.c_str());
  } catch (const std::exception &) {
    vorn_logError(cpu, "Exception thrown in callback handler");
  }
}

} // namespace

void genericCallHandler(void *obj, void *data) {
  cpu_t *cpu = sparcCpu(obj);
  if (!data) {
    vorn_logInfo(cpu, "Call handler invoked at %.8x", cpu->pc);
    return;
  }
  CallScripts &scripts = callScripts(cpu);
  scripts.Pending.push_back(uintptr_t(data));
  if (!scripts.EventId)
    scripts.EventId =
        vorn_eventPublish("cpu.callScriptEvent", cpu, callScriptEvent);
  // Only the first entry posts the event: two calls before the boundary share one event, which
  // runs both scripts.
  if (scripts.Pending.size() == 1)
    vorn_eventPostStack(&cpu->Super.Super, scripts.EventId, voSE_Cpu);
}

void runPendingCallScripts(cpu_t *cpu) {
  std::vector<uintptr_t> due;
  // The queue is emptied before any script runs, so a call reached by a script is queued afresh
  // and posts its own event instead of changing the list being walked.
  due.swap(callScripts(cpu).Pending);
  for (uintptr_t number : due)
    runScript(cpu, number);
}

int addCallCmd(vorn_Object *obj, void *, int argc, const vorn_CmdArg *argv) {
  cpu_t *cpu = sparcCpu(obj);
  uint64_t pa = uint64_t(integerOption(argc, argv, "pa", 0));
  const vorn_CmdArg *script = vorn_classCmdGetOption(argc, argv, "script");
  void *data = nullptr;
  if (script && script->String) {
    CallScripts &scripts = callScripts(cpu);
    scripts.Paths.push_back(script->String);
    // The number is the list's size after the append, so the first script gets 1 and null keeps
    // its meaning of no script.
    data = reinterpret_cast<void *>(uintptr_t(scripts.Paths.size()));
  }
  install(cpu, pa, voCPA_Call, 0,
          uint64_t(reinterpret_cast<uintptr_t>(&genericCallHandler)), data);
  return 0;
}

int addSkipCmd(vorn_Object *obj, void *, int argc, const vorn_CmdArg *argv) {
  install(sparcCpu(obj), uint64_t(integerOption(argc, argv, "pa", 0)),
          voCPA_Skip, uint32_t(integerOption(argc, argv, "steps", 0)));
  return 0;
}

int addIdleCmd(vorn_Object *obj, void *, int argc, const vorn_CmdArg *argv) {
  install(sparcCpu(obj), uint64_t(integerOption(argc, argv, "pa", 0)),
          voCPA_Idle, uint32_t(integerOption(argc, argv, "tag", 0)));
  return 0;
}

} // namespace sparc
} // namespace vorn
