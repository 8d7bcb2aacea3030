/* The GRGPIO of the board in tests/scripts/vorn/gpio/gpio_board.vorn,
 * whose output pins 9 to 12 are wired to its input pins 1 to 4: finds the
 * port in the APB plug-and-play area, maps pins 1 to 4 to lines 8 to 11
 * through the interrupt map, and drives each input through its output
 * pin: pin 1 rising edge, pin 2 falling edge, pin 3 active-high level,
 * pin 4 active-low level. The interrupts are counted in the IRQMP's
 * pending register (traps stay disabled); then the interrupt flags, the
 * logical OR/AND/XOR windows and the pulse register. */
#include "leon3_uart.h"

#define IRQMP ((volatile unsigned *)0x80000200u)
enum { PENDING = 0x04 / 4, CLEAR = 0x0C / 4 };

enum {
  DATA = 0x00 / 4,
  OUTPUT = 0x04 / 4,
  DIRECTION = 0x08 / 4,
  MASK = 0x0C / 4,
  POLARITY = 0x10 / 4,
  EDGE = 0x14 / 4,
  CAPABILITY = 0x1C / 4,
  IRQMAP = 0x20 / 4,
  IRQAVAIL = 0x40 / 4,
  IRQFLAG = 0x44 / 4,
  PULSE = 0x4C / 4,
  OUTPUT_OR = 0x54 / 4,
  OUTPUT_AND = 0x64 / 4,
  OUTPUT_XOR = 0x74 / 4
};

static volatile unsigned *gpio;

static void show(const char *name, unsigned v) {
  uartPuts(name);
  uartPuts(" = 0x");
  uartPutHex(v);
  uartPutc('\n');
}

/* The pending lines 8 to 11 since the last call, cleared. */
static unsigned takePending(void) {
  unsigned p = IRQMP[PENDING] & 0xF00;
  IRQMP[CLEAR] = p;
  return p;
}

/* Drives output pin Out high then low Rounds times; shows the lines that
 * became pending after each level. */
static void drive(const char *what, unsigned out, int rounds) {
  unsigned high = 0, low = 0;
  for (int i = 0; i < rounds; ++i) {
    gpio[OUTPUT] |= 1u << out;
    high |= takePending();
    gpio[OUTPUT] &= ~(1u << out);
    low |= takePending();
  }
  uartPuts(what);
  uartPuts(": after high 0x");
  uartPutHex(high);
  uartPuts(", after low 0x");
  uartPutHex(low);
  uartPutc('\n');
}

/* Counts the edges of pin 1 over Rounds pulses of output 9. */
static void countEdges(int rounds) {
  int count = 0;
  for (int i = 0; i < rounds; ++i) {
    gpio[OUTPUT] |= 1u << 9;
    gpio[OUTPUT] &= ~(1u << 9);
    if (takePending() & (1u << 8))
      ++count;
  }
  show("rising edges counted", (unsigned)count);
}

int main(void) {
  unsigned irq = 0;
  gpio = apbFind(0x01A, &irq);
  if (!gpio) {
    uartPuts("no GRGPIO\n");
    return 0;
  }
  show("GRGPIO at", (unsigned)gpio);
  show("capability", gpio[CAPABILITY]);
  show("interrupt available", gpio[IRQAVAIL]);

  /* Pins 1-4 to lines 8-11: map fields 0 to 3 (config.pirq 8). */
  gpio[IRQMAP + 0] = 0x02010000;
  gpio[IRQMAP + 1] = 0x00000003;
  gpio[IRQMAP + 7] = 0x1F1F1F1F; /* fields wider than the two bits */
  show("irqMap[0]", gpio[IRQMAP + 0]);
  show("irqMap[1]", gpio[IRQMAP + 1]);
  show("irqMap[7]", gpio[IRQMAP + 7]);

  gpio[DIRECTION] = 0x1E00; /* pins 9-12 outputs */
  gpio[EDGE] = 0x6;         /* pins 1 and 2 edge, 3 and 4 level */
  gpio[POLARITY] = 0xA;     /* pin 1 rising, pin 3 active high */
  gpio[MASK] = 0x1F;        /* pin 0 cannot interrupt */
  show("mask", gpio[MASK]);
  takePending();

  drive("pin 1 rising edge", 9, 1);
  drive("pin 2 falling edge", 10, 1);
  drive("pin 3 level high", 11, 1);
  drive("pin 4 level low", 12, 1);
  countEdges(5);

  show("interrupt flags", gpio[IRQFLAG]);
  gpio[IRQFLAG] = 0x2;
  show("after clearing pin 1", gpio[IRQFLAG]);

  /* The logical windows, on output pins 9-12. */
  gpio[OUTPUT_OR] = 0x1200;
  show("data after OR", gpio[DATA]);
  show("pending after OR", takePending());
  gpio[OUTPUT_AND] = 0x0200;
  show("data after AND", gpio[DATA]);
  gpio[OUTPUT_XOR] = 0x0600;
  show("data after XOR", gpio[DATA]);
  show("pending after XOR", takePending());

  gpio[PULSE] = 0x200;
  show("pulse", gpio[PULSE]);
  uartPuts("done\n");
  uartFlush();
  return 0;
}
