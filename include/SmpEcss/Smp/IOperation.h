//===- IOperation.h - A published operation and its parameters --*- C++ -*-===//

#ifndef SMPECSS_SMP_IOPERATION_H
#define SMPECSS_SMP_IOPERATION_H

#include "Smp/Export.h"
#include "Smp/ICollection.h"

namespace Smp {

// Describes operations that can be called without knowing their C++ signature. The parameters are
// listed with their directions, and a call runs through a request: CreateRequest, set the values
// on it, Invoke, read the return value, then DeleteRequest.
class SMP_EXPORT IParameter : public virtual IObject {
public:
  virtual ParameterDirectionKind GetDirection() const = 0;
};

typedef ICollection<IParameter> ParameterCollection;

class IRequest;

class SMP_EXPORT IOperation : public virtual IObject {
public:
  virtual const ParameterCollection *GetParameters() const = 0;
  virtual IParameter *GetParameter(String8 name) const = 0;
  virtual ViewKind GetView() const = 0;
  virtual IRequest *CreateRequest() = 0;
  virtual void Invoke(IRequest *request) = 0;
  virtual void DeleteRequest(IRequest *request) = 0;
};

typedef ICollection<IOperation> OperationCollection;

} // namespace Smp

#endif
