/* Delayed control transfers: every conditional branch taken or not, with
 * and without the annul bit, on one page and with the branch in the last
 * word of a page (its delay instruction on the next page); BA,A and BN,A;
 * CALL and JMPL there too; a branch in the delay slot of a branch (the
 * first target's one instruction runs, then the second target). Each path
 * ORs its own bit into the result: 1 delay instruction, 2 fall-through,
 * 4 target, 8 second target. */
#include "isa.h"

/* One leaf function per case; %o0 and %o1 are compared, the trace comes
 * back in %o0. EDGE(name, k) starts name so that its instruction k (from 0)
 * lies in the last word of a page, which the label name##At marks. */
#define EDGE(name, k)                                                         \
  ".balign 4096\n\t.skip 4092 - 4 * " #k "\n\t.global " #name "\n" #name     \
  ":\n\t.global " #name "At\n\t.set " #name "At, " #name " + 4 * " #k "\n\t"
#define BRANCH(name, insn)                                                    \
  ".global " #name "\n" #name ":\n\t"                                         \
  "cmp %o0, %o1\n\t"                                                          \
  "mov 0, %o0\n\t" insn " 1f\n\t"                                            \
  "or %o0, 1, %o0\n\t"                                                        \
  "or %o0, 2, %o0\n\t"                                                        \
  "retl\n\tnop\n"                                                             \
  "1:\tor %o0, 4, %o0\n\t"                                                    \
  "retl\n\tnop\n\t"
#define EDGE_BRANCH(name, insn)                                               \
  EDGE(name, 2) "cmp %o0, %o1\n\t"                                            \
  "mov 0, %o0\n\t" insn " 1f\n\t"                                            \
  "or %o0, 1, %o0\n\t"                                                        \
  "or %o0, 2, %o0\n\t"                                                        \
  "retl\n\tnop\n\t"                                                           \
  ".skip 64\n"                                                                \
  "1:\tor %o0, 4, %o0\n\t"                                                    \
  "retl\n\tnop\n\t"

__asm__(".pushsection .text.branches, \"ax\"\n\t"
        BRANCH(bneOnPage, "bne")
        BRANCH(bneAnnulOnPage, "bne,a")
        BRANCH(bgOnPage, "bg")
        BRANCH(bgAnnulOnPage, "bg,a")
        BRANCH(bcsOnPage, "bcs")
        BRANCH(bleuAnnulOnPage, "bleu,a")
        BRANCH(baOnPage, "ba")
        BRANCH(baAnnulOnPage, "ba,a")
        BRANCH(bnOnPage, "bn")
        BRANCH(bnAnnulOnPage, "bn,a")
        /* ba 1f with ba 2f in its delay slot. */
        ".global dctiCouple\ndctiCouple:\n\t"
        "mov 0, %o0\n\t"
        "ba 1f\n\t"
        "ba 2f\n\t"
        "or %o0, 1, %o0\n"
        "1:\tor %o0, 2, %o0\n\t"
        "or %o0, 4, %o0\n"
        "2:\tor %o0, 8, %o0\n\t"
        "retl\n\tnop\n\t"
        EDGE_BRANCH(bneEdge, "bne")
        EDGE_BRANCH(bneAnnulEdge, "bne,a")
        EDGE_BRANCH(baAnnulEdge, "ba,a")
        EDGE_BRANCH(bnAnnulEdge, "bn,a")
        /* call in the last word of a page: %o7 is the call's address; the
         * delay instruction on the next page runs before the target. */
        EDGE(callEdge, 2)
        "mov %o7, %o5\n\t"
        "mov 0, %o0\n\t"
        "call 1f\n\t"
        "or %o0, 1, %o0\n\t"
        "or %o0, 2, %o0\n\t"
        "mov %o5, %o7\n\t"
        "retl\n\tnop\n"
        "1:\tset callEdgeAt, %o4\n\t"
        "cmp %o4, %o7\n\t"
        "be,a 2f\n\t"
        "or %o0, 4, %o0\n"
        "2:\tmov %o5, %o7\n\t"
        "retl\n\tnop\n\t"
        /* jmpl in the last word of a page to the start of that page; rd
         * receives the jmpl's address. */
        ".balign 4096\n"
        "jmplTarget:\tset jmplEdgeAt, %o4\n\t"
        "cmp %o4, %o3\n\t"
        "be,a 2f\n\t"
        "or %o0, 4, %o0\n"
        "2:\tretl\n\tnop\n\t"
        ".skip 0xff0 - (. - jmplTarget)\n\t"
        ".global jmplEdge\njmplEdge:\n\t"
        "mov 0, %o0\n\t"
        "set jmplTarget, %o4\n"
        ".global jmplEdgeAt\njmplEdgeAt:\n\t"
        "jmpl %o4, %o3\n\t"
        "or %o0, 1, %o0\n\t"
        "or %o0, 2, %o0\n\t"
        "retl\n\tnop\n\t"
        ".popsection");

