/*===- SpwLinkStateMachine.h - The SpaceWire link-state machine ---*- C -*-===*\
|*                                                                            *|
|* The state every SpaceWire port keeps for its link, in a reduced form      *|
|* without timers or character-level events: states advance as soon as the  *|
|* port's inputs and the state of the port at the other end allow. The     *|
|* caller keeps the state, updates it whenever an input or the other side    *|
|* may have changed, and tells the other side when it changed.              *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_SPWLINKSTATEMACHINE_H
#define VORN_SPWLINKSTATEMACHINE_H

#include "vorn/Compiler.h"
#include "vorn/SpwPacket.h"

#include <stdint.h>

VORN_EXTERN_C_BEGIN

/* Sets the state to ErrorReset. */
VORN_API void vorn_spwLsmInit(vorn_SpwLinkState *State);
/* One transition; 1 when the state changed. A state outside the
   enumeration is left as it is. */
VORN_API int vorn_spwLsmUpdate(vorn_SpwLinkState *State, uint8_t AutoStart,
                               uint8_t LinkStart, uint8_t LinkDisabled,
                               uint8_t Connected, vorn_SpwLinkState OtherSide);
/* "Ready(2)" and so on; a text saying the value is unknown otherwise. */
VORN_API const char *vorn_spwLinkStateToStr(vorn_SpwLinkState State);

VORN_EXTERN_C_END

#endif
