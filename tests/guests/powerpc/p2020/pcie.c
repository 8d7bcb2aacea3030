/* The first PCI Express controller (CCSR + 0xA000, behind local access
 * window target 2): bus 0 enumerated through PEX_CONFIG_ADDR and
 * PEX_CONFIG_DATA, BAR 0 of the end point sized and placed at PCI
 * 0xA000_0000 with memory decoding on, and the BAR read and written
 * through outbound window 1 (processor 0x8000_0000, 64 MiB). */
#include "out.h"
#include "p2020.h"

#define PCIE1 (CCSR_VA + 0x0A000u)
#define CONFIG_ADDR (PCIE1 + 0x000)
#define CONFIG_DATA (PCIE1 + 0x004)
#define OTAR1 (PCIE1 + 0xC20)
#define OWBAR1 (PCIE1 + 0xC28)
#define OWAR1 (PCIE1 + 0xC30)
#define OWAR2 (PCIE1 + 0xC50)
#define OTAR2 (PCIE1 + 0xC40)
#define OWBAR2 (PCIE1 + 0xC48)
#define ERR_DR (PCIE1 + 0xE00)
#define LAWBAR1 (CCSR_VA + 0xC28)
#define LAWAR1 (CCSR_VA + 0xC30)

static unsigned swap(unsigned v) {
  return v >> 24 | (v >> 8 & 0xFF00u) | (v << 8 & 0xFF0000u) | v << 24;
}

/* The configuration word of bus 0, device d at offset o, in PCI order. */
static unsigned config_read(unsigned d, unsigned o) {
  reg32(CONFIG_ADDR) = 0x80000000u | d << 11 | o;
  return swap(reg32(CONFIG_DATA));
}

static void config_write(unsigned d, unsigned o, unsigned v) {
  reg32(CONFIG_ADDR) = 0x80000000u | d << 11 | o;
  reg32(CONFIG_DATA) = swap(v);
}

/* TLB1 entry 2: 1 MiB at virtual = physical 0x8000_0000, cache-inhibited
 * and guarded, read and write. */
static void map_window(void) {
  __asm__ volatile("mtspr 624, %0\n\t"
                   "mtspr 625, %1\n\t"
                   "mtspr 626, %2\n\t"
                   "mtspr 627, %3\n\t"
                   "mtspr 944, %4\n\t"
                   "isync\n\t"
                   "tlbwe\n\t"
                   "isync"
                   :
                   : "r"(0x10020000u), "r"(0xC0000500u), "r"(0x8000000Au),
                     "r"(0x8000000Fu), "r"(0u)
                   : "memory");
}

int main(void) {
  out_str("pcie\n");
  reg32(CONFIG_ADDR) = 0x80000000u;
  out_line("raw id", reg32(CONFIG_DATA));
  out_line("id", config_read(0, 0x00));
  out_line("class", config_read(0, 0x08));
  out_line("header", config_read(0, 0x0C));
  out_line("absent", config_read(1, 0x00));
  out_line("err", reg32(ERR_DR));
  reg32(ERR_DR) = 0xFFFFFFFFu;
  reg32(CONFIG_ADDR) = 0;
  out_line("disabled", reg32(CONFIG_DATA));

  config_write(0, 0x10, 0xFFFFFFFFu);
  out_line("bar sizing", config_read(0, 0x10));
  config_write(0, 0x10, 0xA0000000u);
  out_line("bar", config_read(0, 0x10));
  config_write(0, 0x04, 0x00000006u);
  out_line("command", config_read(0, 0x04) & 0xFFFFu);

  reg32(OTAR1) = 0xA0000;
  reg32(OWBAR1) = 0x80000;
  reg32(OWAR1) = 0x80044019u; /* memory read and write, 64 MiB */
  out_line("owar1", reg32(OWAR1));
  /* Window 2 translating into window 1's range is refused. */
  reg32(OTAR2) = 0xA0100;
  reg32(OWBAR2) = 0x90000;
  reg32(OWAR2) = 0x80044013u;
  out_line("owar2", reg32(OWAR2));
  out_line("crossing", reg32(ERR_DR));

  reg32(LAWBAR1) = 0x80000;
  reg32(LAWAR1) = 0x80200019u; /* target 2: the first controller */
  map_window();
  reg32(0x80000010u) = 0x12345678u;
  reg32(0x80000014u) = 0x9ABCDEF0u;
  out_line("bar word 0x10", reg32(0x80000010u));
  out_line("bar word 0x14", reg32(0x80000014u));
  return 0;
}
