//===- BlockTranslation.cpp - One block of target code into a fragment ----===//
//
// A block is fetched from the page data that the probe of its physical
// page brings back, emitted instruction by instruction, flattened into a
// code fragment of the memory space, linked with the translated blocks of
// its page it branches to or that wait for it, and announced to the
// interpreter by a trampoline at its address. Whatever stops a block from
// being translated (no host memory behind it, no code space for it, code
// already there) leaves it to the interpreter.
//
// Translation runs in four stages: scanBlock fetches the words and decides
// where the block's ways run and end (BlockScan), planBlock finds the loop,
// the reads ahead and the longest way (BlockPlan, block and loop),
// emitBlock emits the code, and linkBlock installs it (installBlock).
//
// A block whose taken exit is its own start is a loop: it links to itself
// and keeps its guest registers in host registers from one round to the
// next (HeldRegisters.h), and icc in a slot of the frame when it sets icc
// (BTTargetInfo::IccPlace). Which host registers its head has them in is
// found by emitting it again from the table its way back had.
//
//===----------------------------------------------------------------------===//

#include "Target/Common/Runtime/Translator.h"

#include "Target/Common/CodePatternMatcher.h"
#include "Target/Common/Runtime/TranslationGuard.h"
#include "Target/Sparc/BinaryTranslation/Decoder.h"
#include "Target/Sparc/BinaryTranslation/DelaySlot.h"
#include "Target/Sparc/BinaryTranslation/TargetHelpers.h"
#include "Target/Sparc/Interpreter/Tracing.h"
#include "Target/Sparc/SparcTranslatedEntry.h"

#include "vorn/CodePatterns.h"
#include "vorn/Logging.h"
#include "vorn/Memory/CodeFragment.h"
#include "vorn/Memory/CodeFragmentManager.h"
#include "vorn/MemoryAccess.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <vector>

using namespace asmjit;

namespace emugen {

namespace {

/// The flags of a user-mode instruction-fetch probe that makes the page's
/// pre-decoded array.
constexpr uint32_t kFetchProbeFlags = 0x100100;

bool samePage(uint64_t a, uint64_t b) { return ((a ^ b) >> 12) == 0; }

/// The target, on the page of \p pa, of the branch \p record: the word
/// \p word at \p at.
uint64_t targetOnPage(uint64_t pa, const InstructionInfo *record, uint64_t at,
                      uint32_t word) {
  return (pa & ~uint64_t(0xfff)) |
         record->branchTargetDecode(uint32_t(at) & 0xfff, word);
}

/// Whether \p record is a conditional branch whose word gives its target:
/// not a call, nor one that always or never branches.
bool conditionalBranch(const InstructionInfo *record) {
  return record->has(II_Branch) && !record->has(II_Call) &&
         !record->has(II_Always) && !record->has(II_Never) &&
         record->branchTargetDecode;
}

/// The branches a block goes on past, and how far ahead their targets
/// may lie (instructions after the delay slot), so that emitting the rest
/// of the block on each way stays small.
constexpr unsigned kInnerBranches = 2, kInnerSkip = 8;

/// The most instructions of a loop's way out to its outer loop's branch,
/// and before the loop up to its head, that a loop block takes in.
constexpr unsigned kTailLength = 8;

/// The most instructions from the target of a branch that a block follows
/// on its taken way to the jump that ends the block.
constexpr unsigned kFollowLength = 10;

/// The most instructions of a routine, its return and that return's delay
/// slot included, that a block ending with a call to it takes in.
constexpr unsigned kCalleeLength = 16;

/// An unimp word: the instruction after a call's delay slot in a call of
/// a function that returns a structure.
bool isUnimp(uint32_t word) { return (word & 0xc1c00000u) == 0; }

void checked(Runtime &rt, Error error) {
  if (error != kErrorOk)
    rt.errorHandler.handleError(error, DebugUtils::errorAsString(error),
                                nullptr);
}

} // namespace

void Runtime::translate(uint32_t va, uint64_t pa, uint32_t maxCount) {
  runGuarded(*this, blockTranslationFailure,
             [&] { translateBlock(va, pa, maxCount); });
}

void Runtime::translateBlock(uint32_t va, uint64_t pa, uint32_t maxCount) {
  bool tracing = logTranslation || (traceBlock && pa == traceBlockPa);

  reset();
  assembler.hitsDisabled = false;
  if (tracing)
    vorn_logTrace(cpu, "Translate block va: %.8x pa: %.8x", va, unsigned(pa));
  blockVa = va;

  BlockScan scan = scanBlock(va, pa, maxCount);
  if (scan.words.empty()) {
    if (tracing)
      vorn_logTrace(cpu, "No translatable instructions fetched");
    return;
  }
  auto started = std::chrono::steady_clock::now();
  BlockPlan plan = planBlock(pa, std::move(scan));
  InstructionState state = emitBlock(va, pa, plan);
  linkBlock(state, plan, tracing);

  if (jitTiming) {
    uint64_t elapsed = uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::steady_clock::now() - started)
                                    .count());
    totalJitTime += elapsed;
    if (perBlockJitTiming)
      std::cerr << "Block with " << plan.count << " instructions jitted in "
                << elapsed / 1000000000 << " s " << elapsed % 1000000000
                << " ns\n";
  }
}

