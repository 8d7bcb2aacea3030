//===- DelaySlot.h - How a delayed transfer treats its delay slot -*- C++
//-*-===//
//
// A delayed transfer's next instruction runs before the transfer takes
// effect unless the annul bit cancels it: always for ba,a and bn,a, and
// on the not-taken path only for the annulling conditional branches.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_BINARYTRANSLATION_DELAYSLOT_H
#define VORN_TARGET_SPARC_BINARYTRANSLATION_DELAYSLOT_H

#include "Target/Sparc/BinaryTranslation/InstructionInfo.h"

#include <cstdint>

namespace emugen {

enum DelaySlotType : uint32_t {
  DelaySlotExecuted = 0, ///< the delay slot always runs
  DelaySlotIfTaken = 1,  ///< it runs only when the branch is taken
  DelaySlotAnnulled = 3, ///< it never runs
};

/// The delay-slot type of a transfer with these InstructionInfo flags.
constexpr uint32_t delaySlotType(uint32_t flags) {
  if ((flags & (II_Branch | II_Annul)) != (II_Branch | II_Annul))
    return DelaySlotExecuted;
  if (flags & (II_Always | II_Never))
    return DelaySlotAnnulled;
  return DelaySlotIfTaken;
}

} // namespace emugen

#endif
