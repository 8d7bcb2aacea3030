//===- BTTargetInfo.h - The target half of a translator ---------*- C++ -*-===//
//
// The target helpers of a translator (register access, delay slots and
// block exits, memory access, floating point) are members of this class;
// it lives inside its Runtime and holds a reference back to it. The two
// handler words are the interpreter's trampoline and profile
// pseudo-operations, which the processor model stores at creation and
// translated code compares pre-decoded slots against.
//
// Every member runs at translation time and emits host code at the
// assembler's position. rax is their scratch register and never carries a
// value from one member to the next, but for a data access's hit, which
// the assembler follows (HitTracking.h).
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_COMMON_RUNTIME_BTTARGETINFO_H
#define VORN_TARGET_COMMON_RUNTIME_BTTARGETINFO_H

#include "Target/Common/Runtime/HeldRegisters.h"
#include "Target/Common/Runtime/Regalloc.h"

#include <asmjit/x86.h>

#include <cstdint>
#include <utility>
#include <vector>

struct cpu_t;

namespace emugen {

class Runtime;
struct InstructionInfo;
struct InstructionState;

// Run-time functions that translated code calls with the processor record
// first; neither returns into translated code unless the idle is skipped.

/// Enters SPARC trap \p trap; leaves by a long jump into the run loop.
[[noreturn]] void raiseTrap(cpu_t *cpu, unsigned trap);
/// The idle entry of a recognised idle loop: returns at once while the
/// bit of a nonzero \p tag is set in SkipNextIdleTag, else idles for good.
void enterIdle(cpu_t *cpu, unsigned tag);

class BTTargetInfo {
public:
  explicit BTTargetInfo(Runtime &runtime) : runtime(runtime) {}
  BTTargetInfo(const BTTargetInfo &) = delete;
  BTTargetInfo &operator=(const BTTargetInfo &) = delete;

  Runtime &runtime;
  uint64_t pseudoTrampoline = 0;
  uint64_t pseudoProfile = 0;
  /// The guest registers that host registers hold between instructions.
  HeldRegisters held;

  /// The host register that holds the step count wherever translated
  /// code goes from one block to the next: the entry loads it from the
  /// record's Steps, the exit stores it back, and in between the record's
  /// Steps is stale except for a call out, which stores it.
  static constexpr int StepsHost = 13;
  /// In a loop block that counts there, StepsHost itself (-1 elsewhere):
  /// from the loop's entry to its exits it holds Steps + stepsBias, the
  /// steps its head checks against the next event.
  int stepsHost = -1;
  int32_t stepsBias = 0;
  /// A block whose code may write StepsHost (an instruction outside the
  /// held registers' rules, or a plan that needs every host) keeps Steps
  /// in the record, the block's start there between calls, and StepsHost
  /// only at its ways in and out: its start stores it, each way out loads
  /// it back. Elsewhere StepsHost holds the block's start.
  bool stepsInRecord = false;
  /// StepsHost := the round's start plus \p done, in a loop that counts
  /// there.
  void emitStepsFromHost(int32_t done);
  /// StepsHost := the block's start plus \p done, at a way out of a block
  /// that does not count in a loop's way.
  void emitStepsAdvance(int32_t done);
  /// The record's Steps := StepsHost (less a loop's bias), for a call out
  /// that reads it but does not go through emitCpuUpdateForCall: the logs,
  /// and a fetch's miss, which may trap.
  void emitStepsToRecord();

