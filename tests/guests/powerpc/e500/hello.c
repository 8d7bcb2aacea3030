/* The smallest guest: a greeting and a few numbers in the output buffer. */
#include "out.h"

int main(void) {
  out_str("Hello from the e500!\n");
  for (int i = 1; i <= 3; i++) {
    out_str("line ");
    out_dec(i);
    out_str(" of 3: ");
    out_hex(0x1000u << i);
    out_nl();
  }
  out_dec(-12345);
  out_nl();
  return 0;
}
