/* main calls outer, outer calls middle, middle calls inner; inner stops
   the run with "ta 0" (a trap break), three calls deep below main. */
volatile int depth;

int __attribute__((noinline)) inner(int x) {
  depth = 3;
  __asm__ volatile("ta 0");
  return x + 1;
}

int __attribute__((noinline)) middle(int x) {
  depth = 2;
  return inner(x) * 2;
}

int __attribute__((noinline)) outer(int x) {
  depth = 1;
  return middle(x) + 3;
}

int main(void) { return outer(4); }