unsigned bneOnPage(unsigned, unsigned), bneAnnulOnPage(unsigned, unsigned),
    bgOnPage(unsigned, unsigned), bgAnnulOnPage(unsigned, unsigned),
    bcsOnPage(unsigned, unsigned), bleuAnnulOnPage(unsigned, unsigned),
    baOnPage(unsigned, unsigned), baAnnulOnPage(unsigned, unsigned),
    bnOnPage(unsigned, unsigned), bnAnnulOnPage(unsigned, unsigned),
    dctiCouple(void), bneEdge(unsigned, unsigned),
    bneAnnulEdge(unsigned, unsigned), baAnnulEdge(unsigned, unsigned),
    bnAnnulEdge(unsigned, unsigned), callEdge(void), jmplEdge(void);
extern const char bneEdgeAt[], bneAnnulEdgeAt[], baAnnulEdgeAt[],
    bnAnnulEdgeAt[], callEdgeAt[], jmplEdgeAt[];

struct BranchCase {
  const char *label;
  unsigned (*run)(unsigned, unsigned);
  unsigned a, b;
};

static const struct BranchCase cases[] = {
    {"bne_taken", bneOnPage, 1, 2},
    {"bne_not_taken", bneOnPage, 2, 2},
    {"bne_a_taken", bneAnnulOnPage, 1, 2},
    {"bne_a_not_taken", bneAnnulOnPage, 2, 2},
    {"bg_taken", bgOnPage, 3, (unsigned)-3},
    {"bg_not_taken", bgOnPage, (unsigned)-3, 3},
    {"bg_a_not_taken", bgAnnulOnPage, 3, 3},
    {"bcs_taken", bcsOnPage, 3, (unsigned)-3},
    {"bcs_not_taken", bcsOnPage, (unsigned)-3, 3},
    {"bleu_a_taken", bleuAnnulOnPage, 3, 3},
    {"bleu_a_not_taken", bleuAnnulOnPage, 4, 3},
    {"ba", baOnPage, 0, 0},
    {"ba_a", baAnnulOnPage, 0, 0},
    {"bn", bnOnPage, 0, 0},
    {"bn_a", bnAnnulOnPage, 0, 0},
    {"edge_bne_taken", bneEdge, 1, 2},
    {"edge_bne_not_taken", bneEdge, 2, 2},
    {"edge_bne_a_taken", bneAnnulEdge, 1, 2},
    {"edge_bne_a_not_taken", bneAnnulEdge, 2, 2},
    {"edge_ba_a", baAnnulEdge, 0, 0},
    {"edge_bn_a", bnAnnulEdge, 0, 0},
};

static void report(const char *label, unsigned trace) {
  sigPuts(label);
  sigHex2("trace", trace);
  sigEnd();
}

int main(void) {
  const char *const edges[] = {bneEdgeAt,   bneAnnulEdgeAt, baAnnulEdgeAt,
                               bnAnnulEdgeAt, callEdgeAt,   jmplEdgeAt};
  sigPuts("edge_offsets");
  for (unsigned i = 0; i < COUNT(edges); ++i)
    sigHex8("at", (unsigned)edges[i] & 0xfff);
  sigEnd();
  for (unsigned i = 0; i < COUNT(cases); ++i)
    report(cases[i].label, cases[i].run(cases[i].a, cases[i].b));
  report("dcti_couple", dctiCouple());
  report("edge_call", callEdge());
  report("edge_jmpl", jmplEdge());
  return 0;
}
