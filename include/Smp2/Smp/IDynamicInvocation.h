//===- IDynamicInvocation.h - Component callable by request ------*- C++ -*-===//

#ifndef SMP2_SMP_IDYNAMICINVOCATION_H
#define SMP2_SMP_IDYNAMICINVOCATION_H

#include "Smp/IComponent.h"
#include "Smp/IRequest.h"

namespace Smp {

// Calls an operation by its name: CreateRequest yields an IRequest that carries parameters into
// Invoke and the return value out, and DeleteRequest takes it back.
class SMP2_API IDynamicInvocation : public virtual IComponent {
public:
  virtual IRequest *CreateRequest(String8 operationName) = 0;
  virtual void Invoke(IRequest *request) = 0;
  virtual void DeleteRequest(IRequest *request) = 0;
};

} // namespace Smp

#endif
