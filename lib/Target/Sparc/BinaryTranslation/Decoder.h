//===- Decoder.h - Instruction words to translator meta records -*- C++ -*-===//
//
// The decoder is generated from the one description of the SPARC forms as
// a decision tree over the opcode fields (op, op2, op3, the condition and
// annul bits, i, opf); it finds the record whose (word & mask) == match,
// which is unique, or none. Records and decoder are constant and pure.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_BINARYTRANSLATION_DECODER_H
#define VORN_TARGET_SPARC_BINARYTRANSLATION_DECODER_H

#include "Target/Sparc/BinaryTranslation/InstructionInfo.h"
#include "Target/Sparc/InstructionForms.h"

#include <cstdint>

namespace emugen {

/// The record of the form that \p word encodes, or null when the
/// translator has no such form. \p pc plays no part.
const InstructionInfo *decode(uint64_t pc, uint32_t word);
/// decode for the ERC32's set ("sparcv7"): null also for the words of the
/// forms that SPARC V7 lacks (the multiplies and divides), which its
/// interpreter makes illegal instructions.
const InstructionInfo *decodeSparcV7(uint64_t pc, uint32_t word);

/// A decoder: decode, or that of one variant's set.
using Decoder = const InstructionInfo *(*)(uint64_t pc, uint32_t word);

/// The record that translates the words of a form of the description:
/// the form's own, that of the form it is split off from for the
/// assembler (add_rr for add_rr_g0), or null for a form left to the
/// interpreter.
const InstructionInfo *recordOfForm(vorn::sparc::FormId form);

} // namespace emugen

#endif
