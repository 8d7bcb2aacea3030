/* The interrupt handler and the user-state calls of the MMU guests. */
#include "mmu.h"

/* Written by the handler behind the compiler's back, hence volatile: load compares count before
   and after an access. */
volatile unsigned vector, srr0, dear, esr, count, resume_at;
/* Set while a user_call runs: its sc returns in supervisor state. */
static volatile int in_user;

/* Records an interrupt, unless it is user_call's own sc, and picks where execution resumes.
   vector, srr0, dear and esr describe the latest one only; a changed count is how callers notice
   it. */
void on_interrupt(unsigned n) {
  unsigned srr1 = MFSPR(SPR_SRR1);
  /* For sc, SRR0 already points past the instruction, so clearing MSR_PR in SRR1 is enough to
     continue in supervisor state. */
  if (n == 8 && in_user) {
    /* The way back from user_call: not recorded. */
    MTSPR(SPR_SRR1, srr1 & ~MSR_PR);
    in_user = 0;
    return;
  }
  vector = n;
  srr0 = MFSPR(SPR_SRR0);
  dear = MFSPR(SPR_DEAR);
  esr = MFSPR(SPR_ESR);
  MTSPR(SPR_ESR, 0);
  count++;
  /* After a failed fetch, srr0 + 4 would still lie at the bad target, so control goes to the label
     stored in resume_at. */
  if ((n == 3 || n == 14) && resume_at) {
    MTSPR(SPR_SRR0, resume_at);
  } else if (n != 8) {
    MTSPR(SPR_SRR0, srr0 + 4);
  }
}

__asm__(".text\n"
        ".global user_load\nuser_load:\n\tlwz 3, 0(3)\n\tblr\n"
        ".global user_store\nuser_store:\n\tstw 3, 0(3)\n\tblr\n");

/* Enters label 1 through rfi with MSR[PR] (0x4000) set and calls fn. The sc at label 2 ends user
   state, whether fn returned or its fetch failed. */
unsigned user_call(unsigned fn, unsigned arg) {
  register unsigned r3 __asm__("r3") = arg;
  in_user = 1;
  __asm__ volatile("lis 9, 2f@ha\n\taddi 9, 9, 2f@l\n\tstw 9, 0(%[resume])\n\t"
                   "lis 9, 1f@ha\n\taddi 9, 9, 1f@l\n\tmtspr 26, 9\n\t"
                   "mfmsr 9\n\tori 9, 9, 0x4000\n\tmtspr 27, 9\n\trfi\n"
                   "1:\tmtctr %[fn]\n\tbctrl\n"
                   "2:\tsc\n"
                   : "+r"(r3)
                   : [fn] "r"(fn), [resume] "b"(&resume_at)
                   : "r0", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "r11",
                     "r12", "ctr", "lr", "cr0", "cr1", "cr5", "cr6", "cr7",
                     "xer", "memory");
  resume_at = 0;
  return r3;
}

/* A faulting load is skipped, leaving v meaningless, so 0xdeaddead is returned instead. */
unsigned load(unsigned ea) {
  unsigned before = count;
  unsigned v = *(volatile unsigned *)ea;
  return count == before ? v : 0xdeaddeadu;
}

void show_mas(const char *name, unsigned rpn) {
  out_str(name);
  out_char(' ');
  out_field("mas1", MFSPR(SPR_MAS1));
  out_field("mas2", MFSPR(SPR_MAS2));
  out_field("mas3", MFSPR(SPR_MAS3) & 0xfffu);
  out_field("rpn ok", (MFSPR(SPR_MAS3) & 0xfffff000u) == rpn);
  out_nl();
}

void show_fault(const char *name, unsigned before) {
  out_str(name);
  if (count == before) {
    out_str(": no interrupt\n");
    return;
  }
  out_str(": vector ");
  out_dec((int)vector);
  out_char(' ');
  if (vector == 3 || vector == 14)
    out_field("srr0", srr0);
  else
    out_field("dear", dear);
  out_field("esr", esr);
  out_nl();
}

unsigned super_call(unsigned fn) {
  register unsigned r3 __asm__("r3");
  /* r3 is zeroed first, so the result is 0 when fetching fn fails and the handler resumes at label
     2. */
  __asm__ volatile("lis 9, 2f@ha\n\taddi 9, 9, 2f@l\n\tstw 9, 0(%[resume])\n\t"
                   "li 3, 0\n\tmtctr %[fn]\n\tbctrl\n2:\n"
                   : "=&r"(r3)
                   : [fn] "r"(fn), [resume] "b"(&resume_at)
                   : "r0", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "r11",
                     "r12", "ctr", "lr", "cr0", "cr1", "cr5", "cr6", "cr7",
                     "xer", "memory");
  resume_at = 0;
  return r3;
}
