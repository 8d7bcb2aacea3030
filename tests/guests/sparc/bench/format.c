/* printf-style formatting, as a program that writes housekeeping reports
 * does: integers in decimal and hexadecimal by division, doubles in fixed
 * and exponent notation by the FPU (scaled by division, digits taken by
 * multiplication, rounded with a decimal carry back over the digits),
 * with widths, precisions and flags. The formatter is our own; each round
 * formats a few report lines from values it computes and folds the text
 * into the checksum. */
#include "bench.h"

#include <stdarg.h>

enum { LEFT = 1, PLUS = 2, SPACE = 4, ZERO_PAD = 8 };

struct Sink {
  char *at, *end;
};

static void put(struct Sink *sink, char c) {
  if (sink->at < sink->end)
    *sink->at++ = c;
}

/* Body (Length characters, after Sign if not 0) padded to Width. */
static void field(struct Sink *sink, const char *body, int length, char sign,
                  int width, unsigned flags) {
  int pad = width - length - (sign != 0);
  if (!(flags & (LEFT | ZERO_PAD)))
    for (; pad > 0; --pad)
      put(sink, ' ');
  if (sign)
    put(sink, sign);
  if (flags & ZERO_PAD && !(flags & LEFT))
    for (; pad > 0; --pad)
      put(sink, '0');
  for (int k = 0; k < length; ++k)
    put(sink, body[k]);
  for (; pad > 0; --pad)
    put(sink, ' ');
}

static char signOf(int negative, unsigned flags) {
  return negative ? '-' : flags & PLUS ? '+' : flags & SPACE ? ' ' : 0;
}

/* The digits of Value in Base, at least Precision of them, written at the
 * end of the buffer that ends at End; returns where they start. */
static char *digits(char *end, unsigned value, unsigned base, int precision,
                    int upper) {
  const char *set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char *p = end;
  while (value || precision > 0) {
    *--p = set[value % base];
    value /= base;
    --precision;
  }
  return p;
}

/* Fraction digits of V (0 <= V < 1) into Out, rounded to nearest, the
 * carry walking back over the digits; returns 1 when it carries out. */
static int fraction(char *out, double v, int precision) {
  for (int k = 0; k < precision; ++k) {
    v *= 10.0;
    int d = (int)v;
    out[k] = (char)('0' + d);
    v -= d;
  }
  if (v < 0.5)
    return 0;
  for (char *p = out + precision; p-- > out;) {
    if (*p != '9') {
      ++*p;
      return 0;
    }
    *p = '0';
  }
  return 1;
}

/* V >= 0 below 2^31 as "int.frac" into Out; returns the length. */
static int fixed(char *out, double v, int precision) {
  unsigned whole = (unsigned)(int)v;
  char frac[16];
  whole += (unsigned)fraction(frac, v - (int)whole, precision);
  char number[12];
  char *start = digits(number + sizeof number, whole, 10, 1, 0);
  int n = (int)(number + sizeof number - start);
  for (int k = 0; k < n; ++k)
    out[k] = start[k];
  if (precision > 0) {
    out[n++] = '.';
    for (int k = 0; k < precision; ++k)
      out[n++] = frac[k];
  }
  return n;
}

/* V >= 0 as "d.ddde+xx" into Out; returns the length. */
static int exponent(char *out, double v, int precision) {
  int e = 0;
  while (v >= 10.0)
    v /= 10.0, ++e;
  while (v != 0.0 && v < 1.0)
    v *= 10.0, --e;
  /* 9.99.. that rounds up to 10 is written as 1.00.. of the next power. */
  double half = 0.5;
  for (int k = 0; k < precision; ++k)
    half /= 10.0;
  if (v + half >= 10.0)
    v /= 10.0, ++e;
  int n = fixed(out, v, precision);
  out[n++] = 'e';
  out[n++] = e < 0 ? '-' : '+';
  unsigned magnitude = (unsigned)(e < 0 ? -e : e);
  out[n++] = (char)('0' + magnitude / 10);
  out[n++] = (char)('0' + magnitude % 10);
  return n;
}

/* %[-+ 0][width][.precision](d|u|x|X|c|s|f|e|%) into Out, at most Size - 1
 * characters and a NUL; returns the length written. */
