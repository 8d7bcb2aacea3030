/* Text output of the e500 guests: everything printed is appended to the
 * NUL-terminated buffer outbuf, which the test reads after the run. */
#ifndef E500_OUT_H
#define E500_OUT_H

#define OUTBUF_SIZE 65536

extern char outbuf[OUTBUF_SIZE];

void out_char(char c);
void out_str(const char *s);
/* Eight hexadecimal digits, lower case. */
void out_hex(unsigned v);
void out_dec(int v);
/* "name=" followed by out_hex and a space. */
void out_field(const char *name, unsigned v);
void out_nl(void);
/* A line "<name> <v in hexadecimal>". */
void out_line(const char *name, unsigned v);

#endif
