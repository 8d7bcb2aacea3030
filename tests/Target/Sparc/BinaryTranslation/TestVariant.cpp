//===- TestVariant.cpp - The variant functions the test RAM leaves out ----===//
//
// The translator links the interpreter's pre-decoder and the model's
// exchange path, which the host code run here never reaches: the test RAM
// of the semantics tests gives every other memory path.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/SparcVariantContract.h"

#include <cstdlib>

const vorn::sparc::interp::HandlerTable &vorn::sparc::variantHandlerTable() {
  std::abort();
}

void cpu_memFetchProbe(cpu_t *, vorn_MemTransaction *) { std::abort(); }

void cpu_memExchange(cpu_t *, vorn_MemTransaction *) { std::abort(); }
