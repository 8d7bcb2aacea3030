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
// offset in rcx and the page data in rax. The miss
// path lies in the block's cold section, so that a hit runs on without a jump.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/BinaryTranslation/TargetHelpers.h"

#include "Target/Sparc/Interpreter/IrFetch.h"
#include "Target/Sparc/Semantics/Operands.h"
#include "Target/Sparc/SparcAtc.h"
#include "Target/Sparc/SparcAtomicAccess.h"
#include "Target/Sparc/SparcRegisterAccess.h"
#include "Target/Sparc/SparcRegisters.h"

#include "vorn/Memory/CodeFragment.h"
#include "vorn/Memory/CodeFragmentManager.h"
#include "vorn/Support/Assert.h"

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
  return uint64_t(ts.Steps) + 1 >= uint64_t(ts.NextEvent);
}

/// Completes the instruction whose call out this is and leaves the block
/// with \p code; pc, npc and the steps were made exact for the call.
[[noreturn]] void leaveAfter(cpu_t *cpu, int code) {
  cpu->pc = cpu->npc;
  cpu->npc += 4;
  ++cpu->Super.Super.Steps;
  cpu->i_pc = &cpu->RebindPC;
  cpu->i_npc = &cpu->RebindNPC;
  longjmp(cpu->Super.jmpbuf.Buf, code);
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

// A store into the page of the running code drops the blocks over the
// words it wrote, the running one among them when they are its own: that
// block would go on with the old words, so it is left after the store and
// the words run anew, interpreted or translated again.
void translatedStoreMiss(cpu_t *cpu, uint32_t addr, uint64_t value,
                         unsigned size, uint64_t blockPa) {
  const vorn::memory::CodeFragment *running = nullptr;
  if ((addr & ~0xfffu) == (vorn::sparc::currentPc(cpu) & ~0xfffu))
    running = installedBlock(cpu, blockPa);
  kvorn__memoryStoreMiss(cpu, addr, value, size);
  if (eventDueNext(cpu))
    leaveForEvent(cpu);
  if (running && installedBlock(cpu, blockPa) != running)
    leaveAfter(cpu, GoOnAtPc);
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

constexpr uint32_t kLockFlag = 0x20000;
constexpr uint32_t kUnlockFlag = 0x40000;
/// r8: emitMemFetchIR's copy of the address, kept across its call.
constexpr uint64_t kR8 = 0x100;

uint32_t tagMask(RegSize size) {
  return 0xfffff000u | ((1u << regSizeIndex(size)) - 1);
}

uint32_t byteOffsetXor(RegSize size) {
  return size == RS_8 ? 3 : size == RS_16 ? 2 : 0;
}

size_t statOffset(size_t counter) {
  return offsetof(cpu_t, Super.Stats) + counter;
}

void *fn(uint64_t (*f)(cpu_t *, uint32_t, unsigned)) {
  return reinterpret_cast<void *>(f);
}

} // namespace

void BTTargetInfo::emitCount(uint64_t statisticOffset) {
  as().inc(cpuQword(statOffset(statisticOffset)));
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

void BTTargetInfo::emitDataAccess(InstructionState &state, RegSize size,
                                  bool store, x86::Gp reg,
                                  const Imm *constant, x86::Gp address,
                                  uint64_t liveRegs, bool isSigned,
                                  bool addressDies, const x86::Mem *sum) {
  x86::Assembler &a = as();
  const Regalloc &ra = runtime.regalloc;
  Label miss = a.newLabel(), done = a.newLabel();
  size_t table = store ? offsetof(vorn_ATC, writeEntries)
                       : offsetof(vorn_ATC, readEntries);
  bool counting = runtime.countAtcHitsAndMisses;

  VORN_ASSERT(address.id() != x86::Gp::kIdCx &&
                  (constant || reg.id() != x86::Gp::kIdCx),
              "rcx is the access's scratch");
  VORN_ASSERT(!sum || (sum->baseId() != x86::Gp::kIdCx &&
                       (!sum->hasIndex() || sum->indexId() != x86::Gp::kIdCx)),
              "rcx is the access's scratch");
  // An address that dies takes the byte or halfword's host-order place
  // itself: the bits the XOR flips are in neither the index nor the tag.
  uint32_t flip = byteOffsetXor(size);
  VORN_ASSERT(!(flip & tagMask(size)) &&
                  !((flip << (32 - 6)) & ((AtcEntries - 1) << 6)),
              "the flipped bits are outside the tag and the index");
  // A loop's access takes a hint of its table and flip while its block
  // has one left, or the one it took on another way; a byte or halfword
  // access outside loops, the hint of its base register.
  unsigned hintClass = (store ? 3 : 0) + (flip == 3 ? 0 : flip == 2 ? 1 : 2);
  int hint = atcHinted ? atcHintFor(hintClass, state.pcOffset) : -1;
  if (!atcHinted && flip)
    hint = int(hintClass * AtcHintsPerClass +
               vorn::sparc::sem::rs1Field(state.instr) % AtcHintsPerClass);
  bool hinted = hint >= 0;
  // A hinted hit needs the address in rcx alone; every other way, in its
  // register.
  auto makeAddress = [&] {
    if (sum)
      a.lea(address.r32(), *sum);
  };
  if (!hinted)
    makeAddress();
  bool flipInPlace = addressDies && flip && !hinted;
  if (flipInPlace)
    a.xor_(address.r32(), int32_t(flip));
  x86::Mem tag = x86::dword_ptr(x86::rsi, x86::rax, 0,
                                int32_t(table + offsetof(vorn_AtcEntry, Tag)));
  // The rotation's wrapped low bits fall outside the index mask.
  auto emitEntryOffset = [&] {
    a.rorx(x86::eax, address.r32(), 12 - 6);
    a.and_(x86::eax, int32_t((AtcEntries - 1) << 6));
  };
  auto emitCountHit = [&] {
    if (counting)
      emitCount(store ? offsetof(vorn_ExecutionStatistics, AtcWriteHits)
                      : offsetof(vorn_ExecutionStatistics, AtcReadHits));
  };
  x86::Gp at = address.r64();
  if (hinted) {
    // The copy's tag, XORed with the flip, turns the address into the
    // datum's offset in the page data, leaving other bits set where the
    // page or the alignment differs; an empty copy has its upper half set.
    int32_t slot = AtcHintSlots + 16 * hint;
    x86::Mem tagCopy = x86::qword_ptr(x86::rbp, slot);
    x86::Mem dataCopy = x86::qword_ptr(x86::rbp, slot + 8);
    Label check = a.newLabel(), lookup = a.newLabel();
    a.bind(check);
    if (sum)
      a.lea(x86::ecx, *sum);
    else
      a.mov(x86::ecx, address.r32());
    a.xor_(x86::rcx, tagCopy);
    a.test(x86::rcx, Imm(int32_t(tagMask(size))));
    a.jnz(lookup);
    Section *hot = runtime.enterColdSection();
    a.bind(lookup);
    makeAddress();
    emitEntryOffset();
    a.mov(x86::ecx, address.r32());
    a.and_(x86::ecx, int32_t(tagMask(size)));
    a.cmp(x86::ecx, tag);
    a.jne(miss);
    if (flip)
      a.xor_(x86::ecx, int32_t(flip));
    a.mov(tagCopy, x86::rcx);
    a.mov(x86::rcx,
          x86::qword_ptr(x86::rsi, x86::rax, 0,
                         int32_t(table + offsetof(vorn_AtcEntry, PageData))));
    a.mov(dataCopy, x86::rcx);
    a.jmp(check);
    a.section(hot);
    emitCountHit();
    a.mov(x86::rax, dataCopy);
    at = x86::rcx;
  } else {
    emitEntryOffset();
    a.mov(x86::ecx, address.r32());
    a.and_(x86::ecx, int32_t(tagMask(size)));
    a.cmp(x86::ecx, tag);
    a.jne(miss);
    emitCountHit();
    // The page data of address 0 plus the whole address (a 32-bit value,
    // its upper half 0), of a byte or halfword its host-order place in the
    // word, made in rcx.
    a.mov(x86::rax,
          x86::qword_ptr(x86::rsi, x86::rax, 0,
                         int32_t(table + offsetof(vorn_AtcEntry, Addend))));
    if (flip && !flipInPlace) {
      a.mov(x86::ecx, address.r32());
      a.xor_(x86::ecx, int32_t(byteOffsetXor(size)));
      at = x86::rcx;
    }
  }
  x86::Mem cell = x86::ptr(x86::rax, at, 0, 0, regSizeBytes(size));
  // A byte or halfword is loaded into the whole register, so that the load
  // waits for no earlier value of it.
  bool narrow = size == RS_8 || size == RS_16;
  if (!store && narrow && isSigned)
    a.movsx(ra.pregs[reg.id()].registers[RS_32], cell);
  else if (!store && narrow)
    a.movzx(ra.pregs[reg.id()].registers[RS_32], cell);
  else if (!store)
    a.mov(ra.pregs[reg.id()].registers[size], cell);
  else if (constant)
    a.mov(cell, *constant);
  else
    a.mov(cell, ra.pregs[reg.id()].registers[size]);
  Section *hot = runtime.enterColdSection();

  a.bind(miss);
  if (counting)
    emitCount(store ? offsetof(vorn_ExecutionStatistics, AtcWriteMisses)
                    : offsetof(vorn_ExecutionStatistics, AtcReadMisses));
  emitCpuUpdateForCall(state);
  runtime.spillBeforeCall(liveRegs);
  emitAddressToEsi(address);
  if (flipInPlace)
    a.xor_(x86::esi, int32_t(flip));
  if (store) {
    emitValueToRdx(size, reg, constant);
    a.mov(x86::ecx, uint32_t(size));
    a.mov(x86::r8, state.blockPa);
    // As the interpreter's store: into the page of the running code only
    // the written words lose their decoded and translated forms; a plain
    // code write would drop every block of the page, this one included.
    a.call(Imm(reinterpret_cast<void *>(&translatedStoreMiss)));
  } else if (writesLoadedValue(state.instr)) {
    a.mov(x86::edx, uint32_t(size));
    a.mov(x86::ecx, state.instr);
    a.call(Imm(reinterpret_cast<void *>(&translatedLoadMiss)));
  } else {
    a.mov(x86::edx, uint32_t(size));
    a.call(Imm(fn(&kvorn__memoryRead)));
  }
  runtime.restoreAfterCall(liveRegs);
  emitStepsAfterCall();
  // The value's register may still hold the old value of its destination,
  // which the reload brings back: the value goes there after it.
  emitHeldRegistersReload();
  if (!store)
    emitLoadResult(size, reg, isSigned);
  a.jmp(done);
  a.section(hot);
  a.bind(done);
}

void BTTargetInfo::emitMemLoad(InstructionState &state, RegSize size,
                               x86::Gp out, x86::Gp address,
                               uint64_t liveRegs, bool isSigned,
                               bool addressDies, const x86::Mem *sum) {
  VORN_ASSERT(out.id() != asmjit::x86::rdx.id(),
              "out.id() != asmjit::x86::rdx.id()");
  emitDataAccess(state, size, false, out, nullptr, address, liveRegs,
                 isSigned, addressDies, sum);
  if (size == RS_64)
    as().ror(runtime.regalloc.pregs[out.id()].registers[RS_64], 32);
}

void BTTargetInfo::emitMemStore(InstructionState &state, RegSize size,
                                x86::Gp address, x86::Gp value,
                                uint64_t liveRegs, bool addressDies,
                                const x86::Mem *sum) {
  if (size == RS_64)
    as().ror(runtime.regalloc.pregs[value.id()].registers[RS_64], 32);
  emitDataAccess(state, size, true, value, nullptr, address, liveRegs, false,
                 addressDies, sum);
}

void BTTargetInfo::emitMemStore(InstructionState &state, RegSize size,
                                x86::Gp address, Imm value,
                                uint64_t liveRegs, bool addressDies,
                                const x86::Mem *sum) {
  VORN_ASSERT(size != RS_64, "0 && \"cannot store 64 bit constants\"");
  emitDataAccess(state, size, true, x86::Gp(), &value, address, liveRegs,
                 false, addressDies, sum);
}

void BTTargetInfo::emitLockingMemLoad(InstructionState &state, RegSize size,
                                      x86::Gp out, x86::Gp address,
                                      uint64_t liveRegs) {
  VORN_ASSERT(out.id() != asmjit::x86::rdx.id(),
              "out.id() != asmjit::x86::rdx.id()");
  if (runtime.countAtcHitsAndMisses)
    emitCount(offsetof(vorn_ExecutionStatistics, AtcReadMisses));
  emitCpuUpdateForCall(state);
  runtime.spillBeforeCall(liveRegs);
  emitAddressToEsi(address);
  as().mov(x86::edx, uint32_t(size));
  as().mov(x86::ecx, kLockFlag);
  as().call(Imm(reinterpret_cast<void *>(&kvorn__memoryReadWithFlags)));
  runtime.restoreAfterCall(liveRegs);
  emitStepsAfterCall();
  emitLoadResult(size, out, false);
  if (size == RS_64)
    as().ror(runtime.regalloc.pregs[out.id()].registers[RS_64], 32);
}

void BTTargetInfo::emitUnlockingMemStore(InstructionState &state, RegSize size,
                                         x86::Gp address, x86::Gp value,
                                         uint64_t liveRegs) {
  if (runtime.countAtcHitsAndMisses)
    emitCount(offsetof(vorn_ExecutionStatistics, AtcWriteMisses));
  emitCpuUpdateForCall(state);
  runtime.spillBeforeCall(liveRegs);
  emitAddressToEsi(address);
  emitValueToRdx(size, value, nullptr);
  as().mov(x86::ecx, uint32_t(size));
  as().mov(x86::r8d, kUnlockFlag);
  as().call(Imm(reinterpret_cast<void *>(&kvorn__memoryWriteWithFlags)));
  runtime.restoreAfterCall(liveRegs);
  emitStepsAfterCall();
}

void BTTargetInfo::emitUnlockingMemStore(InstructionState &state, RegSize size,
                                         x86::Gp address, Imm value,
                                         uint64_t liveRegs) {
  if (runtime.countAtcHitsAndMisses)
    emitCount(offsetof(vorn_ExecutionStatistics, AtcWriteMisses));
  emitCpuUpdateForCall(state);
  runtime.spillBeforeCall(liveRegs);
  emitAddressToEsi(address);
  emitValueToRdx(size, x86::Gp(), &value);
  as().mov(x86::ecx, uint32_t(size));
  as().mov(x86::r8d, kUnlockFlag);
  as().call(Imm(reinterpret_cast<void *>(&kvorn__memoryWriteWithFlags)));
  runtime.restoreAfterCall(liveRegs);
  emitStepsAfterCall();
}

void BTTargetInfo::emitMemProbe(InstructionState &state, x86::Gp out,
                                x86::Gp address, uint64_t liveRegs) {
  VORN_ASSERT(out.id() != asmjit::x86::rdx.id(),
              "out.id() != asmjit::x86::rdx.id()");
  emitCpuUpdateForCall(state);
  runtime.spillBeforeCall(liveRegs);
  emitAddressToEsi(address);
  as().call(Imm(reinterpret_cast<void *>(&kvorn__memoryProbePage)));
  runtime.restoreAfterCall(liveRegs);
  emitStepsAfterCall();
  as().mov(runtime.regalloc.pregs[out.id()].registers[RS_64], x86::rax);
}

void BTTargetInfo::emitMemFetchIR(InstructionState &, RegSize, x86::Gp out,
                                  x86::Gp address, uint64_t liveRegs,
                                  bool missWritesPc, x86::Gp page) {
  x86::Assembler &a = as();
  x86::Gp out64 = runtime.regalloc.pregs[out.id()].registers[RS_64];
  Label miss = a.newLabel(), done = a.newLabel();
  bool counting = runtime.countAtcHitsAndMisses;

  // Called at exits only, where rcx holds nothing: it takes the tag and
  // then the word's offset in the page, address & 0xffc, which scaled by
  // four is its slot's. The miss lies in the cold section.
  VORN_ASSERT(address.id() != x86::Gp::kIdCx && out64.id() != x86::Gp::kIdCx,
              "rcx is the lookup's scratch");
  a.mov(x86::r8d, address.r32());
  a.rorx(x86::eax, address.r32(), 12 - 6);
  a.and_(x86::eax, int32_t((AtcEntries - 1) << 6));
  x86::Gp tag = x86::ecx;
  if (page.isValid()) {
    tag = page.r32();
  } else {
    a.mov(x86::ecx, x86::r8d);
    a.and_(x86::ecx, int32_t(0xfffff000u));
  }
  a.cmp(tag, x86::dword_ptr(x86::rsi, x86::rax, 0,
                            offsetof(vorn_AtcEntry, Tag)));
  a.jne(miss);
  if (counting)
    emitCount(offsetof(vorn_ExecutionStatistics, AtcFetchHits));
  a.mov(x86::ecx, x86::r8d);
  a.and_(x86::ecx, 0xffc);
  a.mov(out64, x86::qword_ptr(x86::rsi, x86::rax, 0,
                              offsetof(vorn_AtcEntry, IR)));
  a.lea(out64, x86::ptr(out64, x86::rcx, 2));
  Section *hot = runtime.enterColdSection();

  a.bind(miss);
  if (counting)
    emitCount(offsetof(vorn_ExecutionStatistics, AtcFetchMisses));
  if (missWritesPc)
    emitWriteAbsolutePcNPc(x86::r8);
  emitStepsToRecord();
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
