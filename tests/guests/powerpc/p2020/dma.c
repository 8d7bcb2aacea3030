/* The first DMA controller, channel 0: a direct-mode copy of 64 bytes
 * started by MR 0x04 then 0x05, and a basic chain of three link
 * descriptors whose end-of-links interrupt (internal interrupt 20) reaches
 * core 0 through the PIC. */
#include "out.h"
#include "p2020.h"

#define MR (DMA0 + 0x100)
#define SR (DMA0 + 0x104)
#define CLNDAR (DMA0 + 0x10C)
#define SATR (DMA0 + 0x110)
#define SAR (DMA0 + 0x114)
#define DATR (DMA0 + 0x118)
#define DAR (DMA0 + 0x11C)
#define BCR (DMA0 + 0x120)
#define DGSR (DMA0 + 0x300)
#define READ_WRITE 0x00040000u /* transaction type 4 */

struct link {
  unsigned satr, sar, datr, dar, enlndar, nlndar, bcr, reserved;
};

static unsigned char source[64], direct[64], chained[48];
static struct link links[3] __attribute__((aligned(32)));
static volatile unsigned vector;

void on_interrupt(unsigned n) {
  if (n != 4)
    return;
  vector = reg32(PIC + 0xA0);
  reg32(PIC + 0xB0) = 0;
}

static int same(const unsigned char *a, const unsigned char *b, int n) {
  for (int i = 0; i < n; i++)
    if (a[i] != b[i])
      return 0;
  return 1;
}

int main(void) {
  out_str("dma\n");
  for (int i = 0; i < 64; i++)
    source[i] = (unsigned char)(i * 7 + 3);

  reg32(SATR) = READ_WRITE;
  reg32(SAR) = (unsigned)source;
  reg32(DATR) = READ_WRITE;
  reg32(DAR) = (unsigned)direct;
  reg32(BCR) = 64;
  reg32(MR) = 0x04; /* direct mode */
  out_line("before start", same(source, direct, 64));
  reg32(MR) = 0x05; /* channel start */
  out_line("direct", same(source, direct, 64));
  out_line("direct bcr", reg32(BCR));
  out_line("direct sr", reg32(SR));
  out_line("direct mr", reg32(MR));

  for (int i = 0; i < 3; i++) {
    links[i].satr = READ_WRITE;
    links[i].sar = (unsigned)(source + 16 * i);
    links[i].datr = READ_WRITE;
    links[i].dar = (unsigned)(chained + 16 * i);
    links[i].enlndar = 0;
    links[i].nlndar = i < 2 ? (unsigned)&links[i + 1] : 1; /* end of chain */
    links[i].bcr = 16;
  }
  reg32(PIC + 0x80) = 0;             /* core 0's task priority */
  reg32(PIC + 0x10480) = 0x00030020; /* IIVPR20: priority 3, vector 0x20 */
  __asm__ volatile("wrteei 1");
  reg32(MR) = 0x100; /* basic chaining, end-of-links interrupt */
  reg32(CLNDAR) = (unsigned)&links[0];
  reg32(MR) = 0x101;
  while (!vector)
    ;
  __asm__ volatile("wrteei 0");
  out_line("chain", same(source, chained, 48));
  out_line("chain sr", reg32(SR));
  out_line("chain vector", vector);
  out_line("dgsr", reg32(DGSR));
  return 0;
}
