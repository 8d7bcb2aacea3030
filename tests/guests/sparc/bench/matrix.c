/* Integer matrix work: a product of two 16-bit matrices into 32-bit sums
 * (a call for each element),
 * a scaled addition and a matrix-vector product (modulo 2^32), the inputs
 * perturbed each iteration by the previous checksum. The entries stay
 * within 12 bits, so that no signed sum overflows. */
#include "bench.h"

#define N 20

static BENCH_DATA short a[N][N], b[N][N];
static BENCH_DATA int c[N][N];
static BENCH_DATA int vector[N];
static BENCH_DATA unsigned product[N];

static void fill(unsigned seed) {
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) {
      a[i][j] = (short)(benchNext(&seed) & 0xfff) - 0x800;
      b[i][j] = (short)(benchNext(&seed) & 0xfff) - 0x800;
    }
  for (int i = 0; i < N; ++i)
    vector[i] = (int)(benchNext(&seed) & 0xffff) - 0x8000;
}

/* One element of the product, a call of its own. */
static NOINLINE int dot(const short *row, const short *column) {
  int s = 0;
  for (int k = 0; k < N; ++k)
    s += row[k] * column[k * N];
  return s;
}

static void multiply(void) {
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j)
      c[i][j] = dot(a[i], &b[0][j]);
}

static void addScaled(int scale, int offset) {
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j)
      c[i][j] = c[i][j] / 8 * scale + offset + a[i][j];
}

static void timesVector(void) {
  for (int i = 0; i < N; ++i) {
    unsigned s = 0;
    for (int j = 0; j < N; ++j)
      s += (unsigned)(c[i][j] >> 4) * (unsigned)vector[j];
    product[i] = s;
  }
}

static unsigned fold(unsigned sum) {
  for (int i = 0; i < N; ++i) {
    sum = sum * 31 + product[i];
    for (int j = 0; j < N; ++j)
      sum += (unsigned)(c[i][j] >> (j & 7)) & 0xff;
  }
  return sum;
}

static void setup(void) { fill(12345); }

static unsigned matrixRound(unsigned sum, unsigned i) {
  a[i % N][(i / N) % N] ^= (short)(sum & 0x3ff);
  b[(sum >> 3) % N][i % N] ^= (short)(i & 0x3ff);
  multiply();
  addScaled((int)(sum & 7) - 3, (int)i);
  timesVector();
  return fold(sum);
}

const struct BenchKernel matrixKernel = {"matrix", 1, setup, matrixRound, 0};
