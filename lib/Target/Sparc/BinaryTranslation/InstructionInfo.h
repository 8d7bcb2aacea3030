//===- InstructionInfo.h - Meta record of a translatable form ---*- C++ -*-===//
//
// The translator knows an instruction word by the constant record of its
// form: the form's name, its decode key, what kind of transfer it is and
// the emitter that turns it into host code. The records are generated from
// the one description of the SPARC forms (MetaRecords.h) and never written
// at run time; a word without a record is left to the interpreter.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_BINARYTRANSLATION_INSTRUCTIONINFO_H
#define VORN_TARGET_SPARC_BINARYTRANSLATION_INSTRUCTIONINFO_H

#include <cstdint>

namespace emugen {

class Runtime;
struct InstructionState;

/// Appends the host code of the instruction in the state's `instr`.
using EmitFunction = void (*)(Runtime &, InstructionState &);
/// The target of a pc-relative transfer at pc, modulo 2^32; pc 0 gives the
/// displacement in bytes.
using BranchTargetDecodeFunction = uint32_t (*)(uint32_t pc, uint32_t word);

/// Classification bits of InstructionInfo::flags.
enum InstructionInfoFlags : uint32_t {
  II_Branch = 0x1,   ///< delayed transfer: the next word is its delay slot
  II_Indirect = 0x2, ///< the target comes from registers (jmpl)
  II_FloatingPoint = 0x20, ///< FPop, or a load or store of an FP register
  II_Annul = 0x80,         ///< the annul bit is set
  II_Always = 0x100,       ///< always transfers
  II_Never = 0x200,        ///< never transfers
  II_EndsBlock = 0x800,    ///< the block ends right after it (no SPARC form)
  II_Call = 0x1000,        ///< its return point starts a block of its own
};

struct InstructionInfo {
  const char *name; ///< "add_rr", "ba_a", "rdpsr"
  uint32_t match;   ///< the value that (word & mask) equals
  uint32_t mask;
  uint32_t flags; ///< InstructionInfoFlags
  /// emit_ followed by the name; null while that emitter is not written,
  /// which leaves the instruction to the interpreter.
  EmitFunction emit;
  /// branchTargetDecode_ followed by the name for the Bicc forms and call;
  /// null for every other form.
  BranchTargetDecodeFunction branchTargetDecode;
  uint32_t size; ///< bytes; 4 for every SPARC form

  bool has(uint32_t flag) const { return (flags & flag) != 0; }
  bool matches(uint32_t word) const { return (word & mask) == match; }
};

} // namespace emugen

#endif