  /// Where icc is between instructions: HostFlags, except in a loop block
  /// that sets it, whose captures leave it in the frame's icc slot
  /// (IccSlot) instead, so that a round that sets icc and reads it no more
  /// stores it in three instructions rather than four. The slot holds the
  /// overflow as a byte of 0 or 1 (seto) and then the flags byte of lahf;
  /// the loop head has icc there. Every way out of the code (exit, call
  /// out) and every read of HostFlags finds icc in HostFlags; a way back
  /// to the head and the entry of the block find it in the slot.
  ///
  /// A loop whose setters of icc are compares of guest values that the
  /// round keeps unchanged wherever icc may be read before the next
  /// compare (Compare) captures nothing: icc is the compare last run of
  /// the registers' current values, which a way out makes HostFlags from.
  /// In the round that entered the loop, and after a call out (which may
  /// have written HostFlags), HostFlags has it until the next compare
  /// instead: the icc slot then holds the step count's register plus the
  /// place after the compare whose icc HostFlags replaced (0 for the
  /// loop's last, so that the round's start is marked by the count alone).
  /// That sum differs from every other that the loop makes, as a round
  /// passes every compare and counts more steps than there are compares.
  struct IccPlace {
    /// The block captures icc into the slot.
    bool slotted = false;
    bool inSlot = false;
    bool inRecord = true;
    /// The block keeps icc as its compare's.
    bool deferred = false;
    /// The compare of Compares whose operands give icc: the round's last
    /// run so far, else the loop's last.
    unsigned compare = 0;
    /// That compare has run and no call out has come since: its operands
    /// give icc, with no test of the slot.
    bool compared = false;
    /// Outside loops: the compare is deferred from itself up to the next
    /// word that makes all of icc (heldCompareEnd), its one way; where
    /// \p marked (more than one word there may call out), the compare
    /// clears the icc slot and each call out's return sets it to 1, as
    /// HostFlags then has icc.
    bool held = false;
    bool marked = false;
    /// The loop's last compare has run on this way of the round: a call
    /// out's mark after it, where the way does not go back, is the count
    /// plus the compares' number, so that it differs from the mark of the
    /// round's start, which the slot still holds where nothing called out.
    bool pastLast = false;
  } icc;
  /// A compare of a block whose icc is deferred: rs1 with rs2 or simm13.
  struct Compare {
    /// Its place in the block.
    unsigned position = 0;
    unsigned first = 0;
    bool immediate = false;
    unsigned second = 0;
    int32_t constant = 0;
    /// The round writes rs1 before an access that may read icc: icc is
    /// made from rs1 as the compare read it, kept in compareCopy.
    bool copied = false;
    /// A subcc or addcc whose rd is its rs1: icc is that operation's
    /// again on rs1's value before it, rd plus (for addcc less) the
    /// second operand.
    bool rewinds = false;
    bool adds = false;
  };
  /// The compares of the block, in its order. The copies share one place,
  /// which has the rs1 of the compare run last.
  static constexpr unsigned MaxCompares = 4;
  struct Compares {
    Compare at[MaxCompares];
    unsigned count = 0;
    bool copied() const {
      for (unsigned k = 0; k < count; ++k)
        if (at[k].copied)
          return true;
      return false;
    }
  } compares;
  const Compare &compare() const { return compares.at[icc.compare]; }
  /// Set while the delay slot of a loop's way back is emitted: the steps
  /// that way adds, so that a call out there, after the loop's last
  /// compare, marks HostFlags as having icc in the next round.
  int32_t iccMarkAhead = 0;
  /// The host register that keeps a copied compare's rs1 from it on, or
  /// CopyInFrame, or -1.
  int compareCopy = -1;
  /// The copy is in the lower half of the Y slot (YSlot), in a loop that
  /// keeps Y in the record.
  static constexpr int CopyInFrame = -2;
  /// The slot of colour 63, which no value takes.
  static constexpr int32_t IccSlot = -8 * 64;

  /// A loop block whose one access to Y is a multiply keeps Y in the
  /// upper half of the frame's Y slot (colour 38, which no value takes)
  /// rather than the record, so that the multiply stores its whole product
  /// there as it makes it. The entry and the return of each call out put
  /// the record's Y there, and every way out of the code stores it back.
  bool yDeferred = false;
  static constexpr int32_t YSlot = -8 * 39;
  /// Whether the loop of the \p count instructions \p words may keep Y in
  /// the slot: its instructions keep the held registers' rules, and one
  /// multiply is its only reader or writer of Y (no rd %y reads it).
  static bool deferredY(const uint32_t *words, unsigned count);
  /// The slot := the record's Y. rax is scratch; the host flags are kept.
  void emitYEntry();
  /// The record's Y := the slot's on a way out; the host flags and every
  /// register but \p scratch, when it is given, are kept.
  void emitYOut(asmjit::x86::Gp scratch = asmjit::x86::Gp());

