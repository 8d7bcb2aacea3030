//===- IRequest.h - Values of one operation call ----------------*- C++ -*-===//

#ifndef SMPECSS_SMP_IREQUEST_H
#define SMPECSS_SMP_IREQUEST_H

#include "Smp/AnySimple.h"
#include "Smp/Export.h"

namespace Smp {

// Carries the values of one operation call. Parameters are set and read by index, which
// GetParameterIndex finds from a name, while the return value has its own setter and getter.
class SMP_EXPORT IRequest {
public:
  virtual ~IRequest() = default;
  virtual String8 GetOperationName() const = 0;
  virtual Int32 GetParameterCount() const = 0;
  virtual Int32 GetParameterIndex(String8 parameterName) const = 0;
  virtual void SetParameterValue(Int32 index, AnySimple value) = 0;
  virtual AnySimple GetParameterValue(Int32 index) const = 0;
  virtual void SetReturnValue(AnySimple value) = 0;
  virtual AnySimple GetReturnValue() const = 0;
};

} // namespace Smp

#endif
