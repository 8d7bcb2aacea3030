//===- ClassCommands.cpp - The command table of a SPARC processor class ---===//
//
// Commands are data: name, description, handler and parameters, added in
// this order. The translator's commands take their places in the same
// table once the translator exists.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/Commands/SparcCommands.h"

#include "vorn/Commands.h"

#include <cinttypes>
#include <cstdio>
#include <vector>

namespace vorn {
namespace sparc {

namespace {

struct Param {
  const char *Name;
  vorn_CmdOptionKind Kind;
  int Required;
  const char *Doc;
};

struct CommandSpec {
  const char *Name;
  const char *Doc;
  vorn_ClassCommandFunc Handler;
  std::vector<Param> Params;
};

const char *const StacktraceDoc =
    "Print a stacktrace starting at the current PC. The trace follows firstly "
    "the register windows if %i7 points at a call or jmpl addr, %o7 "
    "instruction. After register windows have been followed, the stacktrace "
    "walks through the in memory stack. Note that leaf functions are "
    "detected if %i7 < %o7 <= %pc.";

const char *const FindRootDoc =
    "Scan through the page tables starting with context zero and determine "
    "which page table roots can generate the translation.";

const char *const AddCallDoc =
    "Adds a call at the specific address. The call operation calls a "
    "predefined method which logs that it is invoked.It is primarily useful "
    "for debugging.";

const char *const AddSkipDoc =
    "Adds a skip operation at the specific address. After this, the given "
    "number of instructions will be skipped.";

} // namespace

void registerClassCommands(vorn_Class *cls) {
  const CommandSpec commands[] = {
      {"disassemble",
       "Disassemble code",
       disassembleCmd,
       {{"va", voCOK_Int, 0, "Virtual address"},
        {"pa", voCOK_Int, 0, "Physical address"},
        {"count", voCOK_Int, 0, "Number of instructions"}}},
      {"assemble",
       "Assemble instruction",
       assembleCmd,
       {{"va", voCOK_Int, 0, "Virtual address"},
        {"pa", voCOK_Int, 0, "Physical address"},
        {"inst", voCOK_String, 1, "Instruction to assemble."}}},
      {"resetStats", "Reset statistics counters", resetStatsCmd, {}},
      {"pstat", "Print CPU stats", pstatCmd, {}},
      {"pregs", "Print registers for CPU", pregsCmd, {}},
      {"pfregs", "Print floating point registers for CPU", pfregsCmd, {}},
      {"setPC",
       "Set PC (and nPC)",
       setPCCmd,
       {{"pc", voCOK_Int, 1, "New %pc"},
        {"npc", voCOK_Int, 0, "New %npc (note if omitted %npc = %pc + 4)"}}},
      {"setReg",
       "Set register",
       setRegCmd,
       {{"reg", voCOK_String, 1, "Register name"},
        {"value", voCOK_Int, 1, "Value"}}},
      {"pwin",
       "Print register window.",
       pwinCmd,
       {{"win", voCOK_Int, 0,
         "Window ID (-1 = default == current window)."}}},
      {"print-atc", "Print ATC for CPU", printAtcCmd, {}},
      {"enableProfiling", "Enable profiling mode", enableProfilingCmd, {}},
      {"disableProfiling", "Disable profiling mode", disableProfilingCmd, {}},
      {"flushProfile", "Flush profile data", flushProfileCmd, {}},
      {"enableTraps", "Enable traps.", enableTrapsCmd, {}},
      {"disableTraps", "Disable traps.", disableTrapsCmd, {}},
      {"break-on-trap",
       "Break on trap",
       breakOnTrapCmd,
       {{"trap", voCOK_String, 1, "Trap name"}}},
      {"stacktrace", StacktraceDoc, stacktraceCmd, {}},
      {"find-page-table-root",
       FindRootDoc,
       findPageTableRootCmd,
       {{"va", voCOK_Int, 1, "Virtual Address"},
        {"pa", voCOK_Int, 0, "Physical Address"}}},
      {"add-call",
       AddCallDoc,
       addCallCmd,
       {{"pa", voCOK_Int, 1, "Physical Address"},
        {"script", voCOK_Path, 0, "Script to run when reaching address"}}},
      {"add-skip",
       AddSkipDoc,
       addSkipCmd,
       {{"pa", voCOK_Int, 1, "Physical Address"},
        {"steps", voCOK_Int, 1, "Steps to skip"}}},
      {"add-idle",
       "Adds an explicit idle operation at the specific address.",
       addIdleCmd,
       {{"pa", voCOK_Int, 1, "Physical Address"},
        {"tag", voCOK_Int, 0, "Tag of idle operation"}}},
      {"wake-up", "Wakes up the processor.", wakeUpCmd, {}},
      {"validate", "Validates constant data.", validateCmd, {}},
  };
  for (const CommandSpec &c : commands) {
    void *cmd = vorn_createClassCmd(cls, c.Name, c.Doc, c.Handler);
    for (const Param &p : c.Params)
      vorn_classCmdAddParam(cmd, p.Name, p.Kind, p.Required, p.Doc);
  }
}

std::string hex(uint64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%0*" PRIx64, digits, value);
  return text;
}

int64_t integerOption(int argc, const vorn_CmdArg *argv, const char *name,
                      int64_t absent) {
  const vorn_CmdArg *arg = vorn_classCmdGetOption(argc, argv, name);
  return arg ? arg->Integer : absent;
}

} // namespace sparc
} // namespace vorn
