//===- Request.h - Parameter and return values of one call ------*- C++ -*-===//

#ifndef VORN_SMPRUNTIME_REQUEST_H
#define VORN_SMPRUNTIME_REQUEST_H

#include "Smp/Export.h"
#include "Smp/IOperation.h"
#include "Smp/IRequest.h"

#include <vector>

namespace vorn {
namespace smp {

/// Indices outside the held values are ignored by the setter and read as an
/// empty value by the getter.
class SMP_EXPORT Request : public Smp::IRequest {
public:
  explicit Request(Smp::IOperation *operation);
  Request(Smp::IOperation *operation,
          const std::vector<Smp::AnySimple> &values);
  ~Request() override;

  Smp::String8 GetOperationName() const override;
  Smp::Int32 GetParameterCount() const override;
  Smp::Int32 GetParameterIndex(Smp::String8 parameterName) const override;
  void SetParameterValue(Smp::Int32 index, Smp::AnySimple value) override;
  Smp::AnySimple GetParameterValue(Smp::Int32 index) const override;
  void SetReturnValue(Smp::AnySimple value) override;
  Smp::AnySimple GetReturnValue() const override;

  Smp::IOperation *operation;
  std::vector<Smp::AnySimple> parameterValues;
  Smp::AnySimple returnValue;
};

} // namespace smp
} // namespace vorn

#endif
