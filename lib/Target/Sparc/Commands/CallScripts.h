//===- CallScripts.h - Scripts that "add-call" operations run -------------===//
//
// A call operation reached by the interpreter never runs a script in the
// middle of an instruction: it queues the script's number and posts the
// processor's call-script event on the stack queue, so the script runs at
// the next event boundary. While it runs, the processor, the memory spaces
// it is connected to and everything they map are marked in use, so the
// script cannot delete them under the running processor. The list of
// scripts is the processor's (SparcCallScriptList.h).
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_COMMANDS_CALLSCRIPTS_H
#define VORN_TARGET_SPARC_COMMANDS_CALLSCRIPTS_H

#include "Target/Sparc/SparcCallScriptList.h"
#include "Target/Sparc/SparcCpu.h"

namespace vorn {
namespace sparc {

/// The callee of every "add-call" operation. Data 0 logs the call; data n
/// queues script n for the next event boundary.
void genericCallHandler(void *cpu, void *data);

/// Runs the queued scripts now; the call-script event's handler.
void runPendingCallScripts(cpu_t *cpu);

} // namespace sparc
} // namespace vorn

#endif
