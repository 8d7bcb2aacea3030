//===- TargetHelpersMemoryAccess.cpp - Loads and stores of translated code ===//
//
// A data access looks its page up in the read or write part of the current
// ATC inline: the tag compare also checks the alignment, since the tag mask
// keeps the low address bits an aligned access has clear. A hit reaches the
// page data directly (big-endian target words held as host-order words: a
// byte at offset XOR 3, a halfword at offset XOR 2, a doubleword with its
// halves swapped); a miss calls the processor model, which walks the MMU,
// refills the ATC and raises the traps. The fast path works in rax and
// rcx, which no load or store keeps a value in: rax the entry's offset in
// the set (the entry index times 64, from the address rotated) and then
// the page data less the page's address, rcx the tag and then, for a byte
// or halfword, the address XOR 3 or 2 (made in the address register itself
// when nothing reads it after the access: those bits are in neither the
// index nor the tag). The datum is at the page data less the page's
// address plus that; no other register changes. A loop's access, and a
// byte or halfword access elsewhere, compares with its hint's copy of the
// entry instead (BTTargetInfo::AtcHintSlots), which leaves the datum's
// offset in rcx and the page data in rax, which a later access of the same
// address, table and size tests alone where nothing between changed them
// (HitTracking.h); the miss path then leaves rcx failing that test. In a
// page run (BTTargetInfo::PageRun) it skips the test, which its loop's head
// has made for the rounds up to the limit; a table's word there compares
// its address with the last one the head found covered instead. A loop's load of the word that
// its round stores back takes the stored register's value where its hint
// holds the page (BTTargetInfo::StoreForward). The miss path lies in the
// block's cold section, so that a hit runs on without a jump.
//
//===----------------------------------------------------------------------===//

#include "Target/Common/PublishedSteps.h"
#include "Target/Sparc/BinaryTranslation/TargetHelpers.h"

#include "Target/Sparc/Interpreter/IrFetch.h"
#include "Target/Sparc/Semantics/Operands.h"
#include "Target/Sparc/SparcAtc.h"
#include "Target/Sparc/SparcAtomicAccess.h"
#include "Target/Sparc/SparcRegisterAccess.h"
#include "Target/Sparc/SparcRegisters.h"
#include "Target/Sparc/SparcTraps.h"

#include "vorn/Assert.h"
#include "vorn/Memory/CodeFragment.h"
#include "vorn/Memory/CodeFragmentManager.h"

#include <csetjmp>

using namespace asmjit;

