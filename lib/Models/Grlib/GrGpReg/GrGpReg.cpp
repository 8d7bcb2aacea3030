//===- GrGpReg.cpp - GRGPREG, the two-word general-purpose register -------===//

#include "GeneralPurposeRegisters.h"

namespace {

// Supplies the count, identification word and class name for a block of two words, so only word
// offsets 0x0 and 0x4 are accepted.
struct GrGpReg {
  static constexpr unsigned Count = 2;
  static constexpr uint32_t Ident = VORN_AMBA_PNP_IDENT(0x01, 0x087, 1, 0);
  static constexpr const char *ClassName = "GRGPREG";
};

} // namespace

void vorn_pluginInit(void) {
  vorn::grlib::GeneralPurposeRegisters<GrGpReg>::registerClass();
}