  /// A loop block's data accesses each keep a copy of the ATC entry that
  /// last answered them in a hint, 16 bytes of the frame at AtcHintSlots
  /// (colours 39-62, which no value takes): the entry's tag XORed with the
  /// byte or halfword's flip (a quadword), then its page data. The address
  /// XORed with that copy is the datum's offset in the page where the page
  /// and alignment agree, and has other bits set where not, which send the
  /// access to its lookup; the lookup refreshes the copy from the entry it
  /// finds. The hints come in classes, AtcHintsPerClass each, by the table
  /// and the flip, so that a copy serves only accesses of its table and
  /// flip, whichever block made it; an access finding its class's hints
  /// taken in its block looks the entry up. Outside loops, a byte or
  /// halfword access takes the hint of its class that its base register
  /// picks, so that the accesses through one pointer, which stay on its
  /// page, share a copy from block to block; a word's, whose pointers go
  /// to more pages (the stack's among them), looks the entry up. Only a call
  /// out changes the ATC while translated code runs: the entry into
  /// translated code and the return of every call out empty the copies
  /// (a tag of all ones, whose upper half no address has; stored whole,
  /// as the access reads it), and a loop's next run starts from the pages
  /// of its last.
  static constexpr int32_t AtcHintSlots = -8 * 63;
  static constexpr unsigned AtcHintClasses = 6, AtcHintsPerClass = 2,
                            AtcHintCount = AtcHintClasses * AtcHintsPerClass;
  /// The hints := empty. Registers and host flags are kept.
  void emitAtcHintsEmpty();
  /// Whether the block being emitted uses the hints, which it has taken,
  /// and the block offset of the access that took each: an access emitted
  /// on several ways of the block takes one hint.
  bool atcHinted = false;
  uint32_t atcHintsTaken = 0;
  uint64_t atcHintAccess[AtcHintCount] = {};
  void startAtcHints(bool loop) {
    atcHinted = loop;
    atcHintsTaken = 0;
  }
  /// The hint of the access at block offset \p access in class \p hintClass,
  /// taken for it when it has none yet, the one its base register \p base
  /// picks where that is free, so that loops through other pointers keep
  /// other copies; -1 when the class has none left.
  int atcHintFor(unsigned hintClass, uint64_t access, unsigned base = 0) {
    unsigned first = hintClass * AtcHintsPerClass;
    for (unsigned k = first; k < first + AtcHintsPerClass; ++k)
      if ((atcHintsTaken >> k & 1) && atcHintAccess[k] == access)
        return int(k);
    for (unsigned j = 0; j < AtcHintsPerClass; ++j) {
      unsigned k = first + (base + j) % AtcHintsPerClass;
      if (!(atcHintsTaken >> k & 1)) {
        atcHintsTaken |= 1u << k;
        atcHintAccess[k] = access;
        return int(k);
      }
    }
    return -1;
  }
  /// A loop whose round runs straight through and whose accesses each
  /// address through a register that the round advances by a constant
  /// stride alone keeps those accesses on their hints' pages without
  /// checking them: the head checks every access's address against its
  /// hint (refreshing it from the ATC where the entry is there), counts the
  /// rounds that stay on all the pages, and keeps in RunLimitSlot the step
  /// count up to which the rounds need no check, never past the next
  /// event. The prologue, the outer round's way back and the return of
  /// every call out set the limit to 0, so that the next round checks
  /// again; an address whose page the ATC does not hold leaves for the
  /// interpreter at the head, as a due event does, which runs the round.
  /// A word access of a table, through a register that the round never
  /// writes and one that it makes last from an and with a constant (and a
  /// shift), reaches at most bound bytes past that base: the head keeps
  /// in its hint the last address of the base's page, or of the page after
  /// when the ATC holds that one with its data right after, and the page
  /// data of address 0; an access past it (or after a call out, which
  /// empties the hint) looks the ATC up as outside loops.
  struct StridedAccess {
    unsigned position; ///< in the round
    unsigned base;     ///< the guest register
    int32_t offset;    ///< the address less the base's value at the head
    int32_t stride;
    unsigned size; ///< in bytes
    bool store;
    /// Its host place is the address plus one addend for the whole run:
    /// a word's, or a byte's or halfword's whose stride keeps the bits
    /// that place flips.
    bool addend;
    int hint;
    /// A table access's greatest index, which is not 0; 0 for a stride.
    uint32_t bound = 0;
  };
  struct PageRun {
    static constexpr unsigned Most = 4;
    unsigned count = 0;
    unsigned steps = 0; ///< of a round
    StridedAccess at[Most];
  };
  /// The page run of the round of \p count words, whose last but one is
  /// the loop's branch back; false when the round has none.
  static bool pageRunOf(const uint32_t *words, unsigned count, PageRun &run);
  PageRun pageRun;
  static constexpr int32_t RunLimitSlot = -8 * 38;
  /// The addends of the run's accesses, the host place less the address.
  static constexpr int32_t runAddendSlot(unsigned access) {
    return -8 * int32_t(34 + access);
  }
  /// The access of the page run at block offset \p pcOffset with hint
  /// \p hint, or null.
  const StridedAccess *pageRunAccess(uint64_t pcOffset, int hint) const {
    for (unsigned k = 0; k < pageRun.count; ++k)
      if (4 * uint64_t(pageRun.at[k].position) == pcOffset &&
          pageRun.at[k].hint == hint)
        return &pageRun.at[k];
    return nullptr;
  }
  /// A loop whose round runs straight through, with a word load and then
  /// a word store of the same address, whose base (and index) the loop
  /// never writes, takes the loaded value in the rounds after the first
  /// from the stored register, where nothing from the store to the next
  /// round's load writes that register or memory: only the arithmetic that
  /// neither traps nor calls out, and plain loads, lie between. The store
  /// still writes memory each round. The load's hint, emptied where the
  /// block is entered from outside the loop, tells the rounds apart: it
  /// holds its page only after the load itself looked the page up in the
  /// read table since then, and no call out since; so the first round, the
  /// round after a call out, and a page that is not plain RAM (a device, a
  /// watched or a faulting page, which the read table never holds) load
  /// from memory.
  struct StoreForward {
    unsigned load;  ///< its position in the round
    unsigned value; ///< the guest register the store writes
    int hint;
  };
  struct StoreForwards {
    static constexpr unsigned Most = 2;
    unsigned count = 0;
    StoreForward at[Most];
  };
  /// The store forwards of the round of \p count words, whose last but one
  /// is the loop's branch back.
  static void storeForwardsOf(const uint32_t *words, unsigned count,
                              StoreForwards &forwards);
  StoreForwards storeForwards;
  /// Takes the hints of the forwarded loads at the block's start and
  /// empties them; drops a forward whose class has none left.
  void claimStoreForwardHints();
  /// Takes the hints of the page run's accesses at the block's start;
  /// drops the run when one has none.
  void claimPageRunHints();
  /// The head's check, where \p steps counts the steps and \p head is the
  /// table: a round up to the limit goes on past it, another checks the
  /// pages in the cold section, going to \p leave where an event is due or
  /// a page is not in the ATC.
  /// ecx := the address of \p access in the round the head starts, its
  /// base held as \p head says.
  void emitHeadAddress(const StridedAccess &access,
                       const HeldRegisters::Table &head);
  /// The head's part for table access \p access of ATC table \p table,
  /// whose hint lies at frame offset \p slot.
  void emitTableCover(const StridedAccess &access, size_t table, int32_t slot,
                      const HeldRegisters::Table &head);
  void emitPageRunCheck(asmjit::x86::Gp steps, const HeldRegisters::Table &head,
                        asmjit::Label leave);

