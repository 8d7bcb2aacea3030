/* The few RTEMS names the sample program uses. The program's Init runs as
 * the only task, called once from main; nothing is scheduled. */
#ifndef OBSW_SHIM_RTEMS_H
#define OBSW_SHIM_RTEMS_H

typedef unsigned int rtems_task_argument;
typedef void rtems_task;

#define rtems_build_name(c1, c2, c3, c4)                                       \
  ((unsigned int)(c1) << 24 | (unsigned int)(c2) << 16 |                       \
   (unsigned int)(c3) << 8 | (unsigned int)(c4))

#define RTEMS_DEFAULT_ATTRIBUTES 0
#define RTEMS_NO_PREEMPT 0x100

rtems_task Init(rtems_task_argument argument);

#endif
