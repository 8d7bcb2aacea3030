/* The SPI controller in its window at CCSR + 0x7000: reset values, then,
 * with the controller disabled, a transmit FIFO write that only fills the
 * FIFO. Its "transmit FIFO not full" event is unmasked, so the write
 * raises internal interrupt 43, which core 0 polls with MSR[EE] clear. */
#include "out.h"
#include "p2020.h"

int main(void) {
  out_str("espi_events\n");
  out_line("mode", reg32(ESPI + 0x00));
  out_line("events", reg32(ESPI + 0x04));
  out_line("cs0 mode", reg32(ESPI + 0x20));
  reg32(PIC + 0x80) = 0;                        /* core 0's task priority */
  reg32(PIC + 0x10200 + 0x20 * 43) = 0x00030043; /* priority 3, vector 0x43 */
  reg32(PIC + 0x10210 + 0x20 * 43) = 1;          /* to core 0 */
  reg32(ESPI + 0x20) = 0x00070000;               /* 8-bit characters */
  reg32(ESPI + 0x08) = 1u << 8;
  reg32(ESPI + 0x10) = 0x01020304;
  out_line("events", reg32(ESPI + 0x04));
  out_line("vector", reg32(PIC + 0xA0));
  reg32(PIC + 0xB0) = 0;
  reg32(ESPI + 0x04) = 0xFFFFFFFF; /* clears all but bits 15:11 */
  out_line("events", reg32(ESPI + 0x04));
  return 0;
}