BlockScan Runtime::scanBlock(uint32_t va, uint64_t pa, uint32_t maxCount) {
  // The page's data and the processor's pre-decoded array of it.
  vorn_MemTransaction &probe = probeTransaction;
  probe.Va = va;
  probe.Pa = pa;
  probe.Offset = pa;
  probe.Page = nullptr;
  probe.Meta = nullptr;
  probe.IR = nullptr;
  probe.Flags = kFetchProbeFlags;
  if (!memAccess.Iface || !memAccess.Iface->probe || !fragments)
    throw std::runtime_error("no memory space to translate from");
  memAccess.Iface->probe(memAccess.Obj, &probe);
  if (!probe.Page || !probe.IR)
    throw std::runtime_error("no host memory behind the block");
  vorn_AtcEntry &entry = cpu->ProbeEntry;
  atcSetPage(entry, uint32_t(probe.Va) & 0xfffff000u, probe.Page);
  entry.Pa = uint32_t(probe.Pa) & 0xfffff000u;
  entry.IR = static_cast<ext_ir_t *>(probe.IR);
  entry.PageInfo = probe.Meta;
  entry.Cycles = 0;
  const uint32_t *pageWords = static_cast<const uint32_t *>(probe.Page);

  // Fetch.
  // Whether the block may go on past its inner branches: not while its
  // instructions or its block are traced.
  bool goesOn = chainBlocks && !traceInstructions && !logBlockEntries &&
                !(traceBlock && pa == traceBlockPa);
  bool chainAllowed = chainBlocks;
  std::vector<uint32_t> words;
  std::vector<const InstructionInfo *> records;
  std::vector<bool> inner;
  std::vector<uint32_t> innerTargets;
  unsigned innerBranches = 0;
  // The words between the delay slot of an inner branch that always
  // transfers and its target, which no way of the block runs: a transfer
  // among them does not end the block.
  uint32_t deadFrom = 0, deadTo = 0;
  // A conditional branch to elsewhere on the page that the block goes on
  // past on its untaken way, leaving on its taken way, so that a loop of
  // two blocks becomes one, or a block that ends with a jump to a run-time
  // target takes in the one before it.
  int sideAt = -1;
  uint64_t sideTarget = 0;
  bool sideAnnuls = false;
  // A conditional branch whose taken way soon ends with a jump to a
  // run-time target: the block goes on at its target (followPa) on that
  // way and leaves through the not-taken slot on the other, so that a
  // switch's jump runs in the block of the test before it. Its words
  // follow the branch's delay slot in the block.
  int followAt = -1;
  uint64_t followPa = 0;
  // A side branch that ended the block, the words fetched past its delay
  // slot and their records: a branch among them that the block follows
  // makes it a side branch whose taken way looks its target up
  // (lookupSideAt).
  int cutSideAt = -1, lookupSideAt = -1;
  bool cutSideAnnuls = false;
  std::vector<uint32_t> pastSide;
  std::vector<const InstructionInfo *> pastSideRecords;
  // The words from t that such a block takes in: straight code, at most
  // one conditional branch out of it and the jump with its delay slot;
  // its side branch's position among them, or -1. False for any other.
  auto followWords = [&](uint64_t t, std::vector<uint32_t> &taken,
                         std::vector<const InstructionInfo *> &takenRecords,
                         int &side, unsigned length) {
    side = -1;
    for (uint64_t a = t; a < t + 4 * uint64_t(length); a += 4) {
      if (!samePage(a, pa) || fragments->hasBreakpoint(a, 4))
        return false;
      uint32_t word = pageWords[(a & 0xffc) / 4];
      const InstructionInfo *record =
          decoder ? decoder(a, word) : decode(a, word);
      if (!record || !record->emit ||
          (noFloatingPoint && record->has(II_FloatingPoint)) ||
          record->has(II_EndsBlock))
        return false;
      bool slot = !taken.empty() && takenRecords.back()->has(II_Branch);
      if (slot && record->has(II_Branch))
        return false;
      taken.push_back(word);
      takenRecords.push_back(record);
      if (slot && takenRecords[taken.size() - 2]->has(II_Indirect))
        return true;
      if (!record->has(II_Branch) || record->has(II_Indirect))
        continue;
      if (side >= 0 || !conditionalBranch(record) ||
          !samePage(targetOnPage(pa, record, a, word), pa))
        return false;
      side = int(taken.size() - 1);
    }
    return false;
  };
  if (int32_t(maxCount) > 0) {
    uint64_t o = 0;
    for (uint32_t i = 0;; ++i) {
      uint64_t a = pa + o;
      if (!samePage(a, pa)) {
        chainAllowed = false;
        break;
      }
      // The interpreter must reach a breakpoint: the block ends before it,
      // and one in a delay slot takes its branch out of the block too.
      if (fragments->hasBreakpoint(a, 4)) {
        if (i > 0 && records[i - 1]->has(II_Branch)) {
          words.pop_back();
          records.pop_back();
        }
        chainAllowed = false;
        break;
      }
      uint32_t word = pageWords[(a & 0xffc) / 4];
      const InstructionInfo *record =
          decoder ? decoder(a, word) : decode(a, word);
      // A form whose emitter is not written stays with the interpreter.
      if (!record || !record->emit ||
          (noFloatingPoint && record->has(II_FloatingPoint))) {
        chainAllowed = false;
        break;
      }
      words.push_back(word);
      records.push_back(record);
      if (record->has(II_EndsBlock)) {
        chainAllowed = false;
        break;
      }
      if (i > 0 && records[i - 1]->has(II_Branch)) {
        if (target.mustAnnulLastInstruction(records[i - 1], record)) {
          words.pop_back();
          records.pop_back();
        }
        chainAllowed = record->has(II_Branch) ? false : chainBlocks;
        uint64_t b = a - 4;
        // A short forward branch of the page whose delay slot is in the
        // block: the block goes on past it, on both its ways.
        const InstructionInfo *transfer = records[i - 1];
        if (goesOn && innerBranches < kInnerBranches && words.size() == i + 1 &&
            !record->has(II_Branch) && !transfer->has(II_Call) &&
            !transfer->has(II_Never) && transfer->branchTargetDecode &&
            delaySlotType(transfer->flags) != DelaySlotAnnulled) {
          uint64_t t = targetOnPage(pa, transfer, b, words[i - 1]);
          if (samePage(t, pa) && t >= b + 8 && t <= b + 8 + 4 * kInnerSkip &&
              t < pa + 4 * uint64_t(maxCount)) {
            inner.resize(i + 1, false);
            inner[i - 1] = true;
            uint32_t at = uint32_t((t - pa) / 4);
            // Dead only while no earlier inner branch lands among them.
            if (transfer->has(II_Always) && i >= deadTo &&
                std::none_of(innerTargets.begin(), innerTargets.end(),
                             [&](uint32_t x) { return x > i && x < at; })) {
              deadFrom = i + 1;
              deadTo = at;
            }
            innerTargets.push_back(at);
            ++innerBranches;
            o += record->size;
            continue;
          }
        }
        // A transfer that no way runs, its delay slot dead too: the fetch
        // goes on to the target of the branch that jumps over it.
        if (i - 1 >= deadFrom && i < deadTo && words.size() == i + 1 &&
            !record->has(II_Branch)) {
          o += record->size;
          continue;
        }
        if (goesOn && sideAt < 0 && words.size() == i + 1 &&
            !record->has(II_Branch) && !transfer->has(II_Call) &&
            !transfer->has(II_Always) && !transfer->has(II_Never) &&
            transfer->branchTargetDecode) {
          uint64_t t = targetOnPage(pa, transfer, b, words[i - 1]);
          if (samePage(t, pa) && t != pa) {
            sideAt = int(i - 1);
            sideTarget = t;
            sideAnnuls = delaySlotType(transfer->flags) != DelaySlotExecuted;
            o += record->size;
            continue;
          }
        }
        break;
      }
      if (record->has(II_Branch) && target.stopFetchAfterBranch()) {
        chainAllowed = chainBlocks;
        break;
      }
      o += record->size;
      if (i + 1 == maxCount) {
        chainAllowed = chainBlocks;
        break;
      }
    }
  }
  // A block that does not reach the target of a branch it went on past
  // ends after that branch's delay slot.
  inner.resize(records.size(), false);
  auto cutShort = [&] {
    for (bool cut = true; cut;) {
      cut = false;
      for (size_t at = 0, k = 0; at < inner.size() && !cut; ++at) {
        if (!inner[at])
          continue;
        if (innerTargets[k++] >= records.size()) {
          words.resize(at + 2);
          records.resize(at + 2);
          inner.resize(at + 2);
          inner[at] = false;
          innerTargets.resize(k - 1);
          chainAllowed = chainBlocks;
          cut = true;
        }
      }
    }
  };
  // The rest past the side branch stays only when it ends with the way
  // back to the block's start, where the block loops, and the side branch
  // leaves it: one back into what the block runs is an inner loop's,
  // taken on most rounds.
  auto endsLooping = [&] {
    size_t last = records.size() - 1;
    if (sideAnnuls)
      return false;
    if (size_t(sideTarget - pa) / 4 <= last &&
        !(sideTarget - pa >= 4 * uint64_t(deadFrom) &&
          sideTarget - pa < 4 * uint64_t(deadTo)))
      return false;
    if (size_t(sideAt) + 2 >= last)
      return false;
    const InstructionInfo *back = records[last - 1];
    return back->has(II_Branch) && !inner[last - 1] && !back->has(II_Call) &&
           back->branchTargetDecode &&
           (pa & ~uint64_t(0xfff)) +
                   back->branchTargetDecode(
                       uint32_t(pa + 4 * (last - 1)) & 0xfff,
                       words[last - 1]) ==
               pa;
  };
  // Or when it ends with a jump to a run-time target and its delay slot,
  // which leaves the taken slot to the side branch: each of the side
  // branch's ways is then a linked exit, as in the two blocks it joins.
  auto endsJumping = [&] {
    size_t last = records.size() - 1;
    if (size_t(sideAt) + 2 >= last)
      return false;
    const InstructionInfo *jump = records[last - 1];
    return jump->has(II_Branch) && jump->has(II_Indirect) && !inner[last - 1];
  };
  auto cutAtSide = [&] {
    if (followAt >= 0) {
      // Without the words it went on to, the followed branch ends the
      // block.
      size_t keep = size_t(followAt) + 2;
      words.resize(keep);
      records.resize(keep);
      inner.resize(keep);
      chainAllowed = chainBlocks;
      followAt = -1;
    } else if (size_t(sideAt) + 2 <= records.size()) {
      size_t keep = size_t(sideAt) + 2;
      if (std::none_of(inner.begin(), inner.end(),
                       [](bool b) { return b; })) {
        cutSideAt = sideAt;
        cutSideAnnuls = sideAnnuls;
        pastSide.assign(words.begin() + keep, words.end());
        pastSideRecords.assign(records.begin() + keep, records.end());
      }
      innerTargets.resize(
          size_t(std::count(inner.begin(), inner.begin() + sideAt, true)));
      words.resize(keep);
      records.resize(keep);
      inner.resize(keep);
      chainAllowed = chainBlocks;
    }
    sideAt = -1;
  };
  if (sideAt >= 0 && !endsLooping() && !endsJumping())
    cutAtSide();
  cutShort();
  if (sideAt >= 0 && (size_t(sideAt) + 2 > records.size() ||
                      (!endsLooping() && !endsJumping()))) {
    cutAtSide();
    cutShort();
  }
  // A block whose last transfer goes back into it, to an instruction past
  // its start, runs only the first round of a loop that begins there. When
  // that loop loads or stores, whose round its own block makes cheaper
  // (the ATC hints), the block ends before the loop and falls into it.
  if (goesOn && chainAllowed && sideAt < 0 && records.size() >= 2) {
    size_t last = records.size() - 1;
    size_t at = records[last - 1]->has(II_Branch) ? last - 1 : last;
    const InstructionInfo *back = records[at];
    if (back->has(II_Branch) && !inner[at] && !back->has(II_Call) &&
        !back->has(II_Never) && back->branchTargetDecode) {
      uint64_t t = targetOnPage(pa, back, pa + 4 * at, words[at]);
      size_t head = size_t((t - pa) / 4);
      if (t > pa && t < pa + 4 * at && (t - pa) % 4 == 0 &&
          std::none_of(records.begin(), records.begin() + head,
                       [](const InstructionInfo *r) {
                         return r->has(II_Branch);
                       }) &&
          std::any_of(words.begin() + head, words.end(),
                      BTTargetInfo::accessesMemory)) {
        words.resize(head);
        records.resize(head);
        inner.resize(head);
        innerTargets.clear();
      }
    }
  }
  // A block cut at a side branch whose delay slot runs on both ways takes
  // back the words past it up to the next branch and its delay slot, for
  // the test below: it keeps them when it follows that branch.
  size_t cutLength = records.size();
  if (goesOn && chainAllowed && sideAt < 0 && cutSideAt >= 0 &&
      !cutSideAnnuls && size_t(cutSideAt) + 2 == records.size() &&
      pastSide.size() >= 2 && pastSideRecords.size() == pastSide.size() &&
      !pastSideRecords.back()->has(II_Branch) &&
      std::count_if(pastSideRecords.begin(), pastSideRecords.end(),
                    [](const InstructionInfo *r) {
                      return r->has(II_Branch);
                    }) == 1 &&
      pastSideRecords[pastSide.size() - 2]->has(II_Branch) &&
      records.size() + pastSide.size() <= maxCount) {
    words.insert(words.end(), pastSide.begin(), pastSide.end());
    records.insert(records.end(), pastSideRecords.begin(),
                   pastSideRecords.end());
    inner.resize(records.size(), false);
    lookupSideAt = cutSideAt;
  }
  // A block that ends with a conditional branch, where no way of it loops,
  // goes on at the branch's target when the jump comes soon after it; one
  // that ends with a call goes on into the routine called when that is
  // straight code up to its return (Runtime::returnsToCall).
  auto followLast = [&] {
    if (!(goesOn && chainAllowed && sideAt < 0 && records.size() >= 2 &&
          std::none_of(inner.begin(), inner.end(),
                       [](bool b) { return b; })))
      return;
    size_t last = records.size() - 1;
    const InstructionInfo *transfer = records[last - 1];
    uint64_t b = pa + 4 * uint64_t(last - 1);
    bool call = BTTargetInfo::isCall(words[last - 1]) &&
                transfer->branchTargetDecode && samePage(b + 8, pa);
    if ((conditionalBranch(transfer) || call) &&
        !records[last]->has(II_Branch) &&
        delaySlotType(transfer->flags) == DelaySlotExecuted) {
      uint64_t t = targetOnPage(pa, transfer, b, words[last - 1]);
      std::vector<uint32_t> taken;
      std::vector<const InstructionInfo *> takenRecords;
      int side = -1;
      // Apart from the words before, within the block's length; a routine
      // called with no branch before its return, which is not in its page's
      // last two words, whose exits profile the next page.
      auto leafRoutine = [&] {
        uint64_t back = t + 4 * uint64_t(taken.size() - 2);
        return side < 0 && BTTargetInfo::leafReturns(taken[taken.size() - 2]) &&
               (back & 0xfff) < 0xff8;
      };
      if (samePage(t, pa) &&
          followWords(t, taken, takenRecords, side,
                      call ? kCalleeLength : kFollowLength) &&
          (!call || leafRoutine()) &&
          (t >= b + 8 || t + 4 * taken.size() <= pa) &&
          records.size() + taken.size() <= maxCount) {
        followAt = int(last - 1);
        followPa = t;
        if (side >= 0) {
          sideAt = int(last + 1) + side;
          const InstructionInfo *r = takenRecords[size_t(side)];
          uint64_t at = t + 4 * uint64_t(side);
          sideTarget = targetOnPage(pa, r, at, taken[size_t(side)]);
          sideAnnuls = delaySlotType(r->flags) != DelaySlotExecuted;
        }
        words.insert(words.end(), taken.begin(), taken.end());
        records.insert(records.end(), takenRecords.begin(),
                       takenRecords.end());
        inner.resize(records.size(), false);
      }
    }
  };
  followLast();
  // Not before a return: a function's branches before it choose its
  // result, each way often taken, where a switch's before its jump leave
  // its loop or its text. The block cut at the side branch may follow that.
  if (lookupSideAt >= 0 &&
      (followAt < 0 || BTTargetInfo::returns(words[words.size() - 2]))) {
    words.resize(cutLength);
    records.resize(cutLength);
    inner.resize(cutLength);
    followAt = sideAt = lookupSideAt = -1;
    followLast();
  }
  uint32_t n = uint32_t(records.size());
  if (n == 0)
    return BlockScan();

  if (traceBlock && pa == traceBlockPa) {
    vorn_logTrace(cpu, "Disassembly for target:");
    for (uint32_t i = 0; i < n; ++i) {
      unsigned long address = static_cast<unsigned long>(pa + 4 * i);
      const char *text = vorn_disassembleAuto(cpu, words[i]);
      if (text)
        vorn_logTrace(cpu, "%.9lx: %s", address, text);
      else
        vorn_logTrace(cpu, "%.9lx: <unimplemented>", address);
    }
  }

  // Code patterns (idle loops and the like) among the fetched words.
  PatternEntry *match = nullptr;
  uint64_t matchStart = 0;
  if (RootPattern *root = getPatternMatcher()) {
    Matcher matcher = {root, nullptr, 0, 0};
    // The words before a followed branch's target lie in order.
    uint32_t straight = followAt >= 0 ? uint32_t(followAt) + 2 : n;
    for (uint32_t i = 0; i < straight; ++i) {
      matcher_matchAddress(&matcher, uint32_t(va + 4 * i), pa + 4 * i);
      matcher_match(&matcher, words[i], pa + 4 * i);
    }
    match = matcher_getMatch(&matcher);
    matchStart = matcher.StartOfMatchPA;
  }

  // A pattern's exit stays on the one way through the block.
  if (match && followAt >= 0) {
    cutAtSide();
    n = uint32_t(records.size());
  }
  if (match && lookupSideAt >= 0) {
    n = uint32_t(lookupSideAt) + 2;
    words.resize(n);
    records.resize(n);
    inner.resize(n);
    chainAllowed = chainBlocks;
    followAt = sideAt = lookupSideAt = -1;
    if (matchStart >= pa + 4 * n)
      match = nullptr;
  }
  if (match && sideAt >= 0) {
    cutAtSide();
    n = uint32_t(records.size());
    if (matchStart >= pa + 4 * n)
      match = nullptr;
  }
  if (match)
    for (uint32_t i = 0; i < n; ++i)
      if (inner[i]) {
        n = i + 2;
        words.resize(n);
        records.resize(n);
        inner.assign(n, false);
        chainAllowed = chainBlocks;
        if (matchStart >= pa + 4 * n)
          match = nullptr;
        break;
      }

  bool sideSlot = sideAt >= 0 && endsJumping();

  BlockScan scan;
  scan.words = std::move(words);
  scan.records = std::move(records);
  scan.inner = std::move(inner);
  scan.innerTargets = std::move(innerTargets);
  scan.sideAt = sideAt;
  scan.sideSlot = sideSlot;
  scan.followAt = followAt;
  scan.followPa = followPa;
  scan.lookupSideAt = lookupSideAt;
  scan.chainAllowed = chainAllowed;
  scan.goesOn = goesOn;
  scan.match = match;
  scan.matchStart = matchStart;
  scan.pageWords = pageWords;
  return scan;
}

