/* A state machine over text: the input is a comma-separated list of
 * numbers (decimal, signed, fractional, with exponent, hexadecimal) and
 * malformed tokens; each token is scanned character by character and the
 * final states and the transitions taken are counted. Each iteration
 * damages a few characters, scans, and puts them back. */
#include "bench.h"

enum State { START, SIGN, INT, POINT, FRAC, EXP, EXP_SIGN, EXP_INT, ZERO,
             HEX_X, HEX, INVALID, STATES };

static const char *const tokens[] = {
    "5012",   "1.5e-3", "-87",     "0x1f",  "+12.4", "abc",   "0",
    "7e+12",  "-0.25",  "0x",      "3.",    "12e",   "--4",   "0xBEEF",
    "999999", ".5",     "4.2.1",   "+",     "61e-9", "0x7g",  "-1234567",
    "8.125",  "1e1",    "x12",     "00017", "2.5E7", "-0x10", "314159"};

static BENCH_DATA char text[512];
static BENCH_DATA unsigned textLength;

static int isDigit(char c) { return c >= '0' && c <= '9'; }
static int isHex(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

static enum State next(enum State s, char c) {
  switch (s) {
  case START:
    if (c == '0')
      return ZERO;
    if (isDigit(c))
      return INT;
    if (c == '+' || c == '-')
      return SIGN;
    if (c == '.')
      return POINT;
    return INVALID;
  case SIGN:
    if (isDigit(c))
      return INT;
    if (c == '.')
      return POINT;
    return INVALID;
  case ZERO:
    if (c == 'x' || c == 'X')
      return HEX_X;
    /* fall through */
  case INT:
    if (isDigit(c))
      return INT;
    if (c == '.')
      return FRAC;
    if (c == 'e' || c == 'E')
      return EXP;
    return INVALID;
  case POINT:
    return isDigit(c) ? FRAC : INVALID;
  case FRAC:
    if (isDigit(c))
      return FRAC;
    if (c == 'e' || c == 'E')
      return EXP;
    return INVALID;
  case EXP:
    if (c == '+' || c == '-')
      return EXP_SIGN;
    /* fall through */
  case EXP_SIGN:
    return isDigit(c) ? EXP_INT : INVALID;
  case EXP_INT:
    return isDigit(c) ? EXP_INT : INVALID;
  case HEX_X:
  case HEX:
    return isHex(c) ? HEX : INVALID;
  default:
    return INVALID;
  }
}

/* Scans the whole text: per-state counts of tokens ending there, and the
 * number of transitions that changed the state. */
static void scan(unsigned final[STATES], unsigned *changes) {
  const char *p = text;
  while (*p) {
    enum State s = START;
    for (; *p && *p != ','; ++p) {
      enum State t = next(s, *p);
      *changes += t != s;
      s = t;
    }
    ++final[s];
    if (*p == ',')
      ++p;
  }
}

static void setup(void) {
  unsigned n = 0;
  for (unsigned t = 0; t < sizeof tokens / sizeof tokens[0]; ++t) {
    for (const char *c = tokens[t]; *c; ++c)
      text[n++] = *c;
    text[n++] = ',';
  }
  text[--n] = 0;
  textLength = n;
}

static unsigned stateRound(unsigned sum, unsigned i) {
  unsigned final[STATES] = {0}, changes = 0;
  unsigned at[4];
  char kept[4];
  for (unsigned k = 0; k < 4; ++k) {
    at[k] = (i * 7 + k * 61 + sum) % textLength;
    kept[k] = text[at[k]];
    if (kept[k] != ',')
      text[at[k]] = "1.e-+x9z"[(i + k) & 7];
  }
  scan(final, &changes);
  for (unsigned k = 4; k-- > 0;)
    text[at[k]] = kept[k];
  scan(final, &changes);
  for (unsigned s = 0; s < STATES; ++s)
    sum = sum * 33 + final[s];
  return sum ^ changes << 7;
}

const struct BenchKernel stateKernel = {"state", 0, setup, stateRound, 0};
