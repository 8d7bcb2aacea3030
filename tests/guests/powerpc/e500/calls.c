/* A target for the processor's instrumentation commands (calls.vorn):
 * functions a call operation is attached to, an instruction a skip
 * operation jumps over, an instruction an idle operation holds the
 * processor at until it is woken, and a recursion 40 calls deep that ends
 * in a loop, for the stack trace. */
#include "out.h"

volatile unsigned hits, skipped;

void __attribute__((noipa)) counted(void) { hits++; }
void __attribute__((noipa)) hooked(void) { hits++; }
void __attribute__((noipa)) failing(void) { hits++; }

/* skip_here sets skipped to 1 unless a skip operation jumps over it. */
static void __attribute__((noipa)) skip_one(void) {
  __asm__ volatile("li 9, 0\n"
                   ".global skip_here\nskip_here:\n\tli 9, 1\n\tstw 9, %0"
                   : "=m"(skipped)
                   :
                   : "r9");
}

/* Never returns: the loop branches to itself. */
unsigned __attribute__((noipa)) bottom(void) {
  __asm__ volatile(".global bottom_loop\nbottom_loop:\n\tb bottom_loop");
  return 0;
}

unsigned __attribute__((noipa)) deep(unsigned n) {
  if (n)
    return deep(n - 1) + hits;
  return bottom();
}

int main(void) {
  unsigned i;
  out_str("calls\n");
  for (i = 0; i < 3; ++i)
    counted();
  hooked();
  failing();
  skip_one();
  out_field("hits", hits);
  out_field("skipped", skipped);
  out_nl();
  __asm__ volatile(".global idle_here\nidle_here:\n\tnop");
  return (int)deep(40);
}
