/* The formatting half of out.h, on whichever out_char the image links:
 * outbuf's (out.c) or the P2020's DUART (p2020/uart_out.c). */
#include "out.h"

void out_str(const char *s) {
  while (*s)
    out_char(*s++);
}

void out_hex(unsigned v) {
  for (int shift = 28; shift >= 0; shift -= 4)
    out_char("0123456789abcdef"[(v >> shift) & 15]);
}

void out_dec(int v) {
  char digits[12];
  int n = 0;
  unsigned u = v < 0 ? 0u - (unsigned)v : (unsigned)v;
  if (v < 0)
    out_char('-');
  do {
    digits[n++] = (char)('0' + u % 10);
    u /= 10;
  } while (u);
  while (n)
    out_char(digits[--n]);
}

void out_field(const char *name, unsigned v) {
  out_str(name);
  out_char('=');
  out_hex(v);
  out_char(' ');
}

void out_nl(void) { out_char('\n'); }

void out_line(const char *name, unsigned v) {
  out_str(name);
  out_char(' ');
  out_hex(v);
  out_nl();
}
