//===- Leon2.cpp - The tester's variant: the Leon2 ------------------------===//

#include "DifferentialRun.h"

#include "Target/Sparc/Leon2/Leon2Cpu.h"

namespace vorn {
namespace difftest {

const VariantUnderTest &variantUnderTest() {
  static const VariantUnderTest v = {"Leon2", sparc::SPARC_V8, sparc::leon2::registerClass,
                                     true};
  return v;
}

} // namespace difftest
} // namespace vorn
