#ifndef LEON3_UART_H
#define LEON3_UART_H
/* The registers of Gaisler APB device Device, its interrupt in *Irq. */
volatile unsigned *apbFind(unsigned device, unsigned *irq);
void uartPutc(char c);
void uartPuts(const char *s);
void uartPutHex(unsigned v);
/* Waits until the last character has left the transmitter. */
void uartFlush(void);
#endif