BlockPlan Runtime::planBlock(uint64_t pa, BlockScan &&scan) {
  std::vector<uint32_t> &words = scan.words;
  std::vector<const InstructionInfo *> &records = scan.records;
  std::vector<bool> &inner = scan.inner;
  const std::vector<uint32_t> &innerTargets = scan.innerTargets;
  const int sideAt = scan.sideAt, followAt = scan.followAt,
            lookupSideAt = scan.lookupSideAt;
  const bool chainAllowed = scan.chainAllowed, goesOn = scan.goesOn;
  PatternEntry *const match = scan.match;
  const uint32_t *const pageWords = scan.pageWords;
  uint32_t n = uint32_t(records.size());
  uint32_t written = 0;
  for (uint32_t i = 0; i < n; ++i)
    written |= target.guestRegistersWritten(words[i]);

  // A block whose taken exit is its own start links to itself, and its
  // held registers go round with it.
  loop = LoopPlan();
  uint32_t branchIndex = 0;
  for (uint32_t i = 0; i < n; ++i)
    if (records[i]->has(II_Branch))
      branchIndex = i;
  const InstructionInfo *transfer = records[branchIndex];
  bool annulled = transfer->has(II_Annul) &&
                  (transfer->has(II_Always) || transfer->has(II_Never));
  loop.active =
      chainAllowed && !match && !traceInstructions && !logBlockEntries &&
      !traceBlock && transfer->has(II_Branch) && !transfer->has(II_Call) &&
      !transfer->has(II_Never) && transfer->branchTargetDecode &&
      (annulled || branchIndex + 2 == n) &&
      transfer->branchTargetDecode(uint32_t(pa) + 4 * branchIndex,
                                   words[branchIndex]) == uint32_t(pa);

  // A loop whose way out runs a few instructions to a branch back to the
  // straight code before the loop, which falls into it (an outer loop's
  // round), takes those in: the outer round runs in the block from the
  // loop's way out to its head, keeping the head's table.
  uint32_t tailAt = 0, preHeadAt = 0;
  uint64_t preHeadPa = 0;
  if (loop.active && goesOn && !annulled && branchIndex + 2 == n &&
      sideAt < 0 && std::none_of(inner.begin(), inner.end(),
                                 [](bool b) { return b; })) {
    // A word of the page that the tail may hold: straight code that keeps
    // the held registers' rules, or a branch.
    auto tailWord = [&](uint64_t a, uint32_t &word,
                        const InstructionInfo *&record) {
      if (!samePage(a, pa) || fragments->hasBreakpoint(a, 4))
        return false;
      word = pageWords[(a & 0xffc) / 4];
      record = decoder ? decoder(a, word) : decode(a, word);
      return record && record->emit &&
             !(noFloatingPoint && record->has(II_FloatingPoint)) &&
             !record->has(II_EndsBlock) && target.keepsHeldRegisters(word) &&
             !target.writesStepsHost(word);
    };
    std::vector<uint32_t> tailWords, preWords;
    std::vector<const InstructionInfo *> tailRecords, preRecords;
    uint32_t word = 0;
    const InstructionInfo *record = nullptr;
    uint64_t a = pa + 4 * uint64_t(n);
    for (unsigned k = 0; k < kTailLength && tailWord(a, word, record);
         ++k, a += 4) {
      tailWords.push_back(word);
      tailRecords.push_back(record);
      if (record->has(II_Branch))
        break;
    }
    uint32_t slotWord = 0;
    const InstructionInfo *slot = nullptr;
    const InstructionInfo *outer = tailRecords.empty() ? nullptr
                                                       : tailRecords.back();
    if (outer && conditionalBranch(outer) &&
        delaySlotType(outer->flags) == DelaySlotExecuted &&
        tailWord(a + 4, slotWord, slot) && !slot->has(II_Branch) &&
        samePage(a + 8, pa)) {
      uint64_t t = (pa & ~uint64_t(0xfff)) +
                   uint64_t(int64_t(int32_t(outer->branchTargetDecode(
                       uint32_t(a & 0xfff), tailWords.back()))));
      bool straight = samePage(t, pa) && t < pa &&
                      pa - t <= 4 * uint64_t(kTailLength);
      for (uint64_t b = t; straight && b < pa; b += 4) {
        straight = tailWord(b, word, record) && !record->has(II_Branch);
        preWords.push_back(word);
        preRecords.push_back(record);
      }
      if (straight) {
        tailWords.push_back(slotWord);
        tailRecords.push_back(slot);
        tailAt = n;
        preHeadAt = n + uint32_t(tailWords.size());
        preHeadPa = t;
        words.insert(words.end(), tailWords.begin(), tailWords.end());
        words.insert(words.end(), preWords.begin(), preWords.end());
        records.insert(records.end(), tailRecords.begin(), tailRecords.end());
        records.insert(records.end(), preRecords.begin(), preRecords.end());
        n = uint32_t(records.size());
        inner.assign(n, false);
        for (uint32_t i = tailAt; i < n; ++i)
          written |= target.guestRegistersWritten(words[i]);
      }
    }
  }
  // The instructions of the loop itself.
  uint32_t loopLength = tailAt ? tailAt : n;

  // The position of each inner branch's target.
  std::vector<uint32_t> innerTarget(n, 0);
  for (uint32_t i = 0, k = 0; i < n; ++i)
    if (inner[i])
      innerTarget[i] = innerTargets[k++];

  // nextRead[i]: for each guest register, the distance from instruction i
  // to the next that reads it, up to the delay slot of the next transfer,
  // where the run of held registers ends, or round a loop.
  using Distances = HeldRegisters::Distances;
  constexpr uint8_t Far = HeldRegisters::Far;
  std::vector<Distances> nextRead(n, HeldRegisters::farDistances());
  // The distances before instruction j, from those after it.
  auto before = [&](uint32_t j) {
    Distances d;
    const Distances &later = nextRead[j];
    // %g0's distance stays Far, as later's does.
    for (unsigned g = 0; g < HeldRegisters::GuestCount; ++g)
      d[g] = later[g] >= Far - 1 ? Far : uint8_t(later[g] + 1);
    for (uint32_t w = target.guestRegistersWritten(words[j]) & ~1u; w;
         w &= w - 1)
      d[unsigned(__builtin_ctz(w))] = Far;
    for (uint32_t r = target.guestRegistersRead(words[j]) & ~1u; r;
         r &= r - 1)
      d[unsigned(__builtin_ctz(r))] = 1;
    return d;
  };
  for (unsigned round = 0; round < (loop.active ? 2u : 1u); ++round) {
    for (uint32_t i = n; i-- > 0;) {
      Distances d = HeldRegisters::farDistances();
      // The run ends after the delay slot of a transfer.
      bool ends = i + 1 == n ||
                  (i > 0 && records[i - 1]->has(II_Branch) && !inner[i - 1] &&
                   int(i - 1) != sideAt && int(i - 1) != followAt &&
                   int(i - 1) != lookupSideAt);
      if (loop.active || !ends) {
        // Past the delay slot of an inner branch that always transfers
        // comes its target, past the loop's own the head.
        uint32_t j = i > 0 && inner[i - 1] && records[i - 1]->has(II_Always)
                         ? innerTarget[i - 1]
                     : i + 1 == loopLength ? 0
                                           : (i + 1) % n;
        d = before(j);
      }
      nextRead[i] = d;
    }
  }
  if (tailAt)
    block.tailRead = before(tailAt);
  if (loop.active)
    loop.afterBack = nextRead[n - 1];
  // A loop keeps icc in the icc slot from one round to the next when it
  // sets icc and every instruction of it keeps the held registers' rules,
  // which read icc only where the slot has it or from HostFlags made
  // exact first; or defers icc to its compare where that is exact.
  bool keeps = true, stepsHostFree = true;
  for (uint32_t i = 0; i < n; ++i) {
    keeps = keeps && target.keepsHeldRegisters(words[i]);
    stepsHostFree = stepsHostFree && !target.writesStepsHost(words[i]);
  }
  if (loop.active) {
    bool setsIcc = false;
    for (uint32_t i = 0; i < loopLength; ++i)
      setsIcc = setsIcc || target.setsIcc(words[i]);
    loop.iccInSlot = setsIcc && keeps;
    loop.keepsRules = keeps;
    loop.iccDeferred =
        keeps && branchIndex + 2 == loopLength &&
        target.deferredCompare(words.data(), loopLength, inner, innerTarget,
                               loop.compares);
    loop.yDeferred = target.deferredY(words.data(), n);
    if (keeps && branchIndex + 2 == loopLength && sideAt < 0 &&
        std::none_of(inner.begin(), inner.end(), [](bool b) { return b; }))
      BTTargetInfo::pageRunOf(words.data(), loopLength, loop.pageRun);
  }

  // The steps of the longest way through the block, which its start
  // checks against the next event.
  std::vector<uint32_t> longest(n + 1, 0);
  for (uint32_t i = n; i-- > 0;) {
    const InstructionInfo &record = *records[i];
    if (inner[i]) {
      // Not taken, an annulling branch skips its delay slot.
      uint32_t notTaken =
          (delaySlotType(record.flags) == DelaySlotIfTaken ? 1 : 2) +
          longest[i + 2];
      longest[i] = std::max(2 + longest[innerTarget[i]],
                            record.has(II_Always) ? 0u : notTaken);
    } else if (int(i) == sideAt || int(i) == followAt ||
               int(i) == lookupSideAt) {
      longest[i] = 2 + longest[i + 2];
    } else if (record.has(II_Branch)) {
      longest[i] = i + 1 < n ? 2 : 1;
    } else {
      longest[i] = 1 + longest[i + 1];
    }
  }
  // The outer round is the longest way from the head back to it.
  if (tailAt)
    longest[0] = n;

  // An instruction's icc that the branch after it reads from the host
  // flags and its delay slot makes again on both ways needs no HostFlags:
  // nothing between them calls out or leaves. Not where a pattern may
  // leave, nor while blocks or instructions are traced. A delay slot,
  // which its branch emits on each way it may go, keeps its capture.
  std::vector<bool> iccUnseen(n, false);
  if (!match && goesOn)
    for (uint32_t i = 0; i + 2 < n; ++i)
      iccUnseen[i] = records[i + 1]->has(II_Branch) &&
                     target.iccSetAgainUnseen(words[i], words[i + 1],
                                              words[i + 2]);

  // A compare outside a delay slot whose icc nothing reads on the way to
  // the next word that makes all of icc but the call outs of the accesses
  // between is made only on their paths.
  std::vector<std::pair<unsigned, unsigned>> heldCompare(n, {0u, 0u});
  if (!match)
    for (uint32_t i = 0; i + 2 < n; ++i)
      if (!(i > 0 && records[i - 1]->has(II_Branch)))
        heldCompare[i].first =
            target.heldCompareEnd(words.data(), n, i, heldCompare[i].second);

  block.words = std::move(words);
  block.records = std::move(records);
  block.iccUnseen = std::move(iccUnseen);
  block.heldCompare = std::move(heldCompare);
  block.nextRead = std::move(nextRead);
  block.inner = std::move(inner);
  block.innerTarget = std::move(innerTarget);
  block.side = sideAt >= 0 ? uint32_t(sideAt) : BlockCode::NoSide;
  block.sideSlot = scan.sideSlot;
  block.follow = followAt >= 0 ? uint32_t(followAt) : BlockCode::NoSide;
  block.followOffset = followAt >= 0 ? scan.followPa - pa : 0;
  block.lookupSide =
      lookupSideAt >= 0 ? uint32_t(lookupSideAt) : BlockCode::NoSide;
  block.tailAt = tailAt;
  block.preHeadAt = preHeadAt;
  block.preHeadPa = preHeadPa;
  block.match = match;
  block.matchStart = scan.matchStart;
  BlockPlan result;
  result.count = n;
  result.longest = std::move(longest);
  result.written = written;
  result.stepsHostFree = stepsHostFree;
  result.chainAllowed = chainAllowed;
  return result;
}

