//===- InstructionState.h - Emission state of one block ---------*- C++ -*-===//
//
// The block translator owns one state per block and hands it to every
// emitter and target helper. It says which instruction is being emitted,
// where that lies in the block, and what the block's delayed transfer and
// its delay slot are; the target helpers rewrite it for a moment while
// they emit a delay slot. Offsets are bytes from the block start; the low
// 12 bits of blockPa turn them into page offsets.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_BINARYTRANSLATION_INSTRUCTIONSTATE_H
#define VORN_TARGET_SPARC_BINARYTRANSLATION_INSTRUCTIONSTATE_H

#include "Target/Sparc/BinaryTranslation/InstructionInfo.h"

#include <asmjit/core.h>

#include <cstdint>

namespace emugen {

struct InstructionState {
  /// Everything cleared but the block's address; the labels are invalid.
  explicit InstructionState(uint64_t blockPa) : blockPa(blockPa) {}

  uint64_t instrIndex = 0;   ///< index of the instruction being emitted
  uint64_t pcOffset = 0;     ///< its offset
  uint64_t npcOffset = 0;    ///< the offset just past it
  uint64_t branchOffset = 0; ///< offset of the block's delayed transfer
  uint32_t instr = 0;        ///< word being emitted (a delay slot's, meanwhile)
  uint64_t blockPa;          ///< physical address of the first instruction
  /// Page offset of a relative branch's target (a 32-bit value).
  uint64_t branchTarget = 0;
  /// The relative branch's displacement in bytes (a 32-bit value).
  uint64_t branchDisplacement = 0;
  bool hasBranch = false;      ///< the delayed transfer has been met
  bool inDelaySlot = false;    ///< the instruction emitted is a delay slot
  bool delaySlotTaken = false; ///< that delay slot is on the taken path
  bool absoluteBranch = false; ///< the transfer is register-indirect (jmpl)
  const InstructionInfo *info = nullptr;       ///< record of instr
  const InstructionInfo *branchInfo = nullptr; ///< record of the transfer
  uint32_t branchInstr = 0;                    ///< word of the transfer
  /// Record of the word after the transfer; null when it is not part of
  /// the block.
  const InstructionInfo *delaySlotInfo = nullptr;
  uint32_t delaySlotInstr = 0;
  asmjit::Label takenExitLabel;    ///< start of the taken-path exit code
  asmjit::Label notTakenExitLabel; ///< start of the fall-through exit code
};

} // namespace emugen

#endif
