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
// where the block's ways run and end (BlockScan, in BlockScan.cpp),
// planBlock finds the loop, the reads ahead and the longest way (BlockPlan,
// block and loop), emitBlock emits the code, and linkBlock installs it
// (installBlock, in BlockInstallation.cpp).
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
#include "Target/Sparc/BinaryTranslation/BlockPage.h"
#include "Target/Sparc/BinaryTranslation/DelaySlot.h"
#include "Target/Sparc/BinaryTranslation/TargetHelpers.h"
#include "Target/Sparc/Interpreter/Tracing.h"
#include "Target/Sparc/Semantics/Operands.h"
#include "Target/Sparc/SparcRegisters.h"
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

/// The most instructions of a loop's way out to its outer loop's branch,
/// and before the loop up to its head, that a loop block takes in.
constexpr unsigned kTailLength = 8;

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
  // Not a followed way's last branch, which lies elsewhere than its
  // position says.
  loop.active =
      chainAllowed && !match && followAt < 0 && !traceInstructions &&
      !logBlockEntries &&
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
      record = decodeWord(*this, a, word);
      return emittable(*this, record) && !record->has(II_EndsBlock) &&
             target.keepsHeldRegisters(word) &&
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
    // A round that runs straight through from its head to its branch.
    bool straight =
        keeps && sideAt < 0 &&
        std::none_of(inner.begin(), inner.end(), [](bool b) { return b; });
    if (straight && branchIndex + 2 == loopLength)
      BTTargetInfo::pageRunOf(words.data(), loopLength, loop.pageRun);
    // Not with an outer round, whose tail runs between a store and the
    // head: the branch back is then not the block's last but one.
    if (straight && branchIndex + 2 == n)
      BTTargetInfo::storeForwardsOf(words.data(), n, loop.storeForwards);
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

  // Outside loops, an instruction's icc that the branch after it reads
  // from the host flags and that the block's way on past that branch (not
  // taken) makes again before anything can see it is made in HostFlags on
  // the branch's taken way alone, before its delay slot. Not past the
  // followed branch, whose words are not the next ones.
  std::vector<bool> iccOnTaken(n, false);
  if (!match && goesOn && !loop.active)
    for (uint32_t i = 0; i + 3 < n; ++i) {
      uint32_t b = i + 1;
      bool goesOnPast = inner[b] || int(b) == sideAt || int(b) == lookupSideAt;
      iccOnTaken[i] = goesOnPast && !iccUnseen[i] &&
                      (followAt < 0 || int(b) < followAt) &&
                      !(i > 0 && records[i - 1]->has(II_Branch)) &&
                      target.iccSetAgainUntaken(words[i], words[b],
                                                words[b + 1], words[b + 2]);
    }

  // A compare outside a delay slot whose icc nothing reads on the way to
  // the next word that makes all of icc but the call outs of the accesses
  // between is made only on their paths.
  std::vector<std::pair<unsigned, unsigned>> heldCompare(n, {0u, 0u});
  if (!match)
    for (uint32_t i = 0; i + 2 < n; ++i)
      if (!(i > 0 && records[i - 1]->has(II_Branch)))
        heldCompare[i].first =
            target.heldCompareEnd(words.data(), n, i, heldCompare[i].second);

  // What the block reads before it writes it, in its first run; none
  // where its first word keeps no held registers, or a pattern may leave.
  block.readAtStart = 0;
  if (!match && target.keepsHeldRegisters(words[0])) {
    Distances start = before(0);
    for (unsigned g = 1; g < HeldRegisters::GuestCount; ++g)
      if (start[g] != Far)
        block.readAtStart |= 1u << g;
  }
  block.entry = loop.active || !chainBlocks ? HeldRegisters::Table()
                                             : handedOverEntry(pa);

  block.words = std::move(words);
  block.records = std::move(records);
  block.iccUnseen = std::move(iccUnseen);
  block.iccOnTaken = std::move(iccOnTaken);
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
  block.predictedJump = chainAllowed && goesOn && !loop.active
                            ? predictJump(blockVa, pageWords)
                            : BlockCode::NoSide;
  BlockPlan result;
  result.count = n;
  result.longest = std::move(longest);
  result.written = written;
  result.stepsHostFree = stepsHostFree;
  result.chainAllowed = chainAllowed;
  return result;
}

