//===- DifferentialRun.h - One program, interpreted and translated --------===//
//
// A program runs on a fresh board of the variant under test (RAM from the
// memory plug-in and the processor class linked into the test) in several
// modes: interpreted, translated, and translated with each statistic of
// the translator on, then all of them. The run stops at checkpoints a
// fixed number of steps apart and takes the processor's whole state there
// (every window's registers, icc, %y and the other state registers, the
// FSR and the floating-point registers, pc and npc, the steps, the
// simulated time, the traps and interrupts taken and a hash of the memory
// the program uses); at the end it also keeps that memory. A word the
// program has a debugger write goes into memory after its checkpoint, as
// the GDB server writes it; a program's timer is an event on the
// processor's queue. Every mode must leave what the interpreter leaves, at
// every checkpoint (the memory's hash at about every thousandth step).
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_TARGET_SPARC_DIFFERENTIAL_DIFFERENTIALRUN_H
#define VORN_TESTS_TARGET_SPARC_DIFFERENTIAL_DIFFERENTIALRUN_H

#include "RandomProgram.h"

#include "vorn/Object.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorn {
namespace difftest {

/// The processor class an executable of the tester is built around.
struct VariantUnderTest {
  const char *className; ///< "Leon3"
  sparc::Variant variant;
  vorn_Class *(*registerClass)();
  /// "memAccess" to the memory space as well; else to the processor's
  /// own "MmuMemAccessIface".
  bool connectsMemAccess;
};
/// Defined by the variant's own source of the executable.
const VariantUnderTest &variantUnderTest();

struct RunMode {
  const char *name;
  bool translated;
  /// The statistic switched on, "all" for every one, or null.
  const char *statistic;
};
/// The interpreter first: the others are compared with it.
const std::vector<RunMode> &runModes();

struct MachineState {
  uint32_t globals[8], windows[128], asr[32], fprs[32];
  uint32_t psr, wim, tbr, fsr, pc, npc, errorModeTrap;
  int64_t steps, cycles, idleSteps;
  uint64_t traps, interrupts, memoryHash;
  int state, exitReason;
};

/// The differences of \p b from \p a, named; empty when they are alike.
std::string difference(const MachineState &a, const MachineState &b);

struct RunResult {
  std::vector<MachineState> checkpoints; ///< the last one at the end
  std::vector<uint8_t> memory;           ///< of the program's areas, at the end
  uint64_t generatedBlocks = 0, blockEntries = 0;
  /// What the statistics counted.
  uint64_t countedBlocks = 0, countedInstructions = 0;
  /// The window overflow and underflow traps that translated code raised,
  /// counted where the run was asked to.
  uint64_t translatedOverflows = 0, translatedUnderflows = 0;
};

/// The most steps a run takes.
constexpr uint64_t MaxSteps = 300000;

/// With \p countWindowTraps the trap-entry notification counts the window
/// traps raised in translated code.
RunResult runProgram(const Program &program, const RunMode &mode,
                     bool countWindowTraps = false);

/// What tells \p b from the reference \p a: the first checkpoint that
/// differs and how, or the first memory word; empty when alike.
std::string compareRuns(const RunResult &a, const RunResult &b);

struct Divergence {
  std::string mode;
  std::string what;
};
/// The first mode whose run differs from the interpreter's, or none; with
/// \p only, just that mode is compared. \p generatedBlocks, when given,
/// gains the blocks the translated runs made.
std::optional<Divergence> findDivergence(const Program &program,
                                         const char *only = nullptr,
                                         uint64_t *generatedBlocks = nullptr);

} // namespace difftest
} // namespace vorn

#endif
