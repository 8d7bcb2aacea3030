/* Rounds generated digit strings up in their last place with roundUp and
 * roundUpTimes (decimal_carry.S) many times over, so that their loops run
 * as host code, and checks each result against a plain rounding: carries
 * through runs of nines and into a new leading digit, with and without the
 * appended digit. A weighted sum of a table's rows (row_sums.S) runs
 * first, so that the carry's code is translated after a loop whose block
 * holds its outer loop's round. Prints a few results, then for each
 * routine the count of strings, of mismatches, whether the exponent came
 * out right and a checksum of every result. */
#include "leon3_uart.h"

char *roundUp(char *start, char *end, int *exponent, int fixed);
char *roundUpTimes(char *start, char *end, int *exponent, int fixed,
                   int times);
unsigned sumRows(const unsigned *table, unsigned rows, unsigned rowBytes);

enum { Strings = 4000, MaxDigits = 14, MaxTimes = 40 };
enum { Rows = 16, Columns = 8 };

/* The data starts a page of its own: a store into the code's page would
 * drop the page's translated code. */
static unsigned seed __attribute__((aligned(4096))) = 2024;
/* Room for the appended digits of MaxTimes rounds and the zero byte. */
static char text[MaxDigits + MaxTimes + 2];
static char expected[MaxDigits + MaxTimes + 2];
static unsigned table[Rows][Columns];

static unsigned nextRandom(void) {
  seed = seed * 1103515245u + 12345u;
  return seed >> 16;
}

/* Fills s and its copy with n digits, most of them nines at the end so
 * that carries run far; one string in eight is all nines. */
static void makeDigits(char *s, char *copy, unsigned n) {
  unsigned nines = nextRandom() % 8 == 0 ? n : nextRandom() % (n + 1);
  for (unsigned i = 0; i < n; ++i)
    s[i] = copy[i] = i >= n - nines ? '9' : (char)('0' + nextRandom() % 10);
  s[n] = s[n + 1] = copy[n] = copy[n + 1] = 'x';
}

/* Returns the new length. */
static unsigned plainRoundUp(char *s, unsigned n, int *exponent, int fixed) {
  int i = (int)n - 1;
  while (i >= 0 && s[i] == '9')
    s[i--] = '0';
  if (i >= 0) {
    ++s[i];
  } else {
    s[0] = '1';
    ++*exponent;
    if (!fixed)
      s[n++] = '0';
  }
  s[n] = 0;
  return n;
}

static int same(const char *a, const char *b) {
  while (*a && *a == *b)
    ++a, ++b;
  return *a == *b;
}

static void line(const char *name, unsigned value) {
  uartPuts(name);
  uartPuts(" ");
  uartPutHex(value);
  uartPutc('\n');
}

/* Rounds Strings strings, times rounds each (0: roundUp, once). */
static void roundStrings(const char *name, unsigned maxTimes) {
  unsigned mismatches = 0, sum = 0;
  int exponent = 0, expectedExponent = 0;
  for (unsigned k = 0; k < Strings; ++k) {
    unsigned n = 1 + nextRandom() % (maxTimes ? 6 : MaxDigits);
    int fixed = (int)(nextRandom() & 1);
    unsigned times = maxTimes ? 1 + nextRandom() % maxTimes : 1;
    makeDigits(text, expected, n);
    char *start = maxTimes ? roundUpTimes(text, text + n, &exponent, fixed,
                                          (int)times)
                           : roundUp(text, text + n, &exponent, fixed);
    if (start != text)
      ++mismatches;
    for (unsigned t = 0; t < times; ++t)
      n = plainRoundUp(expected, n, &expectedExponent, fixed);
    if (!same(text, expected)) {
      ++mismatches;
      uartPuts("mismatch ");
      uartPuts(expected);
      uartPuts(" ");
      uartPuts(text);
      uartPutc('\n');
    }
    for (const char *p = text; *p; ++p)
      sum = sum * 33 + (unsigned char)*p;
    if (k < 4 || (k & 1023) == 0) {
      uartPuts(text);
      uartPutc('\n');
    }
  }
  uartPuts(name);
  uartPutc('\n');
  line("strings", Strings);
  line("mismatches", mismatches);
  line("exponent", (unsigned)(exponent == expectedExponent));
  line("checksum", sum);
}

int main(void) {
  for (unsigned r = 0; r < Rows; ++r)
    for (unsigned c = 0; c < Columns; ++c)
      table[r][c] = nextRandom();
  unsigned expectedRows = 0;
  for (unsigned r = 0; r < Rows; ++r) {
    for (unsigned c = 0; c < Columns; ++c)
      expectedRows += table[r][c];
    expectedRows <<= 1;
  }
  unsigned rowsWrong = 0;
  for (unsigned k = 0; k < 200; ++k)
    rowsWrong += sumRows(&table[0][0], Rows, sizeof table[0]) != expectedRows;
  line("rows", expectedRows);
  line("rows wrong", rowsWrong);
  roundStrings("roundUp", 0);
  roundStrings("roundUpTimes", MaxTimes);
  uartFlush();
  return 0;
}
