//===- IEntryPoint.h - Model code to call -----------------------*- C++ -*-===//

#ifndef SMPECSS_SMP_IENTRYPOINT_H
#define SMPECSS_SMP_IENTRYPOINT_H

#include "Smp/Export.h"
#include "Smp/IObject.h"

namespace Smp {

class SMP_EXPORT IEntryPoint : public virtual IObject {
public:
  virtual void Execute() const = 0;
};

} // namespace Smp

#endif
