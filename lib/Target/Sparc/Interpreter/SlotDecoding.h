//===- SlotDecoding.h - Decoding a word into its slot, patterns after -----===//
//
// What the block pre-decode and the profiler do alike when they decode a
// word in place: pick the handler set the processor's mode asks for, store
// the decoded IR word in the slot, and show the word to the code-pattern
// matcher, whose completed idle, skip and call patterns are installed
// through the memory space's pre-decode interface.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_INTERPRETER_SLOTDECODING_H
#define VORN_TARGET_SPARC_INTERPRETER_SLOTDECODING_H

#include "Target/Common/CodePatternMatcher.h"
#include "Target/Sparc/Interpreter/PreDecoder.h"
#include "Target/Sparc/SparcCpu.h"

#include <cstdint>

namespace vorn {
namespace sparc {
namespace interp {

/// The handler set the processor's mode asks for: 1 the profiling set.
uint32_t profilingMode(const cpu_t *cpu);

/// Stores the IR word of \p d in \p slot, with its operands cut out as the
/// extra parameter (SlotOperands.h).
void storeDecoded(ext_ir_t *slot, const decinst_t &d);

/// The handler of \p table that a slot of \p d runs: \p d's, or the one
/// for its word's shape (FormTraits.h).
uint32_t slotHandler(const HandlerTable &table, const decinst_t &d);

/// storeDecoded with the handler slotHandler chooses.
void storeDecoded(ext_ir_t *slot, const decinst_t &d,
                  const HandlerTable &table);

/// A word decoded as decodeWord does, with the slot entry storeDecoded
/// makes of it for \p table.
struct DecodedSlot {
  decinst_t Decoded;
  ext_ir_t Entry;
};

/// decodeWord and storeDecoded of \p word at \p pc in \p mode, kept by the
/// thread for the words it decodes most: code that shares its page with
/// data loses the page's decoded slots at each store from code elsewhere
/// and decodes the same words again. Valid until the thread's next call.
const DecodedSlot &decodeSlot(const HandlerTable &table, uint32_t pc,
                              uint32_t word, uint32_t mode);

/// Installs the operation of a completed code pattern at \p pa through the
/// memory space's pre-decode interface (idle, skip, call or nothing).
void runPatternAction(cpu_t *cpu, uint32_t action, uint64_t pa,
                      uint32_t param);

/// Shows \p word at \p va / \p pa to the matcher; when that completes a
/// pattern with an action, runs the action, restarts the matcher and
/// returns true.
bool completesPattern(cpu_t *cpu, Matcher &m, uint32_t va, uint64_t pa,
                      uint32_t word);

} // namespace interp
} // namespace sparc
} // namespace vorn

#endif
