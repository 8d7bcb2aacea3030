//===- BlockInstallation.cpp - A block's code into its code fragment ------===//
//
// The last stage of block translation. The code holder's code, its exit
// slots added, is flattened and copied into code space of the memory
// space's fragment manager, relocated to where it lies, and becomes the
// code of the block's fragment. The blocks of its page that wait for it
// are linked to it; its own exits are linked to the fragments of their
// targets on the page, placeholders reserved for those not yet translated;
// and a trampoline at its address takes the interpreter into it. Nothing
// is installed when the fragment already has code or no code space is
// left for it.
//
//===----------------------------------------------------------------------===//

#include "Target/Common/Runtime/Translator.h"

#include "Target/Sparc/BinaryTranslation/BlockPage.h"
#include "Target/Sparc/BinaryTranslation/InstructionState.h"
#include "Target/Sparc/SparcTranslatedEntry.h"

#include "vorn/Logging.h"
#include "vorn/Memory/CodeFragment.h"
#include "vorn/Memory/CodeFragmentManager.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

using namespace asmjit;
using vorn::memory::CodeFragment;

namespace emugen {

namespace {

/// An unimp word: the instruction after a call's delay slot in a call of
/// a function that returns a structure.
bool isUnimp(uint32_t word) { return (word & 0xc1c00000u) == 0; }

void checked(Runtime &rt, Error error) {
  if (error != kErrorOk)
    rt.errorHandler.handleError(error, DebugUtils::errorAsString(error),
                                nullptr);
}

CodeFragment::HeldValues heldValues(const HeldRegisters::Table &table) {
  CodeFragment::HeldValues values;
  static_assert(CodeFragment::HeldValues::Count == HeldRegisters::GuestCount,
                "one entry per guest register");
  for (unsigned g = 0; g < HeldRegisters::GuestCount; ++g)
    values.Host[g] = table.host[g];
  return values;
}

/// The installation of the block just emitted, step by step.
class BlockInstaller {
public:
  BlockInstaller(Runtime &rt, InstructionState &state,
                 const InstructionInfo *lastBranch, uint32_t count,
                 bool chainAllowed, bool tracing)
      : rt(rt), state(state), lastBranch(lastBranch), n(count),
        chainAllowed(chainAllowed), tracing(tracing), pa(state.blockPa),
        cpuId(int(rt.cpu->Super.CPUId)), stats(rt.cpu->Super.Stats),
        fragments(*rt.fragments),
        pageWords(static_cast<const uint32_t *>(rt.cpu->ProbeEntry.PageData)) {}

  void install();

private:
  uint64_t finishCode();
  void placeCode(uint64_t size);
  void coverGuestBytes();
  void setExitSlots();
  void linkWaitingBlocks();
  void linkExits();
  void linkExit(bool taken, uint64_t to);
  void linkCallReturn(uint64_t b, uint64_t f);
  void announce();