  /// For a new block: whether its captures go to the slot, or whether it
  /// defers icc to its compare (\p deferred, then \p compare).
  void startIcc(bool slotted) { startIcc(slotted, false, Compares()); }
  void startIcc(bool slotted, bool deferred, const Compares &compares) {
    unsigned last = compares.count ? compares.count - 1 : 0;
    icc = {slotted, false, !deferred, deferred, last, false};
    this->compares = compares;
  }
  /// Before the instruction at \p position of a block whose icc is
  /// deferred: where it is one of the compares, icc becomes its.
  void compareAhead(unsigned position) {
    for (unsigned k = 0; k < compares.count; ++k)
      if (compares.at[k].position == position) {
        icc.compare = k;
        icc.pastLast = k + 1 == compares.count;
      }
  }
  /// HostFlags := icc, for the code that follows too. rax is scratch; the
  /// host flags are kept.
  void iccToRecord();
  /// HostFlags := icc on a way out that the code after it does not follow
  /// (a call out, an exit): where the code that follows has icc does not
  /// change. rax is scratch; the host flags are kept.
  void emitIccOut();
  /// After a call out: the slot := HostFlags, which the call may have
  /// written, where the code that follows reads icc from the slot. rax is
  /// scratch, and the host flags.
  void emitIccBack();
  /// The slot := icc, for the way back to the loop head: from HostFlags
  /// when only HostFlags has it. rax is scratch, and the host flags.
  void iccToSlot();
  /// The slot := HostFlags at the entry of a block that keeps icc there;
  /// the slot := the step count's register where icc is deferred.
  void emitIccEntry();
  /// HostFlags is written: it alone has icc.
  void iccWritten() {
    icc.inSlot = false;
    icc.inRecord = true;
  }
  /// icc := the host flags, which stay as they are, into the slot or
  /// HostFlags; \p intoRecord takes HostFlags in any block. rax is scratch.
  /// After a test, which clears the carry and overflow, \p afterTest
  /// leaves the overflow out.
  void emitIccCapture(bool afterTest, bool intoRecord = false);
  /// The host flags := those of the deferred compare of the guest
  /// registers' values, where this round's compare has run. rax is
  /// scratch.
  void emitDeferredCompare();
  /// The byte of the slot or the quadword of HostFlags, where icc is now,
  /// that holds the flag at bit \p hostBit of the HostFlags layout, and
  /// that flag's bit in it.
  std::pair<asmjit::x86::Mem, unsigned> iccFlag(unsigned hostBit);

