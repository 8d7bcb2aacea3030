/*===- image.c - The PowerPC image of the object-file reader tests --------===*\
|*                                                                            *|
|* Linked with the tool chain's default layout into a small static image.    *|
|* The tests read it and compare segments, sections and symbols with what    *|
|* readelf and nm report. It is never run.                                   *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

int ppc_counter = 3;
short ppc_small[8] = {1, 2, 3, 4, 5, 6, 7, 8};
long ppc_zeroes[32];
const char ppc_name[] = "powerpc sample";

static int scale(int x) { return x * 5; }

__attribute__((weak)) int ppc_hook(int value) { return value - 2; }

void _start(void) {
  ppc_counter = scale(ppc_counter) + ppc_hook(ppc_small[2]) +
                (int)ppc_zeroes[1] + ppc_name[0];
  for (;;)
    ;
}
