/*===- shapes.c - Second unit of the DWARF reader's test program ----------===*/

#include "shapes.h"

static int grown;

unsigned rect_area(const struct rect *r) {
  unsigned area = r->width * r->height;
  return area;
}

int rect_grow(struct rect *r, int by) {
  r->width += (unsigned)by;
  r->height += (unsigned)by;
  grown += by;
  return grown;
}

int checksum(const unsigned char *data, int length) {
  int sum = 0;
  for (int i = 0; i < length; ++i)
    sum = (sum << 1) ^ data[i];
  return sum;
}
