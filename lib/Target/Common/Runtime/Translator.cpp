//===- Translator.cpp - Construction and per-block reset of a translator --===//
//
// The code holder is reused for every block: by default a soft reset keeps
// its memory. It is initialised without a base address; block translation
// relocates the flattened code to the address of its code fragment. Each
// reset also opens the cold section, which flattening lays out after the
// block's code.
//
//===----------------------------------------------------------------------===//

#include "Target/Common/Runtime/Translator.h"

#include "vorn/Assert.h"
#include "vorn/Cpu.h"
#include "vorn/Logging.h"

#include <cstring>

using namespace asmjit;

namespace emugen {

void VornAsmJitErrorHandler::handleError(Error, const char *message,
                                         BaseEmitter *) {
  vorn_logFatal(nullptr, "translator: %s", message);
}

Runtime::Runtime() : regalloc(*this), target(*this) {
  reset();
  assembler.addEncodingOptions(EncodingOptions::kOptimizedAlign);
  std::memset(&probeTransaction, 0, sizeof probeTransaction);
  probeTransaction.Size = 2;
}

void Runtime::reset() {
  code.reset(hardCodeReset ? ResetPolicy::kHard : ResetPolicy::kSoft);
  Error error = code.init(jit.environment(), Globals::kNoBaseAddress);
  if (error != kErrorOk)
    errorHandler.handleError(error, DebugUtils::errorAsString(error), nullptr);
  code.setErrorHandler(&errorHandler);
  assembler.setErrorHandler(&errorHandler);
  code.attach(&assembler);
  assembler.startTracking();
  assembler.dry = false;
  coldSection = nullptr;
  error = code.newSection(&coldSection, ".cold", SIZE_MAX,
                          SectionFlags::kExecutable, 16);
  if (error != kErrorOk)
    errorHandler.handleError(error, DebugUtils::errorAsString(error), nullptr);
  regalloc.reset();
  liveFlagsInstr = -1;
  reloadAfterCall = nullptr;
  // Labels of the code holder just emptied.
  takenExitStub = asmjit::Label();
  notTakenExitStub = asmjit::Label();
  takenStubExit = StubExit();
  notTakenStubExit = StubExit();
  pendingExit = PendingExit();
  heldEntry = asmjit::Label();
  takenHandOff = HandOff();
  notTakenHandOff = HandOff();
  exitLookedUp = false;
  block.takenExit = asmjit::Label();
  block.notTakenExit = asmjit::Label();
}

RootPattern *Runtime::getPatternMatcher() const {
  VORN_ASSERT(cpu != nullptr, "");
  // A SPARC processor record begins with the common processor header.
  return reinterpret_cast<const vorn_Cpu *>(cpu)->CodePatterns;
}

} // namespace emugen
