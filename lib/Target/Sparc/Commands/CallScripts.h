//===- CallScripts.h - Scripts that "add-call" operations run -------------===//
//
// A call operation reached by the interpreter never runs a script in the
// middle of an instruction: it queues the script's number and posts the
// processor's call-script event on the stack queue, so the script runs at
// the next event boundary. While it runs, the processor, the memory spaces
// it is connected to and everything they map are marked in use, so the
// script cannot delete them under the running processor.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_COMMANDS_CALLSCRIPTS_H
#define VORN_TARGET_SPARC_COMMANDS_CALLSCRIPTS_H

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

/// The callee of every "add-call" operation. Data 0 logs the call; data n
/// queues script n for the next event boundary.
void genericCallHandler(void *cpu, void *data);

/// Runs the queued scripts now; the call-script event's handler.
void runPendingCallScripts(cpu_t *cpu);

} // namespace sparc
} // namespace vorn

#endif
