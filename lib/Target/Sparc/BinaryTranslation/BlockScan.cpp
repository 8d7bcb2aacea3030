//===- BlockScan.cpp - Which words a block takes and where its ways run ---===//
//
// The first stage of block translation. The words come from the page data
// that a fetch probe of the block's physical page brings back. The fetch
// takes them up to the first transfer and its delay slot, or goes on past
// a transfer the block can run on both its ways (an inner branch, whose
// target lies a little ahead) or on its untaken way only (a side branch,
// leaving on its taken way). The steps after the fetch cut the block back
// where a way would leave it short of what it fetched, or make it end
// before a loop that begins inside it; or take words in again: those past
// a side branch that it looks up, those at the target of its last branch
// when a jump to a run-time target comes soon after (it follows that
// branch). A code pattern found among the words keeps its exit on the one
// way through the block.
//
//===----------------------------------------------------------------------===//

#include "Target/Common/Runtime/Translator.h"

#include "Target/Common/CodePatternMatcher.h"
#include "Target/Sparc/BinaryTranslation/BlockPage.h"
#include "Target/Sparc/BinaryTranslation/DelaySlot.h"
#include "Target/Sparc/SparcPhysicalAccess.h"
#include "Target/Sparc/SparcTranslatedEntry.h"

#include "vorn/CodePatterns.h"
#include "vorn/Logging.h"
#include "vorn/Memory/CodeFragmentManager.h"
#include "vorn/MemoryAccess.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace emugen {

namespace {

/// The flags of a user-mode instruction-fetch probe that makes the page's
/// pre-decoded array.
constexpr uint32_t kFetchProbeFlags = 0x100100;

/// The branches a block goes on past, and how far ahead their targets
/// may lie (instructions after the delay slot), so that emitting the rest
/// of the block on each way stays small.
constexpr unsigned kInnerBranches = 2, kInnerSkip = 8;

/// The most instructions from the target of a branch that a block follows
/// on its taken way to the jump that ends the block.
constexpr unsigned kFollowLength = 10;

/// The most instructions of a routine, its return and that return's delay
/// slot included, that a block ending with a call to it takes in.
constexpr unsigned kCalleeLength = 16;

/// The page data of the block at va/pa and its pre-decoded array, which
/// the processor's probe entry takes; throws when there is none.
const uint32_t *probePage(Runtime &rt, uint32_t va, uint64_t pa) {
  vorn_MemTransaction &probe = rt.probeTransaction;
  probe.Va = va;
  probe.Pa = pa;
  probe.Offset = pa;
  probe.Page = nullptr;
  probe.Meta = nullptr;
  probe.IR = nullptr;
  probe.Flags = kFetchProbeFlags;
  if (!rt.memAccess.Iface || !rt.memAccess.Iface->probe || !rt.fragments)
    throw std::runtime_error("no memory space to translate from");
  rt.memAccess.Iface->probe(rt.memAccess.Obj, &probe);
  if (!probe.Page || !probe.IR)
    throw std::runtime_error("no host memory behind the block");
  vorn::sparc::physical::takeProbedPage(rt.cpu, probe);
  return static_cast<const uint32_t *>(probe.Page);
}

bool anyInner(const std::vector<bool> &inner) {
  return std::any_of(inner.begin(), inner.end(), [](bool b) { return b; });
}

/// The scan of one block, step by step, into the BlockScan it returns.
class BlockScanner {
public:
  BlockScanner(Runtime &rt, uint32_t va, uint64_t pa, uint32_t maxCount,
               const uint32_t *pageWords)
      : rt(rt), va(va), pa(pa), maxCount(maxCount), pageWords(pageWords) {}

  BlockScan scan();

private:
  // The steps, in the order scan takes them.
  void fetch();
  void keepOrCutSide();
  void endBeforeLoopInside();
  void takeBackPastSide();
  void followLast();
  void dropFollowBeforeReturn();
  void traceWords() const;
  void matchPatterns();
  void keepPatternOnOneWay();

