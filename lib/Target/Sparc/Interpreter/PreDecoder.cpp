//===- PreDecoder.cpp - SPARC words to pre-decoded slots ------------------===//

#include "Target/Sparc/Interpreter/PreDecoder.h"

#include "Target/Sparc/Interpreter/FormTraits.h"
#include "Target/Sparc/SparcVariantContract.h"

#include "Target/Sparc/Sparc32Isa.h"

#include <array>

namespace vorn {
namespace sparc {
namespace interp {

namespace {

// The table is one object holding both handler sets. Their rows have equal contents but separate
// addresses, so a slot's row pointer also tells which set and which half it came from.
struct Rows {
  RowSet sets[2];
  decentry_t invalid;
  Rows() {
    const InstructionForm *forms = instructionForms();
    // Row i belongs to form i in either half; decodeWord and formOfRow both index by that
    // position, so the order must follow instructionForms().
    for (RowSet &set : sets)
      for (size_t i = 0; i < instructionFormCount; ++i) {
        const InstructionForm &f = forms[i];
        BranchTargetDecoder target = branchTargetDecoder(f.target);
        set.offPage[i] = {f.name, f.flags, target};
        set.onPage[i] = {f.name, f.flags | OnPageRow, target};
      }
    invalid = {"", InvalidRow, nullptr};
  }
};

// The table is built on the first call and never moves or changes afterwards. Decoded slots keep
// raw pointers into it, and formOfRow compares addresses against it.
const Rows &rowTable() {
  static const Rows rows;
  return rows;
}

} // namespace

// Masking keeps the index inside the two sets whatever number is passed: 3 gives set 1, 2 gives
// set 0.
const RowSet &decodeRows(unsigned set) { return rowTable().sets[set & 1]; }
const decentry_t &invalidRow() { return rowTable().invalid; }

// The form is recovered from the pointer's offset within whichever array contains it; the row's
// contents are not read. A pointer outside all the arrays, such as the invalid row, gives Count.
FormId formOfRow(const decentry_t *row) {
  for (const RowSet &set : rowTable().sets) {
    if (row >= set.offPage && row < set.offPage + instructionFormCount)
      return FormId(row - set.offPage);
    if (row >= set.onPage && row < set.onPage + instructionFormCount)
      return FormId(row - set.onPage);
  }
  return FormId::Count;
}

// Each pass skips zeros to the next run of ones and appends that run above the bits gathered so
// far. With mask 0xf0f, word 0xa0b gives 0xb from the low run, then 0xa shifted up by 4, so 0xab.
uint32_t splitFieldU(uint32_t word, uint32_t mask) {
  uint32_t result = 0;
  unsigned p = 0, w = 0;
  while (p < 32 && (mask >> p) != 0) {
    // The outer test guarantees a one at or above p, so this loop ends before p reaches 32.
    while (!((mask >> p) & 1))
      ++p;
    unsigned n = 0;
    while (p + n < 32 && ((mask >> (p + n)) & 1))
      ++n;
    // A run of 32 is taken whole, because shifting 1u by 32 is undefined.
    uint32_t bits = n == 32 ? word : (word >> p) & ((1u << n) - 1);
    result |= bits << w;
    p += n;
    w += n;
  }
  return result;
}

int32_t splitFieldS(int32_t word, uint32_t mask) {
  unsigned width = unsigned(__builtin_popcount(mask));
  uint32_t v = splitFieldU(uint32_t(word), mask);
  // Widths 0 and 32 need no extension, and width 0 would shift by 32. Otherwise the top gathered
  // bit is moved to bit 31 and back: 0xab of width 8 becomes -85.
  if (width == 0 || width >= 32)
    return int32_t(v);
  return int32_t(v << (32 - width)) >> (32 - width);
}

decinst_t decodeWord(const HandlerTable &table, uint32_t pc, uint32_t word,
                     uint32_t mode) {
  const RowSet &rows = decodeRows(mode == 1 ? 1 : 0);
  const sparc32Isa::InstDef *def =
      sparc32Isa::instructionSet(table.variant).lookup(word);
  // The word goes into the upper half even when it is illegal, so the handler still has it as
  // operand.
  uint64_t params = uint64_t(word) << 32;
  if (!def)
    return {params | table.illegal, &invalidRow()};
  size_t id = size_t(def->form - instructionForms());
  // An unimp word matched a form, so it keeps that form's row although it runs the illegal
  // handler.
  if (def->form->flags & SPARC_UNIMP)
    return {params | table.illegal, &rows.offPage[id]};
  bool counting = mode == 1;
  // Only forms with a separate on-page handler get the page test. Their row must have a target
  // decoder, since it is called here without a null check.
  if (table.onPage[id] != table.form[id] &&
      targetOnPage(pc, rows.offPage[id].getBranchTarget(pc, word)))
    return {params | (counting ? table.countingOnPage[id] : table.onPage[id]),
            &rows.onPage[id]};
  return {params | (counting ? table.countingForm[id] : table.form[id]),
          &rows.offPage[id]};
}

} // namespace interp
} // namespace sparc
} // namespace vorn

decinst_t emu__pdcDecode_sparc32Isa(uint32_t pc, uint32_t word, uint32_t mode) {
  return vorn::sparc::interp::decodeWord(vorn::sparc::variantHandlerTable(), pc, word, mode);
}

uint32_t emu__getField_u(uint32_t instr, uint32_t mask) {
  return vorn::sparc::interp::fieldU(instr, mask);
}
int32_t emu__getField_s(int32_t instr, uint32_t mask) {
  return vorn::sparc::interp::fieldS(instr, mask);
}
uint32_t emu__getSplitField_u(uint32_t instr, uint32_t mask) {
  return vorn::sparc::interp::splitFieldU(instr, mask);
}
int32_t emu__getSplitField_s(int32_t instr, uint32_t mask) {
  return vorn::sparc::interp::splitFieldS(instr, mask);
}
