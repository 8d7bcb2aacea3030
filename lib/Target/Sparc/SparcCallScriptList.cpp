//===- SparcCallScriptList.cpp - The "add-call" scripts a processor holds -===//

#include "Target/Sparc/SparcCallScriptList.h"

namespace vorn {
namespace sparc {

CallScripts &callScripts(cpu_t *cpu) {
  if (!cpu->CallbackScripts)
    cpu->CallbackScripts = new CallScripts();
  return *static_cast<CallScripts *>(cpu->CallbackScripts);
}

void disposeCallScripts(cpu_t *cpu) {
  delete static_cast<CallScripts *>(cpu->CallbackScripts);
  cpu->CallbackScripts = nullptr;
}

} // namespace sparc
} // namespace vorn
