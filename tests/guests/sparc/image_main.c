/*===- image_main.c - The SPARC image of the object-file reader tests -----===*\
|*                                                                            *|
|* Linked with image_util.c by link.ld into a small static image. The tests   *|
|* read it and compare segments, sections and symbols with what readelf and  *|
|* nm report, so the code only needs to give the linker functions and data   *|
|* of every binding: global, weak, and file-local names that both source     *|
|* files use. It is never run.                                               *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

int util_add(int a, int b);

int image_counter = 7;
int image_table[64];
const char image_banner[] = "image sample";

/* The same local name in both files: told apart by their file symbols. */
static int helper(int x) { return x * 3; }

static int local_state = 5;

__attribute__((weak)) int image_hook(int value) { return value + 1; }

void _start(void) {
  image_counter = helper(image_counter) + util_add(local_state, 2) +
                  image_hook(image_table[3]) + image_banner[0];
  for (;;)
    ;
}
