/*
 * Prints the operands, result, XER and CR of one instruction as a single line.
 */
#include "ops.h"

void show(const char *name, unsigned a, unsigned b, unsigned r, unsigned xer,
          unsigned cr) {
  out_str(name);
  out_char(' ');
  out_hex(a);
  out_char(' ');
  out_hex(b);
  out_str(" -> ");
  out_hex(r);
  out_str(" xer=");
  out_hex(xer);
  out_str(" cr=");
  out_hex(cr);
  out_nl();
}
