/* exit halts the processor once the console has sent its last byte. */
#ifndef OBSW_SHIM_STDLIB_H
#define OBSW_SHIM_STDLIB_H

void exit(int status) __attribute__((noreturn));

#endif
