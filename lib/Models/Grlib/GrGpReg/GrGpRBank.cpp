//===- GrGpRBank.cpp - GRGPRBANK, 64 general-purpose registers ------------===//

#include "GeneralPurposeRegisters.h"

namespace {

// Supplies the count, identification word and class name that turn the shared template into a
// 64-word bank, accepting word offsets 0x00 to 0xFC.
struct GrGpRBank {
  static constexpr unsigned Count = 64;
  static constexpr uint32_t Ident = VORN_AMBA_PNP_IDENT(0x01, 0x08F, 1, 0);
  static constexpr const char *ClassName = "GRGPRBANK";
};

} // namespace

void vorn_pluginInit(void) {
  vorn::grlib::GeneralPurposeRegisters<GrGpRBank>::registerClass();
}
