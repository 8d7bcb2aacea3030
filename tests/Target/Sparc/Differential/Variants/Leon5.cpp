//===- Leon5.cpp - The tester's variant: the Leon5 ------------------------===//

#include "DifferentialRun.h"

#include "Target/Sparc/Leon5/Leon5Cpu.h"

namespace vorn {
namespace difftest {

const VariantUnderTest &variantUnderTest() {
  static const VariantUnderTest v = {"Leon5", sparc::SPARC_L5, sparc::leon5::registerClass,
                                     false};
  return v;
}

} // namespace difftest
} // namespace vorn
