/* main run with the FPU on, which the start code leaves off (MSR 0):
 * linked with --wrap=main (vorn_ppc750_guest's FPU_ON), the start code's
 * call comes here first. */
int __real_main(void);
int __wrap_main(void);

int __wrap_main(void) {
  unsigned msr;
  __asm__ volatile("mfmsr %0" : "=r"(msr));
  msr |= 0x2000; /* MSR[FP] */
  __asm__ volatile("mtmsr %0; isync" ::"r"(msr));
  return __real_main();
}
