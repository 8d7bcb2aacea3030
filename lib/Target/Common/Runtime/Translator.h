//===- Translator.h - The binary translator of one processor ----*- C++ -*-===//
//
// One Runtime per SPARC processor, made with the processor and kept for its
// lifetime; every translation of that processor runs through it, on the
// processor's thread, taking no lock of its own. It owns the host-code
// machinery (a code holder reused for every block, an x86-64 assembler, an
// error handler that makes every assembler error fatal), the register
// allocator, the target helpers and the switches that the processor's
// commands set. Translated code lives in the code fragments of the memory
// space, not in asmjit's own executable memory: the JIT runtime only
// supplies the host environment.
//
// A call out of translated code is always spillBeforeCall(m), the argument
// set-up, the call and restoreAfterCall(m) with the same m. rdi holds the
// processor record throughout, so it is every helper's first argument; a
// second 32-bit argument goes in esi.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_COMMON_RUNTIME_TRANSLATOR_H
#define VORN_TARGET_COMMON_RUNTIME_TRANSLATOR_H

#include "Target/Common/Runtime/BTTargetInfo.h"
#include "Target/Common/Runtime/HitTracking.h"
#include "Target/Common/Runtime/Regalloc.h"

#include "vorn/MemAccess.h"
#include "vorn/Assert.h"
#include "vorn/MemTransaction.h"

#include <asmjit/x86.h>

#include <cstdint>
#include <utility>
#include <vector>

struct cpu_t;
struct PatternEntry;
struct RootPattern;

namespace vorn {
namespace memory {
class CodeFragmentManager;
} // namespace memory
} // namespace vorn

namespace emugen {

struct InstructionInfo;
struct InstructionState;

/// What the scan of a block takes from its page: its words and their
/// records by position, and how its ways run through them.
struct BlockScan {
  /// Empty when the block's first word cannot be translated.
  std::vector<uint32_t> words;
  std::vector<const InstructionInfo *> records;
  /// Whether each word is a branch the block goes on past on both ways
  /// (an inner branch), and the positions of their targets in order.
  std::vector<bool> inner;
  std::vector<uint32_t> innerTargets;
  /// The positions of the branch the block goes on past on its untaken way
  /// only (its side branch), of the one it follows on its taken way (its
  /// words then come from followPa on), and of a side branch whose taken
  /// way looks its target up; -1 for none.
  int sideAt = -1;
  int followAt = -1;
  uint64_t followPa = 0;
  int lookupSideAt = -1;
  /// The side branch's taken way leaves through the taken slot.
  bool sideSlot = false;
  /// Whether the block's exits may be linked to other blocks.
  bool chainAllowed = false;
  /// Whether the block may go on past its branches (nothing is traced).
  bool goesOn = false;
  /// The code pattern found among the words and its address, or null.
  PatternEntry *match = nullptr;
  uint64_t matchStart = 0;
  /// The page's words.
  const uint32_t *pageWords = nullptr;
};

/// What the plan of a block decides beside Runtime::block and
/// Runtime::loop, which the emitters read.
struct BlockPlan {
  /// The instructions emitted, a loop's outer round included.
  uint32_t count = 0;
  /// The steps of the longest way from each position to the block's end;
  /// the block's start checks longest[0] against the next event.
  std::vector<uint32_t> longest;
  /// The guest registers that the block writes, a bit each.
  uint32_t written = 0;
  /// No word of the block writes StepsHost.
  bool stepsHostFree = true;
  bool chainAllowed = false;
};

/// Every error of the code holder and the assembler ends the process.
class VornAsmJitErrorHandler : public asmjit::ErrorHandler {
public:
  void handleError(asmjit::Error error, const char *message,
                   asmjit::BaseEmitter *origin) override;
};

class Runtime {
public:
  Runtime();
  Runtime(const Runtime &) = delete;
  Runtime &operator=(const Runtime &) = delete;

  /// Prepares the code holder, the assembler and the allocator for a new
  /// block.
  void reset();

