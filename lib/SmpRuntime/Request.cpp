//===- Request.cpp - Parameter and return values of one call --------------===//

#include "Request.h"

#include <cstring>

namespace vorn {
namespace smp {

Request::Request(Smp::IOperation *operation) : operation(operation) {}

Request::Request(Smp::IOperation *operation,
                 const std::vector<Smp::AnySimple> &values)
    : operation(operation), parameterValues(values) {}

Request::~Request() = default;

Smp::String8 Request::GetOperationName() const {
  return operation ? operation->GetName() : "";
}

Smp::Int32 Request::GetParameterCount() const {
  return Smp::Int32(parameterValues.size());
}

Smp::Int32 Request::GetParameterIndex(Smp::String8 parameterName) const {
  if (!operation || !parameterName)
    return -1;
  const Smp::ParameterCollection *parameters = operation->GetParameters();
  if (!parameters)
    return -1;
  size_t length = std::strlen(parameterName);
  Smp::Int32 index = 0;
  for (auto it = parameters->begin(); it != parameters->end(); ++it, ++index) {
    const char *name = (*it)->GetName();
    if (name && std::strlen(name) == length &&
        std::memcmp(name, parameterName, length) == 0)
      return index;
  }
  return -1;
}

void Request::SetParameterValue(Smp::Int32 index, Smp::AnySimple value) {
  if (index >= 0 && size_t(index) < parameterValues.size())
    parameterValues[size_t(index)] = value;
}

Smp::AnySimple Request::GetParameterValue(Smp::Int32 index) const {
  if (index >= 0 && size_t(index) < parameterValues.size())
    return parameterValues[size_t(index)];
  return Smp::AnySimple();
}

void Request::SetReturnValue(Smp::AnySimple value) { returnValue = value; }

Smp::AnySimple Request::GetReturnValue() const { return returnValue; }

} // namespace smp
} // namespace vorn
