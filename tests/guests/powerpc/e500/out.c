/* The buffer half of out.h: out_char appends to outbuf; out_format.c
 * formats on it. */
#include "out.h"

char outbuf[OUTBUF_SIZE];
static unsigned outlen;

void out_char(char c) {
  if (outlen + 1 < OUTBUF_SIZE) {
    outbuf[outlen++] = c;
    outbuf[outlen] = 0;
  }
}
