//===- NotificationsInternal.h - Walking the published notifications ------===//
//
// The notification tables stay private to Notifications.cpp; listings walk
// them through this one function, in the order of the (name, source) map:
// by name, then by the source's address. Sources are handed out as the
// tables hold them and may have been disposed since they published, so a
// walker must not read through them.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_LIB_SUPPORT_NOTIFICATIONSINTERNAL_H
#define VORN_LIB_SUPPORT_NOTIFICATIONSINTERNAL_H

#include "vorn/Object.h"

#include <functional>
#include <string>

namespace vorn {
namespace notifications {

using PublishedNotificationFn =
    std::function<void(const std::string &name, vorn_Object *source)>;

/// Calls \p fn for every published (name, source) pair; false when the
/// tables cannot be walked in this build.
bool forEachPublishedNotification(const PublishedNotificationFn &fn);

} // namespace notifications
} // namespace vorn

#endif
