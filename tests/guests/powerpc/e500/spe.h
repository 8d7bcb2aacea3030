/* Helpers of the SPE guests: vector instructions through inline asm on
 * two-word values in memory (the word at the lower address is the upper
 * half of the register), and printing of such values. */
#ifndef E500_SPE_H
#define E500_SPE_H

#include "out.h"

typedef struct {
  unsigned hi, lo;
} __attribute__((aligned(8))) vec2;

/* *d = insn a, b through r5, r6 and r7. */
#define EV_RR(insn, d, a, b)                                                 \
  __asm__ volatile("evldd 5, 0(%1)\n\tevldd 6, 0(%2)\n\t" insn               \
                   " 7, 5, 6\n\tevstdd 7, 0(%0)"                             \
                   : : "b"(d), "b"(a), "b"(b) : "r5", "r6", "r7", "memory")
/* *d = insn a. */
#define EV_R(insn, d, a)                                                     \
  __asm__ volatile("evldd 5, 0(%1)\n\t" insn " 7, 5\n\tevstdd 7, 0(%0)"      \
                   : : "b"(d), "b"(a) : "r5", "r7", "memory")
/* ACC = acc, then *d = insn a, b and *accout = ACC (read as ACC + 0 x 0,
 * which QEMU models). */
#define EV_ACC(insn, d, accout, acc, a, b)                                   \
  __asm__ volatile("evldd 8, 0(%3)\n\tevmra 8, 8\n\t"                        \
                   "evldd 5, 0(%1)\n\tevldd 6, 0(%2)\n\t" insn               \
                   " 7, 5, 6\n\tevstdd 7, 0(%0)\n\t"                         \
                   "evxor 9, 9, 9\n\tevmwumiaa 9, 9, 9\n\tevstdd 9, 0(%4)"    \
                   : : "b"(d), "b"(a), "b"(b), "b"(acc), "b"(accout)          \
                   : "r5", "r6", "r7", "r8", "r9", "memory")

/* The same for the accumulator adds of one operand: *d = insn a. */
#define EV_ACC1(insn, d, accout, acc, a)                                     \
  __asm__ volatile("evldd 8, 0(%2)\n\tevmra 8, 8\n\t"                        \
                   "evldd 5, 0(%1)\n\t" insn " 7, 5\n\tevstdd 7, 0(%0)\n\t"     \
                   "evxor 9, 9, 9\n\tevmwumiaa 9, 9, 9\n\tevstdd 9, 0(%3)"    \
                   : : "b"(d), "b"(a), "b"(acc), "b"(accout)                  \
                   : "r5", "r7", "r8", "r9", "memory")

/* "<name> <a> <b> -> <r>", each as two hexadecimal words. */
void show_vec(const char *name, const vec2 *a, const vec2 *b, const vec2 *r);
void out_vec(const vec2 *v);

#endif
