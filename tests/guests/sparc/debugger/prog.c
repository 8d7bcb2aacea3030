/* A small program for the source-level debugger: a loop whose sums are
 * known (the squares of 1 to 8 add up to 204), a global set from them and
 * locals in two frames. Built without optimisation so every variable
 * lives in the stack frame. */
int total;
int squares[8];

static int sumSquares(int n) {
  int acc = 0;
  for (int i = 1; i <= n; ++i) {
    acc += i * i;
    squares[i - 1] = acc;
  }
  return acc;
}

int main(void) {
  int result = sumSquares(8);
  total = result + 1;
  return result - 204;
}
