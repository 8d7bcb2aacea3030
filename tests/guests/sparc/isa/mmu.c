/* The reference MMU: a context table and three levels of page tables built
 * in RAM, the MMU enabled through ASI 0x19. RAM and the I/O region stay
 * mapped one to one by level-1 entries; the region at 0x50000000 is mapped
 * page by page. The cases check translations, the R and M bits the MMU sets
 * in the entries, probes (ASI 0x18) that return the entry, the fault
 * status and address of data access exceptions (tt 9) for a privilege
 * violation, a protection error, an invalid entry and a translation error,
 * that reading the fault status clears it, and a flush after an entry
 * changes. */
#include "isa.h"

#define ET_PTD 1u
#define ET_PTE 2u
#define PTE_R 0x20u
#define PTE_M 0x40u
#define PTE_C 0x80u
#define ACC(n) ((unsigned)(n) << 2)

#define TEST_REGION 0x50000000u
#define PAGE(n) (TEST_REGION + (n) * 0x1000u)
#define BAD_SEGMENT (TEST_REGION + 0x40000u)

static unsigned contexts[256] __attribute__((aligned(1024)));
static unsigned level1[256] __attribute__((aligned(1024)));
static unsigned level2[64] __attribute__((aligned(256)));
static unsigned level3[64] __attribute__((aligned(256)));
static unsigned frames[4][1024] __attribute__((aligned(4096)));

static unsigned ptd(const void *table) { return ((unsigned)table >> 4) | ET_PTD; }
static unsigned pte(unsigned pa, unsigned acc) {
  return ((pa >> 12) << 8) | ACC(acc) | ET_PTE;
}

static unsigned mmuRead(unsigned reg) {
  unsigned v;
  __asm__ volatile("lda [%1] 0x19, %0" : "=r"(v) : "r"(reg << 8) : "memory");
  return v;
}
static void mmuWrite(unsigned reg, unsigned v) {
  __asm__ volatile("sta %0, [%1] 0x19" ::"r"(v), "r"(reg << 8) : "memory");
}
static unsigned probe(unsigned va) {
  unsigned v;
  __asm__ volatile("lda [%1] 0x18, %0"
                   : "=r"(v)
                   : "r"((va & ~0xfffu) | 0x400)
                   : "memory");
  return v;
}
/* Flush of type Type (4: entire). */
static void flush(unsigned type) {
  __asm__ volatile("sta %%g0, [%0] 0x18" ::"r"(type << 8) : "memory");
}

static unsigned load(unsigned va) {
  unsigned v = SENTINEL;
  __asm__ volatile("ld [%1], %0" : "+r"(v) : "r"(va) : "memory");
  return v;
}
static void store(unsigned va, unsigned v) {
  __asm__ volatile("st %0, [%1]" ::"r"(v), "r"(va) : "memory");
}
static unsigned userLoad(unsigned va) {
  unsigned v = SENTINEL;
  sigEnterUser();
  __asm__ volatile("ld [%1], %0" : "+r"(v) : "r"(va) : "memory");
  sigLeaveUser();
  return v;
}
static void userStore(unsigned va, unsigned v) {
  sigEnterUser();
  __asm__ volatile("st %0, [%1]" ::"r"(v), "r"(va) : "memory");
  sigLeaveUser();
}

static void reportAccess(const char *label, unsigned value) {
  sigPuts(label);
  sigHex8("value", value);
  if (sigTrap.count) {
    sigHex8("mmu_fsr", sigTrap.mmuFsr);
    sigHex8("mmu_far", sigTrap.mmuFar);
  }
  sigTrapReport();
  sigEnd();
}

/* The fault registers after a sequence of faults that nothing read. */
static void reportFaultRegisters(const char *label) {
  sigPuts(label);
  sigHex8("fsr", mmuRead(3));
  sigHex8("far", mmuRead(4));
  sigDec("traps", sigTrap.count);
  sigEnd();
}

static void reportEntry(const char *label, unsigned index) {
  sigPuts(label);
  sigHex2("rm", level3[index] & (PTE_R | PTE_M));
  sigEnd();
}

