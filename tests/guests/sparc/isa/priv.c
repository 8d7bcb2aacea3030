/* Privileged instructions in user mode take privileged_instruction (tt 3)
 * and change nothing: the state-register reads and writes, the
 * alternate-space forms and STDFQ. In supervisor mode, a WRPSR whose CWP
 * names a window that does not exist (8 windows) is illegal (tt 2); a LEON2
 * or an ERC32 makes no such check, and its own guest covers what it does. */
#include "isa.h"

int main(void) {
  unsigned wim, tbr;
  __asm__ volatile("rd %%wim, %0\n\trd %%tbr, %1" : "=r"(wim), "=r"(tbr));

  USER_CASE("rdpsr", "rd %%psr, %[r]");
  USER_CASE("rdwim", "rd %%wim, %[r]");
  USER_CASE("rdtbr", "rd %%tbr, %[r]");
  USER_CASE("wrpsr", "wr %[r], 0x80, %%psr\n\tnop\n\tnop\n\tnop");
  USER_CASE("wrwim", "wr %%g0, 0xff, %%wim\n\tnop\n\tnop\n\tnop");
  USER_CASE("wrtbr", "wr %%g0, %%tbr\n\tnop\n\tnop\n\tnop");
  USER_CASE("lda_asi_0b", "lda [%[a]] 0xb, %[r]");
  USER_CASE("sta_asi_0b", "sta %[r], [%[a]] 0xb");
  USER_CASE("lduba_asi_0b", "lduba [%[a]] 0xb, %[r]");
  USER_CASE("swapa_asi_0b", "swapa [%[a]] 0xb, %[r]");
  USER_CASE("ldstuba_asi_0b", "ldstuba [%[a]] 0xb, %[r]");
  USER_CASE("stdfq", "std %%fq, [%[a]]");

  unsigned after;
  __asm__ volatile("rd %%wim, %0" : "=r"(after));
  sigPuts("wim_kept");
  sigDec("same", after == wim);
  sigEnd();
  __asm__ volatile("rd %%tbr, %0" : "=r"(after));
  sigPuts("tbr_kept");
  sigDec("same", (after & ~0xff0u) == (tbr & ~0xff0u));
  sigEnd();

#if !defined SIG_LEON2 && !defined SIG_ERC32
  /* CWP 8 and above name no window. */
  unsigned psr = sigReadPsr();
  for (unsigned cwp = 8; cwp < 32; cwp += 9) {
    sigTrapClear();
    sigWritePsr((psr & ~31u) | cwp);
    unsigned now = sigReadPsr();
    sigPuts("wrpsr_cwp");
    sigDec("cwp", cwp);
    sigDec("psr_same", now == psr);
    sigTrapReport();
    sigEnd();
  }
#endif
  return 0;
}
