//===- Leon4TestSupport.h - The LEON4 class, registered once --------------===//

#ifndef VORN_TESTS_TARGET_SPARC_LEON4_LEON4TESTSUPPORT_H
#define VORN_TESTS_TARGET_SPARC_LEON4_LEON4TESTSUPPORT_H

#include "Target/Sparc/Leon4/Leon4Cpu.h"

namespace vorn {
namespace leon4test {

/// The class "Leon4", registered by the first caller.
inline vorn_Class *leon4Class() {
  static vorn_Class *cls = sparc::leon4::registerClass();
  return cls;
}

} // namespace leon4test
} // namespace vorn

#endif