  // Target register access. The guest registers are read and written in
  // the processor record through cpuReg (where no host register holds them,
  // HeldRegisters.h): %g0 reads 0 and
  // drops writes, %g1-%g7 are addressed directly, the windowed registers
  // from the current window's %o0 (outs and locals, windowOutsReg) and %i0
  // (ins, windowInsReg), which are apart when the ins wrap round to the
  // first window's outs. A pair n,
  // n + 1 (n even; an odd n stands for n - 1) is one 64-bit value with
  // register n in the upper half. rax is scratch; no operation changes the
  // host flags.
  /// windowOutsReg and windowInsReg := the addresses of %o0 and %i0 in the
  /// record's current window: wherever a call out may have moved the
  /// window (the entry into translated code loads them first).
  void emitWindowMapLoad();
  /// Makes every call out of the block being emitted reload the window's
  /// addresses after it.
  void reloadWindowMapAfterCalls();
  /// The record's cell of guest register \p n (1-31) in the current
  /// window.
  asmjit::x86::Mem gprCell(unsigned n);
  /// Every guest register that a host register holds, loaded into it from
  /// the record again; rax is scratch.
  void emitHeldRegistersReload();
  /// The stores of the dirty held registers into the record. The table
  /// takes them as clean only when \p clean (a path that runs on with
  /// them): a call out's path writes them back for the call alone.
  void emitHeldWriteBack(bool clean);
  /// The store of \p guest when it is dirty; it stays held, clean.
  void emitHeldWriteBack(unsigned guest);
  /// Before host register \p id is written: the dirty guest registers it
  /// holds stored, and it holds none.
  void releaseHost(unsigned id);
  /// Before an instruction that reads or writes guest registers in the
  /// record: every dirty one stored, the table empty.
  void flushHeld();
  /// Every guest register of \p to moved into its host register there (from
  /// the one that holds it, else from the record), every other dirty one
  /// stored; the table is \p to afterwards. rax is scratch.
  void emitHeldMoves(const HeldRegisters::Table &to);
  /// Whether the emitter of \p word keeps the rules of the held registers
  /// (HeldRegisters.h), so that it may start with dirty entries.
  static bool keepsHeldRegisters(uint32_t word);
  /// Whether \p word is rd %y (rs1 0; rs1 15 is stbar, others rdasr).
  static bool readsY(uint32_t word) {
    return word >> 30 == 2 && ((word >> 19) & 0x3f) == 0x28 &&
           ((word >> 14) & 31) == 0;
  }
  /// Whether \p word is a plain load or store of a byte, halfword or word
  /// (ld, ldub, lduh, ldsb, ldsh, st, stb, sth): no alternate space.
  static bool isPlainAccess(uint32_t word);
  /// Whether the emitter of \p word, which does not keep those rules, may
  /// read its sources where a clean table holds them (jmpl).
  static bool readsHeldRegisters(uint32_t word);
  /// Whether the emitter of \p word keeps a value in StepsHost.
  static bool writesStepsHost(uint32_t word);
  /// Whether a loop of the \p count instructions \p words, back to its
  /// start by its branch before the last, may defer icc to its compares
  /// (IccPlace), which \p compares then describes. Its instructions keep
  /// the held registers' rules.
  /// \p inner and \p innerTarget mark its inner branches and where they
  /// go, as the block's are.
  static bool deferredCompare(const uint32_t *words, unsigned count,
                              const std::vector<bool> &inner,
                              const std::vector<uint32_t> &innerTarget,
                              Compares &compares);
  /// Whether \p word may be a deferred compare: subcc to %g0, or subcc or
  /// addcc into its rs1 (Compare::rewinds).
  static bool rewindableCompare(uint32_t word);
  /// The compare \p word at \p position.
  static Compare compareOf(uint32_t word, unsigned position);
  /// Outside loops, for the compare at \p position of the \p count words
  /// \p words: the position of the next word that makes all of icc from
  /// its operands alone, where the words between neither read icc (but for
  /// addx or subx just after the compare, which take the host carry), nor
  /// transfer, nor may call out but the loads and stores, none after a
  /// write of the compare's operands; 0 where there is none. \p accesses
  /// := the loads and stores between.
  static unsigned heldCompareEnd(const uint32_t *words, unsigned count,
                                 unsigned position, unsigned &accesses);
  /// Before the compare \p word at \p position, whose window
  /// heldCompareEnd gives, with \p accesses loads and stores: icc is
  /// deferred to it (IccPlace::held).
  void startHeldCompare(uint32_t word, unsigned position, unsigned accesses);
  /// After the compare's own code: the slot cleared where it is marked.
  void emitHeldCompareStart();
  /// Whether instruction \p word may write icc; more than it writes is
  /// harmless.
  static bool setsIcc(uint32_t word);
  /// Whether instruction \p word loads or stores.
  static bool accessesMemory(uint32_t word) { return word >> 30 == 3; }
  /// Whether instruction \p word is a function's return: a jmpl to %o7 or
  /// %i7 plus 8 or 12 that links nothing.
  static bool returns(uint32_t word) {
    unsigned rs1 = (word >> 14) & 0x1f, offset = word & 0x3fff;
    return word >> 30 == 2 && ((word >> 19) & 0x3f) == 0x38 &&
           ((word >> 25) & 0x1f) == 0 && (rs1 == 15 || rs1 == 31) &&
           (offset == 0x2008 || offset == 0x200c);
  }
  /// Whether instruction \p word is a save.
  static bool isSave(uint32_t word) {
    return word >> 30 == 2 && ((word >> 19) & 0x3f) == 0x3c;
  }
  /// Whether instruction \p word is a call, whose word holds its target.
  static bool isCall(uint32_t word) { return word >> 30 == 1; }
  /// Whether instruction \p word is retl, the return of a routine that
  /// keeps its caller's window: jmpl %o7 + 8, %g0.
  static bool leafReturns(uint32_t word) { return word == 0x81c3e008u; }
  /// Whether a routine whose first word is \p first opens its own window
  /// and returns by \p word and \p slot, its delay slot: save at its start,
  /// ret (jmpl %i7 + 8, %g0) and a restore.
  static bool framedRoutine(uint32_t first, uint32_t word, uint32_t slot) {
    return isSave(first) && word == 0x81c7e008u && slot >> 30 == 2 &&
           ((slot >> 19) & 0x3f) == 0x3d;
  }
  /// Whether instruction \p word jumps to an address its caller left,
  /// jmpl %o7 or %i7 plus a constant, %g0: retl, ret and their kin.
  static bool returnsToCaller(uint32_t word) {
    return (word & ~0x41fffu) == 0x81c3e000u;
  }
  /// Whether instruction \p word makes all of icc from its operands alone,
  /// with no trap: the cc forms of add, and, or, xor, sub, andn, orn and
  /// xnor.
  static bool setsIccAlone(uint32_t word) {
    unsigned op3 = (word >> 19) & 0x3f;
    return word >> 30 == 2 && op3 >= 0x10 && op3 <= 0x17;
  }
  /// Whether instruction \p word neither reads nor writes icc: a load, a
  /// store, sethi, a shift, an arithmetic, logic or multiply form
  /// without cc and without the carry, or rd %y.
  static bool leavesIcc(uint32_t word) {
    unsigned op3 = (word >> 19) & 0x3f;
    if (word >> 30 == 3)
      return true;
    if (word >> 30 == 0)
      return ((word >> 22) & 7) == 4;
    return word >> 30 == 2 && ((op3 < 0x10 && op3 != 0x08 && op3 != 0x0c) ||
                               (op3 >= 0x25 && op3 <= 0x27) || readsY(word));
  }
  /// Whether the icc that \p setter makes is made again before anything
  /// can see it: \p branch after it, a conditional branch, reads it from
  /// the host flags, and \p slot, its delay slot on both ways, makes all of
  /// icc from its operands alone, as \p setter does.
  static bool iccSetAgainUnseen(uint32_t setter, uint32_t branch,
                                uint32_t slot);
  /// Whether the icc that \p setter makes is seen on the taken way of
  /// \p branch after it alone, a conditional branch that reads it from the
  /// host flags: on the untaken way, \p slot, its delay slot, neither
  /// reads icc nor may call out or trap (or is annulled there), and
  /// \p next, the word after it, makes all of icc from its operands alone.
  static bool iccSetAgainUntaken(uint32_t setter, uint32_t branch,
                                 uint32_t slot, uint32_t next);
  /// Set by the block loop while it emits an instruction whose icc is set
  /// again unseen: where captures go to HostFlags, its capture is left out.
  bool iccUnseen = false;
  /// Set by the block loop while it emits a branch whose setter's capture
  /// was left out for its taken way to make: that way starts with it.
  bool iccOnTaken = false;
  /// Set by the block loop while it emits a loop's deferred compare that
  /// its branch does not follow at once: the branch compares again, so
  /// the compare's own host flags would go unread.
  bool compareUnseen = false;
  /// Set by the block loop while it emits an instruction whose next word
  /// is a Bicc that reads Z or N alone (be, bne, bneg, bpos).
  bool zeroSignBranchNext = false;
  /// Whether instruction \p word is such a branch.
  static bool branchesOnZeroOrSign(uint32_t word) {
    unsigned cond = (word >> 25) & 7;
    return word >> 30 == 0 && ((word >> 22) & 7) == 2 &&
           (cond == 1 || cond == 6);
  }
  /// Whether nothing but the next word's branch reads ZF and SF of the
  /// flags that the instruction being emitted captures: the branch reads
  /// no other, and the capture takes none from the host flags.
  bool flagsReadByBranchAlone() const {
    return zeroSignBranchNext && icc.deferred && !icc.slotted;
  }
  bool iccCaptureLeftOut() const {
    return iccUnseen && !icc.slotted && !icc.deferred;
  }
  /// The guest registers (bit n for register n) that instruction \p word
  /// may read; more than it reads is harmless.
  static uint32_t guestRegistersRead(uint32_t word);
  /// The guest registers that instruction \p word may write; more than it
  /// writes is harmless.
  static uint32_t guestRegistersWritten(uint32_t word);
  void emitGprLoad(asmjit::x86::Gp dst, unsigned n);
  void emitGprLoad(const asmjit::x86::Mem &dst, unsigned n);
  void emitGprStore(unsigned n, asmjit::x86::Gp src);
  void emitGprStore(unsigned n, const asmjit::x86::Mem &src);
  void emitGprStore(unsigned n, const asmjit::Imm &imm);
  void emitGprLoad64(asmjit::x86::Gp dst, unsigned n);
  void emitGprLoad64(const asmjit::x86::Mem &dst, unsigned n);
  /// \p src keeps its value.
  void emitGprStore64(unsigned n, asmjit::x86::Gp src);
  void emitFprLoad(asmjit::x86::Gp dst, unsigned n);
  void emitFprLoad(const asmjit::x86::Mem &dst, unsigned n);
  void emitFprStore(unsigned n, asmjit::x86::Gp src);
  void emitFprStore(unsigned n, const asmjit::x86::Mem &src);
  void emitFprStore(unsigned n, const asmjit::Imm &imm);
  void emitFprLoad64(asmjit::x86::Gp dst, unsigned n);
  void emitFprLoad64(const asmjit::x86::Mem &dst, unsigned n);
  void emitFprStore64(unsigned n, asmjit::x86::Gp src);
  void emitFprStore64(unsigned n, const asmjit::x86::Mem &src);
  void emitFprStore64(unsigned n, const asmjit::Imm &imm);

