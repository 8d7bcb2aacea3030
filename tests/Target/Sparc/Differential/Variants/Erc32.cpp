//===- Erc32.cpp - The tester's variant: the Erc32 ------------------------===//

#include "DifferentialRun.h"

#include "Target/Sparc/Erc32/Erc32Cpu.h"

namespace vorn {
namespace difftest {

const VariantUnderTest &variantUnderTest() {
  static const VariantUnderTest v = {"Erc32", sparc::SPARC_V7, sparc::erc32::registerClass,
                                     true};
  return v;
}

} // namespace difftest
} // namespace vorn
