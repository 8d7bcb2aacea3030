/*===- AsyncIO.h - Descriptors and timers served by one thread ----*- C -*-===*\
|*                                                                            *|
|* One host thread waits on every registered descriptor and host timer. When *|
|* one is ready it posts the model's callback into the thread-safe callback  *|
|* list of the time source the model named, so the callback runs on the    *|
|* simulation thread at that time source's next dispatch. A descriptor is   *|
|* reported once and then waits until its callback has run.                 *|
|*                                                                            *|
|* Removal waits until no callback for the event is pending and the thread  *|
|* holds no reference to it; it neither closes the descriptor nor calls the  *|
|* callback. Called from inside a callback it does not wait (the event is    *|
|* freed once the callbacks in progress have returned), and the removed     *|
|* event's callback does not run again. Other thread-safe callbacks (those  *|
|* posted with vorn_postCallbackInQueue) must not remove an event of their  *|
|* own time source: the removal would wait for the dispatch they are in.    *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_ASYNCIO_H
#define VORN_ASYNCIO_H

#include "vorn/Compiler.h"
#include "vorn/TimeSource.h"

VORN_EXTERN_C_BEGIN

/* Flag bits of the add functions. */
enum {
  voASF_Periodic = 1u, /* timers: re-armed after every expiry */
  voASF_Read = 2u,     /* sockets: watch for readability */
  voASF_Write = 4u     /* sockets: watch for writability */
};

/* Watches Fd; returns Fd, or -1 when Flags has neither voASF_Read nor
   voASF_Write or TS is null. */
VORN_API int vorn_asyncSocketAdd(vorn_TimeSource *TS, int Fd, unsigned Flags,
                                 void (*Callback)(void *), void *Arg);
/* Removes the first event of Fd added with exactly these flags. */
VORN_API void vorn_asyncSocketRemove(int Fd, unsigned Flags);
/* A host timer of Seconds, periodic with voASF_Periodic; returns its
   descriptor, or -1 when the timer could not be made. A one-shot timer's
   descriptor is closed after its callback has run. */
VORN_API int vorn_asyncTimerAdd(vorn_TimeSource *TS, double Seconds,
                                unsigned Flags, void (*Callback)(void *),
                                void *Arg);
/* Removes the timer; the caller closes the descriptor afterwards. */
VORN_API void vorn_asyncTimerRemove(int Fd);
/* The I/O thread's body. */
VORN_API void vorn_asyncLoop(void);

VORN_EXTERN_C_END

#endif
