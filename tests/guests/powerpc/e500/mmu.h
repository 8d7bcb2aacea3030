/* TLB helpers of the MMU guests: writing and reading entries through the
 * MAS registers, searching and invalidating, loads, stores and calls in
 * user state, and the record of the last interrupt. */
#ifndef E500_MMU_H
#define E500_MMU_H

#include "out.h"
#include "spr.h"

#define SPR_PID0 48
#define SPR_MAS4 628
#define MSR_PR 0x00004000u

#define MAS0_TLB1(i) (0x10000000u | ((unsigned)(i) << 16))
#define MAS0_TLB0(way) ((unsigned)(way) << 16)
#define MAS1_V 0x80000000u
#define MAS1_IPROT 0x40000000u
#define MAS1_TID(t) ((unsigned)(t) << 16)
#define MAS1_TSIZE(t) ((unsigned)(t) << 8)
#define MAS3_UX 0x20u
#define MAS3_SX 0x10u
#define MAS3_UW 0x08u
#define MAS3_SW 0x04u
#define MAS3_UR 0x02u
#define MAS3_SR 0x01u
#define MAS3_ALL 0x3fu

/* The last interrupt: its vector, SRR0, DEAR and ESR; count grows by one
 * per interrupt. */
extern volatile unsigned vector, srr0, dear, esr, count;
/* Where an instruction storage or TLB error returns (set by user_call). */
extern volatile unsigned resume_at;

static inline void tlb_write(unsigned mas0, unsigned mas1, unsigned mas2,
                             unsigned mas3) {
  MTSPR(SPR_MAS0, mas0);
  MTSPR(SPR_MAS1, mas1);
  MTSPR(SPR_MAS2, mas2);
  MTSPR(SPR_MAS3, mas3);
  MTSPR(SPR_MAS7, 0);
  __asm__ volatile("isync\n\ttlbwe\n\tisync" : : : "memory");
}

static inline void tlb_read(unsigned mas0, unsigned mas2) {
  MTSPR(SPR_MAS0, mas0);
  MTSPR(SPR_MAS1, 0);
  MTSPR(SPR_MAS2, mas2);
  MTSPR(SPR_MAS3, 0);
  __asm__ volatile("tlbre\n\tisync" : : : "memory");
}

static inline void tlb_search(unsigned ea) {
  MTSPR(SPR_MAS1, 0);
  MTSPR(SPR_MAS2, 0);
  MTSPR(SPR_MAS3, 0);
  MTSPR(SPR_MAS6, 0);
  __asm__ volatile("tlbsx 0, %0\n\tisync" : : "r"(ea) : "memory");
}

static inline void tlb_invalidate(unsigned ea) {
  __asm__ volatile("tlbivax 0, %0\n\tisync\n\tmsync\n\ttlbsync\n\tmsync"
                   :
                   : "r"(ea)
                   : "memory");
}

static inline void set_pid(unsigned pid) {
  MTSPR(SPR_PID0, pid);
  __asm__ volatile("isync");
}

/* MAS1, MAS2, the low twelve bits of MAS3 and whether its page number is
 * rpn. */
void show_mas(const char *name, unsigned rpn);
/* The interrupt taken since before ("no interrupt" without one). */
void show_fault(const char *name, unsigned before);
/* A word loaded from ea, or 0xdeaddead when the load faulted. */
unsigned load(unsigned ea);
/* Runs fn(arg) in user state, back in supervisor state through sc; an
 * instruction storage or TLB error at fn returns to the sc, which is not
 * recorded. The result is
 * r3 after the call. */
unsigned user_call(unsigned fn, unsigned arg);
/* Calls fn() in supervisor state; an instruction storage or TLB error at
 * fn returns here with 0. */
unsigned super_call(unsigned fn);
/* User-state routines for user_call: a load from and a store to arg. */
void user_load(void);
void user_store(void);

#endif
