/*===- dwarf_sample.c - A small SPARC object with DWARF 4 debug data ------===*\
|*                                                                            *|
|* The byte-reader tests map the object compiled from this file and check    *|
|* its ELF header and the .debug_info unit header against readelf. The code  *|
|* only needs to give the compiler types, variables and functions to         *|
|* describe; it is never run.                                                *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

struct sample_point {
  int x;
  int y;
  unsigned char tag;
};

enum sample_mode { SAMPLE_IDLE, SAMPLE_RUN = 5, SAMPLE_HALT = 1000 };

static struct sample_point origin = {0, 0, 'o'};
int sample_counter = 42;
const char sample_text[] = "dwarf sample";

int sample_distance(const struct sample_point *a, const struct sample_point *b) {
  int dx = a->x - b->x;
  int dy = a->y - b->y;
  return (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
}

enum sample_mode sample_step(int ticks) {
  long long total = 0;
  for (int i = 0; i < ticks; ++i)
    total += i * sample_counter;
  sample_counter += (int)(total & 0xff) + origin.tag;
  return ticks > 0 ? SAMPLE_RUN : SAMPLE_IDLE;
}
