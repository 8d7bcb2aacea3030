/*
 * Declares console output alone, with no device lookup or flush.
 */
#ifndef LEON3_UART_H
#define LEON3_UART_H
void uartPutc(char c);
void uartPuts(const char *s);
void uartPutHex(unsigned v);
#endif