  /// Emits the saving of the caller-saved registers of \p mask (bit n is
  /// asmjit register n) and of the three pinned registers, keeping the
  /// stack 16-byte aligned at the call.
  void spillBeforeCall(uint64_t mask);
  /// Emits the matching restore; \p mask must be the one given to
  /// spillBeforeCall.
  void restoreAfterCall(uint64_t mask);
  /// Emits a call to the absolute address \p fn.
  void emitCall(InstructionState &state, void *fn);
  /// Emits mov esi, \p arg and the call.
  void emitCall(InstructionState &state, void *fn, uint32_t arg);

  /// The root of the processor's code patterns.
  RootPattern *getPatternMatcher() const;

  // Block and function translation. A block lies within one page and ends
  // after its first delayed transfer and that transfer's delay slot, or
  // before the first instruction the translator cannot emit; its code goes
  // into a code fragment of the memory space, which the interpreter enters
  // through a trampoline at the block's address.

  /// Translates and installs the block at va/pa, at most \p maxCount
  /// instructions; a block that cannot be translated stays with the
  /// interpreter.
  void translate(uint32_t va, uint64_t pa, uint32_t maxCount);
  // The stages of a block's translation, in order. The scan fetches the
  // block's words from the page of va/pa, at most \p maxCount, and decides
  // where its ways run and end. The plan finds the loop, the reads ahead
  // of each word and the longest way, filling block and loop. The emission
  // emits the block into the emptied code holder, again for a loop until
  // its head and way back agree. The link installs it (installBlock).
  BlockScan scanBlock(uint32_t va, uint64_t pa, uint32_t maxCount);
  BlockPlan planBlock(uint64_t pa, BlockScan &&scan);
  InstructionState emitBlock(uint32_t va, uint64_t pa, const BlockPlan &plan);
  void linkBlock(InstructionState &state, const BlockPlan &plan, bool tracing);
  /// Finishes the block emitted into the code holder and installs it as
  /// the fragment of its address: the exit slots, the copy into fragment
  /// code, the links with the fragments of its page and the trampoline.
  /// Throws, with nothing installed, when the fragment cannot take it.
  void installBlock(InstructionState &state, const InstructionInfo *lastBranch,
                    uint32_t count, bool chainAllowed, bool tracing);
  /// Translates the blocks reachable from va/pa on its page.
  void translateFunc(uint32_t va, uint64_t pa);
  /// The taken path of a pc-relative transfer: its delay slot and exit.
  void branchRelative(InstructionState &state, int64_t displacement);
  void branchRelative(InstructionState &state, asmjit::Imm displacement);
  /// The transfer to the address in \p target (jmpl).
  void branchAbsolute(InstructionState &state, asmjit::x86::Gp target);
  /// The not-taken path of a conditional transfer.
  void fallThrough(InstructionState &state);
  /// The taken exit of a loop's transfer, after its delay slot: the held
  /// registers moved to where the loop head has them, Steps counted and
  /// the jump through the taken slot, which links to the head.
  void emitLoopBack(InstructionState &state);
  /// The way back of a loop's outer round, after its last instruction:
  /// icc put where the loop head has it, then as emitLoopBack.
  void emitOuterBack(InstructionState &state);
  /// On a way of an inner branch of the block (one it goes on past) whose
  /// next instruction is at page offset \p nextOffset: the rest of the
  /// block on that way. False for any other transfer.
  bool continuePath(InstructionState &state, uint32_t nextOffset);
  /// Whether the transfer being emitted is the block's side branch.
  bool isSideBranch(const InstructionState &state) const;
  /// Whether the jump being emitted is the return of the routine that the
  /// block's call goes on into (the block follows a call), and the page
  /// offset of the call's return point, where the not-taken slot leads.
  bool returnsToCall(const InstructionState &state, uint32_t &backOffset) const;
  /// The page offset of the jump's target that the block's last transfer,
  /// a jump to a run-time target that links nothing in %o7 (a return, most
  /// often), would reach with the registers as they are now, or as a
  /// return past enteringCall, where that lies on the block's page (whose
  /// words are \p pageWords) and the not-taken slot is free for it
  /// (BlockCode::predictedJump); NoSide otherwise.
  uint32_t predictJump(uint32_t va, const uint32_t *pageWords) const;
  /// Whether the transfer being emitted is a side branch whose taken way
  /// looks its target up at run time.
  bool sideLooksUp(const InstructionState &state) const;
  /// The taken way of the side branch, after its delay slot: out to the
  /// target at page offset \p targetOffset, into its translated code when
  /// it has some.
  void emitSideExit(InstructionState &state, uint32_t targetOffset);
  /// What is read after the delay slot of the transfer being emitted, on
  /// its taken way or not.
  HeldRegisters::Distances afterDelaySlot(const InstructionState &state,
                                          bool taken) const;
  /// Writes the processor's fragments and their links, page by page, to
  /// the error stream.
  void printBlockGraph() const;
  /// The offset from the block's start of the instruction at position
  /// \p at of \c block, and the position of the one at \p offset.
  uint64_t offsetOf(uint32_t at) const;
  uint32_t positionOf(uint64_t offset) const;

