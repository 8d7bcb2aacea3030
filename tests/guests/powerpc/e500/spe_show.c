/*
 * Prints one vector operation per line: name, both operands, then result, each vector as hi:lo.
 */
#include "spe.h"

void out_vec(const vec2 *v) {
  out_hex(v->hi);
  out_char(':');
  out_hex(v->lo);
}

void show_vec(const char *name, const vec2 *a, const vec2 *b, const vec2 *r) {
  out_str(name);
  out_char(' ');
  out_vec(a);
  out_char(' ');
  out_vec(b);
  out_str(" -> ");
  out_vec(r);
  out_nl();
}
