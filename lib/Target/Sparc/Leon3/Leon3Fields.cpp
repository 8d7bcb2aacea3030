//===- Leon3Fields.cpp - The rd field of the LEON3's PSR writes -----------===//
//
// Every PSR write of the LEON3 is wrpsr_ri or wrpsr_rr, whatever its rd
// field holds; the field getters of the shared forms have no rd for them,
// so the LEON3 exports these two beside them.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/Semantics/Operands.h"

#include <cstdint>

#define VORN_EXPORT __attribute__((visibility("default")))

extern "C" {
VORN_EXPORT uint32_t emu__getField_wrpsr_ri_rd_u(uint32_t w) {
  return vorn::sparc::sem::rdField(w);
}
VORN_EXPORT uint32_t emu__getField_wrpsr_rr_rd_u(uint32_t w) {
  return vorn::sparc::sem::rdField(w);
}
}
