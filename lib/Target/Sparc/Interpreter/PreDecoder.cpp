//===- PreDecoder.cpp - SPARC words to pre-decoded slots ------------------===//

#include "Target/Sparc/Interpreter/PreDecoder.h"

#include "Target/Sparc/Interpreter/FormTraits.h"

#include "vorn/Target/Sparc/Sparc32Isa.h"

#include <array>

namespace vorn {
namespace sparc {
namespace interp {

namespace {

uint32_t disp22Target(uint32_t pc, uint32_t word) {
  return pc + uint32_t(int32_t(word << 10) >> 8);
}
uint32_t disp30Target(uint32_t pc, uint32_t word) { return pc + (word << 2); }

struct Rows {
  std::array<decentry_t, instructionFormCount + 1> rows;
  Rows() {
    const InstructionForm *forms = instructionForms();
    for (size_t i = 0; i < instructionFormCount; ++i) {
      const InstructionForm &f = forms[i];
      rows[i].name = f.name;
      rows[i].flags = f.flags;
      rows[i].getBranchTarget = f.target == BranchTarget::Disp22 ? disp22Target
                                : f.target == BranchTarget::Disp30
                                    ? disp30Target
                                    : nullptr;
    }
    rows[instructionFormCount] = {"", 0, nullptr};
  }
};

const Rows &rowTable() {
  static const Rows rows;
  return rows;
}

} // namespace

const decentry_t *decodeRows() { return rowTable().rows.data(); }
const decentry_t &invalidRow() { return rowTable().rows[instructionFormCount]; }

FormId formOfRow(const decentry_t *row) {
  return FormId(row - decodeRows());
}

decinst_t decodeWord(const HandlerTable &table, uint32_t pc, uint32_t word) {
  const sparc32Isa::InstDef *def =
      sparc32Isa::instructionSet(table.variant).lookup(word);
  uint64_t params = uint64_t(word) << 32;
  if (!def || (def->form->flags & SPARC_UNIMP))
    return {params | table.illegal,
            def ? &decodeRows()[def->form - instructionForms()] : &invalidRow()};
  size_t id = size_t(def->form - instructionForms());
  const decentry_t *row = &decodeRows()[id];
  uint32_t handler = table.form[id];
  if (table.onPage[id] != handler &&
      targetOnPage(pc, row->getBranchTarget(pc, word)))
    handler = table.onPage[id];
  return {params | handler, row};
}

} // namespace interp
} // namespace sparc
} // namespace vorn

decinst_t emu__pdcDecode_sparc32Isa(uint32_t pc, uint32_t word) {
  return vorn::sparc::interp::decodeWord(emu__handlerTable(), pc, word);
}
