//===- TranslatorCommands.cpp - The commands that steer the translator ----===//
//
// Most commands switch one setting of the processor's run time, one of its
// profiling switches or the translation switch itself; a few translate,
// chain, list or print blocks. They act through the processor's
// translation controls; on a processor without a run time the run-time
// settings do nothing.
//
// "translateBlock", "translateFunc" and "disassembleBlockIR" report a bad
// address on the error stream and return 1; the others fail through the
// interpreter. A virtual address that does not translate is refused rather
// than taken as some physical address.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/Commands/SparcCommands.h"
#include "Target/Sparc/SparcCpu.h"
#include "Target/Sparc/SparcTranslationControl.h"

#include "vorn/Commands.h"
#include "vorn/CpuAccess.h"
#include "vorn/Memory/CodeFragment.h"
#include "vorn/Memory/CodeFragmentManager.h"
#include "vorn/Support/OutStream.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace vorn {
namespace sparc {

namespace {

/// The block limit of "translateBlock" without a usable "count".
constexpr unsigned DefaultBlockLimit = 1024;

// Shorthand for the interface through which the commands below translate, chain and disassemble.
vorn_BinaryTranslationControlIface &controls() {
  return translationControlIface();
}

/// Writes \p text to the error stream; the commands that report this way
/// then return 1.
int reportError(const std::string &text) {
  // The flush makes the message appear before the command returns. The fixed result 1 lets a
  // command write "return reportError(...)"; streamAddress and chainBlocksCmd drop it and return
  // their own value.
  OutStream &os = errs();
  os << text;
  os.flush();
  return 1;
}

// The precision is a minimum: hexAddress(0x40, 8) gives "00000040", while a value with more digits
// is printed in full. No "0x" is added. The buffer holds the 16 digits of any 64-bit value.
std::string hexAddress(uint64_t value, int digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*" PRIx64, digits, value);
  return text;
}

/// The block address of the commands that report on the error stream:
/// exactly one of "va" and "pa". False, with the error written, when
/// there is none, both or a virtual address that does not translate.
bool streamAddress(cpu_t *cpu, int argc, const vorn_CmdArg *argv,
                   uint64_t &va, uint64_t &pa) {
  // A null result means that the option was not given, so address 0 remains a valid argument; the
  // tests below look at the pointers and not at the values.
  const vorn_CmdArg *virt = vorn_classCmdGetOption(argc, argv, "va");
  const vorn_CmdArg *phys = vorn_classCmdGetOption(argc, argv, "pa");
  if (!virt && !phys) {
    reportError("nether physical or virtual addresse set\n");
    return false;
  }
  if (virt && phys) {
    reportError("cannot disassemble both physical and virtual address\n");
    return false;
  }
  if (phys) {
    // With a physical address there is no virtual one to go with it, so both outputs get the same
    // number.
    va = pa = uint64_t(phys->Integer);
    return true;
  }
  // Virtual addresses are 32 bits wide. The cast also folds a negative integer into that range:
  // -4096 becomes fffff000.
  va = uint32_t(virt->Integer);
  // A result other than 0 means failure. The callers leave va and pa uninitialized, so they may
  // use them only after this function has returned true.
  if (vorn_cpuTranslateAddress(cpu, va, 0, &pa) != 0) {
    reportError("cannot translate virtual address " + hexAddress(va, 8) +
                "\n");
    return false;
  }
  return true;
}

/// The fragment of this processor at \p pa when it has code, or null.
memory::CodeFragment *translatedFragment(cpu_t *cpu, uint64_t pa) {
  // Three things are needed for a lookup: installed operations, a find operation among them, and a
  // fragment manager for the processor. If one is missing, the block counts as not translated.
  const TranslationRuntime *rt = translationRuntime();
  memory::CodeFragmentManager *cfm = fragmentManager(cpu);
  if (!rt || !rt->findFragment || !cfm)
    return nullptr;
  // The lookup key is the processor's id together with the physical address, so a block translated
  // for another processor id is not asked for.
  memory::CodeFragment *fragment =
      rt->findFragment(cfm, int(cpu->Super.CPUId), pa);
  // A fragment can be known without having code. Such a fragment is treated as absent, which lets
  // translateBlockCmd go on to translate it.
  return fragment && fragment->Code.Data ? fragment : nullptr;
}

/// The installed operations when the processor has a run time.
const TranslationRuntime *runtimeOf(const cpu_t *cpu) {
  // Null covers both a processor without a run time and a missing set of operations. Callers still
  // have to test the single operation they want, because each may be null on its own.
  return cpu->RT ? translationRuntime() : nullptr;
}

// Common path of the setting commands. The result is 0 even when there is no run time or no
// setSetting operation, so a script cannot tell from it whether the setting took effect. The
// address matters only to the autoLog commands; the others pass the default 0.
int switchSetting(vorn_Object *obj, TranslatorSetting setting, bool on,
                  uint64_t pa = 0) {
  cpu_t *cpu = sparcCpu(obj);
  if (const TranslationRuntime *rt = runtimeOf(cpu))
    if (rt->setSetting)
      rt->setSetting(cpu->RT, setting, on, pa);
  return 0;
}

// Selects one of the profiling switches in the processor record; switchProfile maps each value to
// its flag.
enum class Profile { CallTargets, OffPageBranches, OnPageBranches, Jumps,
                     Fallthroughs };

// Writes the flag straight into the processor record, so unlike switchSetting it takes effect
// without a run time as well.
int switchProfile(vorn_Object *obj, Profile profile, bool on) {
  cpu_t *cpu = sparcCpu(obj);
  // There is no default case: a new Profile value needs its own case here, otherwise its commands
  // would return 0 without changing a flag.
  switch (profile) {
  case Profile::CallTargets:
    cpu->ProfileCallTargets = on;
    break;
  case Profile::OffPageBranches:
    cpu->ProfileOffPageBranchTargets = on;
    break;
  case Profile::OnPageBranches:
    cpu->ProfileOnPageBranchTargets = on;
    break;
  case Profile::Jumps:
    cpu->ProfileJmplTargets = on;
    break;
  case Profile::Fallthroughs:
    cpu->ProfileFallthroughs = on;
    break;
  }
  return 0;
}

// Shared by enableStatsCmd and disableStatsCmd, which differ only in the last argument.
int switchStatistic(vorn_Object *obj, void *interp, int argc,
                    const vorn_CmdArg *argv, bool on) {
  const vorn_CmdArg *stat = vorn_classCmdGetOption(argc, argv, "stat");
  // A missing option becomes an empty name instead of a null pointer; whether a name is accepted
  // is decided by setStatistic alone.
  const char *name = stat && stat->String ? stat->String : "";
  cpu_t *cpu = sparcCpu(obj);
  const TranslationRuntime *rt = runtimeOf(cpu);
  // Without a run time the name is not checked at all, so even an unknown one succeeds.
  if (!rt || !rt->setStatistic)
    return 0;
  // False from the operation is taken to mean that it does not know the name.
  if (!rt->setStatistic(cpu->RT, name, on))
    return vorn_raiseCmdError(interp, "Invalid statistics name");
  return 0;
}

} // namespace

int printBlocksCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  cpu_t *cpu = sparcCpu(obj);
  if (const TranslationRuntime *rt = runtimeOf(cpu))
    if (rt->printBlockGraph)
      rt->printBlockGraph(cpu->RT);
  // Runs even when nothing was printed, so that output already waiting on the error stream appears
  // as well.
  errs().flush();
  return 0;
}

int enableTranslationCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  controls().enableBinaryTranslator(obj);
  return 0;
}

int disableTranslationCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  controls().disableBinaryTranslator(obj);
  return 0;
}

// Defines one complete command function per use. The setting is given without its scope, which the
// macro adds, and the command's arguments are ignored.
#define VORN_SETTING_COMMAND(name, setting, on)                                \
  int name(vorn_Object *obj, void *, int, const vorn_CmdArg *) {               \
    return switchSetting(obj, TranslatorSetting::setting, on);                 \
  }

// NoFloatingPoint is a negative setting, so its two commands pass the opposite value: enabling
// floating-point translation sets it to false. FragmentCrc is the one setting in this list without
// a command to switch it off.
VORN_SETTING_COMMAND(enableCfmCrcCmd, FragmentCrc, true)
VORN_SETTING_COMMAND(enableAutoChainCmd, AutoChain, true)
VORN_SETTING_COMMAND(disableAutoChainCmd, AutoChain, false)
VORN_SETTING_COMMAND(enableFloatingPointTranslationCmd, NoFloatingPoint, false)
VORN_SETTING_COMMAND(disableFloatingPointTranslationCmd, NoFloatingPoint, true)
VORN_SETTING_COMMAND(enableBlockEntryLoggingCmd, BlockEntryLogging, true)
VORN_SETTING_COMMAND(disableBlockEntryLoggingCmd, BlockEntryLogging, false)
VORN_SETTING_COMMAND(enableTranslationLoggingCmd, TranslationLogging, true)
VORN_SETTING_COMMAND(disableTranslationLoggingCmd, TranslationLogging, false)
VORN_SETTING_COMMAND(enableHardCodeResetCmd, HardCodeReset, true)
VORN_SETTING_COMMAND(disableHardCodeResetCmd, HardCodeReset, false)
VORN_SETTING_COMMAND(enableDbtValidationCmd, EmitterValidation, true)
VORN_SETTING_COMMAND(disableDbtValidationCmd, EmitterValidation, false)

