/*===- Notifications.h - Named broadcasts from objects ------------*- C -*-===*\
|*                                                                            *|
|* A model publishes a notification by name for itself (the source) and     *|
|* keeps the id; each time the thing happens it calls vorn_notify with the  *|
|* id and a record of its choosing. Subscribers attach to one (name, source)*|
|* pair, or, with a null source, to the name from every source. The latter  *|
|* are called first, then those of the pair, each in subscription order.    *|
|*                                                                            *|
|* Ids start at 1 and are never reused; nothing is ever unpublished. An id  *|
|* below 1 means "none" and is ignored, so records may keep -1 or 0 in an   *|
|* id field that was never published. Subscribe only after the source has   *|
|* published. Nothing here locks: publish and subscribe from the command    *|
|* thread; vorn_notify only reads the tables.                               *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_NOTIFICATIONS_H
#define VORN_NOTIFICATIONS_H

#include "vorn/Compiler.h"
#include "vorn/Object.h"

#include <stdint.h>

VORN_EXTERN_C_BEGIN

/* Called as Fn(subscriber argument, source, the notifier's record). */
typedef void (*vorn_NotificationFunc)(void *Arg, vorn_Object *Source,
                                      void *Info);

/* The id of (Name, Source), published now when it was not. A null source is
 * a source like any other. */
VORN_API int64_t vorn_publishNotification(const char *Name,
                                          vorn_Object *Source);
/* 0, or -1 (nothing added) when the pair, or for a null source the name,
 * was never published. The same subscription may be made twice and is then
 * called twice. */
VORN_API int vorn_subscribeNotification(const char *Name, vorn_Object *Source,
                                        void *Arg, vorn_NotificationFunc Fn);
/* Remove every subscription of Fn (and Arg) from the pair, or from the
 * name's list for a null source; -1 when not published, else 0. */
VORN_API int vorn_unsubscribeNotification(const char *Name,
                                          vorn_Object *Source,
                                          vorn_NotificationFunc Fn);
VORN_API int vorn_unsubscribeNotificationArg(const char *Name,
                                             vorn_Object *Source,
                                             vorn_NotificationFunc Fn,
                                             void *Arg);
/* Delivers Info to the subscribers of notification Id. Callbacks may
 * subscribe and unsubscribe while it runs; a subscription added meanwhile to
 * a list being delivered is called in the same round. */
VORN_API void vorn_notify(int64_t Id, void *Info);
/* "List of Registered Notifications" and every name, one per line. */
VORN_API void vorn_printNotificationList(void);

/* For per-instruction events: no call at all while the id is 0. */
static inline void vorn_notifyFast(const int64_t *Id, void *Info) {
  if (*Id != 0)
    vorn_notify(*Id, Info);
}

VORN_EXTERN_C_END

#endif
