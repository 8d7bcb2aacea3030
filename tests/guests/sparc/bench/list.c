/* Linked-list work: a list of records is built from a pool, searched for
 * values, merge-sorted by value, reversed and sorted back into its original
 * order, with the positions found and the order seen folded into the
 * checksum. */
#include "bench.h"

#define NODES 96

struct Node {
  struct Node *next;
  unsigned short value;
  unsigned short index;
};

static BENCH_DATA struct Node pool[NODES];

/* Filling from the last node down and pushing each at the head leaves the list in index order, 0
   to 95. Every link is set anew, so the order an earlier round left in pool does not matter. */
static struct Node *build(unsigned seed) {
  struct Node *head = 0;
  for (unsigned i = NODES; i-- > 0;) {
    pool[i].value = (unsigned short)benchNext(&seed);
    pool[i].index = (unsigned short)i;
    pool[i].next = head;
    head = &pool[i];
  }
  return head;
}

/* Position of the first node holding Value, or -1. */
static int find(const struct Node *list, unsigned short value) {
  for (int at = 0; list; list = list->next, ++at)
    if (list->value == value)
      return at;
  return -1;
}

static struct Node *reverse(struct Node *list) {
  struct Node *done = 0;
  while (list) {
    struct Node *next = list->next;
    list->next = done;
    done = list;
    list = next;
  }
  return done;
}

/* Both fields are 16 bits wide, so the int differences cannot overflow; equal values fall back to
   index, which leaves no ties. */
static int byValue(const struct Node *a, const struct Node *b) {
  return a->value != b->value ? (int)a->value - (int)b->value
                              : (int)a->index - (int)b->index;
}
static int byIndex(const struct Node *a, const struct Node *b) {
  return (int)a->index - (int)b->index;
}

/* Bottom-up merge sort: runs of 1, 2, 4 ... merged until one is left. */
static struct Node *sort(struct Node *list,
                         int (*less)(const struct Node *,
                                     const struct Node *)) {
  /* The list must not be empty, as tail is dereferenced after the pass. 96 nodes take seven
     passes, widths 1 to 64: at 32 there are still two merges, at 64 just one, which ends the sort. */
  for (unsigned width = 1;; width *= 2) {
    struct Node *p = list, *tail = 0;
    unsigned merges = 0;
    list = 0;
    while (p) {
      ++merges;
      struct Node *q = p;
      unsigned psize = 0;
      for (unsigned i = 0; i < width && q; ++i, q = q->next)
        ++psize;
      /* The second run may be shorter or absent, so qsize is only an upper limit and q is tested
         as well. */
      unsigned qsize = width;
      while (psize || (qsize && q)) {
        struct Node *e;
        if (!psize) {
          e = q, q = q->next, --qsize;
        } else if (!qsize || !q || less(p, q) <= 0) {
          e = p, p = p->next, --psize;
        } else {
          e = q, q = q->next, --qsize;
        }
        if (tail)
          tail->next = e;
        else
          list = e;
        tail = e;
      }
      p = q;
    }
    /* The last node taken may still point at one placed before it; without this the list could
       loop. */
    tail->next = 0;
    if (merges <= 1)
      return list;
  }
}

static unsigned fold(const struct Node *list, unsigned sum) {
  for (; list; list = list->next)
    sum = benchMix(sum, (unsigned)list->value << 16 | list->index);
  return sum;
}

static unsigned listRound(unsigned sum, unsigned i) {
  struct Node *list = build(sum + i);
  for (unsigned k = 0; k < 8; ++k)
    sum = benchMix(sum,
                   (unsigned)find(list, pool[(sum + k * 11) % NODES].value));
  /* This value may not be in the list; the -1 is then mixed in as 0xFFFFFFFF. */
  sum = benchMix(sum, (unsigned)find(list, (unsigned short)(sum + i)));
  list = sort(list, byValue);
  sum = fold(list, sum);
  list = reverse(list);
  sum = benchMix(sum, list->value);
  list = sort(list, byIndex);
  /* Back in index order, the head is pool[0] and the node after it pool[1]. */
  return benchMix(sum, list->index + list->next->value);
}

const struct BenchKernel listKernel = {"list", 0x811c9dc5u, 0, listRound, 0};
