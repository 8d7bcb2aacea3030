/* A guest busy-reading RTIFRC0 on the board of leon3-ti.vorn (counter 0
 * running with period 10), or with -DREAD_RAM a word of RAM in the same
 * loop: bench/rti_read.py takes the difference of the two as the cost of
 * one register read. */
#ifdef READ_RAM
#define SOURCE 0x40800000u
#else
#define SOURCE 0x80001010u /* RTIFRC0 */
#endif

#ifndef READS
#define READS 4000000
#endif

int main(void) {
  volatile unsigned *rti = (volatile unsigned *)0x80001000u;
  rti[0x18 / 4] = 9; /* RTICPUC0 */
  rti[0] = 1;        /* RTIGCTRL: counter 0 on */
  volatile unsigned *source = (volatile unsigned *)SOURCE;
  unsigned sum = 0;
  for (int i = 0; i < READS; ++i)
    sum += *source;
  return (int)(sum & 0);
}
