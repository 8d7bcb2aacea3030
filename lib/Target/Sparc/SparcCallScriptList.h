//===- SparcCallScriptList.h - The "add-call" scripts a processor holds ---===//
//
// The record cpu_t::CallbackScripts points at: the script paths that
// "add-call" registered and the numbers queued for the next event boundary
// (Commands/CallScripts.h queues and runs them). The processor's dispose
// frees it.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SPARCCALLSCRIPTLIST_H
#define VORN_TARGET_SPARC_SPARCCALLSCRIPTLIST_H

#include "Target/Sparc/SparcCpu.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {
namespace sparc {

/// What cpu_t::CallbackScripts points at once "add-call" has a script.
struct CallScripts {
  std::vector<std::string> Paths; ///< script number n is Paths[n - 1]
  std::vector<uintptr_t> Pending; ///< numbers waiting for the event
  int64_t EventId = 0;
};

/// The processor's list, made on first use.
CallScripts &callScripts(cpu_t *cpu);
/// Frees the list; the processor's dispose calls it.
void disposeCallScripts(cpu_t *cpu);

} // namespace sparc
} // namespace vorn

#endif
