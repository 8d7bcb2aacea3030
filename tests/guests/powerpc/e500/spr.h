/* Special-purpose register access of the e500 guests, by SPR number. */
#ifndef E500_SPR_H
#define E500_SPR_H

#define SPR_DEC 22
#define SPR_SRR0 26
#define SPR_SRR1 27
#define SPR_DECAR 54
#define SPR_DEAR 61
#define SPR_ESR 62
#define SPR_IVPR 63
#define SPR_TSR 336
#define SPR_TCR 340
#define SPR_IVOR8 408
#define SPR_MAS0 624
#define SPR_MAS1 625
#define SPR_MAS2 626
#define SPR_MAS3 627
#define SPR_MAS6 630
#define SPR_MAS7 944

/* The "i" constraint puts n into the instruction itself, so it must be a compile-time constant;
   volatile keeps repeated reads from being merged. */
#define MFSPR(n)                                                             \
  ({                                                                         \
    unsigned v_;                                                             \
    __asm__ volatile("mfspr %0, %1" : "=r"(v_) : "i"(n));                    \
    v_;                                                                      \
  })
/* Has no "memory" clobber, so the compiler may move ordinary memory accesses across it;
   write_entry adds its own. */
#define MTSPR(n, v) __asm__ volatile("mtspr %0, %1" : : "i"(n), "r"(v))

#endif