int main(void) {
  for (unsigned i = 0; i < 4; ++i)
    for (unsigned j = 0; j < 1024; ++j)
      frames[i][j] = (i + 1) * 0x01010101u + j;
  level1[0x40] = pte(0x40000000u, 3) | PTE_C; /* RAM, 16 MiB */
  level1[0x80] = pte(0x80000000u, 3);         /* I/O */
  level1[TEST_REGION >> 24] = ptd(level2);
  level2[0] = ptd(level3);
  level2[1] = 3; /* reserved entry type */
  level3[0] = pte((unsigned)frames[0], 3);
  level3[1] = pte((unsigned)frames[1], 6); /* supervisor only */
  level3[2] = 0;                           /* invalid */
  level3[3] = pte((unsigned)frames[3], 5); /* user read, supervisor write */
  contexts[0] = ptd(level1);

  sigTrapReadsMmu = 1;
  mmuWrite(1, (unsigned)contexts >> 4);
  mmuWrite(2, 0);
  mmuWrite(0, mmuRead(0) | 1);
  sigPuts("mmu_registers");
  sigHex8("ctrl_low", mmuRead(0) & 3);
  sigDec("ctxt_ptr_ok", mmuRead(1) == (unsigned)contexts >> 4);
  sigHex8("ctxt", mmuRead(2));
  sigHex8("fsr", mmuRead(3));
  sigEnd();

  sigTrapClear();
  reportEntry("before_access", 0);
  reportAccess("load_page0", load(PAGE(0) + 8));
  reportEntry("after_load", 0);
  sigTrapClear();
  store(PAGE(0) + 12, 0xabcdef12u);
  reportAccess("store_page0", load(PAGE(0) + 12));
  reportEntry("after_store", 0);
  sigPuts("physical_word");
  sigHex8("value", frames[0][3]);
  sigEnd();
  sigPuts("probe_page0");
  sigDec("is_entry", probe(PAGE(0)) == level3[0]);
  sigHex2("rm", probe(PAGE(0)) & (PTE_R | PTE_M));
  sigEnd();
  sigPuts("probe_page3");
  sigDec("is_entry", probe(PAGE(3)) == level3[3]);
  sigEnd();

  sigTrapClear();
  reportAccess("user_load_acc6", userLoad(PAGE(1) + 4));
  sigPuts("fsr_after_read");
  sigHex8("fsr", mmuRead(3));
  sigEnd();
  reportEntry("acc6_untouched", 1);
  sigTrapClear();
  reportAccess("supervisor_load_acc6", load(PAGE(1) + 4));
  reportEntry("acc6_after_load", 1);

  sigTrapClear();
  userStore(PAGE(3) + 16, 0x12345678u);
  reportAccess("user_store_acc5", load(PAGE(3) + 16));
  sigTrapClear();
  reportAccess("user_load_acc5", userLoad(PAGE(3) + 16));
  sigTrapClear();
  reportAccess("load_invalid", load(PAGE(2) + 0x20));
  sigTrapClear();
  reportAccess("load_reserved_entry", load(BAD_SEGMENT + 0x24));

  /* Two data faults with no read of the fault status between them: the
   * second overwrites it and sets OW. */
  sigTrapReadsMmu = 0;
  sigTrapClear();
  userLoad(PAGE(1));
  load(PAGE(2) + 0x30);
  reportFaultRegisters("second_data_fault");

  /* A pending translation error is kept over a later access fault and
   * overwritten, with OW, by a later translation error. */
  sigTrapClear();
  load(BAD_SEGMENT + 0x24);
  userLoad(PAGE(1) + 8);
  reportFaultRegisters("fault_after_translation_error");
  sigTrapClear();
  load(BAD_SEGMENT + 0x24);
  load(BAD_SEGMENT + 0x28);
  reportFaultRegisters("second_translation_error");
  sigTrapReadsMmu = 1;

  /* The fault registers are read-only: writes leave them as they are. */
  sigTrapReadsMmu = 0;
  sigTrapClear();
  load(PAGE(2) + 0x40);
  mmuWrite(3, 0x12345678u);
  mmuWrite(4, 0x87654321u);
  reportFaultRegisters("fault_registers_written");
  sigTrapReadsMmu = 1;

  /* A changed entry takes effect after a flush, also after one of the
   * undefined type 7, which flushes everything as the entire flush does. */
  level3[0] = pte((unsigned)frames[2], 3);
  flush(4);
  sigTrapClear();
  reportAccess("remapped_after_flush", load(PAGE(0) + 8));
  level3[0] = pte((unsigned)frames[1], 3);
  flush(7);
  sigTrapClear();
  reportAccess("remapped_after_flush_type7", load(PAGE(0) + 8));

  /* The context table pointer keeps no reserved bits. */
  unsigned pointer = mmuRead(1);
  mmuWrite(1, pointer | 3);
  sigPuts("ctxt_ptr_reserved_bits");
  sigDec("cleared", mmuRead(1) == pointer);
  sigEnd();

  mmuWrite(0, mmuRead(0) & ~1u);
  sigTrapClear();
  reportAccess("mmu_off_physical", load((unsigned)&frames[0][2]));
  return 0;
}
