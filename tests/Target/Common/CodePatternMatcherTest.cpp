//===- CodePatternMatcherTest.cpp - The pattern trie and the SPARC idles --===//

#include "Target/Common/CodePatternMatcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The trie comes from pattern_new and has to go back through pattern_delete, so the default
// deleter would not do.
struct TrieDeleter {
  void operator()(RootPattern *r) const { pattern_delete(r); }
};
using Trie = std::unique_ptr<RootPattern, TrieDeleter>;

/// A processor side of "CodePatternIface" that inserts into one trie.
struct Installer {
  Trie Root{pattern_new()};
  vorn_CodePatternIface Iface{install};
  static Installer *current;
  // The callback is a plain function without a captured object, and the tests pass null as the
  // processor, so the target trie is found through the static pointer. The newest Installer
  // receives the patterns, hence one at a time.
  static void install(void *, vorn_CodePattern *p) {
    current->Root->insertPattern(p);
  }
  Installer() { current = this; }
};
Installer *Installer::current = nullptr;

// Both branches have displacement zero and so jump to themselves; they differ in the annul bit,
// 0x20000000. With it set, the delay slot is skipped and the loop is one word long. Without it,
// the nop in the delay slot belongs to the loop.
constexpr uint32_t BaA = 0x30800000, Ba = 0x10800000, Nop = 0x01000000;

TEST(SparcIdlePatterns, TwoRootsTheSecondWithTheNopChildCarryingIdle) {
  Installer in;
  vorn::sparc::installPatterns(nullptr, &in.Iface);
  const std::vector<PatternEntry> &roots = in.Root->Entries;
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0].InstValue, BaA);
  EXPECT_EQ(roots[0].InstMask, 0xffffffffu);
  EXPECT_EQ(roots[0].Action, uint32_t(voCPA_Idle));
  EXPECT_TRUE(roots[0].Children.empty());
  EXPECT_EQ(roots[1].InstValue, Ba);
  EXPECT_EQ(roots[1].Action, uint32_t(voCPA_None));
  // The plain branch alone proves nothing, as any instruction might follow it; only the child for
  // the nop carries the idle action.
  ASSERT_EQ(roots[1].Children.size(), 1u);
  EXPECT_EQ(roots[1].Children[0].InstValue, Nop);
  EXPECT_EQ(roots[1].Children[0].Action, uint32_t(voCPA_Idle));
}

TEST(SparcIdlePatterns, BothLoopsMatchAnywhere) {
  Installer in;
  vorn::sparc::installPatterns(nullptr, &in.Iface);

  // "ba,a" to itself: idle at once, and it stays the match.
  Matcher m{in.Root.get(), nullptr, 0, 0};
  matcher_matchAddress(&m, 0x40001000, 0x1000);
  PatternEntry *e = matcher_match(&m, BaA, 0x1000);
  EXPECT_EQ(pattern_getAction(e, 0x1000), uint32_t(voCPA_Idle));
  EXPECT_EQ(matcher_match(&m, Nop, 0x1004), e);
  // An entry without children is a finished match, so later words, even one that is in no pattern,
  // neither extend nor reset it.
  EXPECT_EQ(matcher_match(&m, 0x12345678, 0x1008), e);
  EXPECT_EQ(pattern_getAddress(&m), 0x1000u);

  // "ba" to itself: nothing yet, then idle with the nop.
  Matcher n{in.Root.get(), nullptr, 0, 0};
  matcher_matchAddress(&n, 0x40002000, 0x2000);
  e = matcher_match(&n, Ba, 0x2000);
  EXPECT_EQ(pattern_getAction(e, 0x2000), uint32_t(voCPA_None));
  // The call must not move the start: the address and StartOfMatchVA checked below are still those
  // of the branch, not of the nop at 0x2004.
  matcher_matchAddress(&n, 0x40002004, 0x2004); // a match is in progress
  e = matcher_match(&n, Nop, 0x2004);
  EXPECT_EQ(pattern_getAction(e, 0x2000), uint32_t(voCPA_Idle));
  EXPECT_EQ(pattern_getAddress(&n), 0x2000u);
  EXPECT_EQ(n.StartOfMatchVA, 0x40002000u);
  EXPECT_EQ(matcher_getMatch(&n), e);
}

