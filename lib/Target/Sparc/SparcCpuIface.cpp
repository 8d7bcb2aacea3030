//===- SparcCpuIface.cpp - The "CpuIface" table of a SPARC processor ------===//

#include "Target/Sparc/SparcCpuIface.h"

#include "Target/Common/CpuOperations.h"
#include "Target/Sparc/SparcAtc.h"
#include "Target/Sparc/SparcLifecycle.h"
#include "Target/Sparc/SparcMemoryHandlers.h"
#include "Target/Sparc/SparcPagePurge.h"
#include "Target/Sparc/SparcRegisterAccess.h"
#include "Target/Sparc/SparcTraps.h"

namespace vorn {
namespace sparc {

namespace {

// Builds the processor core's slot table and hands out one shared instance of it. The struct
// starts zeroed, then takes the common slots, the register slots and last the SPARC functions
// assigned here, so for a slot set twice the later assignment wins. A slot that none of these
// steps sets stays null.
vorn_CpuIface makeCpuIface() {
  vorn_CpuIface i{};
  cpu::fillCommonSlots(i);
  fillRegisterSlots(i);
  i.reset = reset;
  i.raiseTrap = raiseTrap;
  i.invalidateAtc = invalidateAtc;
  i.translateAddress = translateAddress;
  i.enableTrapEvents = enableTrapEvents;
  i.disableTrapEvents = disableTrapEvents;
  i.enableErrorModeEvents = enableErrorModeEvents;
  i.disableErrorModeEvents = disableErrorModeEvents;
  i.raiseTrapNoJmp = raiseTrapNoJmp;
  i.enableModeSwitchEvents = enableModeSwitchEvents;
  i.disableModeSwitchEvents = disableModeSwitchEvents;
  i.purgeDirtyPages = purgeDirtyPages;
  i.invalidateFetchAtc = invalidateFetchAtc;
  i.translateAddressWithRoot = translateAddressWithRoot;
  i.translateIRAddress = translateIRAddress;
  return i;
}

} // namespace

vorn_CpuIface &cpuIface() {
  // Built on the first call; later callers get the same object, so a slot written through the
  // reference changes for all users of the table.
  static vorn_CpuIface iface = makeCpuIface();
  return iface;
}

} // namespace sparc
} // namespace vorn