HeldRegisters::Table Runtime::handedOverEntry(uint64_t pa) const {
  // The first translated block linked here whose exit hands over some of
  // what the block reads first: its other links agree as far as they
  // hand over the same.
  HeldRegisters::Table entry;
  vorn::memory::CodeFragment *fragment =
      fragments->findFragment(int(cpu->Super.CPUId), pa);
  if (!fragment)
    return entry;
  using Held = vorn::memory::CodeFragment::HeldValues;
  for (const vorn::memory::CodeFragment *source : fragment->Incoming) {
    if (!source->Code.Data || source == fragment)
      continue;
    for (const Held *held : {source->TakenTarget == fragment
                                 ? &source->TakenHeld
                                 : nullptr,
                             source->NotTakenTarget == fragment
                                 ? &source->NotTakenHeld
                                 : nullptr}) {
      if (!held)
        continue;
      // One guest register a host: the other ways in load each from the
      // record, where two that an exit had equal may differ.
      bool any = false;
      uint32_t hosts = 0;
      for (unsigned g = 1; g < HeldRegisters::GuestCount; ++g)
        if (block.readAtStart >> g & 1 && held->Host[g] != Held::None &&
            !(hosts >> held->Host[g] & 1)) {
          entry.host[g] = held->Host[g];
          hosts |= 1u << held->Host[g];
          any = true;
        }
      if (any)
        return entry;
    }
  }
  return entry;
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
    // A loop's first pass mostly only finds the table of its way back:
    // it is followed without being encoded, and encoded once it stays.
    assembler.dry = loop.active && pass == 1;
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
  if (assembler.dry) {
    // The same pass again, encoded: it decides as it did.
    reset();
    blockVa = va;
    state = InstructionState(pa);
    loop.back.seen = false;
    emitBlockCode(state, longest[0]);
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
  target.storeForwards =
      loop.active ? loop.storeForwards : BTTargetInfo::StoreForwards();
  held.spare = target.compareCopy >= 0 ? target.compareCopy
                                       : HeldRegisters::None;
  held.touched = 0;
  held.preferred = HeldRegisters::Table();
  emitBlockStart(steps, state.blockPa);
  emitPath(state, 0);
  held.forgetAll();
  target.pageRun = BTTargetInfo::PageRun();
  target.storeForwards = BTTargetInfo::StoreForwards();
}

void Runtime::emitPath(InstructionState &state, uint32_t from) {
  uint64_t pa = state.blockPa;
  const std::vector<const InstructionInfo *> &records = block.records;
  uint32_t n = uint32_t(records.size());
  HeldRegisters &held = target.held;
  unsigned heldEnd = 0;
  bool leftForTaken = false;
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
    // A capture left out for the branch's taken way to make.
    target.iccOnTaken = leftForTaken && record.has(II_Branch);
    target.iccUnseen = block.iccUnseen[i] || block.iccOnTaken[i];
    leftForTaken = !block.iccUnseen[i] && block.iccOnTaken[i] &&
                   target.iccCaptureLeftOut();
    target.compareUnseen = loop.active && loop.iccDeferred && i + 1 < n &&
                           target.setsIcc(block.words[i]) &&
                           !records[i + 1]->has(II_Branch);
    target.zeroSignBranchNext =
        i + 1 < n && target.branchesOnZeroOrSign(block.words[i + 1]);
    record.emit(*this, state);
    if (holds)
      target.emitHeldCompareStart();
    target.iccUnseen = false;
    target.iccOnTaken = false;
    target.compareUnseen = false;
    target.zeroSignBranchNext = false;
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
      !(BTTargetInfo::leafReturns(block.words[at]) ||
        BTTargetInfo::framedRoutine(block.words[block.follow + 2],
                                    block.words[at], block.words[at + 1])))
    return false;
  backOffset = pageOffset(state, offsetOf(block.follow) + 8);
  return true;
}

uint32_t Runtime::predictJump(uint32_t va, const uint32_t *pageWords) const {
  size_t n = block.words.size();
  // The jump's code is emitted once, on the one way that reaches it, and
  // nothing else leaves through the not-taken slot.
  if (n < 2 || block.follow != BlockCode::NoSide || block.tailAt ||
      block.match ||
      std::any_of(block.inner.begin(), block.inner.end(),
                  [](bool b) { return b; }))
    return BlockCode::NoSide;
  // Not a call through a register (a jmpl that links %o7): a callback's
  // routine changes from one caller to the next more often than not.
  const InstructionInfo *jump = block.records[n - 2];
  uint32_t w = block.words[n - 2];
  if (!jump->has(II_Branch) || !jump->has(II_Indirect) ||
      block.records[n - 1]->has(II_Branch) || w >> 30 != 2 ||
      ((w >> 25) & 0x1f) == 15)
    return BlockCode::NoSide;
  // Where the jump would go now, as a return to the caller that is running
  // this routine. A wrong guess costs a compare. In a routine that function
  // translation entered through a call, a return goes back past that call;
  // in a caller's code nothing tells where its own return goes.
  using namespace vorn::sparc::sem;
  if (enteringCall == EnteredUnknown)
    return BlockCode::NoSide;
  if (enteringCall != EnteredHere) {
    uint32_t back = uint32_t(enteringCall) + uint32_t(simm13(w));
    return BTTargetInfo::returnsToCaller(w) && !(back & 3) &&
                   !((back ^ va) & 0xfffff000u)
               ? back & 0xfff
               : BlockCode::NoSide;
  }
  if (!cpu->gpr_map_win)
    return BlockCode::NoSide;
  // A function translated from its entry, the processor standing at its
  // save (its pc in the record may be older): its blocks run after the
  // save, where the ins are the outs now.
  uint32_t at = functionEntry != NoEntry ? uint32_t(functionEntry) : va;
  bool beforeSave = !((at ^ va) & 0xfffff000u) &&
                    BTTargetInfo::isSave(pageWords[(at & 0xffc) / 4]);
  auto now = [&](unsigned r) {
    return __emu_getgpr(cpu, beforeSave && r >= 24 ? r - 16 : r);
  };
  uint32_t to = now(rs1Field(w)) + ((w >> 13 & 1) ? simm13(w) : now(rs2Field(w)));
  if ((to & 3) || ((to ^ va) & 0xfffff000u))
    return BlockCode::NoSide;
  return to & 0xfff;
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