InstructionState Runtime::emitBlock(uint32_t va, uint64_t pa,
                                    const BlockPlan &plan) {
  const std::vector<uint32_t> &longest = plan.longest;
  const uint32_t written = plan.written;
  const bool stepsHostFree = plan.stepsHostFree;
  // A loop is emitted again from the table its way back had, until the
  // two agree (at most kLoopPasses times): its way back then needs no
  // moves. Every pass's code is exact. Where the tables go on changing (a
  // head that makes a way back with two registers swapped, say), the
  // first pass whose way back costs least from the second on stays,
  // emitted once more unless it is the last; a pass from the second on
  // whose way back is the cheapest yet and costs at most one move, load
  // or store stays at once, as more passes would cost more time in the
  // translator than they save. The loop counts
  // its steps in StepsHost from the second pass on when the first left it
  // alone, and keeps a deferred compare's operand in the other
  // callee-saved register likewise. A block whose code needs StepsHost
  // (outside the rules, or in a plan that finds no other host) is emitted
  // again with Steps in the record.
  constexpr unsigned kLoopPasses = 4;
  loop.stepsHost = HeldRegisters::None;
  loop.spareHost = HeldRegisters::None;
  // Every colour keeps its own register while instructions are traced.
  block.stepsInRecord = !stepsHostFree || traceInstructions;
  block.holdsNothing = traceInstructions;
  struct Choice {
    unsigned cost = ~0u;
    unsigned pass = 0;
    HeldRegisters::Table head;
    int stepsHost = HeldRegisters::None;
    int spareHost = HeldRegisters::None;
    bool stepsInRecord = false;
  } best;
  bool chosen = false;
  InstructionState state(pa);
  for (unsigned pass = 1;; ++pass) {
    state = InstructionState(pa);
    loop.back.seen = false;
    bool emitted = true;
    try {
      emitBlockCode(state, longest[0]);
    } catch (const HeldRegisters::OutOfHosts &) {
      emitted = false;
    }
    // Code whose jumps brought less than a hit test took is emitted again
    // without the tests.
    if (emitted && assembler.unsound && !assembler.hitsDisabled) {
      assembler.hitsDisabled = true;
      reset();
      blockVa = va;
      --pass;
      continue;
    }
    if (!emitted) {
      if (target.held.reserved == HeldRegisters::None &&
          target.held.spare == HeldRegisters::None) {
        VORN_ASSERT(!block.holdsNothing, "no host for a colour held nowhere");
        block.holdsNothing = true;
      }
      loop.stepsHost = HeldRegisters::None;
      loop.spareHost = HeldRegisters::None;
      block.stepsInRecord = true;
      reset();
      blockVa = va;
      continue;
    }
    if (!loop.active || !loop.back.seen || chosen)
      break;
    unsigned cost = wayBackCost(loop.back.table, loop.head);
    if (pass >= 2 && cost < best.cost)
      best = {cost, pass, loop.head, loop.stepsHost, loop.spareHost,
              block.stepsInRecord};
    // A way back of one move, load or store is not worth another pass.
    if (best.pass == pass && cost <= 1)
      break;
    if (pass >= kLoopPasses) {
      if (best.pass == pass)
        break;
      loop.head = best.head;
      loop.stepsHost = best.stepsHost;
      loop.spareHost = best.spareHost;
      block.stepsInRecord = best.stepsInRecord;
      chosen = true;
      reset();
      blockVa = va;
      continue;
    }
    HeldRegisters::Table head =
        loopHead(loop.back.table, loop.afterBack, written);
    bool same = true;
    for (unsigned g = 0; g < HeldRegisters::GuestCount; ++g)
      same = same && head.host[g] == loop.head.host[g];
    // The callee-saved ones, which a call out keeps.
    int steps = HeldRegisters::None;
    if (loop.keepsRules &&
        !(target.held.touched >> BTTargetInfo::StepsHost & 1))
      steps = BTTargetInfo::StepsHost;
    // The copy of a deferred compare's operand: one that no code outside
    // the plans uses either.
    constexpr int kSpareHost = 12;
    int spare = HeldRegisters::None;
    if (steps != HeldRegisters::None && loop.iccDeferred &&
        loop.compares.copied() &&
        !(target.held.touched >> kSpareHost & 1))
      spare = kSpareHost;
    if (same && steps == loop.stepsHost && spare == loop.spareHost)
      break;
    loop.head = head;
    loop.stepsHost = steps;
    loop.spareHost = spare;
    if (steps != HeldRegisters::None)
      block.stepsInRecord = false;
    reset();
    blockVa = va;
  }
  return state;
}

