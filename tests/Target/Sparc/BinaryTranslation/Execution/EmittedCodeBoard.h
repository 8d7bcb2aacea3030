//===- EmittedCodeBoard.h - Host code made by the translator, run ---------===//
//
// The LEON5 board of the translated-code tests with the translator
// installed, so that the processor owns a Runtime. A test emits host code
// through that Runtime (the target helpers, the exits, a block of records
// that it supplies with emitters of its own), finishes it as block
// translation does and runs it through the entry stub, as the trampoline
// would, with the pc page of the block.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_TARGET_SPARC_BINARYTRANSLATION_EXECUTION_EMITTEDCODEBOARD_H
#define VORN_TESTS_TARGET_SPARC_BINARYTRANSLATION_EXECUTION_EMITTEDCODEBOARD_H

#include "Target/Sparc/TranslatedCode/TranslatedCodeBoard.h"

#include "Target/Common/Runtime/Translator.h"
#include "Target/Sparc/BinaryTranslation/InstructionInfo.h"
#include "Target/Sparc/BinaryTranslation/InstructionState.h"
#include "vorn/Memory/CodeFragment.h"

#include <cstdint>
#include <vector>

namespace vorn {
namespace bttest {

using translatedtest::CodePage;
using translatedtest::RamBase;

/// One instruction of a hand-made block: its word and the record whose
/// emitter translates it.
struct Instr {
  uint32_t Word;
  const emugen::InstructionInfo *Record;
};

/// What a run of translated code left: its result, or the trap it took.
struct Outcome {
  uint32_t Result = 0;
  uint32_t Trap = 0;   ///< tt, 0 for none
  uint32_t TrapPc = 0; ///< %l1 and %l2 of the trap window
  uint32_t TrapNpc = 0;
  uint32_t TrapPsr = 0; ///< the PSR the trap entry left, icc included
  int Left = 0;         ///< the run loop code of a long jump out, 0 for none
};

class EmittedCodeBoard : public translatedtest::TranslatedCodeBoard {
protected:
  void SetUp() override;

  /// A new block at physical (and virtual) address \p pa.
  emugen::InstructionState begin(uint32_t pa);
  /// Emits the block \p instrs as block translation does: prologue,
  /// instructions, the exit after the last one when no transfer ended it.
  void emitBlock(emugen::InstructionState &state,
                 const std::vector<Instr> &instrs);
  /// Binds the exit slots and copies the code into executable memory.
  uint8_t *finish();
  /// Runs \p code through the entry stub with pc's page in pcBaseReg.
  Outcome run(uint8_t *code);
  /// Emits mov eax, 0 and the jump to the exit routine.
  void emitExit();
  /// Installs as the translated code of \p pa a stand-in block that sets
  /// %g<\p global> to 7, writes pc := pa and npc := pa + 4 and exits.
  void installStandIn(uint32_t pa, unsigned global);
  /// The word of \p text by the processor's assembler.
  uint32_t assemble(const char *text);
  /// Translates the code at CodePage as the translator makes a block; its
  /// fragment, or null (and a failure) when no block was made.
  memory::CodeFragment *translatedBlock();
  /// Runs \p f from CodePage with \p steps counted and the next event at
  /// \p nextEvent.
  Outcome runBlock(memory::CodeFragment *f, int64_t steps, int64_t nextEvent);
  /// Translates \p words at CodePage, ended by an untranslatable word, as
  /// the translator makes a block, and runs it from CodePage with \p steps
  /// counted and the next event far.
  Outcome runTranslated(const std::vector<uint32_t> &words, int64_t steps = 0);

  emugen::Runtime *Rt = nullptr;
};

/// The emitters of the hand-made blocks: g1 += 1; the trap 10; a
/// conditional transfer taken when g2 is not 0 (taken only or not taken
/// only for the forms that always or never transfer).
void emitIncrementG1(emugen::Runtime &rt, emugen::InstructionState &state);
void emitTrap10(emugen::Runtime &rt, emugen::InstructionState &state);
void emitBranchOnG2(emugen::Runtime &rt, emugen::InstructionState &state);

/// The record of \p word's form with \p emit as its emitter.
emugen::InstructionInfo recordWith(uint32_t word, emugen::EmitFunction emit);

} // namespace bttest
} // namespace vorn

#endif
