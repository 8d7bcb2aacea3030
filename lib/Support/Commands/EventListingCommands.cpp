//===- EventListingCommands.cpp - event-list, notification-list -----------===//
//
// Two views of what the event layer holds: every published event with its
// owner, id and state, and every published notification with the objects
// that emit it, one line per name.
//
// The event registry's mutex is held while its maps are walked, so a model
// on another thread cannot publish or erase meanwhile. Notification sources
// are never taken out of the tables, also not when they are disposed, so a
// source is named through the object system (which knows only live objects)
// rather than read.
//
//===----------------------------------------------------------------------===//

#include "../Runtime/NotificationsInternal.h"

#include "vorn/CmdError.h"
#include "vorn/Event.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/EventRegistry.h"
#include "vorn/Support/NewObjectSystem.h"
#include "vorn/Support/OutStream.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vorn {

using NamedArgs = std::map<std::string, vorn_CmdArg>;
using PositionalArgs = std::vector<vorn_CmdArg>;

static void printEvent(OutStream &out, const event::EventKey &key, int64_t id,
                       const vorn_Event *ev) {
  const char *owner = vorn_nameForObject(key.Obj);
  out << key.Name << " : " << (owner ? owner : "") << " : " << (long long)id
      << " :";
  if (ev) {
    if (ev->TimeSource)
      out << " scheduled(" << (long long)ev->Steps << " steps, "
          << (long long)ev->Cycles << " cycles)";
    out << " triggered(" << (unsigned long long)ev->TriggerCount << " times)";
    if (ev->Flags & voEF_RealTime)
      out << " real-time";
    // The period is kept in cycles; the listing has always called it steps.
    if (ev->Flags & voEF_Cyclic)
      out << " cyclic(" << (long long)ev->Period << " steps)";
    if (ev->Flags & voEF_AdHoc)
      out << " ad-hoc";
  }
  out << "\n";
}

static cl::Command
    EventList("event-list", {},
              [](cl::Interpreter *, const NamedArgs &, const PositionalArgs &) {
                OutStream &out = outs();
                out << "List of Registered Events and Sources\n"
                    << "-------------------------------------\n";
                event::Events &registry = *event::events;
                std::lock_guard<std::recursive_mutex> guard(registry.Mutex);
                for (const auto &entry : registry.eventMap)
                  printEvent(out, entry.first, entry.second,
                             registry.lookup(entry.second));
                return 0;
              },
              "List all events, sources and event ids", {}, {});

static cl::Command NotificationList(
    "notification-list", {},
    [](cl::Interpreter *interp, const NamedArgs &, const PositionalArgs &) {
      // Collected first, so that nothing is printed when the walk fails.
      std::vector<std::pair<std::string, std::string>> lines;
      bool walked = notifications::forEachPublishedNotification(
          [&lines](const std::string &name, vorn_Object *source) {
            const char *sourceName =
                source ? getObjSys().getNameForObject(source) : nullptr;
            lines.emplace_back(name, sourceName ? sourceName : "<global>");
          });
      if (!walked)
        return vorn_raiseCmdError(interp,
                                  "The notification tables cannot be listed");

      OutStream &out = outs();
      out << "List of Registered Notifications and Emitters\n"
          << "---------------------------------------------";
      // A flag rather than an empty previous name: "" is a name too.
      bool first = true;
      std::string previous;
      for (const auto &line : lines) {
        if (first || line.first != previous)
          out << "\n" << line.first << " : " << line.second;
        else
          out << ", " << line.second;
        previous = line.first;
        first = false;
      }
      out << "\n";
      return 0;
    },
    "List all notifications", {}, {});

} // namespace vorn
