/* Sorting through a comparison callback, as the C library's qsort does:
 * our own quicksort over elements of any size (median of three, insertion
 * sort for short runs, the smaller part first so the stack stays shallow,
 * elements swapped a word or a byte at a time), sorting a table of records
 * by key, by name and by priority, and an array of integers; the orders
 * found are folded into the checksum. */
#include "bench.h"

#define ENTRIES 80
#define VALUES 120

struct Entry {
  unsigned key;
  short priority;
  char name[10];
};

static BENCH_DATA struct Entry entries[ENTRIES];
static BENCH_DATA int values[VALUES];

typedef int (*Compare)(const void *, const void *);

static void swap(char *a, char *b, unsigned size) {
  if (size % 4 == 0 && ((unsigned)a | (unsigned)b) % 4 == 0) {
    for (unsigned *p = (unsigned *)a, *q = (unsigned *)b, n = size / 4; n--;
         ++p, ++q) {
      unsigned t = *p;
      *p = *q;
      *q = t;
    }
    return;
  }
  while (size--) {
    char t = *a;
    *a++ = *b;
    *b++ = t;
  }
}

static char *medianOfThree(char *a, char *b, char *c, Compare less) {
  if (less(a, b) < 0)
    return less(b, c) < 0 ? b : less(a, c) < 0 ? c : a;
  return less(b, c) > 0 ? b : less(a, c) > 0 ? c : a;
}

static void sort(void *base, unsigned count, unsigned size, Compare compare) {
  char *first = base;
  while (count > 7) {
    char *last = first + (count - 1) * size;
    char *pivot = medianOfThree(first, first + count / 2 * size, last,
                                compare);
    swap(first, pivot, size);
    /* Hoare's partition around the pivot, kept at First. */
    char *low = first, *high = last + size;
    for (;;) {
      do
        low += size;
      while (low <= last && compare(low, first) < 0);
      do
        high -= size;
      while (compare(high, first) > 0);
      if (low >= high)
        break;
      swap(low, high, size);
    }
    swap(first, high, size);
    unsigned below = (unsigned)(high - first) / size;
    unsigned above = count - below - 1;
    if (below < above) {
      sort(first, below, size, compare);
      first = high + size;
      count = above;
    } else {
      sort(high + size, above, size, compare);
      count = below;
    }
  }
  for (char *p = first + size; p < first + count * size; p += size)
    for (char *q = p; q > first && compare(q - size, q) > 0; q -= size)
      swap(q - size, q, size);
}

static int byKey(const void *a, const void *b) {
  unsigned x = ((const struct Entry *)a)->key;
  unsigned y = ((const struct Entry *)b)->key;
  return x < y ? -1 : x > y;
}

static int byName(const void *a, const void *b) {
  const char *x = ((const struct Entry *)a)->name;
  const char *y = ((const struct Entry *)b)->name;
  while (*x && *x == *y)
    ++x, ++y;
  return (unsigned char)*x - (unsigned char)*y;
}

static int byPriority(const void *a, const void *b) {
  const struct Entry *x = a, *y = b;
  return x->priority != y->priority ? x->priority - y->priority
                                    : byKey(a, b);
}

static int ascending(const void *a, const void *b) {
  int x = *(const int *)a, y = *(const int *)b;
  return x < y ? -1 : x > y;
}

/* Folds the keys in their order, and the number of neighbours out of it. */
static unsigned foldEntries(unsigned sum, Compare compare) {
  unsigned disorder = 0;
  for (unsigned k = 0; k < ENTRIES; ++k) {
    sum = benchMix(sum, entries[k].key);
    disorder += k && compare(&entries[k - 1], &entries[k]) > 0;
  }
  return benchMix(sum, disorder);
}

static unsigned qsortRound(unsigned sum, unsigned i) {
  unsigned seed = sum + i;
  for (unsigned k = 0; k < ENTRIES; ++k) {
    unsigned r = benchNext(&seed);
    entries[k].key = r % 1000;
    entries[k].priority = (short)(r >> 10 & 7) - 3;
    for (unsigned c = 0; c < sizeof entries[k].name - 1; ++c)
      entries[k].name[c] = (char)('A' + (r >> c * 2 & 3) + (k + c) % 5);
    entries[k].name[r % 5 + 4] = 0;
  }
  for (unsigned k = 0; k < VALUES; ++k)
    values[k] = (int)(benchNext(&seed) & 0xffff) - 0x8000;

  sort(entries, ENTRIES, sizeof entries[0], byKey);
  sum = foldEntries(sum, byKey);
  sort(entries, ENTRIES, sizeof entries[0], byName);
  sum = foldEntries(sum, byName);
  sort(entries, ENTRIES, sizeof entries[0], byPriority);
  sum = foldEntries(sum, byPriority);
  sort(values, VALUES, sizeof values[0], ascending);
  for (unsigned k = 0; k < VALUES; k += 7)
    sum = benchMix(sum, (unsigned)values[k]);
  /* Sorted input, the quicksort's worst case without the median. */
  sort(values, VALUES, sizeof values[0], ascending);
  return benchMix(sum, (unsigned)(values[0] + values[VALUES - 1]));
}

const struct BenchKernel qsortKernel = {"qsort", 0x9e3779b9u, 0, qsortRound,
                                        0};
