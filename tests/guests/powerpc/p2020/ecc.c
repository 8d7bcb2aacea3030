/* Reads of a word that the run script marked upset (a correctable error):
 * with the DDR controller's threshold at 3 the first two reads only count
 * in ERR_SBE, the third sets ERR_DETECT bit 2 and raises internal
 * interrupt 2 at the PIC, which core 0 polls with MSR[EE] clear. The data
 * read is never changed. A store to the word then clears its mark: the
 * new value reads back and no longer counts. */
#include "out.h"
#include "p2020.h"

#define ERR_DETECT (DDRC + 0xE40)
#define ERR_INT_EN (DDRC + 0xE48)
#define CAPTURE_ADDRESS (DDRC + 0xE50)
#define ERR_SBE (DDRC + 0xE58)

volatile unsigned target = 0x600DF00D;

int main(void) {
  out_str("ecc\n");
  reg32(PIC + 0x80) = 0;             /* core 0's task priority */
  reg32(PIC + 0x10240) = 0x00020042; /* IIVPR2: priority 2, vector 0x42 */
  reg32(ERR_SBE) = 0x00030000;       /* threshold 3 */
  reg32(ERR_INT_EN) = 0x4;
  for (int i = 1; i <= 3; i++) {
    unsigned v = target;
    out_field("read", v);
    out_field("sbe", reg32(ERR_SBE));
    out_field("detect", reg32(ERR_DETECT));
    out_nl();
  }
  out_line("captured here", reg32(CAPTURE_ADDRESS) == (unsigned)&target);
  out_line("vector", reg32(PIC + 0xA0));
  reg32(PIC + 0xB0) = 0;
  reg32(ERR_DETECT) = 0x4; /* write one to clear */
  out_field("sbe", reg32(ERR_SBE));
  out_field("detect", reg32(ERR_DETECT));
  out_nl();
  target = 0xC0FFEE01;
  for (int i = 1; i <= 2; i++) {
    unsigned v = target;
    out_field("read", v);
    out_field("sbe", reg32(ERR_SBE));
    out_field("detect", reg32(ERR_DETECT));
    out_nl();
  }
  return 0;
}
