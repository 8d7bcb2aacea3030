/* A second processor's entry for the boot address guests (boot_entry.c):
 * bootedIndex becomes its index, bootedAt the address it started at. */
#ifndef BOOT_ENTRY_H
#define BOOT_ENTRY_H

extern volatile unsigned bootedIndex, bootedAt;

void bootEntry(void);

#endif
