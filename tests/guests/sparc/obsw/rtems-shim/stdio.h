/* Console output on the UART: puts ends the text with a line feed; printf
 * knows %s, %d, %x and %%. */
#ifndef OBSW_SHIM_STDIO_H
#define OBSW_SHIM_STDIO_H

int puts(const char *s);
int printf(const char *format, ...) __attribute__((format(printf, 1, 2)));

#endif
