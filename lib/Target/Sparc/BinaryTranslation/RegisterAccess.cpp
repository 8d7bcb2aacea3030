//===- RegisterAccess.cpp - Guest registers in the processor record -------===//
//
// The guest registers live in cpu_t, read and written through cpuReg,
// except where an instruction emitted from its semantics finds a value
// still in a host register or leaves its result there unstored, which is
// then written back where the code leaves the run (HeldRegisters.h). The
// table's write-backs, its moves to a loop head's registers and the
// question which emitters keep its rules are here too, as they know the
// record's layout and the instruction words. A windowed register is
// addressed from the
// current window's %o0 (outs and locals) or %i0 (ins), which windowOutsReg
// and windowInsReg hold: the entry into translated code loads them from
// the row of gpr_map_win (kvorn__dotramp), and so do a save or a restore
// and every return from a call out, so that every access, in any block,
// sees the window that is current then.
//
// In the record a pair is two adjacent words, register n at the lower
// address, which a little-endian quadword load puts in the low half; the
// 64-bit forms rotate by 32 so that register n is the upper half of the
// host value. Only mov and rorx are used, so the host flags survive every
// access and an emitter may put one between a flag-setting instruction
// and the capture of its flags.
//
//===----------------------------------------------------------------------===//

#include "Target/Common/Runtime/Translator.h"
#include "Target/Sparc/Semantics/Operands.h"
#include "Target/Sparc/SparcCpu.h"

#include <cstddef>
#include <vector>

using namespace asmjit;

