//===- SparcTranslatedEntry.cpp - Entry into and exit from translated code ===//
//
// Frame of the entry, from the caller's return address down:
//   rbx, r12, r13, r14, r15          40 bytes (rsp 16-byte aligned after)
//   xmm0, xmm1 and 8 bytes padding   40 bytes
//   rbp of the caller                 8 bytes  <- rbp
//   spill slots                     512 bytes  <- rsp, 16-byte aligned
//
// The copies of ATC entries that loops keep (BTTargetInfo::AtcHintSlots),
// 16 bytes each from rbp - 504, start empty: bit 32 of their tags set.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/SparcTranslatedEntry.h"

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
  movl $1, -500(%rbp)
  movl $1, -484(%rbp)
  movl $1, -468(%rbp)
  movl $1, -452(%rbp)
  movl $1, -436(%rbp)
  movl $1, -420(%rbp)
  movl $1, -404(%rbp)
  movl $1, -388(%rbp)
  movl $1, -372(%rbp)
  movl $1, -356(%rbp)
  movl $1, -340(%rbp)
  movl $1, -324(%rbp)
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
