//===- SpwLinkStateMachine.cpp - The SpaceWire link-state machine ---------===//
//
// "Down" is a missing partner or a disabled link; "start" is an explicit
// link start, or auto-start once the other side has started. ErrorWait is
// never entered here; it is only left when a caller has set it.
//
//===----------------------------------------------------------------------===//

#include "vorn/SpwLinkStateMachine.h"

namespace {

bool startedOrLater(vorn_SpwLinkState s) {
  return s == voSLS_Started || s == voSLS_Connecting || s == voSLS_Run;
}

bool connectingOrRun(vorn_SpwLinkState s) {
  return s == voSLS_Connecting || s == voSLS_Run;
}

vorn_SpwLinkState next(vorn_SpwLinkState s, bool autoStart, bool linkStart,
                       bool linkDisabled, uint8_t connected,
                       vorn_SpwLinkState other) {
  bool down = connected == 0 || linkDisabled;
  switch (s) {
  case voSLS_ErrorReset:
    return connected == 1 && !linkDisabled ? voSLS_Ready : s;
  case voSLS_ErrorWait:
    return connected != 0 && !linkDisabled ? voSLS_Ready : s;
  case voSLS_Ready:
    if (down)
      return voSLS_ErrorReset;
    return linkStart || (autoStart && startedOrLater(other)) ? voSLS_Started
                                                             : s;
  case voSLS_Started:
    if (down)
      return voSLS_ErrorReset;
    return startedOrLater(other) ? voSLS_Connecting : s;
  case voSLS_Connecting:
  case voSLS_Run:
    if (down)
      return voSLS_ErrorReset;
    if (connectingOrRun(other))
      return voSLS_Run;
    return linkStart || (autoStart && other == voSLS_Started) ? voSLS_Started
                                                              : voSLS_Ready;
  }
  return s;
}

} // namespace

extern "C" {

void vorn_spwLsmInit(vorn_SpwLinkState *state) { *state = voSLS_ErrorReset; }

int vorn_spwLsmUpdate(vorn_SpwLinkState *state, uint8_t autoStart,
                      uint8_t linkStart, uint8_t linkDisabled,
                      uint8_t connected, vorn_SpwLinkState otherSide) {
  vorn_SpwLinkState old = *state;
  vorn_SpwLinkState updated = next(old, autoStart != 0, linkStart != 0,
                                   linkDisabled != 0, connected, otherSide);
  *state = updated;
  return updated != old;
}

const char *vorn_spwLinkStateToStr(vorn_SpwLinkState state) {
  static const char *const Names[] = {"ErrorReset(0)", "ErrorWait(1)",
                                      "Ready(2)",      "Started(3)",
                                      "Connecting(4)", "Run(5)"};
  unsigned low = unsigned(state) & 0xFFu;
  if (low < sizeof Names / sizeof Names[0])
    return Names[low];
  return "UNKNOWN: Link state should not be set with this value";
}

} // extern "C"
