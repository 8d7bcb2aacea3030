/* String work: copying, measuring, comparing and searching NUL-terminated
 * strings of various lengths and alignments, as a program that handles
 * telecommands and names does; the byte loops are our own. */
#include "bench.h"

/* Each round lays the words out afresh, in an order rotated by the round number, joins them with
   spaces and folds comparisons, search offsets and a length into the checksum. Both buffers are
   rewritten from this table before they are read, so the kernel needs no setup. */
static const char *const words[] = {
    "SAFE_MODE",           "NOMINAL",  "HK_REPORT_PERIODIC",
    "SUN_POINTING",        "DETUMBLE", "PAYLOAD_ON",
    "PAYLOAD_OFF",         "THRUSTER", "MAGNETORQUER_X_AXIS",
    "STAR_TRACKER_ALIGN", "OBC",      "REACTION_WHEEL_3_SPEED_LIMIT",
    "BATTERY_HEATER",      "TM",       "ANTENNA_DEPLOY_SEQUENCE_STEP_2"};
#define WORDS (sizeof words / sizeof words[0])

static BENCH_DATA char copies[WORDS][40];
static BENCH_DATA char joined[WORDS * 40];

static unsigned length(const char *s) {
  const char *p = s;
  while (*p)
    ++p;
  return (unsigned)(p - s);
}

static char *copy(char *to, const char *from) {
  char *d = to;
  while ((*d++ = *from++))
    ;
  return to;
}

static int compare(const char *a, const char *b) {
  while (*a && *a == *b)
    ++a, ++b;
  return (unsigned char)*a - (unsigned char)*b;
}

/* Offset of Needle in Haystack, or -1. */
static int search(const char *haystack, const char *needle) {
  for (const char *h = haystack; *h; ++h) {
    /* The haystack's NUL ends a partial match, since it differs from any needle character still to
       come. */
    const char *a = h, *b = needle;
    while (*b && *a == *b)
      ++a, ++b;
    if (!*b)
      return (int)(h - haystack);
  }
  return -1;
}

static void upper(char *s) {
  for (; *s; ++s)
    if (*s >= 'a' && *s <= 'z')
      *s = (char)(*s - 32);
}

static unsigned stringRound(unsigned sum, unsigned i) {
  unsigned at = 0;
  for (unsigned w = 0; w < WORDS; ++w) {
    copy(copies[w], words[(w + i) % WORDS]);
    /* Odd rounds set bit 5 of the first letter: 'S' (0x53) becomes 's' (0x73). */
    copies[w][0] = (char)(copies[w][0] | ((i & 1) << 5));
    copy(joined + at, copies[w]);
    at += length(copies[w]);
    /* The space overwrites the NUL that copy left, so the text runs on into the next word. */
    joined[at++] = ' ';
  }
  joined[at] = 0;
  upper(joined);
  for (unsigned w = 0; w + 1 < WORDS; ++w)
    sum = sum * 17 + (unsigned)compare(copies[w], copies[w + 1]);
  /* joined holds every word in capitals by now, so this search always finds one. */
  sum += (unsigned)search(joined, words[sum % WORDS]);
  sum ^= (unsigned)search(joined, "_X_") << 9;
  return sum + length(joined) + (unsigned)compare(joined, copies[i % WORDS]);
}

const struct BenchKernel stringKernel = {"string", 7, 0, stringRound, 0};