void Runtime::linkBlock(InstructionState &state, const BlockPlan &plan,
                        bool tracing) {
  vorn_ExecutionStatistics &stats = cpu->Super.Stats;
  const InstructionInfo *lastBranch = block.lastBranch;
  if (lastBranch) {
    stats.BlocksWithAnnulledBranches += lastBranch->has(II_Annul);
    stats.BlocksWithoutAnnulledBranches += !lastBranch->has(II_Annul);
    bool uncond = lastBranch->has(II_Always) || lastBranch->has(II_Never);
    stats.BlocksWithUncondBranches += uncond;
    stats.BlocksWithoutUncondBranches += !uncond;
    stats.BlocksIndirectBranches += lastBranch->has(II_Indirect);
    stats.BlocksRelativeBranches += !lastBranch->has(II_Indirect);
    // Each way ends with this transfer: its exits are the block's.
    state.branchOffset = block.branchOffset;
    state.branchInstr = block.branchInstr;
    state.absoluteBranch = block.absoluteBranch;
  } else if (block.fellOff) {
    ++stats.BlocksWithoutBranches;
  }
  state.takenExitLabel = block.takenExit;
  state.notTakenExitLabel = block.notTakenExit;

  installBlock(state, lastBranch, plan.count, plan.chainAllowed, tracing);
}

