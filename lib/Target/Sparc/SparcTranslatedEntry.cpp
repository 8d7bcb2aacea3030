//===- SparcTranslatedEntry.cpp - Entry into and exit from translated code ===//
//
// Frame of the entry, from the caller's return address down:
//   rbx, r12, r13, r14, r15          40 bytes (rsp 16-byte aligned after)
//   xmm0, xmm1 and 8 bytes padding   40 bytes
//   rbp of the caller                 8 bytes  <- rbp
//   spill slots                     512 bytes  <- rsp, 16-byte aligned
//
// The copies of ATC entries that loops keep (BTTargetInfo::AtcHintSlots),
// 16 bytes each from rbp - 504, start empty: their tags all ones.
//
// Translated code counts the steps in r13 (BTTargetInfo::StepsHost): the
// entry loads it from the record's Steps and the exit stores it back. It
// addresses the current window's registers from r15 and r14 (%o0 and %i0,
// Regalloc::windowOutsReg and windowInsReg), which the entry loads from
// the record's window map and translated code keeps current wherever the
// window moves, so that a block needs no loads of its own.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/SparcTranslatedEntry.h"

#include <cstddef>

static_assert(offsetof(cpu_t, Super.Super.Steps) == 0x60,
              "the entry and the exit move Steps at rdi + 0x60");
static_assert(offsetof(cpu_t, gpr_map_win) == 0x31cf0,
              "the entry loads the window map at rdi + 0x31cf0");
static_assert(sizeof(*cpu_t::gpr_map_win) == 8,
              "the window map's %o0 and %i0 are at 64 and 192");

asm(R"(
  .text
  .p2align 4
  .globl kvorn__dotramp
  .type kvorn__dotramp, @function
kvorn__dotramp:
  pushq %rbx
  pushq %r12
  pushq %r13
  pushq %r14
  pushq %r15
  subq $40, %rsp
  movdqu %xmm0, (%rsp)
  movdqu %xmm1, 16(%rsp)
  pushq %rbp
  movq %rsp, %rbp
  subq $512, %rsp
  .set copy, -504
  .rept 12
  movq $-1, copy(%rbp)
  .set copy, copy + 16
  .endr
  movq 0x60(%rdi), %r13
  movq 0x31cf0(%rdi), %r15
  movq 192(%r15), %r14
  movq 64(%r15), %r15
  jmpq *%rcx
  .size kvorn__dotramp, .-kvorn__dotramp

  .p2align 4
  .globl __emu__exit_bt_mode_normal
  .type __emu__exit_bt_mode_normal, @function
__emu__exit_bt_mode_normal:
  xorl %eax, %eax
  .size __emu__exit_bt_mode_normal, .-__emu__exit_bt_mode_normal
  .globl __emu__exit_bt_mode
  .type __emu__exit_bt_mode, @function
__emu__exit_bt_mode:
  movq %r13, 0x60(%rdi)
  movq %rbp, %rsp
  popq %rbp
  movdqu (%rsp), %xmm0
  movdqu 16(%rsp), %xmm1
  addq $40, %rsp
  popq %r15
  popq %r14
  popq %r13
  popq %r12
  popq %rbx
  ret
  .size __emu__exit_bt_mode, .-__emu__exit_bt_mode
)");

uint64_t getSP() {
  uint64_t sp;
  asm volatile("movq %%rsp, %0" : "=r"(sp));
  return sp;
}
