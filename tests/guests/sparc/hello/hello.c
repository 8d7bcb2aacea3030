/* Writes "hello" to the APBUART at 0x80000100 and stops in a loop. */
#define UART_DATA ((volatile unsigned *)0x80000100)
#define UART_STATUS ((volatile unsigned *)0x80000104)

static void put(char c) {
  while (!(*UART_STATUS & 4))
    ;
  *UART_DATA = (unsigned)c;
}

void _start(void) __attribute__((section(".text.start")));
void _start(void) {
  const char *s = "hello\n";
  while (*s)
    put(*s++);
  for (;;)
    ;
}