void Runtime::emitBlockCode(InstructionState &state, uint32_t steps) {
  exitNotTakenSlot = assembler.newLabel();
  exitTakenSlot = assembler.newLabel();
  block.lastBranch = nullptr;
  block.fellOff = false;
  block.takenExit = Label();
  block.notTakenExit = Label();
  // The outer round's way in finds these anew; a block without one has
  // none, whatever the block before it had.
  block.loopIcc = BTTargetInfo::IccPlace();
  block.tailSwitch = 0;
  HeldRegisters &held = target.held;
  held.dropAll();
  // Held registers go unstored only where nothing reads the record
  // between instructions.
  held.deferring = !block.holdsNothing;
  target.stepsHost = loop.active ? loop.stepsHost : HeldRegisters::None;
  // A copy of the compare's operand goes in the spare host, else in the
  // frame where Y does not.
  bool copyInFrame = loop.spareHost < 0 && !loop.yDeferred;
  bool deferred = loop.active && loop.iccDeferred && target.stepsHost >= 0 &&
                  (!loop.compares.copied() || loop.spareHost >= 0 ||
                   copyInFrame);
  target.startIcc(loop.active && loop.iccInSlot && !deferred, deferred,
                  loop.compares);
  target.compareCopy = -1;
  if (deferred && loop.compares.copied())
    target.compareCopy =
        loop.spareHost >= 0 ? loop.spareHost : BTTargetInfo::CopyInFrame;
  target.stepsInRecord = block.stepsInRecord;
  held.reserved = block.stepsInRecord ? HeldRegisters::None
                                      : BTTargetInfo::StepsHost;
  target.yDeferred = loop.active && loop.yDeferred;
  target.pageRun = loop.active && loop.stepsHost >= 0 && !block.stepsInRecord
                       ? loop.pageRun
                       : BTTargetInfo::PageRun();
  held.spare = target.compareCopy >= 0 ? target.compareCopy
                                       : HeldRegisters::None;
  held.touched = 0;
  held.preferred = HeldRegisters::Table();
  emitBlockStart(steps, state.blockPa);
  emitPath(state, 0);
  held.forgetAll();
  target.pageRun = BTTargetInfo::PageRun();
}

void Runtime::emitPath(InstructionState &state, uint32_t from) {
  uint64_t pa = state.blockPa;
  const std::vector<const InstructionInfo *> &records = block.records;
  uint32_t n = uint32_t(records.size());
  HeldRegisters &held = target.held;
  unsigned heldEnd = 0;
  for (uint32_t i = from; i < n; ++i) {
    const InstructionInfo &record = *records[i];
    state.npcOffset += record.size;
    state.instr = block.words[i];
    state.info = &record;
    if (block.match && block.matchStart == pa + state.pcOffset) {
      PatternEntry *match = block.match;
      uint32_t action = pattern_getAction(match, block.matchStart);
      if (action <= voCPA_Call) {
        if (action == voCPA_Idle) {
          target.emitCpuUpdateForCall(state);
          spillBeforeCall(0);
          assembler.mov(x86::esi, pattern_getParameter(match));
          assembler.call(Imm(target.getIdleFunc()));
          restoreAfterCall(0);
          target.emitStepsAfterCall();
        }
        // The interpreter runs the pattern's own operation here.
        target.emitExitPcNPc(pageOffset(state, state.pcOffset),
                             pageOffset(state, state.pcOffset) + 4);
        if (!samePage(pa + state.pcOffset, pa))
          emitPcBaseReloadFromPc();
        emitBlockEnd(record, state, false, false);
        return;
      }
    }
    // Guest registers stay held in host registers from one instruction
    // that keeps the table to the next, and into the delay slot of a
    // transfer that keeps the table for it; every other instruction finds
    // the record current and the table empty.
    if (block.holdsNothing || !target.keepsHeldRegisters(block.words[i])) {
      // A jump reads its sources from the table, which stays once clean.
      if (!block.holdsNothing && target.icc.inRecord &&
          target.readsHeldRegisters(block.words[i]))
        target.emitHeldWriteBack(true);
      else
        target.flushHeld();
      // Such an instruction may read or write HostFlags.
      target.iccToRecord();
      target.iccWritten();
    }
    if (block.tailSwitch && i == block.tailSwitch)
      target.icc = BTTargetInfo::IccPlace();
    // The word that ends a held compare makes icc in HostFlags anew.
    if (target.icc.held && i == heldEnd)
      target.icc = BTTargetInfo::IccPlace();
    bool holds = !loop.active && !block.holdsNothing && !target.icc.held &&
                 block.heldCompare[i].first;
    if (holds) {
      heldEnd = block.heldCompare[i].first;
      target.startHeldCompare(block.words[i], i, block.heldCompare[i].second);
    }
    uint32_t writes = target.guestRegistersWritten(block.words[i]) & ~1u;
    held.writtenAlone = writes && !(writes & (writes - 1))
                      ? __builtin_ctz(writes)
                      : HeldRegisters::None;
    emitInstrStart(record, state);
    held.dropForDelaySlot();
    held.allowed = !block.holdsNothing && !record.has(II_Branch);
    held.nextRead = block.nextRead[i];
    held.kept = false;
    if (record.has(II_Branch)) {
      state.branchOffset = state.pcOffset;
      state.hasBranch = true;
      state.branchInstr = block.words[i];
      state.branchInfo = &record;
      state.delaySlotInfo = i + 1 < n ? records[i + 1] : nullptr;
      state.delaySlotInstr = i + 1 < n ? block.words[i + 1] : 0;
    }
    if (target.icc.deferred)
      target.compareAhead(i);
    target.iccUnseen = block.iccUnseen[i];
    target.compareUnseen = loop.active && loop.iccDeferred && i + 1 < n &&
                           target.setsIcc(block.words[i]) &&
                           !records[i + 1]->has(II_Branch);
    record.emit(*this, state);
    if (holds)
      target.emitHeldCompareStart();
    target.iccUnseen = false;
    target.compareUnseen = false;
    if (!held.kept)
      held.forgetAll();
    held.allowed = false;
    if (record.has(II_Branch)) {
      if (!block.inner[i] && i != block.side && i != block.follow &&
          i != block.lookupSide) {
        block.lastBranch = &record;
        block.branchOffset = state.branchOffset;
        block.branchInstr = state.branchInstr;
        block.absoluteBranch = state.absoluteBranch;
      }
      return;
    }
    state.pcOffset += record.size;
    ++state.instrIndex;
  }
  // The outer round's end falls into the loop head.
  if (block.tailAt && from == block.preHeadAt) {
    --state.instrIndex;
    emitOuterBack(state);
    return;
  }
  // No transfer ended the block: it goes on after its last instruction.
  block.fellOff = true;
  --state.instrIndex;
  target.emitExitPcNPc(pageOffset(state, state.pcOffset),
                       pageOffset(state, state.pcOffset) + 4);
  block.offPageFall = !samePage(pa + state.pcOffset, pa);
  if (block.offPageFall)
    emitPcBaseReloadFromPc();
  emitBlockEnd(*records[n - 1], state, false, false);
}