#undef VORN_SETTING_COMMAND

int translateBlockCmd(vorn_Object *obj, void *, int argc,
                      const vorn_CmdArg *argv) {
  cpu_t *cpu = sparcCpu(obj);
  uint64_t va, pa;
  if (!streamAddress(cpu, argc, argv, va, pa))
    return 1;
  // Read as 64 bits and checked before it is narrowed: 4294967296 would otherwise become a limit
  // of 0. A count that is missing, below 1 or above 4294967295 selects the default of 1024 without
  // an error.
  int64_t count = integerOption(argc, argv, "count", 0);
  unsigned limit = count < 1 || count > int64_t(UINT32_MAX)
                       ? DefaultBlockLimit
                       : unsigned(count);
  // A block translated already stays as it is.
  if (!translatedFragment(cpu, pa))
    controls().translateInstructions(obj, va, pa, limit);
  // Success is judged by looking the block up again, not by a result of the translation call.
  // Without a run time no block can be expected, so the check is skipped and the command returns
  // 0.
  if (cpu->RT && !translatedFragment(cpu, pa))
    return reportError("cannot translate block at physical address " +
                       hexAddress(pa, 9) + "\n");
  return 0;
}

int translateFuncCmd(vorn_Object *obj, void *, int argc,
                     const vorn_CmdArg *argv) {
  cpu_t *cpu = sparcCpu(obj);
  uint64_t va, pa;
  if (!streamAddress(cpu, argc, argv, va, pa))
    return 1;
  // Called even when a block already exists at the address, since that block says nothing about
  // the rest of the function.
  controls().translateFunc(obj, va, pa);
  // Only the block at the entry address is checked; later blocks of the function are not looked
  // at.
  if (cpu->RT && !translatedFragment(cpu, pa))
    return reportError("cannot translate function at physical address " +
                       hexAddress(pa, 9) + "\n");
  return 0;
}

