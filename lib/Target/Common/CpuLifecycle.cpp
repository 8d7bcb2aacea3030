//===- CpuLifecycle.cpp - Code patterns and release of any processor ------===//

#include "Target/Common/CpuOperations.h"

#include "Target/Common/BranchArcCache.h"
#include "Target/Common/CodePatternMatcher.h"

#include "vorn/Assert.h"
#include "vorn/Event.h"

#include <cstdint>
#include <cstdlib>

namespace vorn {
namespace cpu {

void installPattern(void *obj, vorn_CodePattern *pattern) {
  vorn_Cpu &h = *header(obj);
  if (pattern->Action == voCPA_Call) {
    if (h.CallOpsSize == h.CallOpsCapacity) {
      size_t room = h.CallOpsCapacity ? 2 * h.CallOpsCapacity : 16;
      void *grown = std::realloc(h.CallOps, room * sizeof(vorn_CallOp));
      VORN_ASSERT(grown, "out of memory");
      h.CallOps = static_cast<vorn_CallOp *>(grown);
      h.CallOpsCapacity = room;
    }
    h.CallOps[h.CallOpsSize] = {
        pattern->Data,
        reinterpret_cast<void (*)(void *, void *)>(uintptr_t(pattern->Callee))};
    pattern->Parameter = uint32_t(h.CallOpsSize++);
  }
  h.CodePatterns->insertPattern(pattern);
}

const vorn_CodePatternIface &codePatternIface() {
  static const vorn_CodePatternIface iface = {installPattern};
  return iface;
}

void releaseCommonState(void *obj) {
  vorn_Cpu &h = *header(obj);
  vorn_eventEraseAssociatedEvents(&h.Super.Super);
  vorn_deinitTimeSource(&h.Super);
  cpu_freeBranchArcCache(h.branchArcCache);
  pattern_delete(h.CodePatterns);
  std::free(h.CallOps);
  h.CallOps = nullptr;
  h.CallOpsSize = h.CallOpsCapacity = 0;
}

} // namespace cpu
} // namespace vorn
