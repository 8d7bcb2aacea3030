/* Decimal output on the LEON3 UART. */
#ifndef PUT_DEC_H
#define PUT_DEC_H

/* Writes v in decimal, without leading zeros. */
void putDec(unsigned v);

#endif