namespace emugen {

namespace {

static_assert(sizeof(vorn_AtcEntry) == 64, "an ATC entry is 1 << 6 bytes");
static_assert(sizeof(ext_ir_t) == 16, "a pre-decoded slot is 1 << 4 bytes");
static_assert(offsetof(vorn_ATC, fetchEntries) == 0,
              "the fetch table starts the set");
static_assert(BTTargetInfo::IccSlot + 8 <= BTTargetInfo::AtcHintSlots &&
                  BTTargetInfo::AtcHintSlots +
                          16 * int32_t(BTTargetInfo::AtcHintCount) <=
                      BTTargetInfo::YSlot,
              "the icc slot, the hints and the Y slot lie apart");
static_assert(BTTargetInfo::AtcHintSlots == -504 &&
                  BTTargetInfo::AtcHintCount == 12,
              "the entry into translated code empties the twelve hints from "
              "rbp - 504");

// A block compares the step count with the next event only at its start.
// An access that misses the ATC and makes an event due by the next
// instruction (a device register starting its work) ends the block after
// its instruction, where the interpreter dispatches the event as it does
// after its own access. Everything the block holds in host registers was
// stored before the call, as for the traps the access may raise.

bool eventDueNext(const cpu_t *cpu) {
  const vorn_TimeSource &ts = cpu->Super.Super;
  // Another thread that posts an event lowers the next event meanwhile.
  int64_t next = __atomic_load_n(&ts.NextEvent, __ATOMIC_RELAXED);
  return uint64_t(ts.Steps) + 1 >= uint64_t(next);
}

/// Completes the instruction whose call out this is and leaves the block
/// with \p code; pc, npc and the steps were made exact for the call.
[[noreturn]] void leaveAfter(cpu_t *cpu, int code) {
  cpu->pc = cpu->npc;
  cpu->npc += 4;
  vorn::cpu::addSteps(cpu->Super.Super, 1);
  cpu->i_pc = &cpu->RebindPC;
  cpu->i_npc = &cpu->RebindNPC;
  vorn_longjmp(&cpu->Super.jmpbuf, code);
}

[[noreturn]] void leaveForEvent(cpu_t *cpu) { leaveAfter(cpu, voCER_Event); }

/// The code of a long jump out after which the run loop goes on at pc, as
/// after a trap entry.
constexpr int GoOnAtPc = 1;

/// The installed fragment of the block at \p blockPa, or null.
const vorn::memory::CodeFragment *installedBlock(cpu_t *cpu,
                                                 uint64_t blockPa) {
  auto *rt = static_cast<const Runtime *>(cpu->RT);
  if (!rt || !rt->fragments)
    return nullptr;
  const vorn::memory::CodeFragment *f =
      rt->fragments->findFragment(int(cpu->Super.CPUId), blockPa);
  return f && f->Code.Data ? f : nullptr;
}

/// What a call out's write may do to the running block, at \p blockPa: a
/// write into the page of the running code may drop it. The fragments'
/// drop count, taken before the write, spares looking the block up again
/// when the write dropped nothing, as a store beside the code does. With
/// the MMU on, another virtual page may map the running code's physical
/// page, so that every write is watched.
struct RunningBlockWatch {
  RunningBlockWatch(cpu_t *cpu, uint32_t addr) {
    if ((addr & ~0xfffu) != (vorn::sparc::currentPc(cpu) & ~0xfffu) &&
        !vorn::sparc::mmuEnabled(cpu))
      return;
    auto *rt = static_cast<const Runtime *>(cpu->RT);
    if (!rt || !rt->fragments)
      return;
    fragments = rt->fragments;
    drops = fragments->Drops.load(std::memory_order_relaxed);
  }
  /// True when the write dropped the running block, which would go on
  /// with the old words.
  bool dropped(cpu_t *cpu, uint64_t blockPa) const {
    return fragments &&
           fragments->Drops.load(std::memory_order_relaxed) != drops &&
           !installedBlock(cpu, blockPa);
  }
  vorn::memory::CodeFragmentManager *fragments = nullptr;
  uint64_t drops = 0;
};

/// The code to leave with after a call out's write, 0 to go on: an event
/// due by the next instruction, or the drop of the running block. The
/// words then run anew, interpreted or translated again.
int leaveAfterWrite(cpu_t *cpu, const RunningBlockWatch &running,
                    uint64_t blockPa) {
  if (eventDueNext(cpu))
    return voCER_Event;
  if (running.dropped(cpu, blockPa))
    return GoOnAtPc;
  return 0;
}

// A store into the page of the running code drops the blocks over the
// words it wrote, the running one among them when they are its own.
void translatedStoreMiss(cpu_t *cpu, uint32_t addr, uint64_t value,
                         unsigned size, uint64_t blockPa) {
  RunningBlockWatch running(cpu, addr);
  kvorn__memoryStoreMiss(cpu, addr, value, size);
  if (int code = leaveAfterWrite(cpu, running, blockPa))
    leaveAfter(cpu, code);
}

// The exchange of swap (size 2) and ldstub (size 0), a misaligned word's
// trap taken first: on the host page that the ATC holds both for reads and
// writes, as the interpreter finds it (a page mapped anew without a flush
// keeps its old translation there), or else the probe gives, a host
// exchange, atomic against every other processor's; elsewhere the locking
// read and the unlocking write, which marks a write into the running
// code's page self-modifying. When the block is left after it, the old
// value is first written to rd of \p word.
uint64_t translatedExchange(cpu_t *cpu, uint32_t addr, uint64_t value,
                            unsigned size, uint64_t blockPa, uint32_t word) {
  if (size == 2 && (addr & 3))
    emu__raiseTrap(cpu, TrapMisaligned);
  RunningBlockWatch running(cpu, addr);
  uint32_t old;
  if (void *page = emu__memoryProbePage(cpu, emu__currentAtc(cpu), addr)) {
    if (size == 0)
      old = __atomic_exchange_n(pageUnit(page, addr, 0), uint8_t(value),
                                __ATOMIC_SEQ_CST);
    else
      old = __atomic_exchange_n(
          reinterpret_cast<uint32_t *>(pageUnit(page, addr, 2)),
          uint32_t(value), __ATOMIC_SEQ_CST);
  } else if (size == 0) {
    old = emu__memoryLockingRead8(cpu, nullptr, addr);
    emu__memoryUnlockingWrite8(cpu, nullptr, addr, uint8_t(value));
  } else {
    old = emu__memoryLockingRead32(cpu, nullptr, addr);
    emu__memoryUnlockingWrite32(cpu, nullptr, addr, uint32_t(value));
  }
  if (int code = leaveAfterWrite(cpu, running, blockPa)) {
    __emu_setgpr(cpu, vorn::sparc::sem::rdField(word), old);
    leaveAfter(cpu, code);
  }
  return old;
}

/// The load forms whose destination translatedLoadMiss writes: op3 of
/// ld, ldub, lduh, ldd, ldsb, ldsh, ldf and lddf.
bool writesLoadedValue(uint32_t word) {
  if (word >> 30 != 3)
    return false;
  switch ((word >> 19) & 0x3f) {
  case 0x00: case 0x01: case 0x02: case 0x03:
  case 0x09: case 0x0a: case 0x20: case 0x23:
    return true;
  default:
    return false;
  }
}

/// A load of \p word's form that misses the ATC; when it makes an event
/// due, the loaded value is written to the destination as the form does
/// and the block is left after the instruction.
uint64_t translatedLoadMiss(cpu_t *cpu, uint32_t addr, unsigned size,
                            uint32_t word) {
  uint64_t value = kvorn__memoryRead(cpu, addr, size);
  if (!eventDueNext(cpu))
    return value;
  unsigned rd = (word >> 25) & 31;
  // A doubleword comes with the word at addr in the low half.
  uint64_t pair = value << 32 | value >> 32;
  switch ((word >> 19) & 0x3f) {
  case 0x00:
    __emu_setgpr(cpu, rd, uint32_t(value));
    break;
  case 0x01:
    __emu_setgpr(cpu, rd, uint8_t(value));
    break;
  case 0x02:
    __emu_setgpr(cpu, rd, uint16_t(value));
    break;
  case 0x03:
    __emu_setgpr64(cpu, rd, pair);
    break;
  case 0x09:
    __emu_setgpr(cpu, rd, uint32_t(int32_t(int8_t(value))));
    break;
  case 0x0a:
    __emu_setgpr(cpu, rd, uint32_t(int32_t(int16_t(value))));
    break;
  case 0x20:
    __emu_setfpr(cpu, rd, uint32_t(value));
    break;
  case 0x23:
    __emu_setfpr64(cpu, rd, pair);
    break;
  }
  leaveForEvent(cpu);
}

/// r8: emitMemFetchIR's copy of the address, kept across its call.
constexpr uint64_t kR8 = 0x100;

uint32_t tagMask(RegSize size) {
  return 0xfffff000u | ((1u << regSizeIndex(size)) - 1);
}

uint32_t byteOffsetXor(RegSize size) {
  return size == RS_8 ? 3 : size == RS_16 ? 2 : 0;
}

RegSize accessSize(unsigned bytes) {
  return bytes == 1 ? RS_8 : bytes == 2 ? RS_16 : RS_32;
}

/// The hints' class of an access: by its table, then by its flip.
unsigned hintClassOf(bool store, RegSize size) {
  uint32_t flip = byteOffsetXor(size);
  return (store ? 3 : 0) + (flip == 3 ? 0 : flip == 2 ? 1 : 2);
}

size_t statOffset(size_t counter) {
  return offsetof(cpu_t, Super.Stats) + counter;
}

void *fn(uint64_t (*f)(cpu_t *, uint32_t, unsigned)) {
  return reinterpret_cast<void *>(f);
}

} // namespace

void BTTargetInfo::emitCount(uint64_t statisticOffset) {
  // inc and add write the flags; lea does not.
  x86::Mem counter = cpuQword(statOffset(statisticOffset));
  as().push(x86::rax);
  as().mov(x86::rax, counter);
  as().lea(x86::rax, x86::ptr(x86::rax, 1));
  as().mov(counter, x86::rax);
  as().pop(x86::rax);
}

void BTTargetInfo::emitAddressToEsi(x86::Gp address) {
  if (address.id() != x86::Gp::kIdSi)
    as().mov(x86::esi, address.r32());
}

void BTTargetInfo::emitValueToRdx(RegSize size, x86::Gp value,
                                  const Imm *constant) {
  if (constant) {
    uint64_t mask = size == RS_8 ? 0xff : size == RS_16 ? 0xffff : 0xffffffff;
    as().mov(x86::edx, uint32_t(uint64_t(constant->value()) & mask));
    return;
  }
  const PhysReg &p = runtime.regalloc.pregs[value.id()];
  switch (size) {
  case RS_8:
    as().movzx(x86::edx, p.registers[RS_8]);
    break;
  case RS_16:
    as().movzx(x86::edx, p.registers[RS_16]);
    break;
  case RS_32:
    as().mov(x86::edx, p.registers[RS_32]);
    break;
  case RS_64:
    as().mov(x86::rdx, p.registers[RS_64]);
    break;
  }
}

void BTTargetInfo::emitLoadResult(RegSize size, x86::Gp out, bool isSigned) {
  const PhysReg &p = runtime.regalloc.pregs[out.id()];
  switch (size) {
  case RS_8:
  case RS_16: {
    x86::Gp loaded = size == RS_8 ? x86::Gp(x86::al) : x86::Gp(x86::ax);
    if (isSigned)
      as().movsx(p.registers[RS_32], loaded);
    else
      as().movzx(p.registers[RS_32], loaded);
    break;
  }
  case RS_32:
  case RS_64:
    as().mov(p.registers[RS_64], x86::rax);
    break;
  }
}

/// A load or store being emitted: what its emitter asks for, then what
/// planDataAccess decides of it.
struct BTTargetInfo::DataAccess {
  RegSize size;
  bool store;
  /// The register loaded, or the value stored where constant is null.
  x86::Gp reg;
  const Imm *constant;
  /// A byte or halfword loaded is extended by its sign.
  bool isSigned;
  x86::Gp address;
  uint64_t liveRegs;
  bool addressDies;
  /// What address is to hold and does not yet, or null.
  const x86::Mem *sum;

