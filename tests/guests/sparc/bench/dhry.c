/* A mix in the manner of the classic synthetic integer benchmark: records
 * reached through pointers and copied whole, an enumeration, procedures
 * with value and pointer parameters, one- and two-dimensional arrays,
 * character tests and string assignment and comparison. The procedures are
 * kept out of line, so that each is a real call. */
#include "bench.h"

enum Mode { IDLE, ARMED, FIRING, COOLING, FAULT };

struct Record {
  struct Record *link;
  enum Mode mode;
  int count;
  int level;
  char label[32];
};

static BENCH_DATA struct Record first, second, *current;
static BENCH_DATA int ticks;
static BENCH_DATA char flag;
static BENCH_DATA char lastChar;
static BENCH_DATA int table[40];
static BENCH_DATA int grid[40][40];

/* No bound is checked: the texts below have 30 characters, so with the NUL they fill 31 of the 32
   bytes in label and scratch. */
static NOINLINE void assignText(char *to, const char *from) {
  while ((*to++ = *from++))
    ;
}

static NOINLINE int sameText(const char *a, const char *b) {
  while (*a && *a == *b)
    ++a, ++b;
  return *a == *b;
}

static NOINLINE enum Mode advance(enum Mode m, int level) {
  switch (m) {
  case IDLE:
    return level > 3 ? ARMED : IDLE;
  case ARMED:
    return level > 7 ? FIRING : level < 2 ? IDLE : ARMED;
  case FIRING:
    return COOLING;
  case COOLING:
    return level & 1 ? IDLE : COOLING;
  default:
    return FAULT;
  }
}

static NOINLINE int isSeparator(char c, char against) {
  return c == against || c == ' ' || c == '_';
}

static NOINLINE void adjust(int *value, int by) {
  *value = *value * 3 / 2 + by - ticks;
}

static NOINLINE void spread(int base, int offset) {
  /* As long as base + offset is not negative, at runs from 3 to 36, so table[at + 3] and grid[at +
     2] stay inside 40 entries. Base 3 and offset 12 give 18. */
  int at = (base + offset) % 34 + 3;
  table[at] = offset;
  table[at + 1] = table[at];
  table[at + 3] = at;
  for (int k = at; k <= at + 1; ++k)
    grid[at][k] = at;
  grid[at][at - 1] += 1;
  grid[at + 2][at] = table[at] + base;
  ticks += 1;
}

/* The copy takes the link along, so after the first round second links to itself and current stays
   on it; r and next are then the same record, and a write through one shows in the other. */
static NOINLINE void refresh(struct Record *r) {
  struct Record *next = r->link;
  *next = *current;
  r->count = 5;
  next->count = r->count;
  next->link = r->link;
  adjust(&next->count, r->level);
  if (next->mode == IDLE) {
    next->level = 6;
    next->mode = advance(r->mode, next->level);
    next->link = current->link;
    adjust(&next->level, 10);
  } else {
    *r = *next;
  }
}

static NOINLINE int classify(const char *a, const char *b) {
  int matches = 0;
  for (int k = 0; a[k] && b[k]; ++k)
    if (isSeparator(a[k], b[k]))
      ++matches, lastChar = a[k];
  return sameText(a, b) ? -matches : matches;
}

static const char a[] = "HOUSEKEEPING PACKET 1ST_STRING";
static const char b[] = "HOUSEKEEPING PACKET 2ND_STRING";
static const char c[] = "HOUSEKEEPING PACKET 3RD_STRING";

static void setup(void) {
  current = &first;
  first.link = &second;
  first.mode = ARMED;
  first.level = 40;
  assignText(first.label, a);
  second.link = &first;
  grid[8][7] = 10;
}

static unsigned dhryRound(unsigned sum, unsigned i) {
  char scratch[32];
  int x = 2, y = 3, z;
  flag = (char)(i & 1 ? 'A' : 'B');
  assignText(scratch, i & 2 ? b : c);
  z = classify(scratch, first.label);
  while (x < y) {
    z = 5 * x - y;
    adjust(&z, x);
    ++x;
  }
  /* z goes negative as ticks grows; the mask brings it to 0 to 31, which spread needs for its
     index. With ticks at 0, z is 5 * 2 - 3 = 7, then 7 * 3 / 2 + 2 = 12. */
  spread(x + (int)(i & 7), z & 31);
  refresh(current);
  /* classify left lastChar at the G that ends both texts, so ch gets as far as C and equals flag
     exactly once: one state step a round. */
  for (char ch = 'A'; ch <= lastChar && ch <= 'C'; ++ch)
    if (isSeparator(ch, flag))
      first.mode = advance(first.mode, (int)(i & 15));
  y = x * z;
  /* z | 1 is never 0, so the division is defined even when z is 0. */
  x = y / (z | 1);
  y = 7 * (y - x) - z;
  current = current->link;
  sum = sum * 31 + (unsigned)(x + y + z + ticks) + (unsigned)first.mode +
        (unsigned)second.count + (unsigned)table[(i % 36) + 3];
  if (ticks > 1000000)
    ticks = 0;
  return sum;
}

static unsigned finish(unsigned sum) {
  /* spread stores at in grid[at][at], so each row it has visited adds at squared, however often it
     was visited. */
  for (int k = 0; k < 40; ++k)
    sum += (unsigned)grid[k][k] * (unsigned)k;
  return sum;
}

const struct BenchKernel dhryKernel = {"dhry", 0, setup, dhryRound, finish};
