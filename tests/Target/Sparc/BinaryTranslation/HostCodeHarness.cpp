//===- HostCodeHarness.cpp - Host code of one instruction run on a record -===//

#include "HostCodeHarness.h"

#include "Target/Sparc/SparcAtc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <iterator>

using namespace asmjit;

namespace vorn {
namespace bttest {

namespace {

using Entry = uint64_t (*)(cpu_t *, vorn_ATC *, uint64_t);

const x86::Gp CalleeSaved[] = {x86::rbx, x86::r12, x86::r13, x86::r14,
                               x86::r15};

/// Runs \p fn; false when it left by a long jump.
bool enter(cpu_t *cpu, Entry fn, uint64_t &value) {
  volatile uint64_t result = 0;
  if (vorn_setjmp(&cpu->Super.jmpbuf) != 0)
    return false;
  result = fn(cpu, emu__currentAtc(cpu), cpu->pc & 0xfffff000u);
  value = result;
  return true;
}

} // namespace

HostCodeHarness::HostCodeHarness(cpu_t *cpu) : Cpu(cpu) { runtime.cpu = cpu; }

void HostCodeHarness::begin() {
  runtime.reset();
  // One instruction's code, which the harness enters and leaves itself,
  // keeps the steps in the record as a block that may write r13 does.
  runtime.target.stepsInRecord = true;
  state = emugen::InstructionState(Cpu->pc);
  state.npcOffset = 4;
  Cpu->Super.BlockSteps = uint64_t(Cpu->Super.Super.Steps);
  x86::Assembler &a = as();
  for (x86::Gp r : CalleeSaved)
    a.push(r);
  a.sub(x86::rsp, 8);
  a.push(x86::rbp);
  a.mov(x86::rbp, x86::rsp);
  a.sub(x86::rsp, 512);
  // The copies of ATC entries in the slots are empty, as the entry into
  // translated code leaves them.
  runtime.target.emitAtcHintsEmpty();
  a.mov(x86::rax, Imm(&Pinned[4]));
  a.mov(x86::qword_ptr(x86::rax), x86::rsp);
  // The window's addresses, as the entry into translated code loads them,
  // and again after each call out, as a block's prologue asks.
  runtime.target.emitWindowMapLoad();
  runtime.target.reloadWindowMapAfterCalls();
}

uint64_t HostCodeHarness::run(x86::Gp result) {
  x86::Assembler &a = as();
  if (result.r64() != x86::rax)
    a.mov(x86::rax, result.r64());
  a.push(x86::rax);
  a.mov(x86::rax, Imm(Pinned));
  a.mov(x86::qword_ptr(x86::rax), x86::rdi);
  a.mov(x86::qword_ptr(x86::rax, 8), x86::rsi);
  a.mov(x86::qword_ptr(x86::rax, 16), x86::rdx);
  a.mov(x86::qword_ptr(x86::rax, 24), x86::rsp);
  a.pop(x86::rax);
  a.mov(x86::rsp, x86::rbp);
  a.pop(x86::rbp);
  a.add(x86::rsp, 8);
  for (size_t i = sizeof CalleeSaved / sizeof CalleeSaved[0]; i-- > 0;)
    a.pop(CalleeSaved[i]);
  a.ret();
  Entry fn = nullptr;
  EXPECT_EQ(runtime.jit.add(&fn, &runtime.code), kErrorOk);
  if (!fn)
    return 0;
  uint64_t value = 0;
  std::fill(std::begin(Pinned), std::end(Pinned), 0);
  Trapped = !enter(Cpu, fn, value);
  runtime.jit.release(fn);
  return value;
}

bool HostCodeHarness::pinnedKept() const {
  return Pinned[0] == uint64_t(Cpu) &&
         Pinned[1] == uint64_t(emu__currentAtc(Cpu)) &&
         Pinned[2] == (Cpu->pc & 0xfffff000u) && Pinned[3] + 8 == Pinned[4];
}

} // namespace bttest
} // namespace vorn