uint64_t Runtime::offsetOf(uint32_t at) const {
  uint32_t split = block.follow == BlockCode::NoSide ? ~0u : block.follow + 2;
  return at < split ? 4 * uint64_t(at)
                    : block.followOffset + 4 * uint64_t(at - split);
}

uint32_t Runtime::positionOf(uint64_t offset) const {
  uint32_t split = block.follow == BlockCode::NoSide ? ~0u : block.follow + 2;
  if (split == ~0u || offset < 4 * uint64_t(split))
    return uint32_t(offset / 4);
  return split + uint32_t((offset - block.followOffset) / 4);
}

bool Runtime::continuePath(InstructionState &state, uint32_t nextOffset) {
  uint32_t at = positionOf(state.branchOffset);
  uint32_t start = uint32_t(state.blockPa & 0xfff);
  uint64_t offset = uint64_t(int64_t(int32_t(nextOffset - start)));
  // A followed branch goes on on its taken way only.
  if (at == block.follow && offset != block.followOffset)
    return false;
  uint32_t from = positionOf(offset);
  InstructionState next(state.blockPa);
  next.pcOffset = next.npcOffset = offsetOf(from);
  // The loop's way out into its outer round, and the outer branch's way
  // back to the instructions before the loop.
  bool intoTail = block.tailAt && at + 2 == block.tailAt &&
                  from == block.tailAt;
  bool intoPreHead = block.tailAt && at + 2 == block.preHeadAt &&
                     nextOffset == uint32_t(block.preHeadPa & 0xfff);
  if (intoPreHead) {
    from = block.preHeadAt;
    next.pcOffset = next.npcOffset = block.preHeadPa - state.blockPa;
  }
  if (!intoTail && !intoPreHead &&
      (at >= block.inner.size() ||
       !(block.inner[at] || at == block.side || at == block.follow ||
         at == block.lookupSide)))
    return false;
  if (intoTail) {
    // The outer round keeps icc in HostFlags. A deferred icc stays so up
    // to a word that makes all of icc anew, when the words before it leave
    // icc and the compare's operands alone; the step count's mark of a
    // call out earlier in the round is undone, as the compare has run.
    block.loopIcc = target.icc;
    block.tailSwitch = 0;
    if (target.icc.deferred && !target.icc.inRecord) {
      const BTTargetInfo::Compare &compare = target.compare();
      uint32_t operands =
          (1u << compare.first | (compare.immediate ? 0 : 1u << compare.second)) &
          ~1u;
      for (uint32_t i = block.tailAt; i + 2 < block.preHeadAt; ++i) {
        uint32_t word = block.words[i];
        if (target.setsIccAlone(word)) {
          block.tailSwitch = i;
          break;
        }
        if (!target.leavesIcc(word) ||
            (target.guestRegistersWritten(word) & operands))
          break;
      }
    }
    if (block.tailSwitch) {
      assembler.mov(x86::qword_ptr(x86::rbp, BTTargetInfo::IccSlot), -1);
      target.icc.compared = false;
    } else {
      target.iccToRecord();
      target.icc = BTTargetInfo::IccPlace();
    }
  }
  // The instructions this way has run.
  next.instrIndex = state.instrIndex + 1;
  // The branch's table goes on to its other way, and the host flags of
  // this way are not those of the other.
  HeldRegisters::BranchTable kept = target.held.branchTable();
  int64_t flags = liveFlagsInstr;
  // Outside loops, where icc is in the record, the host flags that the
  // words up to the delay slot (or the branch, past an annulled one) left
  // equal to HostFlags stay so up to this way's next word: no code between
  // changes them.
  bool flagsGoOn = !loop.active && !intoTail && !intoPreHead &&
                   target.icc.inRecord && !target.icc.held && flags >= 0 &&
                   flags + 1 == int64_t(state.instrIndex);
  liveFlagsInstr = flagsGoOn ? int64_t(next.instrIndex) - 1 : -1;
  // The words before the loop make their values where the head has them.
  if (intoPreHead)
    target.held.preferred = loop.head;
  emitPath(next, from);
  target.held.preferred = HeldRegisters::Table();
  target.held.setBranchTable(kept);
  liveFlagsInstr = flags;
  return true;
}

bool Runtime::isSideBranch(const InstructionState &state) const {
  return positionOf(state.branchOffset) == block.side;
}

bool Runtime::returnsToCall(const InstructionState &state,
                            uint32_t &backOffset) const {
  if (block.follow == BlockCode::NoSide ||
      !BTTargetInfo::isCall(block.words[block.follow]))
    return false;
  uint32_t at = positionOf(state.branchOffset);
  if (at + 2 != block.words.size() ||
      !BTTargetInfo::leafReturns(block.words[at]))
    return false;
  backOffset = pageOffset(state, offsetOf(block.follow) + 8);
  return true;
}

bool Runtime::sideLooksUp(const InstructionState &state) const {
  uint32_t at = positionOf(state.branchOffset);
  return at == block.lookupSide || (at == block.side && !block.sideSlot);
}

HeldRegisters::Distances Runtime::afterDelaySlot(const InstructionState &state,
                                                 bool taken) const {
  uint32_t at = positionOf(state.branchOffset);
  if (at == block.side || at == block.lookupSide)
    return taken ? HeldRegisters::farDistances() : block.nextRead[at + 1];
  if (at == block.follow)
    return taken ? block.nextRead[at + 1] : HeldRegisters::farDistances();
  if (block.tailAt && at + 2 == block.tailAt && !taken)
    return block.tailRead;
  if (block.tailAt && at + 2 == block.preHeadAt)
    return taken ? block.nextRead[at + 1] : HeldRegisters::farDistances();
  // The delay slot's own distances follow the way past it, but for a
  // branch that may fall through: the taken way's are the target's.
  if (at < block.inner.size() && block.inner[at])
    return block.nextRead[taken && !block.records[at]->has(II_Always)
                              ? block.innerTarget[at] - 1
                              : at + 1];
  return taken && loop.active ? loop.afterBack : HeldRegisters::farDistances();
}

