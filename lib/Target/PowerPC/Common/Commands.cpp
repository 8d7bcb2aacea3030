//===- Commands.cpp - Instrumentation and debug commands of the class -----===//
//
// "add-skip", "add-idle" and "add-call" attach an operation to one
// physical instruction address through the processor's code patterns (the
// pre-decoder installs it when it decodes the page); "stacktrace" walks
// the back chain of the embedded ABI's stack frames through the MMU probe.
//
//===----------------------------------------------------------------------===//

#include "Target/PowerPC/Common/PowerPCClass.h"

#include "Target/PowerPC/Common/MemoryPath.h"

#include "vorn/CmdError.h"
#include "vorn/CodePatterns.h"
#include "vorn/Commands.h"
#include "vorn/Logging.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Objsys.h"
#include "vorn/Support/OutStream.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace vorn {
namespace powerpc {

namespace {

/// A pattern word that matches any instruction.
const vorn_CodePatternEntry AnyWord[] = {{0, 0}};
// Spans a 36-bit physical address and leaves out the two lowest bits, which only select a byte
// inside an instruction word.
constexpr uint64_t WordAddressMask = 0xFFFFFFFFCull;

using ScriptList = std::vector<std::string>;

// The list is created on first use and belongs to the processor, which holds it as an untyped
// pointer. disposeCallbackScripts frees it and must cast to the same type.
ScriptList &scripts(cpu_t *cpu) {
  if (!cpu->CallbackScripts)
    cpu->CallbackScripts = new ScriptList();
  return *static_cast<ScriptList *>(cpu->CallbackScripts);
}

// The scan does not stop at a match, so when a parameter is given twice the last one wins. Entries
// without a name are skipped, and null means that the parameter was not given.
const vorn_CmdArg *lastArg(int argc, const vorn_CmdArg *argv,
                           const char *name) {
  const vorn_CmdArg *found = nullptr;
  for (int i = 0; i < argc; ++i)
    if (argv[i].Name && std::strcmp(argv[i].Name, name) == 0)
      found = &argv[i];
  return found;
}

// A missing argument reads as 0 and cannot be told apart from an explicit 0.
int64_t intArg(int argc, const vorn_CmdArg *argv, const char *name) {
  const vorn_CmdArg *a = lastArg(argc, argv, name);
  return a ? a->Integer : 0;
}

void install(vorn_Object *obj, uint64_t pa, uint32_t action, uint64_t callee,
             void *data, uint32_t parameter) {
  vorn_CodePattern p{pa,     WordAddressMask, action, callee,
                     data,   parameter,       1,      AnyWord};
  installPattern(obj, &p);
}

int addSkipCommand(vorn_Object *obj, void *, int argc,
                   const vorn_CmdArg *argv) {
  // The step count is cut to 32 bits, so a value of -1 turns into 0xFFFFFFFF.
  install(obj, uint64_t(intArg(argc, argv, "pa")), voCPA_Skip, 0, nullptr,
          uint32_t(intArg(argc, argv, "steps")));
  return 0;
}

int addIdleCommand(vorn_Object *obj, void *, int argc,
                   const vorn_CmdArg *argv) {
  // The tag is optional and becomes 0 when left out.
  install(obj, uint64_t(intArg(argc, argv, "pa")), voCPA_Idle, 0, nullptr,
          uint32_t(intArg(argc, argv, "tag")));
  return 0;
}

int addCallCommand(vorn_Object *obj, void *, int argc,
                   const vorn_CmdArg *argv) {
  cpu_t *cpu = ppcCpu(obj);
  void *data = nullptr;
  const vorn_CmdArg *script = lastArg(argc, argv, "script");
  if (script && script->String) {
    ScriptList &list = scripts(cpu);
    list.push_back(script->String);
    // Carries the one-based position in the list, not a real pointer: the first script gives 1,
    // which leaves null to mean "no script". Positions stay valid as the list grows, whereas
    // pointers to its strings could dangle after a reallocation.
    data = reinterpret_cast<void *>(uintptr_t(list.size()));
  }
  install(obj, uint64_t(intArg(argc, argv, "pa")), voCPA_Call,
          uint64_t(uintptr_t(&genericCallHandler)), data, 1);
  return 0;
}

/// The word at va through the MMU probe, or false.
bool probeWord(cpu_t *cpu, uint32_t va, uint32_t &word) {
  vorn_MemTransaction mt{};
  mt.Va = mt.Pa = mt.Offset = va;
  mt.Size = 2;
  mt.InitiatorType = voIT_Unknown;
  mt.Flags = 0xC100;
  cpu_memProbe(cpu, &mt);
  // Either sign is enough to give up: no page was supplied, or the access is flagged as failed.
  // word is then left unwritten.
  if (!mt.Page || (mt.Flags & voMT_Failed))
    return false;
  // Takes the aligned word offset within a 4 KB page; va 0x12345677 reads from offset 0x674.
  std::memcpy(&word, static_cast<unsigned char *>(mt.Page) + (va & 0xFFC), 4);
  return true;
}

std::string hex8(uint32_t v) {
  char b[12];
  std::snprintf(b, sizeof b, "0x%.8x", v);
  return b;
}

// Prints the current instruction first and then one line per caller. Only an unreadable pc is
// reported as an error; a later failed probe simply ends the trace, and the command still returns
// 0.
int stackTraceCommand(vorn_Object *obj, void *interp, int,
                      const vorn_CmdArg *) {
  cpu_t *cpu = ppcCpu(obj);
  uint32_t lr = cpu->lr, sp = uint32_t(cpu->gpr[1]), pc = currentPc(cpu);
  uint32_t word = 0;
  if (!probeWord(cpu, pc, word))
    return vorn_raiseCmdError(interp, "Could not read from cpu.pc = %.8x", pc);
  OutStream &os = outs();
  const char *text = vorn_disassembleAuto(cpu, word);
  os << hex8(pc) << " " << hex8(lr) << " " << hex8(sp) << " " << hex8(word)
     << " " << (text ? text : "") << "\n";
  // The limit also ends the walk when the back chain is corrupt or loops.
  for (int frame = 0; frame < 32; ++frame) {
    uint32_t back = 0, saved = 0, call = 0;
    // The word at sp links to the caller's frame, and the return address lies 4 bytes above that
    // frame's start. With sp = 0x1000 holding 0x1020, it is read from 0x1024.
    if (!probeWord(cpu, sp, back) || !probeWord(cpu, back + 4, saved))
      break;
    // A zero slot keeps the previous value, which for the first frame is the LR register.
    if (saved)
      lr = saved;
    // lr points behind the call, so the calling instruction is one word earlier.
    if (!probeWord(cpu, lr - 4, call))
      break;
    text = vorn_disassembleAuto(cpu, call);
    os << hex8(lr) << " " << hex8(back) << " " << hex8(call) << " "
       << (text ? text : "") << "\n";
    sp = back;
  }
  return 0;
}

} // namespace

void genericCallHandler(void *obj, void *data) {
  cpu_t *cpu = ppcCpu(obj);
  vorn_Object *o = objectOf(cpu);
  if (!data) {
    vorn_logInfo(o, "Call handler invoked at %.8x", currentPc(cpu));
    return;
  }
  try {
    // Undoes the one-based encoding made by addCallCommand.
    size_t at = size_t(uintptr_t(data)) - 1;
    ScriptList &list = scripts(cpu);
    // A stale index is thrown into the handler below, so it is logged like other exceptions, none
    // of which leave this callback.
    if (at >= list.size())
      throw 0;
    if (vorn_execCommandFile(list[at].c_str()) != 0)
      vorn_logInfo(o, "Execution of %s failed", list[at].c_str());
  } catch (...) {
    vorn_logInfo(o, "Exception thrown in callback handler");
  }
}

// May be called without a list or twice, since deleting null does nothing and the pointer is
// reset.
void disposeCallbackScripts(cpu_t *cpu) {
  delete static_cast<ScriptList *>(cpu->CallbackScripts);
  cpu->CallbackScripts = nullptr;
}

void addInstrumentationCommands(vorn_Class *cls) {
  // c is reused for each command, so a command's parameters must be added before the next one is
  // created. The 1 or 0 after the kind marks a parameter as required or optional, and the handlers
  // rely on it: "script" and "tag" may be absent, "pa" may not.
  void *c = vorn_createClassCmd(
      cls, "add-call",
      "Adds a call at the specific address. The call operation calls a "
      "predefined method which logs that it is invoked.It is primarily useful "
      "for debugging.",
      addCallCommand);
  vorn_classCmdAddParam(c, "pa", voCOK_Int, 1, "Physical Address");
  vorn_classCmdAddParam(c, "script", voCOK_Path, 0,
                        "Script to run when reaching address");
  c = vorn_createClassCmd(
      cls, "add-skip",
      "Adds a skip operation at the specific address. After this, the given "
      "number of instructions will be skipped.",
      addSkipCommand);
  vorn_classCmdAddParam(c, "pa", voCOK_Int, 1, "Physical Address");
  vorn_classCmdAddParam(c, "steps", voCOK_Int, 1, "Steps to skip");
  c = vorn_createClassCmd(
      cls, "add-idle",
      "Adds an explicit idle operation at the specific address.",
      addIdleCommand);
  vorn_classCmdAddParam(c, "pa", voCOK_Int, 1, "Physical Address");
  vorn_classCmdAddParam(c, "tag", voCOK_Int, 0, "Tag of idle operation");
  vorn_createClassCmd(cls, "stacktrace", "ABI stack trace", stackTraceCommand);
}

} // namespace powerpc
} // namespace vorn