static int format(char *out, unsigned size, const char *f, ...) {
  struct Sink sink = {out, out + size - 1};
  va_list args;
  va_start(args, f);
  for (; *f; ++f) {
    if (*f != '%') {
      put(&sink, *f);
      continue;
    }
    unsigned flags = 0;
    for (;; ++f) {
      char c = f[1];
      if (c == '-')
        flags |= LEFT;
      else if (c == '+')
        flags |= PLUS;
      else if (c == ' ')
        flags |= SPACE;
      else if (c == '0')
        flags |= ZERO_PAD;
      else
        break;
    }
    int width = 0, precision = -1;
    while (f[1] >= '0' && f[1] <= '9')
      width = width * 10 + (*++f - '0');
    if (f[1] == '.') {
      ++f;
      precision = 0;
      while (f[1] >= '0' && f[1] <= '9')
        precision = precision * 10 + (*++f - '0');
      if (precision > 32)
        precision = 32;
    }
    char buffer[48];
    char *end = buffer + sizeof buffer;
    switch (*++f) {
    case 'd': {
      int v = va_arg(args, int);
      unsigned magnitude = v < 0 ? 0u - (unsigned)v : (unsigned)v;
      char *p = digits(end, magnitude, 10, precision < 0 ? 1 : precision, 0);
      field(&sink, p, (int)(end - p), signOf(v < 0, flags), width, flags);
      break;
    }
    case 'u':
    case 'x':
    case 'X': {
      unsigned v = va_arg(args, unsigned);
      char *p = digits(end, v, *f == 'u' ? 10 : 16,
                       precision < 0 ? 1 : precision, *f == 'X');
      field(&sink, p, (int)(end - p), 0, width, flags);
      break;
    }
    case 'c':
      buffer[0] = (char)va_arg(args, int);
      field(&sink, buffer, 1, 0, width, flags & ~ZERO_PAD);
      break;
    case 's': {
      const char *s = va_arg(args, const char *);
      int n = 0;
      while (s[n] && (precision < 0 || n < precision))
        ++n;
      field(&sink, s, n, 0, width, flags & ~ZERO_PAD);
      break;
    }
    case 'f':
    case 'e': {
      double v = va_arg(args, double);
      int negative = v < 0.0;
      if (negative)
        v = -v;
      if (precision < 0)
        precision = 6;
      if (precision > 15)
        precision = 15;
      int n = *f == 'e' || v >= 2147483647.0 ? exponent(buffer, v, precision)
                                             : fixed(buffer, v, precision);
      field(&sink, buffer, n, signOf(negative, flags), width, flags);
      break;
    }
    case '%':
      put(&sink, '%');
      break;
    default: /* an unknown conversion is copied */
      put(&sink, '%');
      put(&sink, *f);
      break;
    }
  }
  va_end(args);
  *sink.at = 0;
  return (int)(sink.at - out);
}

static const char *const units[] = {"PCDU", "OBC", "RW1", "STR", "GPS",
                                    "MAG", "HTR4", "TTC"};

static unsigned fold(const char *text, int length, unsigned sum) {
  for (int k = 0; k < length; ++k)
    sum = (sum ^ (unsigned char)text[k]) * 16777619u;
  return sum;
}

static BENCH_DATA char line[128];

static unsigned formatRound(unsigned sum, unsigned i) {
  unsigned seed = sum ^ i;
  for (unsigned k = 0; k < 4; ++k) {
    unsigned raw = benchNext(&seed);
    int current = (int)(raw & 0xfff) - 0x800;
    unsigned samples = (raw >> 12 & 0x3f) + 1;
    double volts = (double)(int)(raw & 0xffff) / 1310.72 - 10.0;
    double power = volts * current / (double)samples;
    double ratio = (double)(raw >> 4) / ((double)(raw & 0xff) + 0.5);
    int n = format(line, sizeof line, "T+%06u.%03u %-5s I=%+6d mA avg=%d",
                   i, (raw >> 3) % 1000, units[(raw >> 20) & 7], current,
                   current / (int)samples);
    sum = fold(line, n, sum);
    n = format(line, sizeof line, " V=%8.3f P=% .2e r=%.4f %5.1f%% #%08X %c",
               volts, power, ratio, (double)(raw % 1000) / 10.0, raw,
               'A' + (int)(k + i) % 26);
    sum = fold(line, n, sum);
  }
  return sum;
}

const struct BenchKernel formatKernel = {"format", 0x811c9dc5u, 0,
                                         formatRound, 0};
