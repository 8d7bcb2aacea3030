//===- HandlerTable.cpp - Handler numbers of a variant's interpreter ------===//

#include "Target/Sparc/Interpreter/FormTraits.h"
#include "Target/Sparc/Interpreter/PreDecoder.h"

namespace vorn {
namespace sparc {
namespace interp {

void fillHandlerTable(HandlerTable &table, Variant v, const int32_t *offsets) {
  table.variant = v;
  const int32_t *p = offsets;
  for (size_t i = 0; i < instructionFormCount; ++i, p += 5) {
    FormId f = FormId(i);
    bool known = inVariant(f, v);
    table.zeroRs1[i] =
        known && hasShape(f, Shape::ZeroRs1) ? uint32_t(p[3]) : 0;
    table.zeroRs2[i] =
        known && hasShape(f, Shape::ZeroRs2) ? uint32_t(p[4]) : 0;
    table.form[i] = uint32_t(p[0]);
    table.onPage[i] = uint32_t(known && hasOnPage(f) ? p[1] : p[0]);
    // The counting handler serves the on-page row of branches and call and
    // the only row of jmpl; the other rows share the plain handlers.
    bool counts = known && countsArcs(f);
    table.countingForm[i] =
        counts && !hasOnPage(f) ? uint32_t(p[2]) : table.form[i];
    table.countingOnPage[i] =
        counts && hasOnPage(f) ? uint32_t(p[2]) : table.onPage[i];
  }
  table.illegal = uint32_t(*p++);
  table.badIr = 0;
  for (unsigned kind = 0; kind < PseudoMultiPage; ++kind)
    table.pseudo[kind] = uint32_t(*p++);
  table.pseudo[PseudoMultiPage] = 0;
  for (uint32_t &h : table.rdIsRs1)
    h = 0;
#define VORN_RD_IS_RS1_ENTRY(Name)                                             \
  if (inVariant(FormId::Name, v))                                              \
    table.rdIsRs1[size_t(FormId::Name)] = uint32_t(*p);                        \
  ++p;
  VORN_RD_IS_RS1_FORMS(VORN_RD_IS_RS1_ENTRY)
#undef VORN_RD_IS_RS1_ENTRY
}

uint64_t pseudoOp(const HandlerTable &table, int kind) {
  if (kind < 0 || kind >= int(PseudoMultiPage))
    return 0;
  return table.pseudo[kind];
}

} // namespace interp
} // namespace sparc
} // namespace vorn
