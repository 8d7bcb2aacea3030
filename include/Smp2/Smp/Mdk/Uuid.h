//===- Uuid.h - Uuid made from its text form ----------------------*- C++ -*-===//

#ifndef SMP2_SMP_MDK_UUID_H
#define SMP2_SMP_MDK_UUID_H

#include "Smp/SimpleTypes.h"

namespace Smp {
namespace Mdk {

class SMP2_API Uuid : public Smp::Uuid {
public:
  /// The null Uuid.
  Uuid();
  /// From the 36-character form 8-4-4-4-12 of hexadecimal digits; a text
  /// that is not one gives the null Uuid.
  explicit Uuid(const char *text);
};

} // namespace Mdk
} // namespace Smp

#endif
