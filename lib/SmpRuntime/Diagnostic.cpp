//===- Diagnostic.cpp - Misuse of the model interfaces --------------------===//

#include "Diagnostic.h"

#include "vorn/Support/OutStream.h"

namespace vorn {
namespace smp {

void diagnose(const char *condition) {
  errs() << "smp: refused: " << condition << "\n";
}

} // namespace smp
} // namespace vorn
