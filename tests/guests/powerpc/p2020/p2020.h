/* Addresses of the P2020 blocks as the guests map them: the CCSR block at
 * virtual 0xE0000000 (uart_out.c sets up the translation). */
#ifndef P2020_H
#define P2020_H

#define CCSR_VA 0xE0000000u
#define DDRC (CCSR_VA + 0x02000u)
#define DUART0 (CCSR_VA + 0x04500u)
#define ESPI (CCSR_VA + 0x07000u)
#define DMA0 (CCSR_VA + 0x21000u)
#define PIC (CCSR_VA + 0x40000u)
#define GUTS (CCSR_VA + 0xE0000u)

#define reg8(a) (*(volatile unsigned char *)(a))
#define reg32(a) (*(volatile unsigned *)(a))

/* TLB1 entries 0 (64 MiB of RAM at 0) and 1 (the CCSR block) of the
 * calling core. */
void p2020_map_memory(void);

#endif