namespace emugen {

namespace {

constexpr unsigned FirstWindowed = 8;

/// The even register of the pair that \p n names.
unsigned pairBase(unsigned n) { return n & ~1u; }

int32_t globalOffset(unsigned n) {
  return int32_t(offsetof(cpu_t, g) + 4 * n);
}

int32_t fprOffset(unsigned n) {
  return int32_t(offsetof(cpu_t, fprs) + 4 * n);
}

constexpr unsigned FirstIn = 24;

/// Windowed register \p n of the current window, \p bytes wide.
x86::Mem windowed(Runtime &runtime, unsigned n, uint32_t bytes = 4) {
  Regalloc &ra = runtime.regalloc;
  if (n < FirstIn)
    return x86::ptr(ra.windowOutsReg, int32_t(4 * (n - FirstWindowed)), bytes);
  return x86::ptr(ra.windowInsReg, int32_t(4 * (n - FirstIn)), bytes);
}

x86::Mem withSize(const x86::Mem &m, uint32_t bytes) {
  x86::Mem sized = m;
  sized.setSize(bytes);
  return sized;
}

} // namespace

void BTTargetInfo::reloadWindowMapAfterCalls() {
  runtime.reloadAfterCall = [](BTTargetInfo &target) {
    target.emitWindowMapLoad();
  };
}

void BTTargetInfo::emitWindowMapLoad() {
  Regalloc &ra = runtime.regalloc;
  x86::Assembler &as = runtime.assembler;
  // The row of the window map holds the cells' addresses; windowOutsReg
  // is the row until its own load.
  x86::Gp row = ra.windowOutsReg;
  as.mov(row, x86::qword_ptr(ra.cpuReg, int32_t(offsetof(cpu_t, gpr_map_win))));
  as.mov(ra.windowInsReg, x86::qword_ptr(row, 8 * FirstIn));
  as.mov(ra.windowOutsReg, x86::qword_ptr(row, 8 * FirstWindowed));
}

void BTTargetInfo::emitHeldRegistersReload() {
  for (unsigned n = 1; n < HeldRegisters::GuestCount; ++n) {
    int id = held.hostOf(n);
    if (id != HeldRegisters::None)
      emitGprLoad(runtime.regalloc.mapColor(RS_32, unsigned(id)), n);
  }
}

void BTTargetInfo::emitHeldWriteBack(unsigned guest) {
  if (!held.isDirty(guest))
    return;
  emitGprStore(guest,
               runtime.regalloc.mapColor(RS_32, unsigned(held.holder(guest))));
  held.markClean(guest);
}

void BTTargetInfo::emitHeldWriteBack(bool clean) {
  uint32_t dirty = held.dirtyGuests();
  for (unsigned n = 1; n < HeldRegisters::GuestCount; ++n)
    if (dirty >> n & 1)
      emitGprStore(n, runtime.regalloc.mapColor(RS_32,
                                                unsigned(held.holder(n))));
  if (clean)
    held.markClean();
}

void BTTargetInfo::releaseHost(unsigned id) {
  for (uint32_t dirty = held.guestsIn(id) & held.dirtyGuests(); dirty;
       dirty &= dirty - 1)
    emitHeldWriteBack(unsigned(__builtin_ctz(dirty)));
  held.forgetHost(id);
}

void BTTargetInfo::flushHeld() {
  emitHeldWriteBack(true);
  held.forgetAll();
}

void BTTargetInfo::emitHeldMoves(const HeldRegisters::Table &to) {
  constexpr int Record = HeldRegisters::None, Rax = 0;
  x86::Assembler &as = runtime.assembler;
  const Regalloc &ra = runtime.regalloc;
  for (unsigned n = 1; n < HeldRegisters::GuestCount; ++n)
    if (to.host[n] == HeldRegisters::None)
      emitHeldWriteBack(n);
  // A parallel move: a host register is written once no move still reads
  // it; a cycle goes round through rax.
  struct Move {
    unsigned guest;
    int from, to;
  };
  std::vector<Move> moves;
  for (unsigned n = 1; n < HeldRegisters::GuestCount; ++n)
    if (to.host[n] != HeldRegisters::None && held.holder(n) != to.host[n])
      moves.push_back({n, held.holder(n), to.host[n]});
  while (!moves.empty()) {
    bool moved = false;
    for (size_t i = 0; i < moves.size();) {
      Move m = moves[i];
      bool read = false;
      for (const Move &other : moves)
        read = read || other.from == m.to;
      if (read) {
        ++i;
        continue;
      }
      x86::Gp dst = ra.mapColor(RS_32, unsigned(m.to));
      if (m.from == Record)
        emitGprLoad(dst, m.guest);
      else if (m.from == Rax)
        as.mov(dst, x86::eax);
      else
        as.mov(dst, ra.mapColor(RS_32, unsigned(m.from)));
      moves.erase(moves.begin() + long(i));
      moved = true;
    }
    if (!moved) {
      // Every move waits for another: a cycle. The first's destination
      // goes to rax for those that read it.
      int blocked = moves.front().to;
      as.mov(x86::eax, ra.mapColor(RS_32, unsigned(blocked)));
      for (Move &m : moves)
        if (m.from == blocked)
          m.from = Rax;
    }
  }
  held.setTable(to);
}

bool BTTargetInfo::keepsHeldRegisters(uint32_t word) {
  unsigned op3 = (word >> 19) & 0x3f;
  switch (word >> 30) {
  case 0: {
    unsigned op2 = (word >> 22) & 7;
    return op2 == 2 || op2 == 4; // Bicc, sethi
  }
  case 2:
    // The arithmetic, logic and multiply forms and their cc twins (not the
    // divides), the tagged forms and the shifts.
    // rd %y too.
    if (op3 < 0x20)
      return (op3 & 0xf) <= 0xc && (op3 & 0xf) != 0x9;
    return op3 <= 0x23 || (op3 >= 0x25 && op3 <= 0x27) || readsY(word);
  case 3:
    // The integer loads and stores and ldf, lddf, stf, stdf: not ldstub,
    // swap, the FSR and queue forms or the alternate spaces.
    return op3 <= 0x07 || op3 == 0x09 || op3 == 0x0a || op3 == 0x20 ||
           op3 == 0x23 || op3 == 0x24 || op3 == 0x27;
  default:
    return false; // call
  }
}

bool BTTargetInfo::isPlainAccess(uint32_t word) {
  unsigned op3 = (word >> 19) & 0x3f;
  return word >> 30 == 3 && (op3 <= 0x02 || (op3 >= 0x04 && op3 <= 0x06) ||
                             op3 == 0x09 || op3 == 0x0a);
}

bool BTTargetInfo::readsHeldRegisters(uint32_t word) {
  return word >> 30 == 2 && ((word >> 19) & 0x3f) == 0x38;
}

bool BTTargetInfo::writesStepsHost(uint32_t word) {
  // ldstub and swap, and their alternate-space forms, keep their datum in
  // r13 (emitSwap), udiv and udivcc with an immediate their divisor
  // (emitDivide).
  unsigned op3 = (word >> 19) & 0x3f;
  bool immediate = word >> 13 & 1;
  return (word >> 30 == 3 && (op3 & 0x2d) == 0x0d) ||
         (word >> 30 == 2 && (op3 & 0x2f) == 0x0e && immediate);
}

bool BTTargetInfo::setsIcc(uint32_t word) {
  unsigned op3 = (word >> 19) & 0x3f;
  // The cc forms of the arithmetic, logic, multiply and divide, the tagged
  // forms and mulscc.
  return word >> 30 == 2 && op3 >= 0x10 && op3 <= 0x24 && op3 != 0x19 &&
         op3 != 0x1d;
}

bool BTTargetInfo::iccSetAgainUnseen(uint32_t setter, uint32_t branch,
                                     uint32_t slot) {
  // A Bicc with the annul bit clear runs its delay slot on both ways.
  bool bicc = branch >> 30 == 0 && ((branch >> 22) & 7) == 2 &&
              !(branch >> 29 & 1);
  return bicc && setsIccAlone(setter) && setsIccAlone(slot);
}

bool BTTargetInfo::iccSetAgainUntaken(uint32_t setter, uint32_t branch,
                                      uint32_t slot, uint32_t next) {
  // A Bicc that reads icc: neither ba nor bn.
  bool bicc = branch >> 30 == 0 && ((branch >> 22) & 7) == 2 &&
              ((branch >> 25) & 7) != 0;
  bool annulled = branch >> 29 & 1;
  // Neither a load or store, which may call out, nor udiv or sdiv, which
  // may trap.
  unsigned op3 = (slot >> 19) & 0x3f;
  bool quiet = leavesIcc(slot) && !accessesMemory(slot) &&
               !(slot >> 30 == 2 && (op3 == 0x0e || op3 == 0x0f));
  return bicc && setsIccAlone(setter) && (annulled || quiet) &&
         setsIccAlone(next);
}

uint32_t BTTargetInfo::guestRegistersWritten(uint32_t word) {
  unsigned n = (word >> 25) & 31;
  uint32_t rd = (1u << n) & ~1u;
  switch (word >> 30) {
  case 0:
    return ((word >> 22) & 7) == 4 ? rd : 0; // sethi; branches write none
  case 1:
    return 1u << 15; // call writes %o7
  case 3: {
    unsigned op3 = (word >> 19) & 0x3f;
    // A store writes no register, ldd (and ldda) the pair.
    if ((op3 & 0x0c) == 0x04)
      return 0;
    if ((op3 & 0x2f) == 0x03)
      return (rd | 1u << ((n & 30) + 1)) & ~1u;
    return rd;
  }
  default:
    return rd;
  }
}

uint32_t BTTargetInfo::guestRegistersRead(uint32_t word) {
  unsigned op = word >> 30;
  if (op < 2)
    return 0; // sethi, branches, call
  uint32_t reads = 1u << ((word >> 14) & 31);
  if (!(word & 0x2000))
    reads |= 1u << (word & 31);
  unsigned op3 = (word >> 19) & 0x3f, rd = (word >> 25) & 31;
  // A store's value (std's pair), swap's.
  if (op == 3 && ((op3 & 0x0c) == 0x04 || (op3 & 0x2f) == 0x0f))
    reads |= 1u << rd;
  if (op == 3 && (op3 & 0x2f) == 0x07)
    reads |= 1u << (rd | 1);
  return reads & ~1u;
}

BTTargetInfo::Compare BTTargetInfo::compareOf(uint32_t word,
                                              unsigned position) {
  namespace sem = vorn::sparc::sem;
  Compare compare;
  compare.position = position;
  compare.first = sem::rs1Field(word);
  compare.immediate =
      vorn::sparc::fieldValue(vorn::sparc::OperandField::i, word);
  compare.second = sem::rs2Field(word);
  compare.constant = int32_t(sem::simm13(word));
  compare.rewinds = sem::rdField(word) != 0;
  compare.adds = ((word >> 19) & 0x3f) == 0x10;
  return compare;
}

unsigned BTTargetInfo::heldCompareEnd(const uint32_t *words, unsigned count,
                                      unsigned position, unsigned &accesses) {
  accesses = 0;
  uint32_t word = words[position];
  if (word >> 30 != 2 || ((word >> 19) & 0x3f) != 0x14 ||
      vorn::sparc::sem::rdField(word))
    return 0;
  // A load's call out comes before its own write, with the record as
  // before the load; after a write of an operand nothing may call out.
  uint32_t operands = guestRegistersRead(word);
  bool written = false;
  for (unsigned k = position + 1; k < count; ++k) {
    uint32_t next = words[k];
    if (setsIccAlone(next))
      return accesses ? k : 0;
    unsigned op3 = (next >> 19) & 0x3f;
    bool carry = next >> 30 == 2 && (op3 == 0x08 || op3 == 0x0c);
    if (!(carry && k == position + 1) &&
        !(leavesIcc(next) && keepsHeldRegisters(next)))
      return 0;
    if (accessesMemory(next)) {
      if (written)
        return 0;
      ++accesses;
    }
    written = written || (guestRegistersWritten(next) & operands);
  }
  return 0;
}

bool BTTargetInfo::rewindableCompare(uint32_t word) {
  namespace sem = vorn::sparc::sem;
  unsigned op3 = (word >> 19) & 0x3f, rd = sem::rdField(word);
  if (word >> 30 != 2 || (op3 != 0x14 && op3 != 0x10))
    return false;
  // A compare; or subcc, addcc into rs1 of a second operand it leaves.
  bool immediate = vorn::sparc::fieldValue(vorn::sparc::OperandField::i, word);
  return (rd == 0 && op3 == 0x14) ||
         (rd == sem::rs1Field(word) &&
          (immediate || sem::rs2Field(word) != rd));
}

bool BTTargetInfo::deferredCompare(const uint32_t *words, unsigned count,
                                   const std::vector<bool> &inner,
                                   const std::vector<uint32_t> &innerTarget,
                                   Compares &compares) {
  namespace sem = vorn::sparc::sem;
  compares.count = 0;
  if (count < 3 || inner.size() < count || innerTarget.size() < count)
    return false;
  auto bicc = [](uint32_t word) {
    return word >> 30 == 0 && ((word >> 22) & 7) == 2;
  };
  if (!bicc(words[count - 2]))
    return false;
  // The words some way runs: an inner branch goes on to its target and,
  // but where it always transfers, past its delay slot; every other
  // branch leaves or goes on past its delay slot.
  std::vector<bool> runs(count, false);
  runs[0] = true;
  for (unsigned i = 0; i + 1 < count; ++i) {
    if (!runs[i] || (i > 0 && bicc(words[i - 1])))
      continue;
    if (!bicc(words[i])) {
      runs[i + 1] = true;
      continue;
    }
    runs[i + 1] = true;
    bool always = ((words[i] >> 25) & 0xf) == 8;
    if (inner[i]) {
      // Forward, and short of the way back.
      if (innerTarget[i] <= i + 1 || innerTarget[i] + 2 > count)
        return false;
      runs[innerTarget[i]] = true;
    }
    if (i + 2 < count && !(inner[i] && always))
      runs[i + 2] = true;
  }
  // The loop's setters of icc are compares before its branch, none in a
  // delay slot, and no inner branch jumps over one.
  uint32_t operands[MaxCompares] = {};
  for (unsigned i = 0; i < count; ++i) {
    uint32_t word = words[i];
    if (!runs[i] || !setsIcc(word))
      continue;
    if (i + 2 >= count || (i > 0 && bicc(words[i - 1])) ||
        compares.count == MaxCompares || !rewindableCompare(word))
      return false;
    for (unsigned j = 0; j < i; ++j)
      if (runs[j] && inner[j] && innerTarget[j] > i)
        return false;
    compares.at[compares.count] = compareOf(word, i);
    operands[compares.count++] = guestRegistersRead(word);
  }
  if (!compares.count)
    return false;
  unsigned last = compares.count - 1;
  // The compare whose icc is read at each instruction is the last before
  // it, else the loop's last, of the round before. Where icc may be read
  // (an access's call out, a branch's test, the exit of a branch out
  // after its delay slot), that compare's operands are as it read them:
  // a load's call out comes before its own write, with the record as
  // before the load. After the loop's last compare, nothing may read icc
  // but its branch and an access in its delay slot, nor change an operand,
  // as the way back takes icc from the operands. Where rs1 alone of a
  // compare has changed before an access, a copy of it from the compare
  // on gives icc (Compare::copied).
  const Compare &lastCompare = compares.at[last];
  uint32_t changed = 0;
  unsigned current = last;
  for (unsigned i = 0; i < count; ++i) {
    uint32_t word = words[i];
    if (!runs[i])
      continue;
    if (setsIcc(word)) {
      current = current == last ? 0 : current + 1;
      changed = 0;
      continue;
    }
    if (i == count - 2)
      continue;
    unsigned op = word >> 30, op3 = (word >> 19) & 0x3f;
    if (!keepsHeldRegisters(word) ||
        (op == 0 && ((word >> 22) & 7) != 4 && !bicc(word)) ||
        (op == 2 && (op3 == 0x08 || op3 == 0x0c)))
      return false;
    bool afterLast = i > lastCompare.position;
    uint32_t writes = guestRegistersWritten(word) & operands[current];
    if (afterLast && (writes || (op == 3 && i + 1 < count) || bicc(word)))
      return false;
    if (bicc(word)) {
      bool reads = ((word >> 25) & 7) != 0;
      if ((changed && reads) ||
          (!inner[i] && guestRegistersWritten(words[i + 1]) &
                            operands[current]))
        return false;
    }
    if (op == 3 && changed) {
      Compare &compare = compares.at[current];
      // A rewound operation's rs1 is its own result: no copy has it.
      if (compare.rewinds)
        return false;
      uint32_t firstOnly = 1u << compare.first & ~1u;
      if (!compare.immediate && compare.second == compare.first)
        firstOnly = 0;
      if (changed & ~firstOnly)
        return false;
      compare.copied = true;
    }
    changed |= writes;
  }
  return true;
}

bool BTTargetInfo::deferredY(const uint32_t *words, unsigned count) {
  // Of the forms that keep the held registers' rules only the multiplies
  // (umul, smul and their cc twins) and rd %y, which reads the record's,
  // touch Y.
  unsigned multiplies = 0;
  for (unsigned i = 0; i < count; ++i) {
    uint32_t word = words[i];
    if (!keepsHeldRegisters(word) || readsY(word))
      return false;
    unsigned op3 = (word >> 19) & 0x3f;
    multiplies += word >> 30 == 2 && op3 < 0x20 &&
                  ((op3 & 0xf) == 0x0a || (op3 & 0xf) == 0x0b);
  }
  return multiplies == 1;
}

x86::Mem BTTargetInfo::gprCell(unsigned n) {
  VORN_ASSERT(n > 0 && n < 32, "");
  if (n < FirstWindowed)
    return x86::dword_ptr(runtime.regalloc.cpuReg, globalOffset(n));
  return windowed(runtime, n);
}

//===-- Integer registers, 32 bits ----------------------------------------===//

void BTTargetInfo::emitGprLoad(x86::Gp dst, unsigned n) {
  VORN_ASSERT(n < 32, "");
  x86::Assembler &as = runtime.assembler;
  if (n == 0)
    as.mov(dst, 0);
  else if (n < FirstWindowed)
    as.mov(dst, x86::dword_ptr(runtime.regalloc.cpuReg, globalOffset(n)));
  else
    as.mov(dst, windowed(runtime, n));
}

void BTTargetInfo::emitGprLoad(const x86::Mem &dst, unsigned n) {
  VORN_ASSERT(n < 32, "");
  x86::Assembler &as = runtime.assembler;
  if (n == 0) {
    as.mov(withSize(dst, 4), 0);
    return;
  }
  emitGprLoad(x86::eax, n);
  as.mov(withSize(dst, 4), x86::eax);
}

void BTTargetInfo::emitGprStore(unsigned n, x86::Gp src) {
  VORN_ASSERT(n < 32, "");
  x86::Assembler &as = runtime.assembler;
  if (n == 0)
    return;
  if (n < FirstWindowed) {
    as.mov(x86::dword_ptr(runtime.regalloc.cpuReg, globalOffset(n)), src);
    return;
  }
  as.mov(windowed(runtime, n), src);
}

void BTTargetInfo::emitGprStore(unsigned n, const x86::Mem &src) {
  VORN_ASSERT(n < 32, "");
  x86::Assembler &as = runtime.assembler;
  if (n == 0)
    return;
  if (n < FirstWindowed) {
    as.mov(x86::eax, withSize(src, 4));
    as.mov(x86::dword_ptr(runtime.regalloc.cpuReg, globalOffset(n)), x86::eax);
    return;
  }
  as.mov(x86::eax, withSize(src, 4));
  as.mov(windowed(runtime, n), x86::eax);
}

void BTTargetInfo::emitGprStore(unsigned n, const Imm &imm) {
  VORN_ASSERT(n < 32, "");
  x86::Assembler &as = runtime.assembler;
  if (n == 0)
    return;
  if (n < FirstWindowed) {
    as.mov(x86::dword_ptr(runtime.regalloc.cpuReg, globalOffset(n)), imm);
    return;
  }
  as.mov(windowed(runtime, n), imm);
}

//===-- Integer register pairs --------------------------------------------===//

void BTTargetInfo::emitGprLoad64(x86::Gp dst, unsigned n) {
  VORN_ASSERT(n < 32, "");
  n = pairBase(n);
  x86::Assembler &as = runtime.assembler;
  // For %g0/%g1 the %g0 word of the record, always 0, is the upper half.
  if (n < FirstWindowed) {
    as.rorx(dst, x86::qword_ptr(runtime.regalloc.cpuReg, globalOffset(n)), 32);
    return;
  }
  as.rorx(dst, windowed(runtime, n, 8), 32);
}

void BTTargetInfo::emitGprLoad64(const x86::Mem &dst, unsigned n) {
  emitGprLoad64(x86::rax, n);
  runtime.assembler.mov(withSize(dst, 8), x86::rax);
}

void BTTargetInfo::emitGprStore64(unsigned n, x86::Gp src) {
  VORN_ASSERT(n < 32, "");
  n = pairBase(n);
  x86::Assembler &as = runtime.assembler;
  x86::Gp cpuReg = runtime.regalloc.cpuReg;
  if (n == 0) {
    as.mov(x86::dword_ptr(cpuReg, globalOffset(1)), src.r32());
    return;
  }
  if (n < FirstWindowed) {
    as.rorx(x86::rax, src, 32);
    as.mov(x86::qword_ptr(cpuReg, globalOffset(n)), x86::rax);
    return;
  }
  as.rorx(x86::rax, src, 32);
  as.mov(windowed(runtime, n, 8), x86::rax);
}

//===-- Floating-point registers ------------------------------------------===//

void BTTargetInfo::emitFprLoad(x86::Gp dst, unsigned n) {
  VORN_ASSERT(n < 32, "");
  runtime.assembler.mov(dst,
                        x86::dword_ptr(runtime.regalloc.cpuReg, fprOffset(n)));
}

void BTTargetInfo::emitFprLoad(const x86::Mem &dst, unsigned n) {
  emitFprLoad(x86::eax, n);
  runtime.assembler.mov(withSize(dst, 4), x86::eax);
}

void BTTargetInfo::emitFprStore(unsigned n, x86::Gp src) {
  VORN_ASSERT(n < 32, "");
  runtime.assembler.mov(x86::dword_ptr(runtime.regalloc.cpuReg, fprOffset(n)),
                        src);
}

void BTTargetInfo::emitFprStore(unsigned n, const x86::Mem &src) {
  VORN_ASSERT(n < 32, "");
  x86::Assembler &as = runtime.assembler;
  as.mov(x86::eax, withSize(src, 4));
  as.mov(x86::dword_ptr(runtime.regalloc.cpuReg, fprOffset(n)), x86::eax);
}

void BTTargetInfo::emitFprStore(unsigned n, const Imm &imm) {
  VORN_ASSERT(n < 32, "");
  runtime.assembler.mov(x86::dword_ptr(runtime.regalloc.cpuReg, fprOffset(n)),
                        imm);
}

void BTTargetInfo::emitFprLoad64(x86::Gp dst, unsigned n) {
  VORN_ASSERT(n < 32, "");
  runtime.assembler.rorx(
      dst, x86::qword_ptr(runtime.regalloc.cpuReg, fprOffset(pairBase(n))), 32);
}

void BTTargetInfo::emitFprLoad64(const x86::Mem &dst, unsigned n) {
  emitFprLoad64(x86::rax, n);
  runtime.assembler.mov(withSize(dst, 8), x86::rax);
}

void BTTargetInfo::emitFprStore64(unsigned n, x86::Gp src) {
  VORN_ASSERT(n < 32, "");
  x86::Assembler &as = runtime.assembler;
  as.rorx(x86::rax, src, 32);
  as.mov(x86::qword_ptr(runtime.regalloc.cpuReg, fprOffset(pairBase(n))),
         x86::rax);
}

void BTTargetInfo::emitFprStore64(unsigned n, const x86::Mem &src) {
  VORN_ASSERT(n < 32, "");
  x86::Assembler &as = runtime.assembler;
  as.rorx(x86::rax, withSize(src, 8), 32);
  as.mov(x86::qword_ptr(runtime.regalloc.cpuReg, fprOffset(pairBase(n))),
         x86::rax);
}

void BTTargetInfo::emitFprStore64(unsigned n, const Imm &imm) {
  VORN_ASSERT(n < 32, "");
  x86::Assembler &as = runtime.assembler;
  uint64_t value = uint64_t(imm.value());
  int32_t at = fprOffset(pairBase(n));
  as.mov(x86::dword_ptr(runtime.regalloc.cpuReg, at), Imm(uint32_t(value >> 32)));
  as.mov(x86::dword_ptr(runtime.regalloc.cpuReg, at + 4), Imm(uint32_t(value)));
}

} // namespace emugen
