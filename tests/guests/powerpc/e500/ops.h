/* Helpers of the integer guests: run one instruction on given operands
 * with XER and CR preset, and print its result with the XER and CR it
 * left. */
#ifndef E500_OPS_H
#define E500_OPS_H

#include "out.h"

/* Prints "<name> <a> <b> -> <r> xer=<xer> cr=<cr>". */
void show(const char *name, unsigned a, unsigned b, unsigned r, unsigned xer,
          unsigned cr);

/* rD = insn rA, rB with XER = xin and CR = 0 beforehand. */
#define OP_RR(insn, xin, a, b)                                               \
  do {                                                                       \
    unsigned r_, x_, c_;                                                     \
    __asm__ volatile("mtxer %3\n\tmtcrf 0xff, %6\n\t" insn " %0, %4, %5\n\t"  \
                     "mfxer %1\n\tmfcr %2"                                   \
                     : "=&r"(r_), "=&r"(x_), "=&r"(c_)                       \
                     : "r"(xin), "r"(a), "r"(b), "r"(0)                      \
                     : "xer", "cr0", "cr1", "cr2", "cr3", "cr4", "cr5",      \
                       "cr6", "cr7");                                        \
    show(insn, a, b, r_, x_, c_);                                            \
  } while (0)

/* rD = insn rA with XER = xin and CR = 0 beforehand. */
#define OP_R(insn, xin, a)                                                   \
  do {                                                                       \
    unsigned r_, x_, c_;                                                     \
    __asm__ volatile("mtxer %3\n\tmtcrf 0xff, %5\n\t" insn " %0, %4\n\t"      \
                     "mfxer %1\n\tmfcr %2"                                   \
                     : "=&r"(r_), "=&r"(x_), "=&r"(c_)                       \
                     : "r"(xin), "r"(a), "r"(0)                              \
                     : "xer", "cr0", "cr1", "cr2", "cr3", "cr4", "cr5",      \
                       "cr6", "cr7");                                        \
    show(insn, a, 0, r_, x_, c_);                                            \
  } while (0)

/* rD = insn rA, <imm>: the immediate operands are text of the instruction. */
#define OP_RI(insn, imm, xin, a)                                             \
  do {                                                                       \
    unsigned r_, x_, c_;                                                     \
    __asm__ volatile("mtxer %3\n\tmtcrf 0xff, %5\n\t" insn " %0, %4, " imm    \
                     "\n\tmfxer %1\n\tmfcr %2"                               \
                     : "=&r"(r_), "=&r"(x_), "=&r"(c_)                       \
                     : "r"(xin), "b"(a), "r"(0)                              \
                     : "xer", "cr0", "cr1", "cr2", "cr3", "cr4", "cr5",      \
                       "cr6", "cr7");                                        \
    show(insn " " imm, a, 0, r_, x_, c_);                                    \
  } while (0)

#define XER_SO 0x80000000u
#define XER_CA 0x20000000u

#endif
