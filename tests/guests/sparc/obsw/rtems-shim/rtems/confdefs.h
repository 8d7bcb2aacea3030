/* The program's configuration has nothing to set up here: the one task is
 * Init, the console is the UART and the clock is GPTIMER, all reached
 * directly. The CONFIGURE_ macros are accepted and ignored. */
#ifndef OBSW_SHIM_RTEMS_CONFDEFS_H
#define OBSW_SHIM_RTEMS_CONFDEFS_H
#endif
