//===- IRequest.h - Dynamic call of a published operation --------*- C++ -*-===//

#ifndef SMP2_SMP_IREQUEST_H
#define SMP2_SMP_IREQUEST_H

#include "Smp/Exception.h"

namespace Smp {

class SMP2_API IRequest {
public:
  class SMP2_API InvalidParameterIndex : public Exception {
  public:
    InvalidParameterIndex(const char *operationName, Int32 index);
    Int32 getIndex() const { return index; }

  private:
    std::string operation;
    Int32 index;
  };

  class SMP2_API VoidOperation : public Exception {
  public:
    explicit VoidOperation(const char *operationName);

  private:
    std::string operation;
  };

  virtual ~IRequest() {}
  virtual String8 GetOperationName() const = 0;
  virtual Int32 GetParameterCount() const = 0;
  /// The position of the first parameter of that name, or -1.
  virtual Int32 GetParameterIndex(String8 parameterName) const = 0;
  virtual void SetParameterValue(Int32 index, AnySimple value) = 0;
  virtual AnySimple GetParameterValue(Int32 index) const = 0;
  virtual void SetReturnValue(AnySimple value) = 0;
  virtual AnySimple GetReturnValue() const = 0;
};

} // namespace Smp

#endif