  // Floating point. A single is its pattern in a 32-bit register, a double
  // in a 64-bit one; the widths select the precision. Each operation is
  // followed by the result store and emitFSyncE (emitFSync after fitod).

  /// cexc := 0.
  void emitFSync(uint64_t);
  /// cexc := the exceptions in HostFSRSpill, aexc |= the same.
  void emitFSyncE(uint64_t);
  void emitFprCmp(asmjit::x86::Gp a, asmjit::x86::Gp b, uint64_t liveMask);
  void emitFprCmpE(asmjit::x86::Gp a, asmjit::x86::Gp b, uint64_t liveMask);
  void emitFprAdd(asmjit::x86::Gp dst, asmjit::x86::Gp a, asmjit::x86::Gp b,
                  uint64_t liveMask);
  void emitFprSub(asmjit::x86::Gp dst, asmjit::x86::Gp a, asmjit::x86::Gp b,
                  uint64_t liveMask);
  /// A 64-bit dst with 32-bit a and b is fsmuld.
  void emitFprMul(asmjit::x86::Gp dst, asmjit::x86::Gp a, asmjit::x86::Gp b,
                  uint64_t liveMask);
  void emitFprDiv(asmjit::x86::Gp dst, asmjit::x86::Gp a, asmjit::x86::Gp b,
                  uint64_t liveMask);
  void emitFprSqrt(asmjit::x86::Gp dst, asmjit::x86::Gp src, uint64_t liveMask);
  void emitFprSToI32(asmjit::x86::Gp dst, asmjit::x86::Gp src,
                     uint64_t liveMask);
  void emitFprSToD(asmjit::x86::Gp dst, asmjit::x86::Gp src, uint64_t liveMask);
  void emitFprDToI32(asmjit::x86::Gp dst, asmjit::x86::Gp src,
                     uint64_t liveMask);
  void emitFprDToS(asmjit::x86::Gp dst, asmjit::x86::Gp src, uint64_t liveMask);
  void emitFprI32ToS(asmjit::x86::Gp dst, asmjit::x86::Gp src,
                     uint64_t liveMask);
  void emitFprI32ToD(asmjit::x86::Gp dst, asmjit::x86::Gp src,
                     uint64_t liveMask);