  /// The ATC table's offset in the set.
  size_t table = 0;
  /// The XOR that takes a byte or halfword to its host-order place.
  uint32_t flip = 0;
  /// The hint the access compares with, or -1.
  int hint = -1;
  /// An earlier access left its hit in rcx and rax (HitTracking.h).
  bool shared = false;
  /// The flip is made in the address register itself.
  bool flipInPlace = false;
  AccessKey key = AccessKey();
  Label miss = Label(), done = Label();

  bool hinted() const { return hint >= 0; }
};

namespace {

/// A hint's copy of its entry's tag, XORed with the flip, and of its page
/// data.
x86::Mem hintTagCopy(int hint) {
  return x86::qword_ptr(x86::rbp, BTTargetInfo::AtcHintSlots + 16 * hint);
}
x86::Mem hintDataCopy(int hint) {
  return x86::qword_ptr(x86::rbp, BTTargetInfo::AtcHintSlots + 16 * hint + 8);
}

} // namespace

void BTTargetInfo::emitDataAccess(InstructionState &state, DataAccess &access) {
  planDataAccess(state, access);
  // A hinted hit needs the address in rcx alone; every other way, in its
  // register.
  if (!access.hinted())
    emitAddressSum(access);
  if (access.flipInPlace)
    as().xor_(access.address.r32(), int32_t(access.flip));
  x86::Gp at;
  if (!access.hinted())
    at = emitEntryLookup(access);
  else if (emitForwardedLoad(state, access))
    return;
  else if (emitPageRunAccess(state, access))
    return;
  else
    at = emitHintedLookup(access);
  emitDatum(access, at);
  // A load into rax or into a register of the address leaves no hit.
  const Regalloc &ra = runtime.regalloc;
  unsigned loaded =
      access.store ? 0xff : ra.pregs[access.reg.id()].registers[RS_32].id();
  bool leavesHit = access.hinted() &&
                   !(!access.store &&
                     (loaded <= x86::Gp::kIdCx || access.key.reads(loaded)));
  if (leavesHit)
    runtime.assembler.setHit(access.key);
  emitAccessMiss(state, access, leavesHit);
}

void BTTargetInfo::planDataAccess(const InstructionState &state,
                                  DataAccess &access) {
  access.miss = as().newLabel();
  access.done = as().newLabel();
  access.table = access.store ? offsetof(vorn_ATC, writeEntries)
                              : offsetof(vorn_ATC, readEntries);
  x86::Gp address = access.address;
  const x86::Mem *sum = access.sum;
  VORN_ASSERT(address.id() != x86::Gp::kIdCx &&
                  (access.constant || access.reg.id() != x86::Gp::kIdCx),
              "rcx is the access's scratch");
  VORN_ASSERT(!sum || (sum->baseId() != x86::Gp::kIdCx &&
                       (!sum->hasIndex() || sum->indexId() != x86::Gp::kIdCx)),
              "rcx is the access's scratch");
  // An address that dies takes the byte or halfword's host-order place
  // itself: the bits the XOR flips are in neither the index nor the tag.
  uint32_t flip = byteOffsetXor(access.size);
  VORN_ASSERT(!(flip & tagMask(access.size)) &&
                  !((flip << (32 - 6)) & ((AtcEntries - 1) << 6)),
              "the flipped bits are outside the tag and the index");
  access.flip = flip;
  // A loop's access takes a hint of its table and flip while its block
  // has one left, or the one it took on another way; a byte or halfword
  // access outside loops, the hint of its base register.
  unsigned hintClass = hintClassOf(access.store, access.size);
  access.hint = atcHinted ? atcHintFor(hintClass, state.pcOffset,
                                       vorn::sparc::sem::rs1Field(state.instr))
                         : -1;
  if (!atcHinted && flip)
    access.hint =
        int(hintClass * AtcHintsPerClass +
            vorn::sparc::sem::rs1Field(state.instr) % AtcHintsPerClass);
  access.flipInPlace = access.addressDies && flip && !access.hinted();
  // An access whose address is made as an earlier one's, of the same table
  // and size, from host registers that nothing since wrote, finds that
  // access's hit in rcx and rax (HitTracking.h) unless its miss path left
  // rcx poisoned; then, and where the hit is another page's, its own check.
  AccessKey &key = access.key;
  key.store = access.store;
  key.size = uint8_t(access.size);
  if (sum) {
    key.base = sum->hasBaseReg() ? uint8_t(sum->baseId()) : 0xff;
    key.index = sum->hasIndexReg() ? uint8_t(sum->indexId()) : 0xff;
    key.shift = uint8_t(sum->shift());
    key.displacement = sum->offsetLo32();
  } else {
    key.base = uint8_t(address.id());
  }
  access.shared = access.hinted() && runtime.assembler.holdsHit(key);
}

void BTTargetInfo::emitAddressSum(const DataAccess &access) {
  if (access.sum)
    as().lea(access.address.r32(), *access.sum);
}

void BTTargetInfo::emitAtcEntryOffset(x86::Gp address) {
  // The rotation's wrapped low bits fall outside the index mask.
  as().rorx(x86::eax, address.r32(), 12 - 6);
  as().and_(x86::eax, int32_t((AtcEntries - 1) << 6));
}

void BTTargetInfo::emitAtcHitCount(bool store) {
  if (runtime.countAtcHitsAndMisses)
    emitCount(store ? offsetof(vorn_ExecutionStatistics, AtcWriteHits)
                    : offsetof(vorn_ExecutionStatistics, AtcReadHits));
}

void BTTargetInfo::emitAddressToRcx(const DataAccess &access) {
  if (access.sum)
    as().lea(x86::ecx, *access.sum);
  else
    as().mov(x86::ecx, access.address.r32());
}

bool BTTargetInfo::emitForwardedLoad(InstructionState &state,
                                     const DataAccess &access) {
  const StoreForward *forward = nullptr;
  for (unsigned k = 0; k < storeForwards.count; ++k)
    if (4 * uint64_t(storeForwards.at[k].load) == state.pcOffset &&
        storeForwards.at[k].hint == access.hint)
      forward = &storeForwards.at[k];
  if (access.store || !forward)
    return false;
  // The hint holds the page only where this load looked it up since the
  // block was entered and nothing called out since: the store's value is
  // then the word's. Else the lookup loads it.
  x86::Assembler &a = as();
  runtime.assembler.forget();
  Label lookup = a.newLabel();
  emitAddressToRcx(access);
  a.xor_(x86::rcx, hintTagCopy(access.hint));
  a.test(x86::rcx, Imm(int32_t(tagMask(access.size))));
  a.jnz(lookup);
  emitAtcHitCount(false);
  x86::Gp out = runtime.regalloc.pregs[access.reg.id()].registers[RS_32];
  int holder =
      forward->value ? held.hostOf(forward->value) : HeldRegisters::None;
  if (holder != HeldRegisters::None)
    a.mov(out, runtime.regalloc.mapColor(RS_32, unsigned(holder)));
  else
    emitGprLoad(out, forward->value);
  Section *hot = runtime.enterColdSection();
  a.bind(lookup);
  emitForwardHintFill(access);
  emitAtcHitCount(false);
  emitAddressToRcx(access);
  a.and_(x86::ecx, 0xfff);
  emitDatum(access, x86::rcx);
  a.jmp(access.done);
  a.section(hot);
  emitAccessMiss(state, access, false);
  return true;
}

bool BTTargetInfo::emitPageRunAccess(InstructionState &state,
                                     DataAccess &access) {
  // In a page run the head has checked the page; where the register
  // holds the address, its addend places it.
  const StridedAccess *run = pageRunAccess(state.pcOffset, access.hint);
  if (!run)
    return false;
  if (run->bound) {
    emitTableAccess(state, access);
    return true;
  }
  if (run->addend) {
    emitAtcHitCount(access.store);
    unsigned index = unsigned(run - pageRun.at);
    if (access.sum)
      emitAddressToRcx(access);
    as().mov(x86::rax, x86::qword_ptr(x86::rbp, runAddendSlot(index)));
    emitDatum(access, access.sum ? x86::rcx : access.address.r64());
    return true;
  }
  emitAddressToRcx(access);
  as().xor_(x86::rcx, hintTagCopy(access.hint));
  emitAtcHitCount(access.store);
  as().mov(x86::rax, hintDataCopy(access.hint));
  emitDatum(access, x86::rcx);
  return true;
}

void BTTargetInfo::emitTableAccess(InstructionState &state,
                                   DataAccess &access) {
  // Up to the last address the head found covered, the datum is at the
  // page data of address 0 plus the address; past it the ATC is looked up.
  x86::Assembler &a = as();
  Label lookup = a.newLabel();
  emitAddressToRcx(access);
  a.cmp(x86::rcx, hintTagCopy(access.hint));
  a.jg(lookup);
  emitAtcHitCount(access.store);
  a.mov(x86::rax, hintDataCopy(access.hint));
  emitDatum(access, x86::rcx);
  Section *hot = runtime.enterColdSection();
  a.bind(lookup);
  emitAddressSum(access);
  emitDatum(access, emitEntryLookup(access));
  a.jmp(access.done);
  a.section(hot);
  emitAccessMiss(state, access, false);
}

void BTTargetInfo::emitHintFill(const DataAccess &access, x86::Gp data) {
  // The entry copied into the hint, its page data through \p data.
  x86::Assembler &a = as();
  emitAddressSum(access);
  emitAtcEntryOffset(access.address);
  emitTagCompare(access);
  if (access.flip)
    a.xor_(x86::ecx, int32_t(access.flip));
  a.mov(hintTagCopy(access.hint), x86::rcx);
  a.mov(data, x86::qword_ptr(x86::rsi, x86::rax, 0,
                             int32_t(access.table +
                                     offsetof(vorn_AtcEntry, PageData))));
  a.mov(hintDataCopy(access.hint), data);
}

void BTTargetInfo::emitForwardHintFill(const DataAccess &access) {
  // The stored word is the loaded one only where both parts of the ATC
  // map the page to one host page: a PTE rewritten without a flush parts
  // them when a store walks to the new mapping. Apart, the copy stays
  // empty and each round looks the page up.
  x86::Assembler &a = as();
  Label apart = a.newLabel(), filled = a.newLabel();
  auto entry = [&](size_t table, size_t field, unsigned bytes) {
    return x86::ptr(x86::rsi, x86::rax, 0,
                    int32_t(table + field), bytes);
  };
  constexpr size_t Reads = offsetof(vorn_ATC, readEntries),
                   Writes = offsetof(vorn_ATC, writeEntries),
                   Data = offsetof(vorn_AtcEntry, PageData);
  emitAddressSum(access);
  emitAtcEntryOffset(access.address);
  emitTagCompare(access);
  a.cmp(x86::ecx, entry(Writes, offsetof(vorn_AtcEntry, Tag), 4));
  a.jne(apart);
  a.mov(x86::rcx, entry(Reads, Data, 8));
  a.cmp(x86::rcx, entry(Writes, Data, 8));
  a.jne(apart);
  a.mov(x86::ecx, access.address.r32());
  a.and_(x86::ecx, int32_t(tagMask(access.size)));
  a.mov(hintTagCopy(access.hint), x86::rcx);
  a.jmp(filled);
  a.bind(apart);
  a.mov(hintTagCopy(access.hint), -1);
  a.bind(filled);
  a.mov(x86::rax, entry(Reads, Data, 8));
  a.mov(hintDataCopy(access.hint), x86::rax);
}

x86::Gp BTTargetInfo::emitHintedLookup(const DataAccess &access) {
  // The copy's tag, XORed with the flip, turns the address into the
  // datum's offset in the page data, leaving other bits set where the
  // page or the alignment differs; an empty copy has its upper half set.
  x86::Assembler &a = as();
  HitTrackingAssembler &tracker = runtime.assembler;
  x86::Mem tagCopy = hintTagCopy(access.hint);
  x86::Mem dataCopy = hintDataCopy(access.hint);
  uint32_t tagBits = tagMask(access.size);
  Label check = a.newLabel(), lookup = a.newLabel(), hit = a.newLabel();
  Section *hot = nullptr;
  if (access.shared) {
    a.test(x86::rcx, Imm(int32_t(tagBits)));
    a.jnz(check);
    hot = runtime.enterColdSection();
  }
  // The lookup comes back here.
  tracker.forget();
  a.bind(check);
  emitAddressToRcx(access);
  a.xor_(x86::rcx, tagCopy);
  a.test(x86::rcx, Imm(int32_t(tagBits)));
  a.jnz(lookup);
  if (access.shared) {
    a.mov(x86::rax, dataCopy);
    a.jmp(hit);
  } else {
    hot = runtime.enterColdSection();
  }
  a.bind(lookup);
  emitHintFill(access, x86::rcx);
  a.jmp(check);
  a.section(hot);
  if (access.shared)
    a.bind(hit);
  emitAtcHitCount(access.store);
  if (!access.shared)
    a.mov(x86::rax, dataCopy);
  return x86::rcx;
}

void BTTargetInfo::emitTagCompare(const DataAccess &access) {
  x86::Mem tag =
      x86::dword_ptr(x86::rsi, x86::rax, 0,
                     int32_t(access.table + offsetof(vorn_AtcEntry, Tag)));
  as().mov(x86::ecx, access.address.r32());
  as().and_(x86::ecx, int32_t(tagMask(access.size)));
  as().cmp(x86::ecx, tag);
  as().jne(access.miss);
}

x86::Gp BTTargetInfo::emitEntryLookup(const DataAccess &access) {
  emitAtcEntryOffset(access.address);
  emitTagCompare(access);
  emitAtcHitCount(access.store);
  // The page data of address 0 plus the whole address (a 32-bit value,
  // its upper half 0), of a byte or halfword its host-order place in the
  // word, made in rcx.
  as().mov(x86::rax, x86::qword_ptr(x86::rsi, x86::rax, 0,
                                    int32_t(access.table +
                                            offsetof(vorn_AtcEntry, Addend))));
  if (!access.flip || access.flipInPlace)
    return access.address.r64();
  as().mov(x86::ecx, access.address.r32());
  as().xor_(x86::ecx, int32_t(access.flip));
  return x86::rcx;
}

void BTTargetInfo::emitDatum(const DataAccess &access, x86::Gp at) {
  x86::Assembler &a = as();
  RegSize size = access.size;
  x86::Mem cell = x86::ptr(x86::rax, at, 0, 0, regSizeBytes(size));
  if (access.constant) {
    a.mov(cell, *access.constant);
    return;
  }
  const PhysReg &reg = runtime.regalloc.pregs[access.reg.id()];
  // A byte or halfword is loaded into the whole register, so that the
  // load waits for no earlier value of it.
  bool narrow = size == RS_8 || size == RS_16;
  if (!access.store && narrow && access.isSigned)
    a.movsx(reg.registers[RS_32], cell);
  else if (!access.store && narrow)
    a.movzx(reg.registers[RS_32], cell);
  else if (!access.store)
    a.mov(reg.registers[size], cell);
  else
    a.mov(cell, reg.registers[size]);
}

void BTTargetInfo::emitAccessMiss(InstructionState &state,
                                  const DataAccess &access, bool leavesHit) {
  x86::Assembler &a = as();
  Section *hot = runtime.enterColdSection();
  a.bind(access.miss);
  if (runtime.countAtcHitsAndMisses)
    emitCount(access.store ? offsetof(vorn_ExecutionStatistics, AtcWriteMisses)
                           : offsetof(vorn_ExecutionStatistics, AtcReadMisses));
  emitCpuUpdateForCall(state);
  runtime.spillBeforeCall(access.liveRegs);
  emitAddressToEsi(access.address);
  if (access.flipInPlace)
    a.xor_(x86::esi, int32_t(access.flip));
  if (access.store) {
    emitValueToRdx(access.size, access.reg, access.constant);
    a.mov(x86::ecx, uint32_t(access.size));
    a.mov(x86::r8, state.blockPa);
    // As the interpreter's store: into the page of the running code only
    // the written words lose their decoded and translated forms; a plain
    // code write would drop every block of the page, this one included.
    a.call(Imm(reinterpret_cast<void *>(&translatedStoreMiss)));
  } else if (writesLoadedValue(state.instr)) {
    a.mov(x86::edx, uint32_t(access.size));
    a.mov(x86::ecx, state.instr);
    a.call(Imm(reinterpret_cast<void *>(&translatedLoadMiss)));
  } else {
    a.mov(x86::edx, uint32_t(access.size));
    a.call(Imm(fn(&kvorn__memoryRead)));
  }
  runtime.restoreAfterCall(access.liveRegs);
  emitStepsAfterCall();
  // The value's register may still hold the old value of its destination,
  // which the reload brings back: the value goes there after it.
  emitHeldRegistersReload();
  if (!access.store)
    emitLoadResult(access.size, access.reg, access.isSigned);
  if (leavesHit) {
    a.mov(x86::ecx, -1);
    runtime.assembler.setPoisoned();
  }
  a.jmp(access.done);
  a.section(hot);
  a.bind(access.done);
}

namespace {

/// sethi, and of the arithmetic forms those that neither trap nor call
/// out: the logic, add and subtract forms with their cc twins, the
/// multiplies and the shifts.
bool quietArithmetic(uint32_t word) {
  unsigned op = word >> 30, op3 = (word >> 19) & 0x3f;
  if (op == 0 && ((word >> 22) & 7) == 4)
    return true;
  return op == 2 && BTTargetInfo::keepsHeldRegisters(word) &&
         ((op3 < 0x20 && (op3 & 0xf) != 0x09 && (op3 & 0xf) != 0x0d &&
           (op3 & 0xf) != 0x0e && (op3 & 0xf) != 0x0f) ||
          op3 == 0x25 || op3 == 0x26 || op3 == 0x27);
}

/// The greatest value that guest register \p reg has at word \p position
/// of a straight round whose words before it make it last by an and with
/// a constant, perhaps shifted left by a constant after; 0 where they do
/// not.
uint32_t madeBound(const uint32_t *words, const uint32_t *written,
                   unsigned position, unsigned reg) {
  namespace sem = vorn::sparc::sem;
  auto lastWriter = [&](unsigned before, unsigned r) {
    for (unsigned i = before; i-- > 0;)
      if (written[i] >> r & 1)
        return int(i);
    return -1;
  };
  auto isForm = [](uint32_t word, unsigned op3) {
    return word >> 30 == 2 && ((word >> 19) & 0x3f) == op3 &&
           ((word >> 13) & 1);
  };
  int at = lastWriter(position, reg);
  if (at < 0)
    return 0;
  unsigned shift = 0;
  uint32_t word = words[at];
  if (isForm(word, 0x25) && sem::rdField(word) == reg) {
    shift = word & 31;
    reg = sem::rs1Field(word);
    at = lastWriter(unsigned(at), reg);
    if (at < 0)
      return 0;
    word = words[at];
  }
  int32_t mask = sem::simm13(word);
  if (!(isForm(word, 0x01) || isForm(word, 0x11)) ||
      sem::rdField(word) != reg || mask <= 0 || shift > 12)
    return 0;
  return uint32_t(mask) << shift;
}

bool findPageRun(const uint32_t *words, unsigned count,
                 BTTargetInfo::PageRun &run) {
  using PageRun = BTTargetInfo::PageRun;
  using StridedAccess = BTTargetInfo::StridedAccess;
  run = PageRun();
  constexpr unsigned MostWords = 64;
  if (count < 3 || count > MostWords)
    return false;
  run.steps = count;
  uint32_t written[MostWords] = {};
  unsigned indexes[PageRun::Most] = {};
  for (unsigned i = 0; i < count; ++i) {
    uint32_t word = words[i];
    written[i] = BTTargetInfo::guestRegistersWritten(word) & ~1u;
    if (i + 2 == count)
      continue;
    unsigned op3 = (word >> 19) & 0x3f;
    bool immediate = (word >> 13) & 1;
    if (quietArithmetic(word))
      continue;
    if (!BTTargetInfo::isPlainAccess(word))
      return false;
    bool store = op3 & 4;
    unsigned size = op3 & 3 ? op3 & 3 : 4;
    unsigned index = immediate ? 0 : word & 31;
    if (run.count == PageRun::Most || (index && size != 4))
      return false;
    int32_t offset = immediate ? vorn::sparc::sem::simm13(word) : 0;
    indexes[run.count] = index;
    run.at[run.count++] = {
        i, vorn::sparc::sem::rs1Field(word), offset, 0, size, store, false, -1};
  }
  if (!run.count)
    return false;
  for (unsigned k = 0; k < run.count; ++k) {
    StridedAccess &access = run.at[k];
    if (indexes[k]) {
      // A table's word: a base that no word writes and an index within a
      // page, a multiple of 4.
      unsigned base = access.base, index = indexes[k];
      auto unwritten = [&](unsigned r) {
        for (unsigned i = 0; i < count; ++i)
          if (written[i] >> r & 1)
            return false;
        return r != 0;
      };
      if (!unwritten(base))
        std::swap(base, index);
      uint32_t bound = unwritten(base) && !unwritten(index)
                           ? madeBound(words, written, access.position, index)
                           : 0;
      if (!bound || bound >= 0x1000 || bound % 4)
        return false;
      access.base = base;
      access.bound = bound;
      continue;
    }
    // The base is written once a round, by an add of a constant to itself
    // that keeps the access aligned and moves it by at most half a page.
    int writer = -1;
    for (unsigned i = 0; i < count; ++i)
      if (written[i] >> access.base & 1) {
        if (writer >= 0)
          return false;
        writer = int(i);
      }
    if (access.base == 0 || writer < 0)
      return false;
    uint32_t add = words[writer];
    int32_t stride = vorn::sparc::sem::simm13(add);
    if (add >> 30 != 2 || ((add >> 19) & 0x3f) != 0 || !((add >> 13) & 1) ||
        vorn::sparc::sem::rs1Field(add) != access.base ||
        vorn::sparc::sem::rdField(add) != access.base || stride == 0 ||
        stride % int32_t(access.size) != 0 || stride > 2048 || stride < -2048)
      return false;
    access.stride = stride;
    access.addend = access.size == 4 || stride % 4 == 0;
    if (unsigned(writer) < access.position)
      access.offset += stride;
  }
  // Each access takes a hint of its class.
  unsigned classes[BTTargetInfo::AtcHintClasses] = {};
  for (unsigned k = 0; k < run.count; ++k) {
    const StridedAccess &access = run.at[k];
    unsigned hintClass = hintClassOf(access.store, accessSize(access.size));
    if (++classes[hintClass] > BTTargetInfo::AtcHintsPerClass)
      return false;
  }
  return true;
}

} // namespace

bool BTTargetInfo::pageRunOf(const uint32_t *words, unsigned count,
                             PageRun &run) {
  if (findPageRun(words, count, run))
    return true;
  run = PageRun();
  return false;
}

void BTTargetInfo::claimPageRunHints() {
  for (unsigned k = 0; k < pageRun.count; ++k) {
    StridedAccess &access = pageRun.at[k];
    access.hint = atcHintFor(hintClassOf(access.store, accessSize(access.size)),
                             4 * uint64_t(access.position), access.base);
    if (access.hint < 0) {
      pageRun.count = 0;
      return;
    }
  }
}

void BTTargetInfo::storeForwardsOf(const uint32_t *words, unsigned count,
                                   StoreForwards &forwards) {
  using vorn::sparc::sem::rdField;
  using vorn::sparc::sem::rs1Field;
  forwards = StoreForwards();
  uint32_t written = 0;
  for (unsigned i = 0; i < count; ++i)
    written |= guestRegistersWritten(words[i]);
  written &= ~1u;
  // ld and st of one address: the same rs1 and operand 2.
  constexpr uint32_t AddressBits = 0x0007ffffu, OpBits = 0xc1f80000u;
  constexpr uint32_t Ld = 0xc0000000u, St = 0xc0200000u;
  for (unsigned load = 0; load + 2 < count; ++load) {
    uint32_t word = words[load];
    if ((word & OpBits) != Ld || rdField(word) == 0)
      continue;
    bool immediate = (word >> 13) & 1;
    uint32_t bases = 1u << rs1Field(word) | (immediate ? 0 : 1u << (word & 31));
    if (written & bases)
      continue;
    for (unsigned store = load + 1; store < count; ++store) {
      uint32_t stored = words[store];
      if ((stored & OpBits) != St ||
          (stored & AddressBits) != (word & AddressBits))
        continue;
      // From the store round to the load: nothing writes memory or the
      // stored register, nothing calls out but a load's miss, whose
      // return empties the hint.
      unsigned value = rdField(stored);
      bool quiet = true;
      for (unsigned i = (store + 1) % count; quiet && i != load;
           i = (i + 1) % count) {
        uint32_t between = words[i];
        bool reads = isPlainAccess(between) && !((between >> 19) & 4);
        quiet = (i + 2 == count || quietArithmetic(between) || reads) &&
                !(guestRegistersWritten(between) >> value & 1);
      }
      if (quiet && forwards.count < StoreForwards::Most)
        forwards.at[forwards.count++] = {load, value, -1};
      break;
    }
  }
}

void BTTargetInfo::claimStoreForwardHints() {
  unsigned kept = 0;
  for (unsigned k = 0; k < storeForwards.count; ++k) {
    StoreForward forward = storeForwards.at[k];
    forward.hint = atcHintFor(hintClassOf(false, RS_32),
                              4 * uint64_t(forward.load));
    if (forward.hint < 0)
      continue;
    as().mov(hintTagCopy(forward.hint), -1);
    storeForwards.at[kept++] = forward;
  }
  storeForwards.count = kept;
}

/// floor(x / divisor) for every x of a page offset as (x * multiplier) >>
/// shift.
static void pageDivision(uint32_t divisor, uint32_t &multiplier,
                         unsigned &shift) {
  for (shift = 12; shift < 31; ++shift) {
    multiplier = uint32_t((uint64_t(1) << shift) / divisor + 1);
    bool exact = true;
    for (uint64_t x = 0; x < 0x1000 && exact; ++x)
      exact = (x * multiplier) >> shift == x / divisor;
    if (exact)
      return;
  }
  VORN_UNREACHABLE("a page offset divides by a multiply and shift");
}

void BTTargetInfo::emitHeadAddress(const StridedAccess &access,
                                   const HeldRegisters::Table &head) {
  int host = head.host[access.base];
  if (host != HeldRegisters::None)
    as().mov(x86::ecx, runtime.regalloc.mapColor(RS_32, unsigned(host)));
  else
    emitGprLoad(x86::ecx, access.base);
  if (access.offset)
    as().add(x86::ecx, access.offset);
}

void BTTargetInfo::emitTableCover(const StridedAccess &access, size_t table,
                                  int32_t slot,
                                  const HeldRegisters::Table &head) {
  // The hint's tag copy holds the last byte that the rounds reach without
  // a lookup (-1 for none: every address is above), whose low bits set
  // fail the test of a word's hint that another block of its class may
  // make of it; its data copy holds the page data of address 0. rcx holds
  // the base from each base() on.
  x86::Assembler &a = as();
  x86::Mem last = x86::qword_ptr(x86::rbp, slot);
  x86::Mem data = x86::qword_ptr(x86::rbp, slot + 8);
  auto entry = [&](size_t field) {
    return x86::qword_ptr(x86::rsi, x86::rax, 0,
                          int32_t(table + field));
  };
  Label done = a.newLabel();
  auto base = [&] { emitHeadAddress(access, head); };
  a.mov(last, -1);
  // The greatest address must not wrap past 2^32.
  base();
  a.add(x86::ecx, int32_t(access.bound));
  a.jc(done);
  // The base's page, with the base aligned.
  base();
  emitAtcEntryOffset(x86::rcx);
  a.and_(x86::ecx, int32_t(tagMask(RS_32)));
  a.cmp(x86::ecx, x86::dword_ptr(x86::rsi, x86::rax, 0,
                                 int32_t(table + offsetof(vorn_AtcEntry, Tag))));
  a.jne(done);
  a.mov(x86::rcx, entry(offsetof(vorn_AtcEntry, Addend)));
  a.mov(data, x86::rcx);
  base();
  a.or_(x86::ecx, 0xfff);
  a.mov(last, x86::rcx);
  // The page after, where the greatest address lies there, when the ATC
  // holds it with its data right after the base page's.
  base();
  a.add(x86::ecx, int32_t(access.bound));
  a.xor_(x86::rcx, last);
  a.test(x86::ecx, int32_t(0xfffff000u));
  a.jz(done);
  base();
  a.or_(x86::ecx, 0xfff);
  a.add(x86::ecx, 1);
  emitAtcEntryOffset(x86::rcx);
  a.cmp(x86::ecx, x86::dword_ptr(x86::rsi, x86::rax, 0,
                                 int32_t(table + offsetof(vorn_AtcEntry, Tag))));
  a.jne(done);
  a.mov(x86::rcx, entry(offsetof(vorn_AtcEntry, Addend)));
  a.cmp(x86::rcx, data);
  a.jne(done);
  base();
  a.add(x86::ecx, int32_t(access.bound + 3));
  a.mov(last, x86::rcx);
  a.bind(done);
}

void BTTargetInfo::emitPageRunCheck(x86::Gp steps,
                                    const HeldRegisters::Table &head,
                                    Label leave) {
  x86::Assembler &a = as();
  x86::Mem limit = x86::qword_ptr(x86::rbp, RunLimitSlot);
  x86::Mem nextEvent = x86::qword_ptr(
      runtime.regalloc.cpuReg, int32_t(offsetof(cpu_t, Super.Super.NextEvent)));
  Label check = a.newLabel(), body = a.newLabel();
  a.cmp(steps, limit);
  a.ja(check);
  Section *hot = runtime.enterColdSection();
  a.bind(check);
  a.cmp(steps, nextEvent);
  a.ja(leave);
  // The address of an access in this round, into ecx.
  auto address = [&](const StridedAccess &access) {
    emitHeadAddress(access, head);
  };
  for (unsigned k = 0; k < pageRun.count; ++k) {
    const StridedAccess &access = pageRun.at[k];
    RegSize size = accessSize(access.size);
    uint32_t flip = byteOffsetXor(size);
    size_t table = access.store ? offsetof(vorn_ATC, writeEntries)
                                : offsetof(vorn_ATC, readEntries);
    int32_t slot = AtcHintSlots + 16 * access.hint;
    Label covered = a.newLabel();
    if (access.bound) {
      emitTableCover(access, table, slot, head);
      continue;
    }
    address(access);
    a.xor_(x86::rcx, x86::qword_ptr(x86::rbp, slot));
    a.test(x86::rcx, Imm(int32_t(tagMask(size))));
    a.jz(covered);
    address(access);
    a.rorx(x86::eax, x86::ecx, 12 - 6);
    a.and_(x86::eax, int32_t((AtcEntries - 1) << 6));
    a.and_(x86::ecx, int32_t(tagMask(size)));
    a.cmp(x86::ecx,
          x86::dword_ptr(x86::rsi, x86::rax, 0,
                         int32_t(table + offsetof(vorn_AtcEntry, Tag))));
    a.jne(leave);
    if (flip)
      a.xor_(x86::ecx, int32_t(flip));
    a.mov(x86::qword_ptr(x86::rbp, slot), x86::rcx);
    a.mov(x86::rcx,
          x86::qword_ptr(x86::rsi, x86::rax, 0,
                         int32_t(table + offsetof(vorn_AtcEntry, PageData))));
    a.mov(x86::qword_ptr(x86::rbp, slot + 8), x86::rcx);
    a.bind(covered);
    if (!access.addend)
      continue;
    // The page data less the page, and the flip of the run's place in the
    // word: flip - 2 * (address & flip).
    address(access);
    a.mov(x86::eax, x86::ecx);
    a.and_(x86::eax, int32_t(0xfffff000u));
    a.neg(x86::rax);
    a.add(x86::rax, x86::qword_ptr(x86::rbp, slot + 8));
    if (flip) {
      a.and_(x86::ecx, int32_t(flip));
      a.add(x86::ecx, x86::ecx);
      a.sub(x86::rax, x86::rcx);
      a.add(x86::rax, int32_t(flip));
    }
    a.mov(x86::qword_ptr(x86::rbp, runAddendSlot(k)), x86::rax);
  }
  // The rounds after this one that stay on every page, fewest first.
  bool strided = false;
  for (unsigned k = 0; k < pageRun.count; ++k) {
    const StridedAccess &access = pageRun.at[k];
    if (access.bound)
      continue;
    address(access);
    a.and_(x86::ecx, 0xfff);
    if (access.stride > 0) {
      a.neg(x86::ecx);
      a.add(x86::ecx, int32_t(0x1000 - access.size));
    }
    uint32_t step = uint32_t(access.stride > 0 ? access.stride : -access.stride);
    if (step & (step - 1)) {
      uint32_t multiplier;
      unsigned shift;
      pageDivision(step, multiplier, shift);
      a.imul(x86::rcx, x86::rcx, Imm(multiplier));
      a.shr(x86::rcx, shift);
    } else if (step > 1) {
      a.shr(x86::ecx, __builtin_ctz(step));
    }
    if (strided) {
      a.cmp(x86::rcx, x86::rax);
      a.cmovb(x86::rax, x86::rcx);
    } else {
      a.mov(x86::rax, x86::rcx);
    }
    strided = true;
  }
  if (strided) {
    a.imul(x86::rax, x86::rax, Imm(int32_t(pageRun.steps)));
    a.add(x86::rax, steps);
    a.cmp(x86::rax, nextEvent);
    a.cmova(x86::rax, nextEvent);
  } else {
    a.mov(x86::rax, nextEvent);
  }
  a.mov(limit, x86::rax);
  a.jmp(body);
  a.section(hot);
  a.bind(body);
}

void BTTargetInfo::emitMemLoad(InstructionState &state, RegSize size,
                               x86::Gp out, x86::Gp address,
                               uint64_t liveRegs, bool isSigned,
                               bool addressDies, const x86::Mem *sum) {
  VORN_ASSERT(out.id() != asmjit::x86::rdx.id(),
              "out.id() != asmjit::x86::rdx.id()");
  DataAccess access{size,    false,    out,         nullptr, isSigned,
                    address, liveRegs, addressDies, sum};
  emitDataAccess(state, access);
  if (size == RS_64)
    as().ror(runtime.regalloc.pregs[out.id()].registers[RS_64], 32);
}

void BTTargetInfo::emitMemStore(InstructionState &state, RegSize size,
                                x86::Gp address, x86::Gp value,
                                uint64_t liveRegs, bool addressDies,
                                const x86::Mem *sum) {
  if (size == RS_64)
    as().ror(runtime.regalloc.pregs[value.id()].registers[RS_64], 32);
  DataAccess access{size,    true,     value,       nullptr, false,
                    address, liveRegs, addressDies, sum};
  emitDataAccess(state, access);
}

void BTTargetInfo::emitMemStore(InstructionState &state, RegSize size,
                                x86::Gp address, Imm value,
                                uint64_t liveRegs, bool addressDies,
                                const x86::Mem *sum) {
  VORN_ASSERT(size != RS_64, "0 && \"cannot store 64 bit constants\"");
  DataAccess access{size,    true,     x86::Gp(),   &value, false,
                    address, liveRegs, addressDies, sum};
  emitDataAccess(state, access);
}

void BTTargetInfo::emitExchange(InstructionState &state, RegSize size,
                                x86::Gp out, x86::Gp address, x86::Gp value,
                                uint64_t liveRegs) {
  VORN_ASSERT(size == RS_8 || size == RS_32, "a byte or a word is exchanged");
  VORN_ASSERT(out.id() != asmjit::x86::rdx.id(),
              "out.id() != asmjit::x86::rdx.id()");
  emitCpuUpdateForCall(state);
  runtime.spillBeforeCall(liveRegs);
  emitAddressToEsi(address);
  emitValueToRdx(size, value, nullptr);
  as().mov(x86::ecx, uint32_t(size));
  as().mov(x86::r8, state.blockPa);
  as().mov(x86::r9d, state.instr);
  as().call(Imm(reinterpret_cast<void *>(&translatedExchange)));
  runtime.restoreAfterCall(liveRegs);
  emitStepsAfterCall();
  emitLoadResult(size, out, false);
}

void BTTargetInfo::emitMemFetchIR(InstructionState &, RegSize, x86::Gp out,
                                  x86::Gp address, uint64_t liveRegs,
                                  bool missWritesPc, x86::Gp page,
                                  bool onBlockPage, Label eventDue) {
  x86::Assembler &a = as();
  x86::Gp out64 = runtime.regalloc.pregs[out.id()].registers[RS_64];
  Label miss = a.newLabel(), done = a.newLabel();
  Label lookUp = a.newLabel(), found = a.newLabel();
  bool counting = runtime.countAtcHitsAndMisses;
  bool guessed = onBlockPage && page.isValid();
  int32_t likelyEntry =
      int32_t(((runtime.blockVa >> 12) & (AtcEntries - 1)) << 6);

  // Called at exits only, where rcx holds nothing: it takes the entry's
  // offset in the set and then the page's slots, and r8 the address for
  // the miss; out, which may be the address, takes the tag and then the
  // word's offset in the page, address & 0xffc, which scaled by four is its
  // slot's. The miss lies in the cold section. The block page's entry is
  // compared first where the address most likely lies there: the ATC fills
  // each entry by its tag's own index, so that entry, if it holds the
  // address's page, is its entry, and its slots load without waiting for
  // the address; otherwise the cold section looks the page up.
  VORN_ASSERT(address.id() != x86::Gp::kIdCx && out64.id() != x86::Gp::kIdCx &&
                  out64.id() != x86::Gp::kIdR8,
              "rcx and r8 are the lookup's scratch");
  x86::Gp offset = out64.r32();
  // rcx := the slots of the page of r8d's entry, which must hold tag.
  auto lookUpSlots = [&](x86::Gp tag) {
    a.rorx(x86::ecx, x86::r8d, 12 - 6);
    a.and_(x86::ecx, int32_t((AtcEntries - 1) << 6));
    a.cmp(tag, x86::dword_ptr(x86::rsi, x86::rcx, 0,
                              offsetof(vorn_AtcEntry, Tag)));
    a.jne(miss);
    a.mov(x86::rcx, x86::qword_ptr(x86::rsi, x86::rcx, 0,
                                   offsetof(vorn_AtcEntry, IR)));
  };
  a.mov(x86::r8d, address.r32());
  if (guessed) {
    a.cmp(page.r32(),
          x86::dword_ptr(x86::rsi,
                         likelyEntry + int32_t(offsetof(vorn_AtcEntry, Tag))));
    a.jne(lookUp);
    a.mov(x86::rcx,
          x86::qword_ptr(x86::rsi,
                         likelyEntry + int32_t(offsetof(vorn_AtcEntry, IR))));
  } else if (page.isValid()) {
    lookUpSlots(page.r32());
  } else {
    a.mov(offset, x86::r8d);
    a.and_(offset, int32_t(0xfffff000u));
    lookUpSlots(offset);
  }
  a.bind(found);
  if (counting)
    emitCount(offsetof(vorn_ExecutionStatistics, AtcFetchHits));
  if (offset.id() != address.id() || !page.isValid())
    a.mov(offset, x86::r8d);
  a.and_(offset, 0xffc);
  a.lea(out64, x86::ptr(x86::rcx, out64, 2));
  Section *hot = runtime.enterColdSection();

  if (guessed) {
    a.bind(lookUp);
    lookUpSlots(page.r32());
    a.jmp(found);
  }
  a.bind(miss);
  if (counting)
    emitCount(offsetof(vorn_ExecutionStatistics, AtcFetchMisses));
  if (missWritesPc)
    emitWriteAbsolutePcNPc(x86::r8);
  emitStepsToRecord();
  if (eventDue.isValid()) {
    a.mov(x86::rcx, cpuQword(kStepsOffset));
    a.cmp(x86::rcx, cpuQword(kNextEventOffset));
    a.jae(eventDue);
  }
  runtime.spillBeforeCall(liveRegs | kR8);
  a.mov(x86::esi, x86::r8d);
  a.call(Imm(reinterpret_cast<void *>(&kvorn__memoryFetchIr)));
  runtime.restoreAfterCall(liveRegs | kR8);
  a.mov(out64, x86::rax);
  a.jmp(done);
  a.section(hot);
  a.bind(done);
}

} // namespace emugen