  // What the fetch decides at each word.
  uint32_t wordAt(uint64_t a) const { return pageWords[(a & 0xffc) / 4]; }
  bool goesOnPastDelaySlot(uint32_t i, uint64_t a,
                           const InstructionInfo *record);
  bool takesInner(uint32_t i, uint64_t b, const InstructionInfo *transfer);
  bool takesSide(uint32_t i, uint64_t b, const InstructionInfo *transfer);

  // How the words past a side branch and those of a followed branch stay.
  void endAtUnreachedTargets();
  bool endsLooping() const;
  bool endsJumping() const;
  void cutAtSide();
  /// Whether the branch \p record, the word \p word at \p a, is always
  /// taken, runs its delay slot and goes to another word of the page than
  /// the block's start, not a little ahead.
  bool alwaysTakenOnPage(uint64_t a, uint32_t word,
                         const InstructionInfo *record) const;
  bool followWords(uint64_t t, std::vector<uint32_t> &taken,
                   std::vector<const InstructionInfo *> &takenRecords,
                   int &side, unsigned length, bool toBranch = false) const;
  /// The block's first \p n words only, chainable.
  void keepFirst(size_t n);

  Runtime &rt;
  const uint32_t va;
  const uint64_t pa;
  const uint32_t maxCount;
  const uint32_t *const pageWords;
  BlockScan s;
  unsigned innerBranches = 0;
  // The words between the delay slot of an inner branch that always
  // transfers and its target, which no way of the block runs: a transfer
  // among them does not end the block.
  uint32_t deadFrom = 0, deadTo = 0;
  // The side branch's target, and whether its delay slot is annulled on
  // a way.
  uint64_t sideTarget = 0;
  bool sideAnnuls = false;
  // A side branch that ended the block, the words fetched past its delay
  // slot and their records: a branch among them that the block follows
  // makes it a side branch whose taken way looks its target up
  // (lookupSideAt).
  int cutSideAt = -1;
  bool cutSideAnnuls = false;
  std::vector<uint32_t> pastSide;
  std::vector<const InstructionInfo *> pastSideRecords;
  // The block's length before it took those back.
  size_t cutLength = 0;
};

BlockScan BlockScanner::scan() {
  // Whether the block may go on past its inner branches: not while its
  // instructions or its block are traced.
  s.goesOn = rt.chainBlocks && !rt.traceInstructions && !rt.logBlockEntries &&
             !(rt.traceBlock && pa == rt.traceBlockPa);
  s.chainAllowed = rt.chainBlocks;
  s.pageWords = pageWords;
  fetch();
  keepOrCutSide();
  endBeforeLoopInside();
  takeBackPastSide();
  followLast();
  dropFollowBeforeReturn();
  if (s.records.empty())
    return BlockScan();
  traceWords();
  matchPatterns();
  keepPatternOnOneWay();
  // A slot links only to the page's blocks.
  s.sideSlot = s.sideAt >= 0 && endsJumping() && samePage(sideTarget, pa);
  return std::move(s);
}

void BlockScanner::fetch() {
  if (int32_t(maxCount) <= 0)
    return;
  // Room for a block as long as most, grown only for longer ones.
  constexpr uint32_t kUsualLength = 64;
  s.words.reserve(std::min(maxCount, kUsualLength));
  s.records.reserve(std::min(maxCount, kUsualLength));
  uint64_t o = 0;
  for (uint32_t i = 0;; ++i) {
    uint64_t a = pa + o;
    if (!samePage(a, pa)) {
      s.chainAllowed = false;
      return;
    }
    // The interpreter must reach a breakpoint: the block ends before it,
    // and one in a delay slot takes its branch out of the block too.
    if (rt.fragments->hasBreakpoint(a, 4)) {
      if (i > 0 && s.records[i - 1]->has(II_Branch)) {
        s.words.pop_back();
        s.records.pop_back();
      }
      s.chainAllowed = false;
      return;
    }
    uint32_t word = wordAt(a);
    const InstructionInfo *record = decodeWord(rt, a, word);
    // A form whose emitter is not written stays with the interpreter.
    if (!emittable(rt, record)) {
      s.chainAllowed = false;
      return;
    }
    s.words.push_back(word);
    s.records.push_back(record);
    if (record->has(II_EndsBlock)) {
      s.chainAllowed = false;
      return;
    }
    if (i > 0 && s.records[i - 1]->has(II_Branch)) {
      if (!goesOnPastDelaySlot(i, a, record))
        return;
      o += record->size;
      continue;
    }
    if (record->has(II_Branch) && rt.target.stopFetchAfterBranch()) {
      s.chainAllowed = rt.chainBlocks;
      return;
    }
    o += record->size;
    if (i + 1 == maxCount) {
      // A transfer whose delay slot the count leaves out goes to the next
      // block: linked to its target, its exit would skip the delay slot.
      if (record->has(II_Branch)) {
        s.words.pop_back();
        s.records.pop_back();
      }
      s.chainAllowed = rt.chainBlocks;
      return;
    }
  }
}

/// The delay slot \p record at \p a of the transfer before it, fetched as
/// word \p i: whether the fetch goes on past it.
bool BlockScanner::goesOnPastDelaySlot(uint32_t i, uint64_t a,
                                       const InstructionInfo *record) {
  const InstructionInfo *transfer = s.records[i - 1];
  if (rt.target.mustAnnulLastInstruction(transfer, record)) {
    s.words.pop_back();
    s.records.pop_back();
  }
  s.chainAllowed = record->has(II_Branch) ? false : rt.chainBlocks;
  if (s.words.size() != i + 1 || record->has(II_Branch))
    return false;
  uint64_t b = a - 4;
  // A transfer that no way runs, its delay slot dead too: the fetch goes
  // on to the target of the branch that jumps over it.
  return takesInner(i, b, transfer) || (i - 1 >= deadFrom && i < deadTo) ||
         takesSide(i, b, transfer);
}

/// A short forward branch of the page whose delay slot is in the block:
/// the block goes on past it, on both its ways.
bool BlockScanner::takesInner(uint32_t i, uint64_t b,
                              const InstructionInfo *transfer) {
  if (!s.goesOn || innerBranches >= kInnerBranches ||
      transfer->has(II_Call) || transfer->has(II_Never) ||
      !transfer->branchTargetDecode ||
      delaySlotType(transfer->flags) == DelaySlotAnnulled)
    return false;
  uint64_t t = targetOnPage(pa, transfer, b, s.words[i - 1]);
  if (!samePage(t, pa) || t < b + 8 || t > b + 8 + 4 * kInnerSkip ||
      t >= pa + 4 * uint64_t(maxCount))
    return false;
  s.inner.resize(i + 1, false);
  s.inner[i - 1] = true;
  uint32_t at = uint32_t((t - pa) / 4);
  // Dead only while no earlier inner branch lands among them.
  if (transfer->has(II_Always) && i >= deadTo &&
      std::none_of(s.innerTargets.begin(), s.innerTargets.end(),
                   [&](uint32_t x) { return x > i && x < at; })) {
    deadFrom = i + 1;
    deadTo = at;
  }
  s.innerTargets.push_back(at);
  ++innerBranches;
  return true;
}

/// A conditional branch to elsewhere on the page, or to another page, that
/// the block goes on past on its untaken way, leaving on its taken way, so
/// that a loop of two blocks becomes one, or a block that ends with a jump
/// to a run-time target takes in the one before it.
bool BlockScanner::takesSide(uint32_t i, uint64_t b,
                             const InstructionInfo *transfer) {
  if (!s.goesOn || s.sideAt >= 0 || transfer->has(II_Call) ||
      transfer->has(II_Always) || transfer->has(II_Never) ||
      !transfer->branchTargetDecode)
    return false;
  uint64_t t = targetOnPage(pa, transfer, b, s.words[i - 1]);
  if (t == pa)
    return false;
  s.sideAt = int(i - 1);
  sideTarget = t;
  sideAnnuls = delaySlotType(transfer->flags) != DelaySlotExecuted;
  return true;
}

/// A block that does not reach the target of a branch it went on past
/// ends after that branch's delay slot.
void BlockScanner::endAtUnreachedTargets() {
  for (bool cut = true; cut;) {
    cut = false;
    for (size_t at = 0, k = 0; at < s.inner.size() && !cut; ++at) {
      if (!s.inner[at])
        continue;
      if (s.innerTargets[k++] >= s.records.size()) {
        s.words.resize(at + 2);
        s.records.resize(at + 2);
        s.inner.resize(at + 2);
        s.inner[at] = false;
        s.innerTargets.resize(k - 1);
        s.chainAllowed = rt.chainBlocks;
        cut = true;
      }
    }
  }
}

/// The rest past the side branch stays only when it ends with the way
/// back to the block's start, where the block loops, and the side branch
/// leaves it: one back into what the block runs is an inner loop's, taken
/// on most rounds.
bool BlockScanner::endsLooping() const {
  size_t last = s.records.size() - 1;
  if (sideAnnuls)
    return false;
  if (size_t(sideTarget - pa) / 4 <= last &&
      !(sideTarget - pa >= 4 * uint64_t(deadFrom) &&
        sideTarget - pa < 4 * uint64_t(deadTo)))
    return false;
  if (size_t(s.sideAt) + 2 >= last)
    return false;
  const InstructionInfo *back = s.records[last - 1];
  return back->has(II_Branch) && !s.inner[last - 1] && !back->has(II_Call) &&
         back->branchTargetDecode &&
         (pa & ~uint64_t(0xfff)) +
                 back->branchTargetDecode(
                     uint32_t(pa + 4 * (last - 1)) & 0xfff,
                     s.words[last - 1]) ==
             pa;
}

/// Or when it ends with a jump to a run-time target and its delay slot,
/// which leaves the taken slot to the side branch: each of the side
/// branch's ways is then a linked exit, as in the two blocks it joins.
bool BlockScanner::endsJumping() const {
  size_t last = s.records.size() - 1;
  if (size_t(s.sideAt) + 2 >= last)
    return false;
  const InstructionInfo *jump = s.records[last - 1];
  return jump->has(II_Branch) && jump->has(II_Indirect) && !s.inner[last - 1];
}

void BlockScanner::keepFirst(size_t n) {
  s.words.resize(n);
  s.records.resize(n);
  s.inner.resize(n);
  s.chainAllowed = rt.chainBlocks;
}

/// The block ends after the delay slot of its followed branch, else of its
/// side branch, noting what it fetched past a side branch for
/// takeBackPastSide.
void BlockScanner::cutAtSide() {
  if (s.followAt >= 0) {
    // Without the words it went on to, the followed branch ends the
    // block.
    keepFirst(size_t(s.followAt) + 2);
    s.followAt = -1;
  } else if (size_t(s.sideAt) + 2 <= s.records.size()) {
    size_t keep = size_t(s.sideAt) + 2;
    if (!anyInner(s.inner)) {
      cutSideAt = s.sideAt;
      cutSideAnnuls = sideAnnuls;
      pastSide.assign(s.words.begin() + keep, s.words.end());
      pastSideRecords.assign(s.records.begin() + keep, s.records.end());
    }
    s.innerTargets.resize(size_t(
        std::count(s.inner.begin(), s.inner.begin() + s.sideAt, true)));
    keepFirst(keep);
  }
  s.sideAt = -1;
}

void BlockScanner::keepOrCutSide() {
  s.inner.resize(s.records.size(), false);
  if (s.sideAt >= 0 && !endsLooping() && !endsJumping())
    cutAtSide();
  endAtUnreachedTargets();
  if (s.sideAt >= 0 && (size_t(s.sideAt) + 2 > s.records.size() ||
                        (!endsLooping() && !endsJumping()))) {
    cutAtSide();
    endAtUnreachedTargets();
  }
}

/// A block whose last transfer goes back into it, to an instruction past
/// its start, runs only the first round of a loop that begins there. When
/// that loop loads or stores, whose round its own block makes cheaper (the
/// ATC hints), the block ends before the loop and falls into it.
void BlockScanner::endBeforeLoopInside() {
  if (!s.goesOn || !s.chainAllowed || s.sideAt >= 0 || s.records.size() < 2)
    return;
  size_t last = s.records.size() - 1;
  size_t at = s.records[last - 1]->has(II_Branch) ? last - 1 : last;
  const InstructionInfo *back = s.records[at];
  if (!back->has(II_Branch) || s.inner[at] || back->has(II_Call) ||
      back->has(II_Never) || !back->branchTargetDecode)
    return;
  uint64_t t = targetOnPage(pa, back, pa + 4 * at, s.words[at]);
  size_t head = size_t((t - pa) / 4);
  if (t > pa && t < pa + 4 * at && (t - pa) % 4 == 0 &&
      std::none_of(s.records.begin(), s.records.begin() + head,
                   [](const InstructionInfo *r) {
                     return r->has(II_Branch);
                   }) &&
      std::any_of(s.words.begin() + head, s.words.end(),
                  BTTargetInfo::accessesMemory)) {
    s.words.resize(head);
    s.records.resize(head);
    s.inner.resize(head);
    s.innerTargets.clear();
  }
}

/// A block cut at a side branch whose delay slot runs on both ways takes
/// back the words past it up to the next branch and its delay slot, for
/// followLast: it keeps them when it follows that branch.
void BlockScanner::takeBackPastSide() {
  cutLength = s.records.size();
  if (s.goesOn && s.chainAllowed && s.sideAt < 0 && cutSideAt >= 0 &&
      !cutSideAnnuls && size_t(cutSideAt) + 2 == s.records.size() &&
      pastSide.size() >= 2 && pastSideRecords.size() == pastSide.size() &&
      !pastSideRecords.back()->has(II_Branch) &&
      std::count_if(pastSideRecords.begin(), pastSideRecords.end(),
                    [](const InstructionInfo *r) {
                      return r->has(II_Branch);
                    }) == 1 &&
      pastSideRecords[pastSide.size() - 2]->has(II_Branch) &&
      s.records.size() + pastSide.size() <= maxCount) {
    s.words.insert(s.words.end(), pastSide.begin(), pastSide.end());
    s.records.insert(s.records.end(), pastSideRecords.begin(),
                     pastSideRecords.end());
    s.inner.resize(s.records.size(), false);
    s.lookupSideAt = cutSideAt;
  }
}

/// The words from t that a block following its last branch takes in:
/// straight code, at most one conditional branch out of it and the jump
/// with its delay slot; its side branch's position among them, or -1.
/// False for any other.
bool BlockScanner::followWords(
    uint64_t t, std::vector<uint32_t> &taken,
    std::vector<const InstructionInfo *> &takenRecords, int &side,
    unsigned length, bool toBranch) const {
  side = -1;
  for (uint64_t a = t; a < t + 4 * uint64_t(length); a += 4) {
    if (!samePage(a, pa) || rt.fragments->hasBreakpoint(a, 4))
      return false;
    uint32_t word = wordAt(a);
    const InstructionInfo *record = decodeWord(rt, a, word);
    if (!emittable(rt, record) || record->has(II_EndsBlock))
      return false;
    bool slot = !taken.empty() && takenRecords.back()->has(II_Branch);
    if (slot && record->has(II_Branch))
      return false;
    taken.push_back(word);
    takenRecords.push_back(record);
    if (slot && takenRecords[taken.size() - 2]->has(II_Indirect))
      return true;
    if (slot && takenRecords[taken.size() - 2]->has(II_Always))
      return true;
    if (!record->has(II_Branch) || record->has(II_Indirect))
      continue;
    // With \p toBranch, words that end at a branch always taken to
    // another place on the page, with its delay slot run, before any
    // other branch: the way leaves through the taken slot, linked to it.
    if (toBranch && side < 0 && alwaysTakenOnPage(a, word, record))
      continue;
    // Its target may lie on another page: the way out looks it up.
    if (side >= 0 || !conditionalBranch(record))
      return false;
    side = int(taken.size() - 1);
  }
  return false;
}

bool BlockScanner::alwaysTakenOnPage(uint64_t a, uint32_t word,
                                     const InstructionInfo *record) const {
  if (!record->has(II_Always) || record->has(II_Call) ||
      !record->branchTargetDecode ||
      delaySlotType(record->flags) != DelaySlotExecuted)
    return false;
  // Not one a little ahead, which the block of the words before it goes
  // on past as an inner branch, running the words it jumps to as well.
  uint64_t t = targetOnPage(pa, record, a, word);
  return samePage(t, pa) && t != pa &&
         !(t >= a + 8 && t <= a + 8 + 4 * kInnerSkip);
}

/// A block that ends with a conditional branch, where no way of it loops,
/// goes on at the branch's target when the jump, or a branch always taken
/// on the page (not past a side branch that looks its target up, which
/// would leave that target untranslated), comes soon after it; one
/// that ends with a call goes on into the routine called when that is
/// straight code up to its return (Runtime::returnsToCall), or opens its
/// own window first and returns with ret and restore, with at most one
/// conditional branch out of it before.
void BlockScanner::followLast() {
  if (!(s.goesOn && s.chainAllowed && s.sideAt < 0 && s.records.size() >= 2 &&
        !anyInner(s.inner)))
    return;
  size_t last = s.records.size() - 1;
  const InstructionInfo *transfer = s.records[last - 1];
  uint64_t b = pa + 4 * uint64_t(last - 1);
  bool call = BTTargetInfo::isCall(s.words[last - 1]) &&
              transfer->branchTargetDecode && samePage(b + 8, pa);
  // A conditional branch that annuls its slot runs it on the taken way,
  // the one followed.
  uint32_t slotType = delaySlotType(transfer->flags);
  if (!(conditionalBranch(transfer) || call) ||
      s.records[last]->has(II_Branch) ||
      !(slotType == DelaySlotExecuted ||
        (!call && slotType == DelaySlotIfTaken)))
    return;
  uint64_t t = targetOnPage(pa, transfer, b, s.words[last - 1]);
  std::vector<uint32_t> taken;
  std::vector<const InstructionInfo *> takenRecords;
  int side = -1;
  // A routine called with no branch before its return, or one that saves
  // at its start and returns with ret and restore, the return not in its
  // page's last two words, whose exits profile the next page.
  auto calledRoutine = [&] {
    uint64_t back = t + 4 * uint64_t(taken.size() - 2);
    uint32_t ret = taken[taken.size() - 2];
    bool leaf = side < 0 && BTTargetInfo::leafReturns(ret);
    bool framed = BTTargetInfo::framedRoutine(taken[0], ret, taken.back());
    return (leaf || framed) && (back & 0xfff) < 0xff8;
  };
  // Apart from the words before, within the block's length: a target
  // among them is not fetched again.
  if (!samePage(t, pa) || !(t >= b + 8 || t < pa) ||
      !followWords(t, taken, takenRecords, side,
                   call ? kCalleeLength : kFollowLength,
                   !call && s.lookupSideAt < 0) ||
      (call && !calledRoutine()) ||
      !(t >= b + 8 || t + 4 * taken.size() <= pa) ||
      s.records.size() + taken.size() > maxCount)
    return;
  s.followAt = int(last - 1);
  s.followPa = t;
  if (side >= 0) {
    s.sideAt = int(last + 1) + side;
    const InstructionInfo *r = takenRecords[size_t(side)];
    uint64_t at = t + 4 * uint64_t(side);
    sideTarget = targetOnPage(pa, r, at, taken[size_t(side)]);
    sideAnnuls = delaySlotType(r->flags) != DelaySlotExecuted;
  }
  s.words.insert(s.words.end(), taken.begin(), taken.end());
  s.records.insert(s.records.end(), takenRecords.begin(), takenRecords.end());
  s.inner.resize(s.records.size(), false);
}

/// Not before a return: a function's branches before it choose its
/// result, each way often taken, where a switch's before its jump leave
/// its loop or its text. The block cut at the side branch may follow that.
void BlockScanner::dropFollowBeforeReturn() {
  if (s.lookupSideAt < 0 ||
      (s.followAt >= 0 &&
       !BTTargetInfo::returns(s.words[s.words.size() - 2])))
    return;
  s.words.resize(cutLength);
  s.records.resize(cutLength);
  s.inner.resize(cutLength);
  s.followAt = s.sideAt = s.lookupSideAt = -1;
  followLast();
}

void BlockScanner::traceWords() const {
  if (!(rt.traceBlock && pa == rt.traceBlockPa))
    return;
  vorn_logTrace(rt.cpu, "Disassembly for target:");
  for (size_t i = 0; i < s.words.size(); ++i) {
    unsigned long address = static_cast<unsigned long>(pa + 4 * i);
    const char *text = vorn_disassembleAuto(rt.cpu, s.words[i]);
    if (text)
      vorn_logTrace(rt.cpu, "%.9lx: %s", address, text);
    else
      vorn_logTrace(rt.cpu, "%.9lx: <unimplemented>", address);
  }
}

/// Code patterns (idle loops and the like) among the fetched words.
void BlockScanner::matchPatterns() {
  RootPattern *root = rt.getPatternMatcher();
  if (!root)
    return;
  Matcher matcher = {root, nullptr, 0, 0};
  // The words before a followed branch's target lie in order.
  uint32_t straight = s.followAt >= 0 ? uint32_t(s.followAt) + 2
                                      : uint32_t(s.records.size());
  for (uint32_t i = 0; i < straight; ++i) {
    matcher_matchAddress(&matcher, uint32_t(va + 4 * i), pa + 4 * i);
    matcher_match(&matcher, s.words[i], pa + 4 * i);
  }
  s.match = matcher_getMatch(&matcher);
  s.matchStart = matcher.StartOfMatchPA;
}

/// A pattern's exit stays on the one way through the block.
void BlockScanner::keepPatternOnOneWay() {
  if (!s.match)
    return;
  // A pattern that starts past the block's end has nothing to do with it.
  auto dropPast = [this] {
    if (s.matchStart >= pa + 4 * s.records.size())
      s.match = nullptr;
  };
  if (s.followAt >= 0)
    cutAtSide();
  if (s.lookupSideAt >= 0) {
    keepFirst(size_t(s.lookupSideAt) + 2);
    s.followAt = s.sideAt = s.lookupSideAt = -1;
    dropPast();
  }
  if (s.match && s.sideAt >= 0) {
    cutAtSide();
    dropPast();
  }
  if (!s.match)
    return;
  for (size_t i = 0; i < s.records.size(); ++i)
    if (s.inner[i]) {
      keepFirst(i + 2);
      s.inner.assign(i + 2, false);
      dropPast();
      break;
    }
}

} // namespace

BlockScan Runtime::scanBlock(uint32_t va, uint64_t pa, uint32_t maxCount) {
  const uint32_t *pageWords = probePage(*this, va, pa);
  return BlockScanner(*this, va, pa, maxCount, pageWords).scan();
}

} // namespace emugen
