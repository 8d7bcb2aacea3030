//===- PreDecoder.h - SPARC words to pre-decoded slots --------------------===//
//
// A slot names the handler of its word's instruction form and carries the
// word itself as the handler's operand. Each variant's interpreter hands
// out its own handler numbers; the decoder takes them from the variant's
// HandlerTable and the form from the variant's instruction set, so that
// decoding is one bucket lookup and, for branches, the on-page test.
// Words that match no form of the variant get the illegal-instruction
// handler; they trap only when executed.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_INTERPRETER_PREDECODER_H
#define VORN_TARGET_SPARC_INTERPRETER_PREDECODER_H

#include "vorn/Memory/Page.h"
#include "Target/Sparc/InstructionForms.h"

#include <cstdint>

/// One row of the decode table: the form's flags and, for branches and
/// call, the target decoder.
struct decentry_t {
  const char *name;
  uint64_t flags;
  uint32_t (*getBranchTarget)(uint32_t pc, uint32_t word);
};

/// Bits 0-31 the handler number, bits 32-63 the word.
union ir_u_t {
  ir_t ir;
  uint64_t bits;
};

struct decinst_t {
  uint64_t ir;
  const decentry_t *meta;
};

namespace vorn {
namespace sparc {
namespace interp {

/// The handler numbers of one variant's interpreter.
struct HandlerTable {
  Variant variant;
  uint32_t form[instructionFormCount];   ///< the plain (off-page) handler
  uint32_t onPage[instructionFormCount]; ///< on-page handler, else = form
  /// The profiling set's handlers: those of transfers count taken arcs.
  uint32_t countingForm[instructionFormCount];
  uint32_t countingOnPage[instructionFormCount];
  uint32_t illegal;                      ///< invalid words and unimp
  uint32_t badIr;                        ///< handler 0: no slot to run
  uint32_t pseudo[PseudoOpCount];        ///< kinds 0-11; 12 has none
  /// Handlers for words whose rs1 (rs2) is %g0, and for those whose rd is
  /// their rs1, 0 where the form has none (FormTraits.h).
  uint32_t zeroRs1[instructionFormCount], zeroRs2[instructionFormCount];
  uint32_t rdIsRs1[instructionFormCount];
};

/// Flags of the rows besides the form's own.
constexpr uint64_t OnPageRow = 0x0400, InvalidRow = 0x1000;

/// The rows of one handler set: per form the off-page (or only) row and
/// the on-page row.
struct RowSet {
  decentry_t offPage[instructionFormCount];
  decentry_t onPage[instructionFormCount];
};
/// Set 0 is the plain set, set 1 the profiling set.
const RowSet &decodeRows(unsigned set);
const decentry_t &invalidRow();
/// The form of a row, or FormId::Count for the invalid row.
FormId formOfRow(const decentry_t *row);

/// Decodes \p word at \p pc; \p mode 1 picks the profiling set. Never
/// fails: words outside the variant's forms give the invalid row.
decinst_t decodeWord(const HandlerTable &table, uint32_t pc, uint32_t word,
                     uint32_t mode = 0);

/// The field a contiguous mask selects, shifted down; the signed form
/// sign-extends from the mask's highest bit.
inline uint32_t fieldU(uint32_t word, uint32_t mask) {
  if (!mask)
    return 0;
  unsigned lead = unsigned(__builtin_clz(mask)), trail = unsigned(__builtin_ctz(mask));
  return (word << lead) >> (lead + trail);
}
inline int32_t fieldS(int32_t word, uint32_t mask) {
  if (!mask)
    return 0;
  unsigned lead = unsigned(__builtin_clz(mask)), trail = unsigned(__builtin_ctz(mask));
  return int32_t(uint32_t(word) << lead) >> (lead + trail);
}
/// The runs of ones of a mask gathered, the lowest run lowest; the signed
/// form sign-extends from the number of bits gathered.
uint32_t splitFieldU(uint32_t word, uint32_t mask);
int32_t splitFieldS(int32_t word, uint32_t mask);

} // namespace interp
} // namespace sparc
} // namespace vorn

/// The decoder of the plug-in's variant; mode 1 is the profiling set.
decinst_t emu__pdcDecode_sparc32Isa(uint32_t pc, uint32_t word, uint32_t mode);

uint32_t emu__getField_u(uint32_t instr, uint32_t mask);
int32_t emu__getField_s(int32_t instr, uint32_t mask);
uint32_t emu__getSplitField_u(uint32_t instr, uint32_t mask);
int32_t emu__getSplitField_s(int32_t instr, uint32_t mask);

#endif