  // State write-back, traps and idle loops. pc and npc are written as
  // pcBaseReg plus a page offset fixed now.

  void emitWritePc(unsigned offset);
  void emitWriteNPc(unsigned offset);
  void emitWritePc(asmjit::x86::Gp value);
  /// pc and npc at an exit, where rax is free: each pcBaseReg plus its
  /// page offset. The stores wait for the exit (Runtime::pendingExit).
  void emitExitPcNPc(unsigned pcOffset, unsigned npcOffset);
  /// The same stores, now.
  void emitPcNPcNow(unsigned pcOffset, unsigned npcOffset);
  void emitWriteNPc(asmjit::x86::Gp value);
  void emitWriteAbsolutePcNPc(uint64_t pc);
  void emitWriteAbsolutePcNPc(asmjit::x86::Gp pc);
  /// Makes Steps, pc and npc exact for a call out of the instruction being
  /// emitted, a delay slot included, keeping the block's start in
  /// BlockSteps.
  void emitCpuUpdateForCall(InstructionState &state);
  /// Steps := BlockSteps again once a call out that
  /// emitCpuUpdateForCall prepared has returned: between calls Steps is
  /// the block's start, which its exits count from. Every register keeps
  /// its value.
  void emitStepsAfterCall();
  /// The trap routine; the trap number goes in esi.
  void *getTrapFunc(unsigned trap) const;
  void *getIdleFunc() const;
  /// eax = the ATC set index of \p address.
  void emitHashAddress(asmjit::x86::Gp address);
  void hashAddress(asmjit::x86::Gp address) { emitHashAddress(address); }
  /// Profiles \p target, an exit of the branch at \p pc to another page.
  void installProfileForCallTarget(unsigned pc, unsigned target);

  // Target memory access. Addresses are 32-bit registers other than rax
  // and rdx; results never go to rdx. liveRegs are the host registers
  // (bit n = asmjit id n) that must survive a call out.

  /// A byte or halfword comes extended to 32 bits in out's register, by
  /// its sign when \p isSigned, else by zeros. No access changes
  /// \p address, unless \p addressDies: then a byte or halfword access
  /// leaves it changed, as it makes the datum's place there. A \p sum
  /// is what \p address is to hold and does not yet: the access makes it
  /// there on the ways that need it, and a hinted hit in its scratch
  /// register alone, so that \p address then holds nothing after it.
  void emitMemLoad(InstructionState &state, RegSize size,
                   asmjit::x86::Gp out, asmjit::x86::Gp address,
                   uint64_t liveRegs, bool isSigned = false,
                   bool addressDies = false,
                   const asmjit::x86::Mem *sum = nullptr);
  /// A 64-bit value register is left rotated by 32 bits.
  void emitMemStore(InstructionState &state, RegSize size,
                    asmjit::x86::Gp address, asmjit::x86::Gp value,
                    uint64_t liveRegs, bool addressDies = false,
                    const asmjit::x86::Mem *sum = nullptr);
  void emitMemStore(InstructionState &state, RegSize size,
                    asmjit::x86::Gp address, asmjit::Imm value,
                    uint64_t liveRegs, bool addressDies = false,
                    const asmjit::x86::Mem *sum = nullptr);
  /// out = the old byte or word at \p address, where \p value is written
  /// atomically; the block is left after the instruction where the write
  /// dropped it (its own words rewritten) or made an event due.
  void emitExchange(InstructionState &state, RegSize size,
                    asmjit::x86::Gp out, asmjit::x86::Gp address,
                    asmjit::x86::Gp value, uint64_t liveRegs);
  /// out = the pre-decoded slot of the instruction at \p address, whose
  /// copy r8 keeps; the caller has written pc and npc, or with
  /// \p missWritesPc the miss writes pc := address and npc := address + 4
  /// before its call, which may trap there. A valid \p page holds
  /// address & 0xfffff000 already, which the tag compare takes as it is;
  /// with it, \p onBlockPage, the address most likely lies on the page of
  /// the block, whose entry is compared first. With a valid \p eventDue, a
  /// miss goes there instead of fetching when an event is due before the
  /// next instruction, whose fetch may trap.
  void emitMemFetchIR(InstructionState &state, RegSize size,
                      asmjit::x86::Gp out, asmjit::x86::Gp address,
                      uint64_t liveRegs, bool missWritesPc = false,
                      asmjit::x86::Gp page = asmjit::x86::Gp(),
                      bool onBlockPage = false,
                      asmjit::Label eventDue = asmjit::Label());

