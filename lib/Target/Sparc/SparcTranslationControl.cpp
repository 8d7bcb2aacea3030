//===- SparcTranslationControl.cpp - The translator switch of SPARC -------===//
//
// The interpreter runs whatever the switch says: the switch only decides
// whether hot code may be handed to a translator, and the processor keeps
// it so that it is there when one is.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/SparcTranslationControl.h"

#include "Target/Sparc/SparcCpu.h"

namespace vorn {
namespace sparc {

namespace {

void enableBinaryTranslation(void *obj) {
  sparcCpu(obj)->BinaryTranslationEnabled = 1;
}

void disableBinaryTranslation(void *obj) {
  sparcCpu(obj)->BinaryTranslationEnabled = 0;
}

void setBinaryTranslationThreshold(void *obj, unsigned count) {
  sparcCpu(obj)->BinaryTranslationThreshold = count;
}

} // namespace

vorn_BinaryTranslationControlIface &translationControlIface() {
  static vorn_BinaryTranslationControlIface iface = [] {
    vorn_BinaryTranslationControlIface i{};
    i.enableBinaryTranslator = enableBinaryTranslation;
    i.disableBinaryTranslator = disableBinaryTranslation;
    i.setThreshold = setBinaryTranslationThreshold;
    return i;
  }();
  return iface;
}

} // namespace sparc
} // namespace vorn
