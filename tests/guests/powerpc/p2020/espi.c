/* The eSPI controller (CCSR + 0x7000) and the board's SPI test slave on
 * chip select 0 (espi.vorn adds it), which answers every transfer with
 * 0x11, 0x22, 0x33: a command of four bytes (SPCOM 3), the read
 * identification byte 0x9F and three zeros through SPITF, the answer read
 * back from SPIRF; then a second command while the first one is done. */
#include "out.h"
#include "p2020.h"

#define ESPI (CCSR_VA + 0x07000u)
#define SPMODE (ESPI + 0x00)
#define SPIE (ESPI + 0x04)
#define SPIM (ESPI + 0x08)
#define SPCOM (ESPI + 0x0C)
#define SPITF (ESPI + 0x10)
#define SPIRF (ESPI + 0x14)
#define SPMODE0 (ESPI + 0x20)

int main(void) {
  out_str("espi\n");
  out_line("spmode", reg32(SPMODE));
  out_line("spie", reg32(SPIE));
  reg32(SPMODE) = 0x8000100Fu;  /* enabled, thresholds 16 and 15 */
  reg32(SPMODE0) = 0x00070000u; /* chip select 0: 8-bit characters */
  reg32(SPCOM) = 3;             /* chip select 0, four bytes */
  reg32(SPITF) = 0x9F000000u;
  unsigned events = reg32(SPIE);
  out_line("rx count", events >> 24 & 0x3F);
  out_line("done", events >> 14 & 1);
  out_line("spirf", reg32(SPIRF));
  out_line("rx empty", !(reg32(SPIE) >> 9 & 1));
  reg32(SPCOM) = 0x00000001u; /* a new command: two bytes */
  reg32(SPITF) = 0xABCD0000u;
  out_line("second", reg32(SPIRF));
  return 0;
}
