/* sleep waits on GPTIMER timer 1 in one-shot mode. */
#ifndef OBSW_SHIM_UNISTD_H
#define OBSW_SHIM_UNISTD_H

unsigned int sleep(unsigned int seconds);

#endif