  // Block emission services: the prologue, the instruction hooks and the
  // exits through the block's two 8-byte exit slots.

  void emitBlockStart(uint32_t count, uint64_t pa);
  void emitInstrStart(const InstructionInfo &record, InstructionState &state);
  void emitInstrEnd(const InstructionInfo &, InstructionState &) {}
  /// An exit through the taken or the not-taken slot; \p second lets an
  /// exit to another page enter the target's translated code directly.
  /// \p back: the way back of a loop, which leaves icc where the loop head
  /// has it; \p marksIcc: one that leaves it in HostFlags for the round,
  /// marked by the step count (BTTargetInfo::IccPlace).
  void emitBlockEnd(const InstructionInfo &record, InstructionState &state,
                    bool taken, bool second, bool back = false,
                    bool marksIcc = false);
  /// An exit to the run-time address in \p target, with rdx its page: pc
  /// := target and npc := target + 4 are written on every way out but the
  /// jump into the target's translated code, which writes its own.
  void emitBlockEnd(const InstructionInfo &record, InstructionState &state,
                    asmjit::x86::Gp target, uint64_t liveRegs);
  /// The jump into the translated code of the target in \p address when
  /// its slot has a trampoline, else pc and npc of the target written, its
  /// slot's profile installed if it has one, and on to \p done.
  /// pcBaseReg holds the target's page, as the code entered needs.
  void emitFetchIRBranchAndInstallProfile(const InstructionInfo &record,
                                          InstructionState &state,
                                          asmjit::x86::Gp address,
                                          uint64_t liveRegs,
                                          asmjit::Label &done);
  void emitFetchIRAndBranch(const InstructionInfo &record,
                            InstructionState &state, asmjit::x86::Gp address,
                            uint64_t liveRegs, asmjit::Label &notTranslated);
  void emitInstructionAtcCheck(InstructionState &state, uint64_t base,
                               int64_t offset);
  void emitUpdatePcBaseRelative(uint64_t base, int64_t offset);
  void emitUpdatePcBaseAbsolute(asmjit::x86::Gp pc);
  /// The pc and npc of the exit being emitted that emitExitPcNPc left
  /// unstored, stored now.
  void emitPendingPcNPc();
  /// The block's two exit slots, aligned so that linking rewrites each
  /// with one store; each holds its exit's way out while unlinked.
  void emitExitSlots();
  void emitPatchPointTaken() {}
  void emitPatchPointNotTaken() {}
  void emitCheckEvents() {}
  void emitReturn() {}