  Runtime &rt;
  InstructionState &state;
  const InstructionInfo *const lastBranch;
  const uint32_t n;
  const bool chainAllowed;
  const bool tracing;
  const uint64_t pa;
  const int cpuId;
  vorn_ExecutionStatistics &stats;
  vorn::memory::CodeFragmentManager &fragments;
  /// The block's page, as its scan probed it.
  const uint32_t *const pageWords;
  CodeFragment *fragment = nullptr;
  uint8_t *data = nullptr;
};

void BlockInstaller::install() {
  // Whether blocks are chained is read once, before anything is linked.
  bool chain = rt.chainBlocks;
  placeCode(finishCode());
  setExitSlots();
  if (tracing)
    vorn_logTrace(rt.cpu, "Will chain known sources and targets");
  if (chain)
    linkWaitingBlocks();
  linkExits();
  announce();
}

/// The exit slots added and the code flattened: its size.
uint64_t BlockInstaller::finishCode() {
  rt.emitExitSlots();
  if (rt.assembler.unsound)
    throw std::runtime_error("a jump brought less than its label took");
  checked(rt, rt.code.flatten());
  checked(rt, rt.code.resolveUnresolvedLinks());
  return rt.code.codeSize();
}

/// The code copied into new code space of the block's fragment,
/// relocated to where it lies, and the guest bytes it covers.
void BlockInstaller::placeCode(uint64_t size) {
  fragment = fragments.reserveFragment(cpuId, pa);
  if (fragment->Code.Data)
    throw std::runtime_error("the block already has code");
  // Null above the largest fragment, or when no memory could be mapped.
  data = fragments.allocTextFragment(cpuId, size);
  if (!data)
    throw std::runtime_error("no code space for the block");
  checked(rt, rt.code.relocateToBase(uint64_t(uintptr_t(data))));
  // Relocation may not grow the code past the space it was given.
  if (rt.code.codeSize() > size) {
    fragments.freeTextFragment(cpuId, data, size);
    throw std::runtime_error("the relocated block outgrew its fragment");
  }
  if (tracing)
    vorn_logTrace(rt.cpu,
                  "Translation of block complete, copying flattened data");
  checked(rt, rt.code.copyFlattenedData(data, size,
                                        CopySectionFlags::kPadTargetBuffer));
  fragment->Code.Data = data;
  fragment->Code.Size = size;
  fragment->LoopEntry = uint32_t(rt.code.labelOffsetFromBase(rt.loopEntry));
  fragment->LinkedEntry =
      uint32_t(rt.code.labelOffsetFromBase(rt.linkedEntry));
  using Held = CodeFragment::HeldValues;
  fragment->HeldEntry = 0;
  fragment->HeldRequired = Held();
  if (rt.heldEntry.isValid() && rt.code.isLabelBound(rt.heldEntry)) {
    fragment->HeldEntry = uint32_t(rt.code.labelOffsetFromBase(rt.heldEntry));
    fragment->HeldRequired = heldValues(rt.block.entry);
    // Not a loop: an exit to itself takes the loads, as one from elsewhere.
    fragment->LoopEntry = fragment->LinkedEntry;
  }
  coverGuestBytes();
  if (tracing) {
    vorn_logTrace(rt.cpu, "Copied %u bytes to %p", unsigned(size),
                  static_cast<void *>(data));
    for (uint64_t i = 0; i < size; ++i)
      std::printf("%02x%c", data[i], (i - 1) % 32 == 0 ? '\n' : ' ');
    std::printf("\n");
  }
}

/// The guest bytes whose change drops the fragment: the block's
/// instructions, four bytes each; an outer round's from the loop's start
/// on, and those before it; a followed branch's words before its target
/// and those from it, with whatever lies between.
void BlockInstaller::coverGuestBytes() {
  const Runtime::BlockCode &block = rt.block;
  uint64_t before = block.tailAt ? pa - block.preHeadPa : 0;
  fragment->GuestBytes = (uint64_t(n) * 4 - before);
  if (block.follow != Runtime::BlockCode::NoSide) {
    uint64_t from = pa + block.followOffset;
    uint64_t to = from + 4 * uint64_t(n - block.follow - 2);
    uint64_t straight = pa + 4 * uint64_t(block.follow + 2);
    before = from < pa ? pa - from : 0;
    fragment->GuestBytes = std::max(to, straight) - pa;
  }
  fragment->GuestBytesBefore = before;
  fragments.coverFragment(cpuId, *fragment);
  fragments.countCodeBytes(fragment->Code.Size);
}

/// Where linking patches each exit slot, and what it holds unlinked.
void BlockInstaller::setExitSlots() {
  uint64_t notTakenSlot = rt.code.labelOffsetFromBase(rt.exitNotTakenSlot);
  uint64_t takenSlot = rt.code.labelOffsetFromBase(rt.exitTakenSlot);
  if ((!state.absoluteBranch || rt.block.sideSlot) &&
      state.takenExitLabel.isValid() &&
      rt.code.isLabelBound(state.takenExitLabel))
    fragment->TakenPatchSite = reinterpret_cast<uint64_t *>(data + takenSlot);
  if (state.notTakenExitLabel.isValid() &&
      rt.code.isLabelBound(state.notTakenExitLabel))
    fragment->NotTakenPatchSite =
        reinterpret_cast<uint64_t *>(data + notTakenSlot);
  fragment->TakenHeld = heldValues(rt.takenHandOff.table);
  fragment->NotTakenHeld = heldValues(rt.notTakenHandOff.table);
  // What each slot holds unlinked: unlinking writes it back.
  fragment->TakenUnlinked = *reinterpret_cast<uint64_t *>(data + takenSlot);
  fragment->NotTakenUnlinked =
      *reinterpret_cast<uint64_t *>(data + notTakenSlot);
  fragment->DataOffset = uint32_t(notTakenSlot);
  fragment->DataSize = uint32_t(takenSlot + 8 - notTakenSlot);
  fragment->CRCLength = notTakenSlot;
  if (rt.fragmentCrc)
    fragment->calculateCRC();
}

/// The exits of the translated blocks that wait for this one, into it.
void BlockInstaller::linkWaitingBlocks() {
  for (CodeFragment *source : fragment->Incoming) {
    if (!source->Code.Data)
      continue;
    if (source->TakenTarget == fragment && source->TakenPatchSite) {
      source->patchTaken(fragments, fragment);
      ++stats.ConnectedChains;
    }
    if (source->NotTakenTarget == fragment && source->NotTakenPatchSite) {
      source->patchNotTaken(fragments, fragment);
      ++stats.ConnectedChains;
    }
  }
}

/// The taken or the not-taken slot goes to the instruction at \p to,
/// whose fragment it is linked to once that has code.
void BlockInstaller::linkExit(bool taken, uint64_t to) {
  CodeFragment *next = fragments.findFragment(cpuId, to);
  bool translated = next && next->Code.Data;
  if (!translated)
    next = fragments.reserveFragment(cpuId, to);
  else if (!(taken ? fragment->TakenPatchSite : fragment->NotTakenPatchSite))
    return;
  if (!chainAllowed)
    return;
  if (taken)
    fragment->setTakenTargetFrag(next);
  else
    fragment->setNotTakenTargetFrag(next);
  if (!translated)
    return;
  if (taken)
    fragment->patchTaken(fragments, next);
  else
    fragment->patchNotTaken(fragments, next);
  ++stats.ConnectedChains;
}

/// A call at b returns past its delay slot at f, or past the unimp word
/// there of a call of a function that returns a structure.
void BlockInstaller::linkCallReturn(uint64_t b, uint64_t f) {
  bool unimp = pageWords && isUnimp(pageWords[(f & 0xffc) / 4]);
  uint64_t r = unimp ? b + 12 : f;
  if (!samePage(r, b))
    return;
  CodeFragment *ret = fragments.reserveFragment(cpuId, r);
  if (chainAllowed)
    fragment->setCallRetFrag(ret);
}

/// The block's own exits, each to its target's fragment where that lies
/// on the page.
void BlockInstaller::linkExits() {
  const Runtime::BlockCode &block = rt.block;
  // A block that ends without a transfer, short of its page's end and
  // before a word it may run, falls into the next instruction's block.
  if (chainAllowed && !lastBranch && block.fellOff && !block.match &&
      samePage(pa + 4 * uint64_t(n), pa))
    linkExit(false, pa + 4 * uint64_t(n));
  if (block.follow != Runtime::BlockCode::NoSide &&
      samePage(pa + 4 * uint64_t(block.follow) + 8, pa))
    linkExit(false, pa + 4 * uint64_t(block.follow) + 8);
  if (block.predictedJump != Runtime::BlockCode::NoSide)
    linkExit(false, (pa & ~uint64_t(0xfff)) + block.predictedJump);
  if (block.sideSlot)
    linkExit(true, targetOnPage(pa, block.records[block.side],
                                pa + rt.offsetOf(block.side),
                                block.words[block.side]));
  if (!lastBranch || !lastBranch->branchTargetDecode)
    return;
  uint64_t b = pa + state.branchOffset;
  uint64_t t = lastBranch->branchTargetDecode(uint32_t(b), state.branchInstr);
  // A loop's outer round leaves past its outer branch.
  uint64_t f = block.tailAt ? pa + 4 * uint64_t(block.preHeadAt) : b + 8;
  // Each exit that stays on the page is linked, whatever the other does: a
  // branch to another page still falls through on this one.
  if (!lastBranch->has(II_Never) && samePage(t, b))
    linkExit(true, t);
  if (!lastBranch->has(II_Always) && samePage(f, b))
    linkExit(false, f);
  if (lastBranch->has(II_Call) && samePage(f, b))
    linkCallReturn(b, f);
}

/// The trampoline that takes the interpreter into the block, and the
/// block counted.
void BlockInstaller::announce() {
  if (tracing) {
    vorn_logTrace(rt.cpu, "Install trampoline for fragment");
    rt.cpu->LogTrampolines = 1;
  }
  fragment->linkTrampoline(cpuId, fragments);
  ++stats.GeneratedBlocks;
  stats.TranslatedInstructions += n;
}

} // namespace

void Runtime::installBlock(InstructionState &state,
                           const InstructionInfo *lastBranch, uint32_t count,
                           bool chainAllowed, bool tracing) {
  BlockInstaller(*this, state, lastBranch, count, chainAllowed, tracing)
      .install();
}

} // namespace emugen
