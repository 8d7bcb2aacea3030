/* The __atomic builtins as the compiler expands them for the LEON3:
 * compare-and-exchange is CASA, read-modify-write operations are CASA
 * loops, exchange and test-and-set use SWAP and LDSTUB. A small spin lock
 * and counter run on top of them, in supervisor and in user mode. */
#include "sig.h"

/* Runs each operation on a known value and prints what it returned beside what it left in memory,
   so that a wrong result shows in either. The sections run in order and share this word: the last
   compare-and-swap relies on the 88 that the exchange stored. The lock loops then check that a
   plain counter adds up under the lock. */
static volatile unsigned word;
static volatile unsigned char flag;
static unsigned lock;
static unsigned counter;

static void acquire(unsigned *l) {
  unsigned expected = 0;
  /* A failed exchange writes the value it saw, 1, into expected. Without the reset to 0 the next
     try would match a held lock and replace 1 by 1, as if it had been acquired. */
  while (!__atomic_compare_exchange_n(l, &expected, 1, 0, __ATOMIC_ACQUIRE,
                                      __ATOMIC_RELAXED))
    expected = 0;
}

static void release(unsigned *l) { __atomic_store_n(l, 0, __ATOMIC_RELEASE); }

int main(void) {
  unsigned expected = 5;
  word = 5;
  int swapped = __atomic_compare_exchange_n(&word, &expected, 9, 0,
                                            __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  sigPuts("cas_match");
  sigDec("ok", (unsigned)swapped);
  sigDec("word", word);
  sigDec("expected", expected);
  sigEnd();

  expected = 5;
  /* word is 9 by now, so this fails: word stays 9 and expected changes from 5 to 9. */
  swapped = __atomic_compare_exchange_n(&word, &expected, 11, 0,
                                        __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  sigPuts("cas_mismatch");
  sigDec("ok", (unsigned)swapped);
  sigDec("word", word);
  sigDec("expected", expected);
  sigEnd();

  word = 100;
  /* fetch_add returns the value before (100), add_fetch the value after (123 + 7 = 130). */
  unsigned before = __atomic_fetch_add(&word, 23, __ATOMIC_SEQ_CST);
  unsigned after = __atomic_add_fetch(&word, 7, __ATOMIC_SEQ_CST);
  sigPuts("fetch_add");
  sigDec("before", before);
  sigDec("after", after);
  sigDec("word", word);
  sigEnd();

  word = 0xf0f0f0f0u;
  /* The word goes from f0f0f0f0 to f0f0ffff, 00f0ff00, 12c4a978 and last 12c4a977; the first three
     calls return the value before their step, the subtraction the one after. */
  unsigned orOld = __atomic_fetch_or(&word, 0x0000ffffu, __ATOMIC_SEQ_CST);
  unsigned andOld = __atomic_fetch_and(&word, 0x00ffff00u, __ATOMIC_SEQ_CST);
  unsigned xorOld = __atomic_fetch_xor(&word, 0x12345678u, __ATOMIC_SEQ_CST);
  unsigned subNew = __atomic_sub_fetch(&word, 1, __ATOMIC_SEQ_CST);
  sigPuts("fetch_bits");
  sigHex8("or_old", orOld);
  sigHex8("and_old", andOld);
  sigHex8("xor_old", xorOld);
  sigHex8("sub_new", subNew);
  sigEnd();

  word = 77;
  unsigned old = __atomic_exchange_n(&word, 88, __ATOMIC_SEQ_CST);
  sigPuts("exchange");
  sigDec("old", old);
  sigDec("word", word);
  sigEnd();

  flag = 0;
  /* The first call finds the flag clear and returns 0, the second finds it set and returns 1. */
  int first = __atomic_test_and_set(&flag, __ATOMIC_SEQ_CST);
  int second = __atomic_test_and_set(&flag, __ATOMIC_SEQ_CST);
  sigPuts("test_and_set");
  sigDec("first", (unsigned)first);
  sigDec("second", (unsigned)second);
  sigHex2("flag", flag);
  __atomic_clear(&flag, __ATOMIC_SEQ_CST);
  sigHex2("cleared", flag);
  sigEnd();

  unsigned sync = __sync_val_compare_and_swap(&word, 88u, 99u);
  sigPuts("sync_cas");
  sigDec("old", sync);
  sigDec("word", word);
  sigEnd();

  for (unsigned i = 0; i < 1000; ++i) {
    acquire(&lock);
    /* The sum of 0 to 999 is 499500. */
    counter += i;
    release(&lock);
  }
  sigPuts("spin_lock");
  sigDec("counter", counter);
  sigDec("lock", lock);
  sigEnd();

  /* User mode may use CASA with the user-data ASI that the compiler
   * emits. */
  counter = 0;
  sigTrapClear();
  sigEnterUser();
  for (unsigned i = 0; i < 1000; ++i) {
    acquire(&lock);
    /* Twice the sum of the first loop, 999000. */
    counter += 2 * i;
    release(&lock);
  }
  sigLeaveUser();
  sigPuts("user_spin_lock");
  sigDec("counter", counter);
  sigDec("lock", lock);
  sigTrapReport();
  sigEnd();
  return 0;
}