  VornAsmJitErrorHandler errorHandler;
  asmjit::JitRuntime jit;
  asmjit::CodeHolder code;
  /// Follows the ATC hits that rax and rcx hold (HitTracking.h).
  HitTrackingAssembler assembler;
  Regalloc regalloc;
  BTTargetInfo target;
  uint32_t blockVa = 0;
  /// The address where the function being translated is entered, where
  /// the processor stands: its registers are those there; or NoEntry
  /// outside function translation, where they are the block's.
  static constexpr uint64_t NoEntry = ~uint64_t(0);
  uint64_t functionEntry = NoEntry;
  /// In function translation, the call that entered the routine of the
  /// block being translated, which its return goes back past: EnteredHere
  /// in the routine the processor stands in, whose registers tell;
  /// EnteredUnknown in a caller's code, reached past a return.
  static constexpr uint64_t EnteredHere = ~uint64_t(0);
  static constexpr uint64_t EnteredUnknown = ~uint64_t(1);
  uint64_t enteringCall = EnteredHere;
  /// The index in the block of the instruction after whose code the host
  /// flags still equal the HostFlags it stored, or -1: a branch right
  /// after it may test the host flags themselves.
  int64_t liveFlagsInstr = -1;
  /// What the code being emitted holds in host registers that a call out
  /// may change (the window's addresses in windowOutsReg and windowInsReg,
  /// set by their load): the target's emitter of its load again, or null.
  void (*reloadAfterCall)(BTTargetInfo &target) = nullptr;
  /// The section after the block's code (and its exit slots) that holds
  /// the paths taken rarely, so that the usual path runs straight on.
  asmjit::Section *coldSection = nullptr;
  /// Switches emission to coldSection and returns the section to come
  /// back to. Cold code opens no cold run of its own: the run would follow
  /// its opener directly, and the opener's usual way would fall into it.
  asmjit::Section *enterColdSection() {
    asmjit::Section *hot = assembler.currentSection();
    VORN_ASSERT(hot != coldSection, "cold code opens no cold run");
    assembler.section(coldSection);
    return hot;
  }
  bool hardCodeReset = false;
  bool logBlockEntries = false;
  bool logTranslation = false;
  bool countAtcHitsAndMisses = false;
  bool jitTiming = false;
  bool perBlockJitTiming = false;
  uint64_t totalJitTime = 0; ///< nanoseconds, steady clock
  bool countExecutedInstructions = false;
  bool countExecutedBlocks = false;
  bool chainBlocks = true;
  bool noFloatingPoint = true;
  /// The decoder of the processor's instruction set; null: decode.
  const InstructionInfo *(*decoder)(uint64_t pc, uint32_t word) = nullptr;
  vorn_MemAccessIfaceRef memAccess = {nullptr, nullptr};
  vorn_MemTransaction probeTransaction;
  cpu_t *cpu = nullptr;
  vorn::memory::CodeFragmentManager *fragments = nullptr;
  asmjit::Label exitNotTakenSlot;
  asmjit::Label exitTakenSlot;
  /// Bound in the prologue where an exit of the block to itself enters.
  asmjit::Label loopEntry;
  /// Bound in the prologue where an exit of another block enters.
  asmjit::Label linkedEntry;
  /// Bound past the loads of block.entry, where an exit of another block
  /// that leaves those in their host registers enters; unbound without.
  asmjit::Label heldEntry;
  /// What the exits through each slot leave in host registers, current in
  /// the record too: the entries on which they all agree (ways = 0: no
  /// exit through the slot yet).
  struct HandOff {
    unsigned ways = 0;
    HeldRegisters::Table table;
    void add(const HeldRegisters::Table &at);
  };
  HandOff takenHandOff, notTakenHandOff;
  /// The exit being emitted has looked a target up through the ATC, whose
  /// call out may have clobbered host registers.
  bool exitLookedUp = false;
  /// The table of the exit being emitted that another block may take.
  HeldRegisters::Table handOffTable() const;
  /// Whether the block is emitted with a heldEntry.
  bool takesHandOff() const;
  /// The entry table of the block at \p pa from its translated
  /// predecessors' hand-offs.
  HeldRegisters::Table handedOverEntry(uint64_t pa) const;
  /// The block being translated, by position: its words and records, the
  /// distances of the next reads after each, and the branches it goes on
  /// past (inner branches) with the positions of their targets. Its
  /// emission notes the transfer that ends each way (the same on all) and
  /// an exit through each slot.
  struct BlockCode {
    std::vector<uint32_t> words;
    std::vector<const InstructionInfo *> records;
    std::vector<HeldRegisters::Distances> nextRead;
    /// Whether the icc that each instruction makes is set again unseen
    /// (BTTargetInfo::iccSetAgainUnseen).
    std::vector<bool> iccUnseen;
    /// Whether it is seen on the taken way of the branch after it alone
    /// (BTTargetInfo::iccSetAgainUntaken), which makes it there.
    std::vector<bool> iccOnTaken;
    /// For each compare outside loops whose icc is deferred, the position
    /// of the word that ends it and the accesses before that
    /// (BTTargetInfo::heldCompareEnd); 0 elsewhere.
    std::vector<std::pair<unsigned, unsigned>> heldCompare;
    std::vector<bool> inner;
    std::vector<uint32_t> innerTarget;
    /// The position of the branch it goes on past on the untaken way only,
    /// leaving on the taken one.
    static constexpr uint32_t NoSide = ~0u;
    uint32_t side = NoSide;
    /// The side branch's taken way leaves through the taken slot, which
    /// the block's last transfer, a jump to a run-time target, leaves
    /// free; else it looks its target up at run time.
    bool sideSlot = false;
    /// A branch before the followed one that the block goes on past on its
    /// untaken way, its taken way looking its target up at run time.
    uint32_t lookupSide = NoSide;
    /// The position of the branch it goes on past on the taken way only,
    /// leaving through the not-taken slot on the other, and the offset
    /// from the block's start of its target, whose words come after the
    /// branch's delay slot. For a call, the routine's return leaves
    /// through the not-taken slot to the call's return point.
    uint32_t follow = NoSide;
    uint64_t followOffset = 0;
    /// The page offset that the block's last transfer, a jump to a
    /// run-time target, went to as the block was planned, where the jump
    /// leaves through the not-taken slot when it goes there again; NoSide
    /// when it lay elsewhere or the slot is taken.
    uint32_t predictedJump = NoSide;
    /// A loop's outer round (or 0): the position of the instructions past
    /// the loop up to the outer loop's branch and its delay slot, that of
    /// those from the branch's target (preHeadPa) up to the loop, and what
    /// is read on the loop's way out into them.
    uint32_t tailAt = 0;
    uint32_t preHeadAt = 0;
    uint64_t preHeadPa = 0;
    HeldRegisters::Distances tailRead = HeldRegisters::farDistances();
    /// Where the loop keeps icc, which the outer round keeps in HostFlags,
    /// from the position tailSwitch on when not from its start.
    BTTargetInfo::IccPlace loopIcc;
    uint32_t tailSwitch = 0;
    PatternEntry *match = nullptr;
    uint64_t matchStart = 0;
    const InstructionInfo *lastBranch = nullptr;
    uint64_t branchOffset = 0;
    uint32_t branchInstr = 0;
    bool absoluteBranch = false;
    /// A way ran past the last instruction without a transfer.
    bool fellOff = false;
    /// The block keeps Steps in the record (BTTargetInfo::stepsInRecord).
    bool stepsInRecord = false;
    /// Every colour keeps its own register, no guest register stays held:
    /// a plan found no host for a colour with every holdable one at hand.
    bool holdsNothing = false;
    /// The exit being emitted is such a way's, off the end of the page.
    bool offPageFall = false;
    /// The guest registers that the block reads before it writes them, in
    /// the run of held registers from its start.
    uint32_t readAtStart = 0;
    /// The table that an exit of another block leaves and the block's
    /// first instructions read (those of readAtStart): loaded at its
    /// linked entry, and handed over at heldEntry. Empty: neither.
    HeldRegisters::Table entry;
    asmjit::Label takenExit, notTakenExit;
  } block;
  /// The block being emitted as a loop: its taken exit is its own start.
  struct LoopPlan {
    bool active = false;
    /// The table at the loop head: loaded before it, and what the way back
    /// moves the held registers to. Its dirty entries are the guest
    /// registers that the block writes and the head holds.
    HeldRegisters::Table head;
    /// What is read after the way back, from the head on.
    HeldRegisters::Distances afterBack = HeldRegisters::farDistances();
    /// The block keeps icc in the icc slot (BTTargetInfo::IccPlace).
    bool iccInSlot = false;
    /// Or defers it to these compares, where a host counts its steps.
    bool iccDeferred = false;
    BTTargetInfo::Compares compares;
    /// Whether it keeps Y in the frame (BTTargetInfo::yDeferred).
    bool yDeferred = false;
    /// Its accesses that need no check of their own (BTTargetInfo::PageRun).
    BTTargetInfo::PageRun pageRun;
    /// Its loads that take a stored value (BTTargetInfo::StoreForward).
    BTTargetInfo::StoreForwards storeForwards;
    /// Every instruction of the block keeps the held registers' rules, so
    /// that a host register its code leaves alone may count its steps.
    bool keepsRules = false;
    /// That register (BTTargetInfo::stepsHost), or -1.
    int stepsHost = -1;
    /// Another one the code leaves alone, which keeps a deferred compare's
    /// first operand (BTTargetInfo::Compare::copied), or -1.
    int spareHost = -1;
    /// The table on the way back before its moves, in the last pass.
    struct {
      bool seen = false;
      HeldRegisters::Table table;
    } back;
  } loop;
  /// An exit's pc and npc (page offsets), not yet stored. An exit through
  /// a slot stores them only on its way out of translated code, where the
  /// unlinked slot leads (takenExitStub, notTakenExitStub): a linked
  /// block that leaves at once stores its own.
  struct PendingExit {
    bool pending = false;
    unsigned pcOffset = 0;
    unsigned npcOffset = 0;
  } pendingExit;
  asmjit::Label takenExitStub;
  asmjit::Label notTakenExitStub;
  /// Where the exits through each slot go, and what their stubs store: the
  /// same for every exit through one slot.
  struct StubExit {
    PendingExit to;
    HeldRegisters::Table table;
    /// HostFlags is stale there: the icc slot has icc.
    bool iccFromSlot = false;
    /// Steps is stale there: the step count's register has it.
    bool stepsFromHost = false;
  } takenStubExit, notTakenStubExit;
  bool traceBlock = false;
  uint64_t traceBlockPa = 0;
  bool traceInstructions = false;
  uint64_t traceInstructionsPa = 0;
  bool fragmentCrc = false;

private:
  /// The page-base reload from the stored pc.
  void emitPcBaseReloadFromPc();
  /// The lookup of an exit's pre-decoded slot through pc and the jump into
  /// the code of a trampoline found there.
  void emitCrossPageEntry(InstructionState &state,
                          asmjit::Label notTranslated);
  /// The block translation proper, unguarded.
  void translateBlock(uint32_t va, uint64_t pa, uint32_t maxCount);
  /// One pass of the code of \c block into the emptied code holder, from
  /// its prologue to its last exit; its start checks for \p steps.
  void emitBlockCode(InstructionState &state, uint32_t steps);
  /// The instructions of \c block from position \p from to the transfer
  /// that ends the way \p state is on, and its exits.
  void emitPath(InstructionState &state, uint32_t from);
  /// The loop head's table for a way back that had \p back: one guest
  /// register per host register, of those \p live at the head (read
  /// before they are written) or dirty; dirty at the head those the block
  /// has \p written.
  static HeldRegisters::Table loopHead(const HeldRegisters::Table &back,
                                       const HeldRegisters::Distances &live,
                                       uint32_t written);
  /// The moves, loads and stores of a way back that has \p back to a head
  /// that has \p head.
  static unsigned wayBackCost(const HeldRegisters::Table &back,
                              const HeldRegisters::Table &head);
  void translateFunction(uint32_t va, uint64_t pa);

  /// The caller-saved registers that a call with \p mask saves.
  uint16_t callSaveSet(uint64_t mask) const;
};

} // namespace emugen

#endif
