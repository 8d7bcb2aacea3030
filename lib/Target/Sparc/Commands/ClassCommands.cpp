//===- ClassCommands.cpp - The command table of a SPARC processor class ---===//
//
// Commands are data: name, description, handler and parameters, added in
// this order, the translator's among the others. registerClassCommands adds
// them group by group, each group a table of its own.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/Commands/SparcCommands.h"

#include "vorn/Commands.h"

#include <cinttypes>
#include <cstdio>
#include <initializer_list>
#include <vector>

namespace vorn {
namespace sparc {

namespace {

// Declares the commands of a processor class as tables and adds them to the class, together with
// two small helpers that command handlers share. Each group function passes a list of CommandSpec
// entries to addCommands, which creates a command and then attaches its parameters to the handle
// it got back. registerClassCommands calls the groups in a fixed order. When a command runs, its
// handler looks up its arguments by the parameter names given here, so a name must be changed in
// both places.
struct Param {
  const char *Name;
  // The kind must agree with the member of vorn_CmdArg that the handler reads: integerOption reads
  // Integer, while addCallCmd reads String for its "script".
  vorn_CmdOptionKind Kind;
  // Nonzero means that the user must give the parameter. For an optional one the handler has to
  // supply a value itself, as integerOption does with its last argument.
  int Required;
  const char *Doc;
};

struct CommandSpec {
  // The name is what users type and what their scripts contain, so renaming a command breaks those
  // scripts. Dashed and mixed-case names are both in use.
  const char *Name;
  const char *Doc;
  vorn_ClassCommandFunc Handler;
  // The order here is the order in which parameters are attached; an empty list makes a command
  // without parameters. The vectors live only until addCommands returns, but the strings in them
  // are literals and outlast it.
  std::vector<Param> Params;
};

// The leaf test rests on how SPARC calls work: a call writes its own address to %o7, and a save
// makes that the new window's %i7. A leaf does no save, so its return address is still in %o7.
// With %i7 at 0x40001010, %o7 at 0x40001040 and %pc at 0x40001104 the condition holds, and the
// current function counts as a leaf.
const char *const StacktraceDoc =
    "Print a stacktrace starting at the current PC. The trace follows firstly "
    "the register windows if %i7 points at a call or jmpl addr, %o7 "
    "instruction. After register windows have been followed, the stacktrace "
    "walks through the in memory stack. Note that leaf functions are "
    "detected if %i7 < %o7 <= %pc.";

const char *const FindRootDoc =
    "Scan through the page tables starting with context zero and determine "
    "which page table roots can generate the translation.";

// Describes the form without a script. When "script" is given, genericCallHandler queues that
// script instead of logging the call.
const char *const AddCallDoc =
    "Adds a call at the specific address. The call operation calls a "
    "predefined method which logs that it is invoked.It is primarily useful "
    "for debugging.";

const char *const BlockOptionDoc =
    "Set option for disassembler. Switch between AT&T (default) and Intel "
    "(alternate) syntax. Enable / disable insruction latency in output.";

const char *const BlockOptionParamDoc =
    "Option to set: 'default-syntax', 'alternate-syntax', 'latency', "
    "'no-latency'.";

// Shared by enableStats and disableStats, so that both offer the same names.
const char *const StatParamDoc = "Name of statistics "
                                 "(executed-translated-instructions, "
                                 "executed-translated-blocks)";

const char *const ChainArmDoc =
    "Name of arm in source block (nt/not-taken or t/taken). Defaults to fall "
    "through arm (not-taken)";

// The number of instructions is the "steps" parameter, which addSkipCmd narrows to 32 bits and
// stores as the pattern's parameter.
const char *const AddSkipDoc =
    "Adds a skip operation at the specific address. After this, the given "
    "number of instructions will be skipped.";

/// Adds the commands and their parameters in the order given.
void addCommands(vorn_Class *cls, std::initializer_list<CommandSpec> commands) {
  for (const CommandSpec &c : commands) {
    // The handle returned here is the only link between a command and its parameters, so each
    // command must be created before the inner loop runs.
    void *cmd = vorn_createClassCmd(cls, c.Name, c.Doc, c.Handler);
    for (const Param &p : c.Params)
      vorn_classCmdAddParam(cmd, p.Name, p.Kind, p.Required, p.Doc);
  }
}

/// The guest code listed and assembled in place.
void addCodeCommands(vorn_Class *cls) {
  // Both commands take a virtual or a physical address, and neither is marked required, so the
  // choice between them, and the case where both are left out, falls to the handlers. Only the
  // instruction text of "assemble" must be given.
  addCommands(cls, {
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
  });
}

/// The translated blocks' connectivity, and the translator switched on and
/// off with its block chaining, code checks and floating point.
void addTranslationSwitchCommands(vorn_Class *cls) {
  // None of these commands takes a parameter: each direction of a switch is a command of its own
  // with its own handler, so a new switch needs an entry for each direction it offers.
  addCommands(cls, {
      {"print-blocks", "Show block connectivity", printBlocksCmd, {}},
      {"enableTranslation", "Enable binary translation.",
       enableTranslationCmd, {}},
      {"disableTranslation", "Disable binary translation.",
       disableTranslationCmd, {}},
      {"enable-cfm-crc", "Enable Code Fragment Manger CRCs", enableCfmCrcCmd,
       {}},
      {"enableAutoChain", "Enable binary translation block chaining.",
       enableAutoChainCmd, {}},
      {"disableAutoChain", "Disable binary translation block chaining.",
       disableAutoChainCmd, {}},
      {"enable-floating-point-translation",
       "Enable binary translation of floating point instructions.",
       enableFloatingPointTranslationCmd, {}},
      {"disable-floating-point-translation",
       "Disable binary translation of floating point instructions.",
       disableFloatingPointTranslationCmd, {}},
  });
}

/// Blocks translated, listed and chained by hand, and the translator's
/// statistics.
void addTranslatedBlockCommands(vorn_Class *cls) {
  // Blocks are named by virtual or physical address, both optional, except in "chainBlocks", which
  // needs the physical start addresses of both blocks and takes no virtual ones. Its "arm" selects
  // which exit of the source block is joined to the target; left out, it means the fall-through
  // exit.
  addCommands(cls, {
      {"translateBlock",
       "Translate block.",
       translateBlockCmd,
       {{"va", voCOK_Int, 0, "Virtual address of block"},
        {"pa", voCOK_Int, 0, "Physical address of block"},
        {"count", voCOK_Int, 0, "Number of instructions, omit for automatic."}}},
      {"translateFunc",
       "Translate function.",
       translateFuncCmd,
       {{"va", voCOK_Int, 0, "Virtual address of block"},
        {"pa", voCOK_Int, 0, "Physical address of block"}}},
      {"disassembleBlock",
       "Disassemble binary translated code block.",
       disassembleBlockCmd,
       {{"va", voCOK_Int, 0, "Virtual address of block"},
        {"pa", voCOK_Int, 0, "Physical address of block"}}},
      {"disassembleBlockOption",
       BlockOptionDoc,
       disassembleBlockOptionCmd,
       {{"option", voCOK_String, 1, BlockOptionParamDoc}}},
      {"disassembleBlockIR",
       "Disassemble LLVM IR of translated code block",
       disassembleBlockIRCmd,
       {{"va", voCOK_Int, 0, "Virtual address of block"},
        {"pa", voCOK_Int, 0, "Physical address of block"}}},
      {"enableStats",
       "Enable statistics",
       enableStatsCmd,
       {{"stat", voCOK_String, 1, StatParamDoc}}},
      {"disableStats",
       "Disable statistics",
       disableStatsCmd,
       {{"stat", voCOK_String, 1, StatParamDoc}}},
      {"chainBlocks",
       "Manually chain blocks",
       chainBlocksCmd,
       {{"source", voCOK_Int, 1, "Physical start address of source block."},
        {"target", voCOK_Int, 1, "Physical start address of target block."},
        {"arm", voCOK_String, 0, ChainArmDoc}}},
      {"resetStats", "Reset statistics counters", resetStatsCmd, {}},
  });
}

/// The processor's registers, windows and address translation cache.
void addStateCommands(vorn_Class *cls) {
  // Mostly commands that print; "setPC" and "setReg" are the two that change the processor.
  // Leaving out "npc" gives the usual sequential pair, so setting %pc to 0x40000000 sets %npc to
  // 0x40000004. A caller that wants to stop in a delay slot has to give both.
  addCommands(cls, {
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
  });
}

/// The execution profile, and the traps taken or stopped at.
void addProfilingAndTrapCommands(vorn_Class *cls) {
  // The trap to stop at is given by name, as a string, not by its number. The other commands here
  // are plain switches, apart from "flushProfile", which acts once.
  addCommands(cls, {
      {"enableProfiling", "Enable profiling mode", enableProfilingCmd, {}},
      {"disableProfiling", "Disable profiling mode", disableProfilingCmd, {}},
      {"flushProfile", "Flush profile data", flushProfileCmd, {}},
      {"enableTraps", "Enable traps.", enableTrapsCmd, {}},
      {"disableTraps", "Disable traps.", disableTrapsCmd, {}},
      {"break-on-trap",
       "Break on trap",
       breakOnTrapCmd,
       {{"trap", voCOK_String, 1, "Trap name"}}},
  });
}

/// What the translator logs, times and checks while it works.
void addTranslatorLoggingCommands(vorn_Class *cls) {
  // The pairs named translation-logging and dbt-logging share their handlers, so they are two
  // names for one switch: what "enable-dbt-logging" turns on, "disable-translation-logging" turns
  // off. The two auto-log commands require a physical address, since they concern the block at
  // that address and not the translator as a whole.
  addCommands(cls, {
      {"enable-block-entry-logging", "Enable logging on block entries.",
       enableBlockEntryLoggingCmd, {}},
      {"disable-block-entry-logging", "Disable logging on block entries.",
       disableBlockEntryLoggingCmd, {}},
      {"enable-jit-timing",
       "Enable jit-timing.",
       enableJitTimingCmd,
       {{"print", voCOK_Int, 0, "Enable log-messages"}}},
      {"disable-jit-timing", "Disable jit-timing.", disableJitTimingCmd, {}},
      {"set-binary-translation-threshold",
       "Set number of times a call target must be executed to trigger "
       "translation.",
       setThresholdCmd,
       {{"threshold", voCOK_Int, 1, "Threshold"}}},
      {"enable-translation-logging", "Enable jit-logging.",
       enableTranslationLoggingCmd, {}},
      {"disable-translation-logging", "Disable jit-logging.",
       disableTranslationLoggingCmd, {}},
      {"enable-hard-code-reset", "Enable hard resets of DBT emitter cache.",
       enableHardCodeResetCmd, {}},
      {"disable-hard-code-reset", "Disable hard resets of DBT emitter cache.",
       disableHardCodeResetCmd, {}},
      {"enable-dbt-validation", "Enable validation of emitted machine code.",
       enableDbtValidationCmd, {}},
      {"disable-dbt-validation", "Disable validation of emitted machine code.",
       disableDbtValidationCmd, {}},
      {"enable-dbt-logging", "Enable logging when translating code.",
       enableTranslationLoggingCmd, {}},
      {"disable-dbt-logging", "Disable logging when translating code.",
       disableTranslationLoggingCmd, {}},
      {"auto-log-block",
       "Log translation of block when translating for address",
       autoLogBlockCmd,
       {{"pa", voCOK_Int, 1, "Physical Address"}}},
      {"auto-log-instructions",
       "Log instructions in block with the given address",
       autoLogInstructionsCmd,
       {{"pa", voCOK_Int, 1, "Physical Address"}}},
  });
}

/// Which targets are counted to trigger translation.
void addTranslationTriggerCommands(vorn_Class *cls) {
  // Five kinds of control transfer can be counted, each with an enabling and a disabling command:
  // call targets, branches off the page, branches on the page, indirect jumps and fallthroughs.
  // The execution count at which a call target is translated is set elsewhere, by
  // "set-binary-translation-threshold" in the logging group.
  addCommands(cls, {
      {"enable-call-target-profiling",
       "Enable call target profiling for triggering DBT.",
       enableCallTargetProfilingCmd, {}},
      {"enable-off-page-branch-profiling",
       "Enable profiling of off-page branch targets for triggering DBT.",
       enableOffPageBranchProfilingCmd, {}},
      {"enable-on-page-branch-profiling",
       "Enable profiling of on-page branch targets for triggering DBT.",
       enableOnPageBranchProfilingCmd, {}},
      {"enable-indirect-jump-profiling",
       "Enable profiling of indirect jump targets for triggering DBT.",
       enableIndirectJumpProfilingCmd, {}},
      {"enable-fallthrough-profiling",
       "Enable profiling of fallthroughs for triggering DBT.",
       enableFallthroughProfilingCmd, {}},
      {"disable-call-target-profiling",
       "Disable call target profiling for triggering DBT.",
       disableCallTargetProfilingCmd, {}},
      {"disable-off-page-branch-profiling",
       "Disable profiling of off-page branch targets for triggering DBT.",
       disableOffPageBranchProfilingCmd, {}},
      {"disable-on-page-branch-profiling",
       "Disable profiling of on-page branch targets for triggering DBT.",
       disableOnPageBranchProfilingCmd, {}},
      {"disable-indirect-jump-profiling",
       "Disable profiling of indirect jump targets for triggering DBT.",
       disableIndirectJumpProfilingCmd, {}},
      {"disable-fallthrough-profiling",
       "Dis profiling of fallthroughs for triggering DBT.",
       disableFallthroughProfilingCmd, {}},
  });
}

/// Debugging aids: the stack trace, the page-table root search, operations
/// placed at an address, the wake-up and the check of constant data.
void addDebuggingCommands(vorn_Class *cls) {
  // The three add- commands take only a physical address, because the patterns they install are
  // matched by physical address; a user who knows the virtual one must translate it first. Their
  // handlers are in CallOperations.cpp. "tag" may be left out and is then 0, and "script" is a
  // path, which is kept as text until the call is reached.
  addCommands(cls, {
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
  });
}

} // namespace

// The order of these calls, and the order inside each table, is the order in which the class
// receives its commands. A new group has to be called from here, since nothing else in this file
// runs the group functions.
void registerClassCommands(vorn_Class *cls) {
  addCodeCommands(cls);
  addTranslationSwitchCommands(cls);
  addTranslatedBlockCommands(cls);
  addStateCommands(cls);
  addProfilingAndTrapCommands(cls);
  addTranslatorLoggingCommands(cls);
  addTranslationTriggerCommands(cls);
  addDebuggingCommands(cls);
}

// Pads with zeros to at least the given number of digits and never shortens a longer value:
// hex(0x1000, 9) gives "0x000001000", and hex(0x123456789, 8) gives all nine digits.
std::string hex(uint64_t value, int digits) {
  // A full 64-bit value needs 19 characters: the prefix, 16 digits and the terminator. The buffer
  // has room for widths up to 21 digits; a wider request would be cut short by snprintf.
  char text[24];
  std::snprintf(text, sizeof text, "0x%0*" PRIx64, digits, value);
  return text;
}

int64_t integerOption(int argc, const vorn_CmdArg *argv, const char *name,
                      int64_t absent) {
  const vorn_CmdArg *arg = vorn_classCmdGetOption(argc, argv, name);
  // Only a missing option yields the substitute value; an option given as 0 is returned as 0. A
  // handler that must tell the two apart has to pass a substitute that users cannot mean. The
  // integer member is read without looking at the argument's kind, so the parameter must be
  // declared voCOK_Int.
  return arg ? arg->Integer : absent;
}

} // namespace sparc
} // namespace vorn