void Runtime::installBlock(InstructionState &state,
                           const InstructionInfo *lastBranch, uint32_t count,
                           bool chainAllowed, bool tracing) {
  using vorn::memory::CodeFragment;
  uint64_t pa = state.blockPa;
  uint32_t n = count;
  vorn_ExecutionStatistics &stats = cpu->Super.Stats;
  int cpuId = int(cpu->Super.CPUId);
  bool chain = chainBlocks;
  const uint32_t *pageWords =
      static_cast<const uint32_t *>(cpu->ProbeEntry.PageData);

  emitExitSlots();
  if (assembler.unsound)
    throw std::runtime_error("a jump brought less than its label took");
  checked(*this, code.flatten());
  checked(*this, code.resolveUnresolvedLinks());
  uint64_t size = code.codeSize();

  CodeFragment *fragment = fragments->reserveFragment(cpuId, pa);
  if (fragment->Code.Data)
    throw std::runtime_error("the block already has code");
  // Null above the largest fragment, or when no memory could be mapped.
  uint8_t *data = fragments->allocTextFragment(cpuId, size);
  if (!data)
    throw std::runtime_error("no code space for the block");
  checked(*this, code.relocateToBase(uint64_t(uintptr_t(data))));
  // Relocation may not grow the code past the space it was given.
  if (code.codeSize() > size) {
    fragments->freeTextFragment(cpuId, data, size);
    throw std::runtime_error("the relocated block outgrew its fragment");
  }
  if (tracing)
    vorn_logTrace(cpu, "Translation of block complete, copying flattened data");
  checked(*this, code.copyFlattenedData(data, size,
                                        CopySectionFlags::kPadTargetBuffer));
  fragment->Code.Data = data;
  fragment->Code.Size = size;
  fragment->LoopEntry = uint32_t(code.labelOffsetFromBase(loopEntry));
  fragment->LinkedEntry = uint32_t(code.labelOffsetFromBase(linkedEntry));
  // The block's instructions are four bytes each; an outer round's from
  // the loop's start on, and those before it.
  uint64_t before = block.tailAt ? pa - block.preHeadPa : 0;
  fragment->GuestBytes = (uint64_t(n) * 4 - before);
  if (block.follow != BlockCode::NoSide) {
    // The words before the followed branch's target and those from it,
    // with whatever lies between.
    uint64_t from = pa + block.followOffset;
    uint64_t to = from + 4 * uint64_t(n - block.follow - 2);
    uint64_t straight = pa + 4 * uint64_t(block.follow + 2);
    before = from < pa ? pa - from : 0;
    fragment->GuestBytes = std::max(to, straight) - pa;
  }
  fragment->GuestBytesBefore = before;
  fragments->coverFragment(cpuId, *fragment);
  fragments->countCodeBytes(size);
  if (tracing) {
    vorn_logTrace(cpu, "Copied %u bytes to %p", unsigned(size),
                  static_cast<void *>(data));
    for (uint64_t i = 0; i < size; ++i)
      std::printf("%02x%c", data[i], (i - 1) % 32 == 0 ? '\n' : ' ');
    std::printf("\n");
  }

  uint64_t notTakenSlot = code.labelOffsetFromBase(exitNotTakenSlot);
  uint64_t takenSlot = code.labelOffsetFromBase(exitTakenSlot);
  if ((!state.absoluteBranch || block.sideSlot) &&
      state.takenExitLabel.isValid() &&
      code.isLabelBound(state.takenExitLabel))
    fragment->TakenPatchSite = reinterpret_cast<uint64_t *>(data + takenSlot);
  if (state.notTakenExitLabel.isValid() &&
      code.isLabelBound(state.notTakenExitLabel))
    fragment->NotTakenPatchSite =
        reinterpret_cast<uint64_t *>(data + notTakenSlot);
  // What each slot holds unlinked: unlinking writes it back.
  fragment->TakenUnlinked = *reinterpret_cast<uint64_t *>(data + takenSlot);
  fragment->NotTakenUnlinked =
      *reinterpret_cast<uint64_t *>(data + notTakenSlot);
  fragment->DataOffset = uint32_t(notTakenSlot);
  fragment->DataSize = uint32_t(takenSlot + 8 - notTakenSlot);
  fragment->CRCLength = notTakenSlot;
  if (fragmentCrc)
    fragment->calculateCRC();

  if (tracing)
    vorn_logTrace(cpu, "Will chain known sources and targets");
  if (chain) {
    for (CodeFragment *source : fragment->Incoming) {
      if (!source->Code.Data)
        continue;
      if (source->TakenTarget == fragment && source->TakenPatchSite) {
        source->patchTaken(*fragments, fragment);
        ++stats.ConnectedChains;
      }
      if (source->NotTakenTarget == fragment && source->NotTakenPatchSite) {
        source->patchNotTaken(*fragments, fragment);
        ++stats.ConnectedChains;
      }
    }
  }

  // The not-taken slot goes to the instruction at f, whose fragment it is
  // linked to once that has code.
  auto linkNotTaken = [&](uint64_t f) {
    CodeFragment *next = fragments->findFragment(cpuId, f);
    if (!next || !next->Code.Data) {
      next = fragments->reserveFragment(cpuId, f);
      if (chainAllowed)
        fragment->setNotTakenTargetFrag(next);
    } else if (chainAllowed && fragment->NotTakenPatchSite) {
      fragment->setNotTakenTargetFrag(next);
      fragment->patchNotTaken(*fragments, next);
      ++stats.ConnectedChains;
    }
  };
  // A block that ends without a transfer, short of its page's end and
  // before a word it may run, falls into the next instruction's block.
  if (chainAllowed && !lastBranch && block.fellOff && !block.match &&
      samePage(pa + 4 * uint64_t(n), pa))
    linkNotTaken(pa + 4 * uint64_t(n));
  // The taken slot goes to the instruction at t likewise.
  auto linkTaken = [&](uint64_t t) {
    CodeFragment *taken = fragments->findFragment(cpuId, t);
    if (!taken || !taken->Code.Data) {
      taken = fragments->reserveFragment(cpuId, t);
      if (chainAllowed)
        fragment->setTakenTargetFrag(taken);
    } else if (chainAllowed && fragment->TakenPatchSite) {
      fragment->setTakenTargetFrag(taken);
      fragment->patchTaken(*fragments, taken);
      ++stats.ConnectedChains;
    }
  };
  if (block.follow != BlockCode::NoSide &&
      samePage(pa + 4 * uint64_t(block.follow) + 8, pa))
    linkNotTaken(pa + 4 * uint64_t(block.follow) + 8);
  if (block.sideSlot) {
    linkTaken(targetOnPage(pa, block.records[block.side],
                           pa + offsetOf(block.side), block.words[block.side]));
  }
  if (lastBranch && lastBranch->branchTargetDecode) {
    uint64_t b = pa + state.branchOffset;
    uint64_t t = lastBranch->branchTargetDecode(uint32_t(b), state.branchInstr);
    // A loop's outer round leaves past its outer branch.
    uint64_t f = block.tailAt ? pa + 4 * uint64_t(block.preHeadAt) : b + 8;
    // Each exit that stays on the page is linked, whatever the other does:
    // a branch to another page still falls through on this one.
    if (!lastBranch->has(II_Never) && samePage(t, b))
      linkTaken(t);
    if (!lastBranch->has(II_Always) && samePage(f, b))
      linkNotTaken(f);
    if (lastBranch->has(II_Call) && samePage(f, b)) {
      bool unimp = pageWords && isUnimp(pageWords[(f & 0xffc) / 4]);
      uint64_t r = unimp ? b + 12 : f;
      if (samePage(r, b)) {
        CodeFragment *ret = fragments->reserveFragment(cpuId, r);
        if (chainAllowed)
          fragment->setCallRetFrag(ret);
      }
    }
  }

  if (tracing) {
    vorn_logTrace(cpu, "Install trampoline for fragment");
    cpu->LogTrampolines = 1;
  }
  fragment->linkTrampoline(cpuId, *fragments);
  ++stats.GeneratedBlocks;
  stats.TranslatedInstructions += n;

}

void Runtime::branchRelative(InstructionState &state, int64_t displacement) {
  state.absoluteBranch = false;
  if (cpu->LogCallAndJump && (state.branchInstr >> 30) == 1) {
    target.emitCpuUpdateForCall(state);
    spillBeforeCall(0xffff);
    assembler.mov(x86::rsi, displacement);
    assembler.call(Imm(reinterpret_cast<void *>(&kvorn__logBranchRelative)));
    restoreAfterCall(0xffff);
    target.emitStepsAfterCall();
  }
  InstructionState saved = state;
  if (state.branchInfo->branchTargetDecode) {
    state.branchTarget = state.branchInfo->branchTargetDecode(
        pageOffset(state, state.branchOffset), state.branchInstr);
    state.branchDisplacement =
        state.branchInfo->branchTargetDecode(0, state.branchInstr);
  }
  target.relativeBranchUpdate(state, long(displacement));
  Label taken = state.takenExitLabel, notTaken = state.notTakenExitLabel;
  state = saved;
  state.absoluteBranch = false;
  state.takenExitLabel = taken;
  state.notTakenExitLabel = notTaken;
}

void Runtime::branchRelative(InstructionState &state, Imm displacement) {
  branchRelative(state, int64_t(int32_t(displacement.value())));
}

void Runtime::branchAbsolute(InstructionState &state, x86::Gp targetReg) {
  state.absoluteBranch = true;
  assembler.mov(cpuDword(offsetof(cpu_t, JmplTarget)), targetReg.r32());
  if (cpu->LogCallAndJump || !target.slotKeepsJumpTarget(state))
    assembler.mov(cpuDword(offsetof(cpu_t, JmplLoadTarget)), targetReg.r32());
  if (cpu->LogCallAndJump) {
    spillBeforeCall(0xffff);
    assembler.call(Imm(reinterpret_cast<void *>(&kvorn__logBranchAbsolute)));
    restoreAfterCall(0xffff);
  }
  InstructionState saved = state;
  target.absoluteBranchUpdate(state, targetReg);
  Label taken = state.takenExitLabel, notTaken = state.notTakenExitLabel;
  state = saved;
  state.absoluteBranch = true;
  state.takenExitLabel = taken;
  state.notTakenExitLabel = notTaken;
}

void Runtime::fallThrough(InstructionState &state) {
  target.fallthroughUpdate(state);
}

} // namespace emugen
