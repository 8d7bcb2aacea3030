/*===- main.c - Entry of the DWARF reader's test program ------------------===*\
|*                                                                            *|
|* Built at -O0 and -O2 with each DWARF version and linked by ../link.ld. The *|
|* DWARF reader's tests compare line tables, functions, frame rules and       *|
|* variable locations with what binutils reports. It is never run.            *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#include "shapes.h"

int total_area;
struct rect shapes[3] = {{0, 0, 2, 3, 'a'}, {1, 1, 4, 5, 'b'}, {2, 2, 6, 7, 'c'}};

static __attribute__((noinline)) int scale(int value, int factor) {
  int scaled = value * factor;
  if (scaled > 1000)
    scaled = 1000;
  return scaled;
}

int summarise(int count) {
  int sum = 0;
  unsigned char bytes[8];
  for (int i = 0; i < count && i < 3; ++i) {
    sum += (int)rect_area(&shapes[i]);
    bytes[i] = (unsigned char)sum;
  }
  bytes[3] = (unsigned char)count;
  return scale(sum, 2) + checksum(bytes, 4);
}

void _start(void) {
  struct rect local = {5, 6, 7, 8, 'z'};
  rect_grow(&local, 3);
  total_area = summarise(3) + (int)rect_area(&local);
  for (;;)
    ;
}
