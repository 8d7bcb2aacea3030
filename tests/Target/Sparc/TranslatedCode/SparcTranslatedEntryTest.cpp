//===- SparcTranslatedEntryTest.cpp - Entry into and exit from host code --===//
//
// A hand-written "translated block" records what it finds on entry (the
// three argument registers, the step count, the current window's register
// addresses, its frame and the stack alignment), writes the
// outermost and innermost spill slots, clobbers every register the entry
// promises to keep, and leaves through the exit with a result. A harness,
// also in assembly, fills those registers with known values before the
// entry and records them after it, so the test sees what survived.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/SparcTranslatedEntry.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

extern "C" {

/// What the block saw: rsi, rdx, rbp - rsp, rsp mod 16, rdi, r13, r15,
/// r14.
uint64_t EntrySeen[8];
/// rbx, r12, r13, r14, r15 and the low quadwords of xmm0 and xmm1 after
/// the entry returned.
uint64_t AfterEntry[7];
/// The value the harness put into each of them before.
extern const uint64_t BeforeEntry[7];
const uint64_t BeforeEntry[7] = {0x0B0B0B0B0B0B0B0Bull, 0x1212121212121212ull,
                                 0x1313131313131313ull, 0x1414141414141414ull,
                                 0x1515151515151515ull, 0x0A0A0A0A0A0A0A0Aull,
                                 0x0B1B1B1B1B1B1B1Bull};

void recordingBlock();
uint32_t enterWithSentinels(cpu_t *cpu, vorn_ATC *atc, uint32_t pageVA,
                            void *code);
}

asm(R"(
  .text
  .p2align 4
recordingBlock:
  movq %rsi, EntrySeen(%rip)
  movq %rdx, EntrySeen+8(%rip)
  movq %rbp, %rax
  subq %rsp, %rax
  movq %rax, EntrySeen+16(%rip)
  movq %rsp, %rax
  andq $15, %rax
  movq %rax, EntrySeen+24(%rip)
  movq %rdi, EntrySeen+32(%rip)
  movq %r13, EntrySeen+40(%rip)
  movq %r15, EntrySeen+48(%rip)
  movq %r14, EntrySeen+56(%rip)
  movq $-1, -8(%rbp)
  movq $-1, -512(%rbp)
  movq $-1, %rbx
  movq $-1, %r12
  movq $-1, %r13
  movq $-1, %r14
  movq $-1, %r15
  pcmpeqd %xmm0, %xmm0
  pcmpeqd %xmm1, %xmm1
  movl $1, %eax
  jmp __emu__exit_bt_mode

  .p2align 4
enterWithSentinels:
  pushq %rbx
  pushq %r12
  pushq %r13
  pushq %r14
  pushq %r15
  movq BeforeEntry(%rip), %rbx
  movq BeforeEntry+8(%rip), %r12
  movq BeforeEntry+16(%rip), %r13
  movq BeforeEntry+24(%rip), %r14
  movq BeforeEntry+32(%rip), %r15
  movq BeforeEntry+40(%rip), %xmm0
  movq BeforeEntry+48(%rip), %xmm1
  call kvorn__dotramp
  movq %rbx, AfterEntry(%rip)
  movq %r12, AfterEntry+8(%rip)
  movq %r13, AfterEntry+16(%rip)
  movq %r14, AfterEntry+24(%rip)
  movq %r15, AfterEntry+32(%rip)
  movq %xmm0, AfterEntry+40(%rip)
  movq %xmm1, AfterEntry+48(%rip)
  popq %r15
  popq %r14
  popq %r13
  popq %r12
  popq %rbx
  ret
)");

namespace {

TEST(SparcTranslatedEntry, TheBlockGetsItsArgumentsAndAnAlignedFrame) {
  // A record with a step count and a window map row, which the entry
  // loads.
  alignas(16) static unsigned char record[sizeof(cpu_t)];
  auto *cpu = reinterpret_cast<cpu_t *>(record);
  auto *atc = reinterpret_cast<vorn_ATC *>(record + 16);
  std::memset(EntrySeen, 0, sizeof EntrySeen);
  cpu->Super.Super.Steps = 0x123456789;
  static uint32_t cells[32];
  static uint32_t *row[32];
  for (unsigned n = 0; n < 32; ++n)
    row[n] = &cells[n ^ 5];
  cpu->gpr_map_win = row;
  uint32_t r = enterWithSentinels(cpu, atc, 0x40003000,
                                  reinterpret_cast<void *>(&recordingBlock));
  EXPECT_EQ(r, 1u) << "the block's eax comes back";
  EXPECT_EQ(EntrySeen[0], uint64_t(uintptr_t(atc)));
  EXPECT_EQ(EntrySeen[1], 0x40003000u);
  EXPECT_EQ(EntrySeen[2], 512u) << "the spill area below rbp";
  EXPECT_EQ(EntrySeen[3], 0u) << "calls out of the block are aligned";
  EXPECT_EQ(EntrySeen[4], uint64_t(uintptr_t(cpu)));
  EXPECT_EQ(EntrySeen[5], 0x123456789u) << "r13 counts the steps";
  EXPECT_EQ(EntrySeen[6], uint64_t(uintptr_t(row[8]))) << "r15 is %o0's cell";
  EXPECT_EQ(EntrySeen[7], uint64_t(uintptr_t(row[24])))
      << "r14 is %i0's cell";
  EXPECT_EQ(cpu->Super.Super.Steps, -1) << "the exit stores r13";
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(AfterEntry[i], BeforeEntry[i]) << "register " << i;
}

TEST(SparcTranslatedEntry, TheStackPointerIsReadable) {
  uint64_t sp = getSP();
  int local = 0;
  EXPECT_NE(sp, 0u);
  EXPECT_LT(sp, uint64_t(uintptr_t(&local)) + 4096);
}

} // namespace
