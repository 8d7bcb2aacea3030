//===- BlockPage.h - A block's page as its stages read it -------*- C++ -*-===//
//
// A block lies on one 4 KiB page: its scan, its plan and its installation
// decode the page's words, find where its branches go on it and whether
// the translator can emit a word, each in the one way written here.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_BINARYTRANSLATION_BLOCKPAGE_H
#define VORN_TARGET_SPARC_BINARYTRANSLATION_BLOCKPAGE_H

#include "Target/Common/Runtime/Translator.h"
#include "Target/Sparc/BinaryTranslation/Decoder.h"
#include "Target/Sparc/BinaryTranslation/InstructionInfo.h"

#include <cstdint>

namespace emugen {

inline bool samePage(uint64_t a, uint64_t b) { return ((a ^ b) >> 12) == 0; }

/// The target, from the page of \p pa, of the branch \p record: the word
/// \p word at \p at. The decoder adds the displacement to the page
/// offset, so that a target on another page, before or after, keeps its
/// page.
inline uint64_t targetOnPage(uint64_t pa, const InstructionInfo *record,
                             uint64_t at, uint32_t word) {
  return (pa & ~uint64_t(0xfff)) +
         uint64_t(int64_t(int32_t(
             record->branchTargetDecode(uint32_t(at) & 0xfff, word))));
}

/// Whether \p record is a conditional branch whose word gives its target:
/// not a call, nor one that always or never branches.
inline bool conditionalBranch(const InstructionInfo *record) {
  return record->has(II_Branch) && !record->has(II_Call) &&
         !record->has(II_Always) && !record->has(II_Never) &&
         record->branchTargetDecode;
}

/// The record of \p word at \p a by the processor's decoder.
inline const InstructionInfo *decodeWord(const Runtime &rt, uint64_t a,
                                         uint32_t word) {
  return rt.decoder ? rt.decoder(a, word) : decode(a, word);
}

/// Whether the translator emits \p record (null for no form): its emitter
/// is written, and a floating-point form only with those switched on.
inline bool emittable(const Runtime &rt, const InstructionInfo *record) {
  return record && record->emit &&
         !(rt.noFloatingPoint && record->has(II_FloatingPoint));
}

} // namespace emugen

#endif