// Takes the same choice of "va" or "pa" as streamAddress, but raises its errors through the
// interpreter, which is why it does not use that helper.
int disassembleBlockCmd(vorn_Object *obj, void *interp, int argc,
                        const vorn_CmdArg *argv) {
  const vorn_CmdArg *va = vorn_classCmdGetOption(argc, argv, "va");
  const vorn_CmdArg *pa = vorn_classCmdGetOption(argc, argv, "pa");
  if (!va && !pa)
    return vorn_raiseCmdError(interp,
                              "Nether physical or virtual address set.");
  if (va && pa)
    return vorn_raiseCmdError(
        interp, "Cannot disassemble both physical and virtual address.");
  cpu_t *cpu = sparcCpu(obj);
  // This is the physical address handed to the disassembler. For "va" the 0 is only a placeholder
  // until the translation below fills it in.
  uint64_t address = pa ? uint64_t(pa->Integer) : 0;
  if (va) {
    uint32_t virt = uint32_t(va->Integer);
    if (vorn_cpuTranslateAddress(cpu, virt, 0, &address) != 0)
      return vorn_raiseCmdError(interp,
                                "Cannot translate virtual address %.8x",
                                unsigned(virt));
  }
  // A null listing is not an error: nothing is printed and the command still returns 0. The text
  // goes to the error stream.
  if (const char *listing = controls().disassembleBlock(obj, address)) {
    OutStream &os = errs();
    os << listing;
    os.flush();
  }
  return 0;
}

int disassembleBlockOptionCmd(vorn_Object *obj, void *interp, int argc,
                              const vorn_CmdArg *argv) {
  const vorn_CmdArg *option = vorn_classCmdGetOption(argc, argv, "option");
  std::string name = option && option->String ? option->String : "";
  using Change = void (memory::CodeFragmentManager::*)();
  // The name is resolved to a member function first and applied last, so an unknown name is
  // reported even on a processor without a fragment manager, and nothing is changed on either
  // error path.
  Change change = nullptr;
  if (name == "alternate-syntax")
    change = &memory::CodeFragmentManager::setAlternateAsmSyntax;
  else if (name == "default-syntax")
    change = &memory::CodeFragmentManager::setDefaultAsmSyntax;
  else if (name == "latency")
    change = &memory::CodeFragmentManager::enableAsmLatency;
  else if (name == "no-latency")
    change = &memory::CodeFragmentManager::disableAsmLatency;
  else
    return vorn_raiseCmdError(interp, "Unknown option name.");
  // The chosen option is stored in the fragment manager, not in the processor record.
  memory::CodeFragmentManager *cfm = fragmentManager(sparcCpu(obj));
  if (!cfm)
    return vorn_raiseCmdError(
        interp, "The processor has no memory space: memAccessL2 is not "
                "connected.");
  (cfm->*change)();
  return 0;
}

int disassembleBlockIRCmd(vorn_Object *obj, void *, int argc,
                          const vorn_CmdArg *argv) {
  uint64_t va, pa;
  return streamAddress(sparcCpu(obj), argc, argv, va, pa) ? 0 : 1;
}

int enableStatsCmd(vorn_Object *obj, void *interp, int argc,
                   const vorn_CmdArg *argv) {
  return switchStatistic(obj, interp, argc, argv, true);
}

int disableStatsCmd(vorn_Object *obj, void *interp, int argc,
                    const vorn_CmdArg *argv) {
  return switchStatistic(obj, interp, argc, argv, false);
}

int chainBlocksCmd(vorn_Object *obj, void *, int argc,
                   const vorn_CmdArg *argv) {
  // Both addresses are passed on as given, without a translation step; a missing one is passed as
  // 0.
  int64_t source = integerOption(argc, argv, "source", 0);
  int64_t target = integerOption(argc, argv, "target", 0);
  const vorn_CmdArg *armArg = vorn_classCmdGetOption(argc, argv, "arm");
  // Without "arm" the not-taken side of the source block is chained.
  std::string arm = armArg && armArg->String ? armArg->String : "nt";
  int taken;
  if (arm == "nt" || arm == "not-taken") {
    taken = 0;
  } else if (arm == "t" || arm == "taken") {
    taken = 1;
  } else {
    // The text goes to the error stream, but the command returns -1 here, the same value as for a
    // failed chaining below, and not the 1 of reportError.
    reportError("unknown arm '" + arm + "' for chaining\n");
    return -1;
  }
  // Any result other than 0 is folded into -1.
  return controls().chainBlocks(obj, uint64_t(source), uint64_t(target),
                                taken) == 0
             ? 0
             : -1;
}

