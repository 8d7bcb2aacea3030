//===- SparcTranslationControl.h - The translator's controls --*- C++ -*-===//
//
// Every SPARC processor publishes the translation control record and owns
// one translation run time (RT). The switch and the threshold live in the
// processor record. Everything else reaches the run time, or the code
// fragments that the run time puts into the memory space's fragment
// manager, through one record of operations (TranslationRuntime) that the
// translator installs once when its plug-in starts, with the fragment code
// it links. Until it does, or for a processor without a run time, the
// controls keep their results and do nothing: no fragment exists then, so
// chaining reports -1, a listing is null and clearing drops nothing.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SPARCTRANSLATIONCONTROL_H
#define VORN_TARGET_SPARC_SPARCTRANSLATIONCONTROL_H

#include "Target/Sparc/SparcCpu.h"

#include "vorn/BinaryTranslationIface.h"

#include <cstdint>
#include <string>

namespace vorn {
namespace memory {
class CodeFragment;
class CodeFragmentManager;
} // namespace memory

namespace sparc {

/// The run time's switches that the processor's commands set.
enum class TranslatorSetting {
  AutoChain,          ///< exits of new blocks are linked to their targets
  NoFloatingPoint,    ///< floating-point instructions stay interpreted
  FragmentCrc,        ///< new fragments get a CRC of their code
  BlockEntryLogging,  ///< translated code traces its block entries and exits
  JitTiming,          ///< translation time is accumulated
  PerBlockJitTiming,  ///< and printed for every block
  TranslationLogging, ///< translation traces what it does
  HardCodeReset,      ///< the code holder frees its memory between blocks
  EmitterValidation,  ///< the assembler validates every instruction
  AutoLogBlock,       ///< the block at an address is traced (see setSetting)
  AutoLogInstructions ///< so are the instructions of that block
};

/// What the translator gives the processor model. Every member may be
/// null; an operation with a run time argument is called only with the
/// processor's non-null RT.
struct TranslationRuntime {
  /// A new run time for \p cpu (stored in RT), or null.
  void *(*create)(cpu_t *cpu);
  void (*dispose)(void *rt);
  /// The processor's "memAccessL2" changed: the reference and the fragment
  /// manager of its memory space (null when it is not a memory space).
  void (*connectMemory)(void *rt, vorn_MemAccessIfaceRef memAccess,
                        memory::CodeFragmentManager *fragments);
  /// Translates up to \p count instructions at (va, pa).
  void (*translate)(void *rt, uint64_t va, uint64_t pa, unsigned count);
  /// Translates the function at (va, pa).
  void (*translateFunc)(void *rt, uint64_t va, uint64_t pa);
  /// Counting of executed translated instructions or blocks on or off.
  void (*setCounting)(void *rt, vorn_BTStatID stat, bool on);

  // The fragments of processor \p cpu in a fragment manager.
  memory::CodeFragment *(*findFragment)(memory::CodeFragmentManager *cfm,
                                        int cpu, uint64_t pa);
  /// Patches the taken or the not-taken exit of \p source to \p target.
  void (*patchExit)(memory::CodeFragmentManager *cfm,
                    memory::CodeFragment *source, memory::CodeFragment *target,
                    bool taken);
  void (*removeFragment)(memory::CodeFragmentManager *cfm, int cpu,
                         uint64_t pa);
  void (*clearPageFragments)(memory::CodeFragmentManager *cfm, int cpu,
                             uint64_t pa);
  /// The host listing of the fragment at \p pa; false when there is none.
  bool (*disassemble)(memory::CodeFragmentManager *cfm, int cpu, uint64_t pa,
                      std::string &listing);

  /// Switches \p setting; \p pa is the physical address of the two
  /// automatic logging settings and is not used by the others.
  void (*setSetting)(void *rt, TranslatorSetting setting, bool on,
                     uint64_t pa);
  /// Switches the statistic \p name; false, with nothing changed, when
  /// there is no statistic of that name.
  bool (*setStatistic)(void *rt, const char *name, bool on);
  /// Writes the processor's translated blocks and their links to the error
  /// stream.
  void (*printBlockGraph)(void *rt);
  /// The time spent translating while JIT timing was on, in nanoseconds.
  uint64_t (*translationTime)(void *rt);
  void (*clearTranslationTime)(void *rt);
};

/// Installs the translator's operations (null removes them). Processors
/// made before keep running without a run time.
void setTranslationRuntime(const TranslationRuntime *runtime);
/// The installed operations, or null.
const TranslationRuntime *translationRuntime();

/// The record shared by every processor of the plug-in.
vorn_BinaryTranslationControlIface &translationControlIface();

// The processor's side of its run time's life.

/// Gives a new processor its run time, when a translator is installed.
void createTranslationRuntime(cpu_t *cpu);
void disposeTranslationRuntime(cpu_t *cpu);
/// After "memAccessL2" changed: the memory space's fragment manager sends
/// unchained exits to __emu__exit_bt_mode, and the run time learns the
/// reference and the manager.
void connectTranslationMemory(cpu_t *cpu);

/// The processor's accumulated translation time in nanoseconds (0 without a
/// run time), and its clearing.
uint64_t translationTime(cpu_t *cpu);
void clearTranslationTime(cpu_t *cpu);

/// The fragment manager of the memory space at "memAccessL2", or null.
memory::CodeFragmentManager *fragmentManager(cpu_t *cpu);

// What the processor's execution interface asks of the run time.

/// Translates the function at (va, pa) when there is a run time.
void translateFunction(cpu_t *cpu, uint64_t va, uint64_t pa);
/// A block counter reached the threshold: the block at \p address
/// (virtual and physical alike) is translated, up to 1024 instructions.
void blockCounterOverflow(void *obj, uint64_t address);
/// Drops this processor's fragments on the page of \p pa.
void dropPageFragments(cpu_t *cpu, uint64_t pa);

} // namespace sparc
} // namespace vorn

#endif
