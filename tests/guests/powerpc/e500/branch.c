/* Branches: the conditional forms on CR bits and on the count register,
 * with and without link, through LR and CTR, and calls through function
 * pointers. */
#include "out.h"

/* bdnz, bdz and the forms that test a CR bit as well. */
static void counting(void) {
  unsigned n, left;
  __asm__ volatile("li %0, 0\n\tmtctr %2\n1:\taddi %0, %0, 1\n\tbdnz 1b\n\t"
                   "mfctr %1"
                   : "=&r"(n), "=&r"(left)
                   : "r"(5));
  out_line("bdnz loops", n);
  out_line("bdnz ctr", left);
  __asm__ volatile("li %0, 0\n\tmtctr %2\n1:\taddi %0, %0, 1\n\tbdz 2f\n\t"
                   "b 1b\n2:\tmfctr %1"
                   : "=&r"(n), "=&r"(left)
                   : "r"(3));
  out_line("bdz loops", n);
  out_line("bdz ctr", left);
  /* bdnzt: count down while cr0[eq] holds; the compare turns it off at 4. */
  __asm__ volatile("li %0, 0\n\tmtctr %2\n1:\taddi %0, %0, 1\n\t"
                   "cmpwi %0, 4\n\tcrnot 2, 2\n\tbdnzt 2, 1b\n\tmfctr %1"
                   : "=&r"(n), "=&r"(left)
                   : "r"(10)
                   : "cr0");
  out_line("bdnzt loops", n);
  out_line("bdnzt ctr", left);
  __asm__ volatile("li %0, 0\n\tmtctr %2\n1:\taddi %0, %0, 1\n\t"
                   "cmpwi %0, 3\n\tbdnzf 2, 1b\n\tmfctr %1"
                   : "=&r"(n), "=&r"(left)
                   : "r"(10)
                   : "cr0");
  out_line("bdnzf loops", n);
  out_line("bdnzf ctr", left);
  /* A count of zero wraps: bdnz goes on for 2^32 - 1 more turns, so the
   * loop leaves by its own compare. */
  __asm__ volatile("li %0, 0\n\tli %1, 0\n\tmtctr %1\n1:\taddi %0, %0, 1\n\t"
                   "cmpwi %0, 7\n\tbeq 2f\n\tbdnz 1b\n2:\tmfctr %1"
                   : "=&r"(n), "=&r"(left)
                   :
                   : "cr0");
  out_line("bdnz from 0 loops", n);
  out_line("bdnz from 0 ctr", left);
}

/* Conditional branches on set and clear CR bits; ops is the CR field or
 * BO, BI operand text before the target. */
#define TAKEN(insn, ops, crval)                                              \
  do {                                                                       \
    unsigned t_;                                                             \
    __asm__ volatile("mtcrf 0xff, %1\n\tli %0, 1\n\t" insn " " ops "1f\n\t"  \
                     "li %0, 0\n1:"                                          \
                     : "=&r"(t_)                                             \
                     : "r"(crval)                                            \
                     : "cr0", "cr1", "cr2", "cr3", "cr4", "cr5", "cr6",      \
                       "cr7");                                               \
    out_str(insn " " ops);                                                   \
    out_str(t_ ? "taken\n" : "not taken\n");                                 \
  } while (0)

static void conditions(void) {
  TAKEN("blt", "", 0x80000000u);
  TAKEN("blt", "", 0x40000000u);
  TAKEN("bgt", "", 0x40000000u);
  TAKEN("beq", "", 0x20000000u);
  TAKEN("bne", "", 0x20000000u);
  TAKEN("bso", "", 0x10000000u);
  TAKEN("bns", "", 0x10000000u);
  TAKEN("bge", "cr7, ", 0x00000008u);
  TAKEN("ble", "cr7, ", 0x00000004u);
  TAKEN("beq", "cr3, ", 0x00020000u);
  TAKEN("bne", "cr3, ", 0x00020000u);
  TAKEN("bne", "cr3, ", 0x00002000u);
  TAKEN("bc", "12, 17, ", 0x00004000u);
  TAKEN("bc", "4, 17, ", 0x00004000u);
  TAKEN("bc", "20, 0, ", 0x00000000u);
}

static unsigned twice(unsigned v) { return v * 2; }
static unsigned thrice(unsigned v) { return v * 3; }
static unsigned (*const pick[])(unsigned) = {twice, thrice};

/* bl, blr, bctrl, blrl and the conditional return and call forms. */
static void linking(void) {
  unsigned r, lr, next;
  __asm__ volatile("bl 1f\n1:\tmflr %0\n\tlis %1, 1b@ha\n\taddi %1, %1, 1b@l"
                   : "=r"(lr), "=b"(next)
                   :
                   : "lr");
  out_line("bl links to the next instruction", lr == next);
  for (unsigned i = 0; i < 2; i++) {
    r = pick[i](7);
    out_line("call through pointer", r);
  }
  __asm__ volatile("mtctr %1\n\tmr 3, %2\n\tbctrl\n\tmr %0, 3"
                   : "=r"(r)
                   : "r"(thrice), "r"(11)
                   : "r0", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10",
                     "r11", "r12", "lr", "ctr", "cr0", "cr1", "cr5", "cr6",
                     "cr7", "xer", "memory");
  out_line("bctrl", r);
  __asm__ volatile("mtlr %1\n\tmr 3, %2\n\tblrl\n\tmr %0, 3"
                   : "=r"(r)
                   : "r"(twice), "r"(13)
                   : "r0", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10",
                     "r11", "r12", "lr", "ctr", "cr0", "cr1", "cr5", "cr6",
                     "cr7", "xer", "memory");
  out_line("blrl", r);
  /* beqlr and bnectr: a taken and a not-taken conditional return. */
  __asm__ volatile("li %0, 0\n\tbl 1f\n\tb 3f\n1:\tcmpwi %0, 0\n\tbeqlr\n\t"
                   "li %0, 99\n\tblr\n3:"
                   : "=&r"(r)
                   :
                   : "lr", "cr0");
  out_line("beqlr", r);
  __asm__ volatile("li %0, 5\n\tlis 9, 2f@ha\n\taddi 9, 9, 2f@l\n\tmtctr 9\n\t"
                   "cmpwi %0, 5\n\tbnectr\n\tli %0, 6\n2:"
                   : "=&r"(r)
                   :
                   : "r9", "ctr", "cr0");
  out_line("bnectr", r);
}

static unsigned fib(unsigned n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }

int main(void) {
  out_str("branch\n");
  counting();
  conditions();
  linking();
  out_line("fib 20", fib(20));
  out_str("branch done\n");
  return 0;
}