int enableJitTimingCmd(vorn_Object *obj, void *, int argc,
                       const vorn_CmdArg *argv) {
  switchSetting(obj, TranslatorSetting::JitTiming, true);
  const vorn_CmdArg *print = vorn_classCmdGetOption(argc, argv, "print");
  // Per-block timing is added only when "print" is the sole argument and not zero. Leaving it out
  // does not switch off per-block timing that is already on; disableJitTimingCmd does that.
  if (argc == 1 && print && print->Integer != 0)
    switchSetting(obj, TranslatorSetting::PerBlockJitTiming, true);
  return 0;
}

int disableJitTimingCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  // Both settings are cleared, because enableJitTimingCmd may have set both.
  switchSetting(obj, TranslatorSetting::JitTiming, false);
  switchSetting(obj, TranslatorSetting::PerBlockJitTiming, false);
  return 0;
}

int setThresholdCmd(vorn_Object *obj, void *interp, int argc,
                    const vorn_CmdArg *argv) {
  int64_t threshold = integerOption(argc, argv, "threshold", 0);
  // The check comes before the cast to unsigned, which would turn -1 into 4294967295. A missing
  // option gives 0, which passes.
  if (threshold < 0 || threshold > int64_t(UINT32_MAX))
    return vorn_raiseCmdError(interp, "Threshold out of range: %" PRId64,
                              threshold);
  controls().setThreshold(obj, unsigned(threshold));
  // Setting a threshold also switches JIT timing on, and a threshold of 0 does not switch it off
  // again.
  switchSetting(obj, TranslatorSetting::JitTiming, true);
  return 0;
}

// Uses the address parameter of switchSetting. A missing "pa" is passed on as address 0.
int autoLogBlockCmd(vorn_Object *obj, void *, int argc,
                    const vorn_CmdArg *argv) {
  return switchSetting(obj, TranslatorSetting::AutoLogBlock, true,
                       uint64_t(integerOption(argc, argv, "pa", 0)));
}

// Works like autoLogBlockCmd, with the setting for single instructions.
int autoLogInstructionsCmd(vorn_Object *obj, void *, int argc,
                           const vorn_CmdArg *argv) {
  return switchSetting(obj, TranslatorSetting::AutoLogInstructions, true,
                       uint64_t(integerOption(argc, argv, "pa", 0)));
}

// Same pattern as the setting macro, but going through switchProfile, so these commands do not
// depend on a run time.
#define VORN_PROFILE_COMMAND(name, profile, on)                                \
  int name(vorn_Object *obj, void *, int, const vorn_CmdArg *) {               \
    return switchProfile(obj, Profile::profile, on);                           \
  }

// Each profile appears twice, first to switch it on and then to switch it off.
VORN_PROFILE_COMMAND(enableCallTargetProfilingCmd, CallTargets, true)
VORN_PROFILE_COMMAND(enableOffPageBranchProfilingCmd, OffPageBranches, true)
VORN_PROFILE_COMMAND(enableOnPageBranchProfilingCmd, OnPageBranches, true)
VORN_PROFILE_COMMAND(enableIndirectJumpProfilingCmd, Jumps, true)
VORN_PROFILE_COMMAND(enableFallthroughProfilingCmd, Fallthroughs, true)
VORN_PROFILE_COMMAND(disableCallTargetProfilingCmd, CallTargets, false)
VORN_PROFILE_COMMAND(disableOffPageBranchProfilingCmd, OffPageBranches, false)
VORN_PROFILE_COMMAND(disableOnPageBranchProfilingCmd, OnPageBranches, false)
VORN_PROFILE_COMMAND(disableIndirectJumpProfilingCmd, Jumps, false)
VORN_PROFILE_COMMAND(disableFallthroughProfilingCmd, Fallthroughs, false)

#undef VORN_PROFILE_COMMAND

} // namespace sparc
} // namespace vorn
