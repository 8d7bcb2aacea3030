/* RETT outside a trap handler: with traps enabled it is illegal (tt 2) in
 * supervisor mode and privileged (tt 3) in user mode, and it changes
 * nothing. A trap taken in user mode returns to user mode (RETT restores S
 * from PS); one taken in supervisor mode returns to supervisor mode. */
#include "isa.h"

static void report(const char *label, unsigned at, unsigned cwpBefore,
                   unsigned cwpAfter) {
  sigPuts(label);
  sigDec("pc_ok", sigTrap.count && sigTrap.pc == at);
  sigDec("cwp_same", cwpBefore == cwpAfter);
  sigTrapReport();
  sigEnd();
}

/* Runs "rett" with ET = 1, in user mode when asked; afterwards reads
 * PSR.CWP in supervisor mode. */
static void rettWithTraps(const char *label, int user) {
  unsigned at, before = sigReadPsr() & 31;
  sigTrapClear();
  if (user)
    sigEnterUser();
  __asm__ volatile("set 8f, %%g1\n\t"
                   "set 9f, %[at]\n\t"
                   "9: rett %%g1\n\t"
                   "nop\n\t"
                   "8:"
                   : [at] "=&r"(at)
                   :
                   : "g1", "memory");
  if (user)
    sigLeaveUser();
  report(label, at, before, sigReadPsr() & 31);
}

/* After a trap from user mode, RDPSR still traps: the return went back to
 * user mode. */
static void returnsToUser(void) {
  unsigned psr = SENTINEL;
  sigTrapClear();
  sigEnterUser();
  __asm__ volatile("ta 0x20\n\t"
                   "rd %%psr, %[psr]"
                   : [psr] "+r"(psr)
                   :
                   : "memory");
  sigLeaveUser();
  sigPuts("user_trap_returns_to_user");
  sigHex8("psr", psr);
  sigTrapReport();
  sigEnd();
}

/* After a trap from supervisor mode, PSR has S set and ET set again. */
static void returnsToSupervisor(void) {
  unsigned psr;
  sigTrapClear();
  __asm__ volatile("ta 0x20\n\t"
                   "rd %%psr, %[psr]"
                   : [psr] "=r"(psr)
                   :
                   : "memory");
  sigPuts("supervisor_trap_returns");
  sigHex2("s_ps_et", (psr >> 5) & 7);
  sigTrapReport();
  sigEnd();
}

int main(void) {
  rettWithTraps("rett_supervisor_et1", 0);
  rettWithTraps("rett_user_et1", 1);
  returnsToUser();
  returnsToSupervisor();
  return 0;
}
