#include "out.h"

char outbuf[OUTBUF_SIZE];
static unsigned outlen;

void out_char(char c) {
  if (outlen + 1 < OUTBUF_SIZE) {
    outbuf[outlen++] = c;
    outbuf[outlen] = 0;
  }
}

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
