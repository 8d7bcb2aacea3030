/* What the GR1553B guests share: the interrupt trap table, whose entries
 * 0x11 to 0x1F count into irqCount, and the way they turn interrupts on. */
#ifndef GR1553B_GUEST_H
#define GR1553B_GUEST_H

extern volatile unsigned irqCount;

/* Installs the trap table, unmasks Line on processor 0 of the IRQMP and
 * enables traps at processor interrupt level 0. */
void irqEnableLine(volatile unsigned *irqmp, unsigned line);

/* "name 0000abcd" and a newline. */
void putWord(const char *name, unsigned value);

#endif
