//===- PlaceholderAccess.cpp - Accesses of a device that models nothing ---===//

#include "PlaceholderAccess.h"

#include "vorn/Logging.h"

namespace vorn {
namespace device {

// Serves bus reads and writes for a device that has registers but no behaviour. Each access warns
// first, then looks the offset up in the device's RegisterMap, so a spec's own handler, or its
// write masks, still apply. The read hands back the slot it found, which lets a caller act on that
// particular register; null tells it that the offset was reserved.
const RegisterSlot *placeholderRead(void *Dev, vorn_MemTransaction *Mt,
                                    const RegisterMap &Map,
                                    const char *Device) {
  vorn_logTargetWarning(Dev,
                        "Reading register in placeholder device. The %s is "
                        "non functional, but allows the injections of "
                        "different values from the user side.",
                        Device);
  const RegisterSlot *slot = Map.find(Mt->Offset);
  if (slot) {
    Mt->Value = RegisterMap::read(Dev, *slot);
  } else {
    vorn_logTargetError(Dev, "Reading reserved register at offset 0x%x",
                        unsigned(Mt->Offset));
    // Set explicitly, so that the reader does not get whatever the transaction held before.
    Mt->Value = 0;
  }
  Mt->Cycles = 0;
  return slot;
}

void placeholderWrite(void *Dev, vorn_MemTransaction *Mt,
                      const RegisterMap &Map, const char *Device) {
  vorn_logTargetWarning(Dev,
                        "Writing register in placeholder device. The %s is "
                        "non functional, but allows the injections of "
                        "different values from the user side, and writes "
                        "are preserved as documented.",
                        Device);
  if (const RegisterSlot *slot = Map.find(Mt->Offset)) {
    // Only the low 32 bits are passed on; 0x1_0000_0005 arrives as 5.
    RegisterMap::write(Dev, *slot, uint32_t(Mt->Value));
  } else {
    vorn_logTargetError(Dev, "Writing reserved register at offset 0x%x",
                        unsigned(Mt->Offset));
    // No register changes here; only the transaction's own value is cleared.
    Mt->Value = 0;
  }
  Mt->Cycles = 0;
}

} // namespace device
} // namespace vorn
