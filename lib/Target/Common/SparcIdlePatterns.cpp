//===- SparcIdlePatterns.cpp - The idle loops of SPARC guest code ---------===//

#include "Target/Common/CodePatternMatcher.h"

namespace vorn {
namespace sparc {

namespace {

// Each entry is a word and its mask. The full mask demands an exact match, so a branch with any
// other displacement does not count.
const vorn_CodePatternEntry BranchAnnulledToSelf[] = {{0x30800000, 0xffffffff}};
const vorn_CodePatternEntry BranchToSelfWithNop[] = {{0x10800000, 0xffffffff},
                                                     {0x01000000, 0xffffffff}};

// count must equal the length of words, which carries no terminator.
vorn_CodePattern idleLoop(const vorn_CodePatternEntry *words, uint32_t count) {
  return vorn_CodePattern{0, 0, voCPA_Idle, 0, nullptr, 0, count, words};
}

} // namespace

// The word arrays are static, so the pointers in both patterns outlive this call.
void installPatterns(void *cpu, const vorn_CodePatternIface *iface) {
  vorn_CodePattern annulled = idleLoop(BranchAnnulledToSelf, 1);
  vorn_CodePattern withNop = idleLoop(BranchToSelfWithNop, 2);
  iface->installPattern(cpu, &annulled);
  iface->installPattern(cpu, &withNop);
}

} // namespace sparc
} // namespace vorn
