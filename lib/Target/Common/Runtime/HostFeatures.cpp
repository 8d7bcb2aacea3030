//===- HostFeatures.cpp - What translated code needs of the host ----------===//

#include "Target/Common/Runtime/HostFeatures.h"

#include <cpuid.h>

namespace emugen {

bool hostRunsTranslatedCode() {
  static const bool runs = [] {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d))
      return false;
    uint32_t leaf1Ecx = c;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
      return false;
    return translatedCodeRunsOn(leaf1Ecx, b);
  }();
  return runs;
}

} // namespace emugen