TEST(CodePatterns, AWordMatchingNoRootLeavesNoMatch) {
  Installer in;
  vorn::sparc::installPatterns(nullptr, &in.Iface);
  Matcher m{in.Root.get(), nullptr, 0, 0};
  // The nop occurs only as a child, so it cannot begin a match.
  EXPECT_EQ(matcher_match(&m, Nop, 0), nullptr);
  EXPECT_EQ(matcher_getMatch(&m), nullptr);
  // The query functions take a null entry and answer "no action" or zero, so the result of a
  // failed match can be passed straight on.
  EXPECT_EQ(pattern_getAction(nullptr, 0), uint32_t(voCPA_None));
  EXPECT_EQ(pattern_getParameter(nullptr), 0u);
  EXPECT_EQ(pattern_getCallee(nullptr), 0u);
}

TEST(CodePatterns, InsertingAPatternTwiceChangesNothing) {
  Installer in;
  vorn::sparc::installPatterns(nullptr, &in.Iface);
  vorn::sparc::installPatterns(nullptr, &in.Iface);
  ASSERT_EQ(in.Root->Entries.size(), 2u);
  // Equal words are merged into the existing node. Were they appended, the second pass would leave
  // two nops or a longer chain.
  EXPECT_EQ(in.Root->Entries[1].Children.size(), 1u);
  EXPECT_TRUE(in.Root->Entries[1].Children[0].Children.empty());
}

TEST(CodePatterns, AddressRestrictedCallPatterns) {
  Trie root(pattern_new());
  // The second word has mask zero and therefore matches any instruction, which is why 0xdeadbeef
  // completes the pattern below.
  const vorn_CodePatternEntry words[] = {{0x9de3bf98, 0xffffffff},
                                         {0x00000000, 0x00000000}};
  int data = 0;
  vorn_CodePattern call = {0x40000000, 0xf0000000, voCPA_Call, 0x1234,
                           &data,      7,          2,          words};
  root->insertPattern(&call);
  ASSERT_EQ(root->Entries.size(), 1u);
  const PatternEntry &first = root->Entries[0];
  EXPECT_EQ(first.AddrValue, 0x40000000u);
  ASSERT_EQ(first.Children.size(), 1u);
  const PatternEntry &last = first.Children[0];
  // Below the root a node keeps the mask but not the value of the address.
  EXPECT_EQ(last.AddrValue, 0u);
  EXPECT_EQ(last.AddrMask, 0xf0000000u);

  Matcher m{root.get(), nullptr, 0, 0};
  // 0x10000000 & 0xf0000000 is 0x10000000, not the required 0x40000000. The next call's 0x40000100
  // masks to 0x40000000 and matches.
  EXPECT_EQ(matcher_match(&m, 0x9de3bf98, 0x10000000), nullptr)
      << "outside the pattern's addresses";
  PatternEntry *e = matcher_match(&m, 0x9de3bf98, 0x40000100);
  ASSERT_NE(e, nullptr);
  e = matcher_match(&m, 0xdeadbeef, 0x00000104);
  EXPECT_EQ(e, &root->Entries[0].Children[0]);
  EXPECT_EQ(pattern_getParameter(e), 7u);
  EXPECT_EQ(pattern_getCallee(e), 0x1234u);
  EXPECT_EQ(e->Data, &data);
  // The action applies where the last node's address test holds.
  EXPECT_EQ(pattern_getAction(e, 0x00000104), uint32_t(voCPA_Call));
  EXPECT_EQ(pattern_getAction(e, 0x40000104), uint32_t(voCPA_None));
}

TEST(CodePatterns, AnEmptyPatternAndANullRootAreIgnored) {
  Trie root(pattern_new());
  // The word count is zero and the word pointer null, so inserting must return before it reads a
  // word.
  vorn_CodePattern empty = {0, 0, voCPA_Idle, 0, nullptr, 0, 0, nullptr};
  root->insertPattern(&empty);
  EXPECT_TRUE(root->Entries.empty());
  pattern_delete(nullptr);
  Matcher m{nullptr, nullptr, 0, 0};
  EXPECT_EQ(matcher_match(&m, BaA, 0), nullptr);
}

} // namespace
