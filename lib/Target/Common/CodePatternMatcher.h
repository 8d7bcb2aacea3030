//===- CodePatternMatcher.h - The trie of code patterns and its matcher ---===//
//
// A processor keeps its code patterns in a trie: the root holds the first
// words of all patterns, each node the words that may follow. While it
// prepares a block, the processor feeds the block's words to a Matcher and
// installs the pseudo-operation of the pattern found at the start address.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_COMMON_CODEPATTERNMATCHER_H
#define VORN_TARGET_COMMON_CODEPATTERNMATCHER_H

#include "vorn/CodePatterns.h"

#include <cstdint>
#include <vector>

/// A trie node. Inner nodes carry action none, callee 0, no data and
/// parameter 0; the last word of a pattern carries the pattern's.
struct PatternEntry {
  uint64_t InstValue = 0;
  uint64_t InstMask = 0;
  uint64_t AddrValue = 0;
  uint64_t AddrMask = 0;
  uint32_t Action = voCPA_None;
  uint64_t Callee = 0;
  void *Data = nullptr;
  uint32_t Parameter = 0;
  std::vector<PatternEntry> Children;

  /// Inserts the \p count words from \p words below this node.
  void insertPattern(const vorn_CodePattern *p, int count,
                     const vorn_CodePatternEntry *words);
  /// The first child matching the word and address, or null.
  PatternEntry *match(uint64_t word, uint64_t pa);
};

struct RootPattern {
  std::vector<PatternEntry> Entries;
  /// Changes with every pattern inserted, so that what was decoded against
  /// the trie can tell when it changed; 0 while it is empty.
  uint32_t Generation = 0;

  void insertPattern(const vorn_CodePattern *p);
  /// The first root entry matching the word and address, or null.
  PatternEntry *match(uint64_t word, uint64_t pa);
};

struct Matcher {
  RootPattern *Root;
  PatternEntry *CurrentEntry; ///< null while no match is in progress
  uint64_t StartOfMatchVA;
  uint64_t StartOfMatchPA;
};

RootPattern *pattern_new();
/// A null root is ignored.
void pattern_delete(RootPattern *root);

/// Records the start of a match when none is in progress.
void matcher_matchAddress(Matcher *m, uint64_t va, uint64_t pa);
/// Moves the match on by one word: without a match in progress from the
/// root, else to a matching child; no matching child keeps the current
/// entry. Returns the current entry.
PatternEntry *matcher_match(Matcher *m, uint64_t word, uint64_t pa);
PatternEntry *matcher_getMatch(Matcher *m);
/// voCPA_None for null, for an inner node and where the address does not
/// qualify; else the entry's action.
uint32_t pattern_getAction(const PatternEntry *e, uint64_t pa);
uint64_t pattern_getAddress(const Matcher *m);
uint32_t pattern_getParameter(const PatternEntry *e);
uint64_t pattern_getCallee(const PatternEntry *e);

namespace vorn {
namespace sparc {

/// Installs the SPARC idle loops through \p iface: "ba,a" to itself, then
/// "ba" to itself with a "nop" in its delay slot.
void installPatterns(void *cpu, const vorn_CodePatternIface *iface);

} // namespace sparc
} // namespace vorn

#endif
