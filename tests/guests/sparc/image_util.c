/*===- image_util.c - Second source file of the SPARC test image ----------===*\
|*                                                                            *|
|* Gives the image a second file symbol and a second local function named    *|
|* like the one in image_main.c.                                             *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

static int scratch[4];

static int helper(int x) { return x - 1; }

int util_add(int a, int b) {
  scratch[0] = a;
  return helper(a + b) + scratch[1];
}
