/* Classic interrupt entry from problem state with translation on, the
 * MSR values of the 750 manual's examples: a system call at 0x3000 with
 * MSR 0x0000F032 (EE, PR, FP, ME, IR, DR, RI), a privileged instruction
 * at 0x3100 with MSR 0x0000C030, and the system call again with MSR[IP]
 * set (vector 0xFFF00C00, whose stub lies in the boot ROM). The handler records the
 * vector, SRR0, SRR1 and the MSR it runs with, then returns to
 * supervisor state. */
#include "out.h"

#define MFSPR(n)                                                             \
  ({                                                                         \
    unsigned v_;                                                             \
    __asm__ volatile("mfspr %0, %1" : "=r"(v_) : "i"(n));                    \
    v_;                                                                      \
  })
#define MTSPR(n, v) __asm__ volatile("mtspr %0, %1" ::"i"(n), "r"(v) : "memory")

extern void vector_common(void);
extern void run_user(unsigned msr, unsigned at);
extern char back_from_user[];

static volatile unsigned vector, srr0, srr1, msr;

void on_interrupt(unsigned v) {
  vector = v;
  srr0 = MFSPR(26);
  srr1 = MFSPR(27);
  __asm__ volatile("mfmsr %0" : "=r"(msr));
  MTSPR(26, (unsigned)back_from_user);
  MTSPR(27, 0u);
}

static void put(unsigned at, unsigned word) {
  *(volatile unsigned *)at = word;
  __asm__ volatile("dcbst 0, %0; sync; icbi 0, %0; isync" ::"r"(at) : "memory");
}

/* mtsprg0 r3; li r3, v; ba vector_common */
static void install_vector(unsigned v) {
  put(v, 0x7C7043A6u);
  put(v + 4, 0x38600000u | v);
  put(v + 8, 0x48000002u | ((unsigned)vector_common & 0x03FFFFFCu));
}

static void show(const char *name) {
  out_str(name);
  out_str(": ");
  out_field("vector", vector);
  out_field("srr0", srr0);
  out_field("srr1", srr1);
  out_field("msr", msr);
  out_nl();
}

int main(void) {
  install_vector(0x700);
  install_vector(0xC00);
  MTSPR(22, 0x7fffffffu); /* no decrementer while EE is set */
  /* IBAT0 and DBAT0: 256 MiB at 0, one to one, read-write, both states. */
  __asm__ volatile("mtspr 529, %1; mtspr 528, %0\n"
                   "mtspr 537, %1; mtspr 536, %0\n"
                   "isync" ::"r"(0x00001fffu),
                   "r"(0x00000002u)
                   : "memory");
  put(0x3000, 0x44000002u); /* sc */
  put(0x3100, 0x7C7042A6u); /* mfsprg r3, 0 */
  out_str("ppc750 interrupt entry from problem state\n");
  run_user(0x0000F032u, 0x3000);
  show("sc");
  run_user(0x0000C030u, 0x3100);
  show("privileged");
  run_user(0x0000F072u, 0x3000);
  show("sc with IP");
  out_str("done\n");
  return 0;
}
