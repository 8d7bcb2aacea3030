//===- CodePatternMatcher.cpp - The trie of code patterns and its matcher -===//

#include "Target/Common/CodePatternMatcher.h"

#include <atomic>

namespace {

PatternEntry makeEntry(const vorn_CodePatternEntry &word, uint64_t addrValue,
                       uint64_t addrMask, const vorn_CodePattern *p,
                       bool last) {
  PatternEntry e;
  e.InstValue = word.Value;
  e.InstMask = word.Mask;
  e.AddrValue = addrValue;
  e.AddrMask = addrMask;
  if (last) {
    e.Action = p->Action;
    e.Callee = p->Callee;
    e.Data = p->Data;
    e.Parameter = p->Parameter;
  }
  return e;
}

bool sameWord(const PatternEntry &e, const vorn_CodePatternEntry &w) {
  return e.InstMask == w.Mask && e.InstValue == w.Value;
}

PatternEntry *firstMatch(std::vector<PatternEntry> &entries, uint64_t word,
                         uint64_t pa) {
  for (PatternEntry &e : entries)
    if ((word & e.InstMask) == e.InstValue && (pa & e.AddrMask) == e.AddrValue)
      return &e;
  return nullptr;
}

} // namespace

void PatternEntry::insertPattern(const vorn_CodePattern *p, int count,
                                 const vorn_CodePatternEntry *words) {
  if (count <= 0)
    return;
  for (PatternEntry &child : Children)
    if (sameWord(child, words[0])) {
      child.insertPattern(p, count - 1, words + 1);
      return;
    }
  Children.push_back(makeEntry(words[0], 0, p->PhysAddrMask, p, count == 1));
  Children.back().insertPattern(p, count - 1, words + 1);
}

PatternEntry *PatternEntry::match(uint64_t word, uint64_t pa) {
  return firstMatch(Children, word, pa);
}

void RootPattern::insertPattern(const vorn_CodePattern *p) {
  if (p->EntryCount == 0 || !p->Entries)
    return;
  // Unique across tries, so that a trie made where another was freed
  // never passes for it.
  static std::atomic<uint32_t> inserted{0};
  Generation = ++inserted;
  int count = int(p->EntryCount);
  const vorn_CodePatternEntry &first = p->Entries[0];
  uint64_t addr = p->PhysAddrValue & p->PhysAddrMask;
  for (PatternEntry &e : Entries)
    if (sameWord(e, first) && (e.AddrValue & e.AddrMask) == addr) {
      e.insertPattern(p, count - 1, p->Entries + 1);
      return;
    }
  Entries.push_back(
      makeEntry(first, p->PhysAddrValue, p->PhysAddrMask, p, count == 1));
  Entries.back().insertPattern(p, count - 1, p->Entries + 1);
}

PatternEntry *RootPattern::match(uint64_t word, uint64_t pa) {
  return firstMatch(Entries, word, pa);
}

RootPattern *pattern_new() { return new RootPattern(); }

void pattern_delete(RootPattern *root) { delete root; }

void matcher_matchAddress(Matcher *m, uint64_t va, uint64_t pa) {
  if (m->CurrentEntry)
    return;
  m->StartOfMatchVA = va;
  m->StartOfMatchPA = pa;
}

PatternEntry *matcher_match(Matcher *m, uint64_t word, uint64_t pa) {
  if (!m->CurrentEntry) {
    m->CurrentEntry = m->Root ? m->Root->match(word, pa) : nullptr;
  } else if (PatternEntry *child = m->CurrentEntry->match(word, pa)) {
    m->CurrentEntry = child;
  }
  return m->CurrentEntry;
}

PatternEntry *matcher_getMatch(Matcher *m) { return m->CurrentEntry; }

uint32_t pattern_getAction(const PatternEntry *e, uint64_t pa) {
  if (!e || e->Action == voCPA_None)
    return voCPA_None;
  return (pa & e->AddrMask) == e->AddrValue ? e->Action : uint32_t(voCPA_None);
}

uint64_t pattern_getAddress(const Matcher *m) { return m->StartOfMatchPA; }

uint32_t pattern_getParameter(const PatternEntry *e) {
  return e ? e->Parameter : 0;
}

uint64_t pattern_getCallee(const PatternEntry *e) { return e ? e->Callee : 0; }
