#ifndef ISA_H
#define ISA_H
/* Helpers of the instruction-set guests: one function per instruction form,
 * run from a table of cases, each case reported as one signature line. */
#include "sig.h"

/* Value of a destination register before the instruction: it is still there
 * when the instruction trapped. */
#define SENTINEL 0x5a5a5a5au

/* icc before each instruction: N and C set, Z and V clear. */
#define ICC_BASELINE "subcc %%g0, 1, %%g0\n\t"
#define ICC(psr) (((psr) >> 20) & 15)

/* The results of one register-form instruction. */
struct RrResult {
  unsigned rd, psr, y;
};

typedef void (*RrForm)(unsigned y, unsigned a, unsigned b,
                       struct RrResult *out);

/* Defines Name(y, a, b, out), which runs "Insn a, b, rd" with Y = y and the
 * baseline icc, then reads PSR and Y; the template may name %[a], %[b] and
 * %[r] itself to build %g0 and immediate forms. */
#define RR_TEMPLATE(Name, Text)                                               \
  static void Name(unsigned y, unsigned a, unsigned b,                        \
                   struct RrResult *out) {                                    \
    unsigned r = SENTINEL, psr, yOut;                                         \
    __asm__ volatile("wr %[y], %%y\n\tnop\n\tnop\n\tnop\n\t" ICC_BASELINE    \
                     Text "\n\t"                                              \
                     "rd %%psr, %[psr]\n\t"                                   \
                     "rd %%y, %[yo]"                                          \
                     : [r] "+r"(r), [psr] "=&r"(psr), [yo] "=&r"(yOut)        \
                     : [y] "r"(y), [a] "r"(a), [b] "r"(b)                     \
                     : "cc", "memory");                                       \
    out->rd = r;                                                              \
    out->psr = psr;                                                           \
    out->y = yOut;                                                            \
  }
#define RR_FORM(Name, Insn) RR_TEMPLATE(Name, Insn " %[a], %[b], %[r]")

struct RrCase {
  const char *label;
  RrForm form;
  unsigned y, a, b;
};

/* Runs each case and writes "label rd=.. icc=. y=.. tt=.. n=.." lines. */
void runRrCases(const struct RrCase *cases, unsigned count);

/* A word in RAM that memory cases load, store and exchange. */
extern unsigned isaWord;
#define ISA_WORD_INIT 0x11223344u

/* Runs Text with %[r] preset to the sentinel and %[a] holding the address
 * of isaWord; reports rd, the word and the trap. */
#define WORD_CASE(Label, Text)                                                \
  do {                                                                        \
    unsigned r = SENTINEL;                                                    \
    isaWord = ISA_WORD_INIT;                                                  \
    sigTrapClear();                                                           \
    __asm__ volatile(Text : [r] "+r"(r) : [a] "r"(&isaWord) : "memory");     \
    reportWordCase(Label, r);                                                 \
  } while (0)

/* The same in user mode. */
#define USER_CASE(Label, Text)                                                \
  do {                                                                        \
    unsigned r = SENTINEL;                                                    \
    isaWord = ISA_WORD_INIT;                                                  \
    sigTrapClear();                                                           \
    sigEnterUser();                                                           \
    __asm__ volatile(Text : [r] "+r"(r) : [a] "r"(&isaWord) : "memory");     \
    sigLeaveUser();                                                           \
    reportWordCase(Label, r);                                                 \
  } while (0)

void reportWordCase(const char *label, unsigned r);

#define COUNT(array) (sizeof(array) / sizeof((array)[0]))
#endif
