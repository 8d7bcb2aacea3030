/*===- shapes.h - Types shared by the DWARF reader's test program ---------===*/

#ifndef DWARFPROG_SHAPES_H
#define DWARFPROG_SHAPES_H

struct rect {
  int left;
  int top;
  unsigned width;
  unsigned height;
  char label;
};

unsigned rect_area(const struct rect *r);
int rect_grow(struct rect *r, int by);
int checksum(const unsigned char *data, int length);

#endif