  // Delay slots and block exits.

  bool stopFetchAfterBranch() const { return false; }
  /// Whether \p next, fetched after the transfer \p branch, leaves the
  /// block.
  bool mustAnnulLastInstruction(const InstructionInfo *branch,
                                const InstructionInfo *next) const;
  void fallthroughUpdate(InstructionState &state);
  void relativeBranchUpdate(InstructionState &state, long displacement);
  void absoluteBranchUpdate(InstructionState &state, asmjit::x86::Gp target);
  /// Whether the jump being emitted keeps its target in its host register
  /// through its delay slot, a nop in the block, which neither calls out
  /// nor traps: then nothing reads the record's copy, JmplLoadTarget.
  bool slotKeepsJumpTarget(const InstructionState &state) const;
  /// After the delay slot of a jump to a run-time target, with the target
  /// in eax: the exit through the not-taken slot to page offset \p offset
  /// of the block's page when the target is that, else on to the code
  /// after. The slot links to the return point of the call the block went
  /// on from (Runtime::returnsToCall), or to the target the jump was
  /// predicted to reach (Runtime::predictJump).
  void emitJumpToKnown(InstructionState &state, uint32_t offset);

  /// Adds one to the 64-bit counter at \p statisticOffset of the
  /// processor's statistics, changing no host register and no host flag:
  /// counting may stand wherever the code keeps icc in the flags.
  void emitCount(uint64_t statisticOffset);

private:
  asmjit::x86::Assembler &as();
  /// A load or store of translated code (TargetHelpersMemoryAccess.cpp).
  struct DataAccess;
  /// The fast path's tag compare, page access and the slow path's call,
  /// in the steps below.
  void emitDataAccess(InstructionState &state, DataAccess &access);
  /// Its table, flip, hint and the hit it may share; no code.
  void planDataAccess(const InstructionState &state, DataAccess &access);
  /// The address made from its sum, if it has one.
  void emitAddressSum(const DataAccess &access);
  void emitAddressToRcx(const DataAccess &access);
  /// eax = the offset in the set of the entry of \p address.
  void emitAtcEntryOffset(asmjit::x86::Gp address);
  /// The entry's tag compared with the address's, a miss to its path.
  void emitTagCompare(const DataAccess &access);
  void emitAtcHitCount(bool store);
  /// A hinted load of a store forward (StoreForward): false when it is
  /// none.
  bool emitForwardedLoad(InstructionState &state,
                         const DataAccess &access);
  /// A hinted access in its loop's page run, with no check: false when
  /// it is in none.
  /// A table access of the page run (StridedAccess::bound).
  void emitTableAccess(InstructionState &state, DataAccess &access);
  bool emitPageRunAccess(InstructionState &state, DataAccess &access);
  /// The compare with the hint's copy of the entry, and the lookup that
  /// refills the copy in the cold section; the datum's offset in rcx.
  asmjit::x86::Gp emitHintedLookup(const DataAccess &access);
  /// The address's entry looked up (a miss to its path) and copied into
  /// the access's hint, with its page data in \p data (rcx or rax).
  void emitHintFill(const DataAccess &access, asmjit::x86::Gp data);
  /// The same for a forwarded load, page data in rax, whose copy stays
  /// empty unless the write part maps the page as the read part does.
  void emitForwardHintFill(const DataAccess &access);
  /// The entry's lookup; the register that places the datum.
  asmjit::x86::Gp emitEntryLookup(const DataAccess &access);
  /// The datum at rax plus \p at loaded or stored.
  void emitDatum(const DataAccess &access, asmjit::x86::Gp at);
  /// The miss's call out to the processor model in the cold section, and
  /// the poisoned rcx where the access leaves a hit.
  void emitAccessMiss(InstructionState &state, const DataAccess &access,
                      bool leavesHit);
  /// The value or constant into rdx, zero-extended from the access width.
  void emitValueToRdx(RegSize size, asmjit::x86::Gp value,
                      const asmjit::Imm *constant);
  void emitAddressToEsi(asmjit::x86::Gp address);
  /// rax's loaded value into \p out, a byte or halfword extended to 32
  /// bits.
  void emitLoadResult(RegSize size, asmjit::x86::Gp out, bool isSigned);
  /// The delay-slot instruction emitted on an exit, on the taken path or
  /// not.
  void emitDelaySlot(InstructionState &state, bool taken);
};

} // namespace emugen

#endif
