//===- Request.cpp - Requests and parameters of dynamic calls -------------===//

#include "Smp2Runtime/Request.h"

#include <cstring>
#include <stdexcept>

namespace Smp {

Parameter::Parameter(const char *name, SimpleTypeKind kind)
    : value(kind) {
  // Throwing here keeps a nameless parameter out of a request: AddParameter builds the object
  // before appending it, so its list is unchanged.
  if (!name || !*name)
    throw std::invalid_argument("a parameter needs a name");
  this->name = name;
}

Parameter::~Parameter() = default;

// hasName keeps a null name apart from an empty one, because operationName holds "" for both.
Request::Request(const char *name, SimpleTypeKind returnKind)
    : hasName(name != nullptr), operationName(name ? name : ""),
      returnValue(returnKind) {}

Request::~Request() = default;

String8 Request::GetOperationName() const {
  return hasName ? const_cast<char *>(operationName.c_str()) : nullptr;
}

Int32 Request::GetParameterCount() const { return Int32(parameters.size()); }

// Linear search by exact text. Names are not checked for duplicates when added, so the first match
// wins; -1 means not found, and checkIndex refuses that value.
Int32 Request::GetParameterIndex(String8 parameterName) const {
  if (!parameterName)
    return -1;
  for (size_t i = 0; i < parameters.size(); ++i)
    if (std::strcmp(parameters[i]->GetName(), parameterName) == 0)
      return Int32(i);
  return -1;
}

void Request::checkIndex(Int32 index) const {
  // With two parameters, 0 and 1 pass while -1 and 2 throw. The callers cast to size_t only after
  // this check, as a negative index would turn into a huge one.
  if (index < 0 || index >= GetParameterCount())
    throw InvalidParameterIndex(operationName.c_str(), index);
}

void Request::SetParameterValue(Int32 index, AnySimple value) {
  checkIndex(index);
  parameters[size_t(index)]->SetValue(value);
}

AnySimple Request::GetParameterValue(Int32 index) const {
  checkIndex(index);
  return parameters[size_t(index)]->GetValue();
}

void Request::SetReturnValue(AnySimple value) {
  // ST_None in the stored value is the only mark of an operation without a result, so writing and
  // reading test it alike.
  if (returnValue.type == ST_None)
    throw VoidOperation(operationName.c_str());
  returnValue = value;
}

AnySimple Request::GetReturnValue() const {
  if (returnValue.type == ST_None)
    throw VoidOperation(operationName.c_str());
  return returnValue;
}

void Request::AddParameter(const char *name, SimpleTypeKind kind) {
  parameters.push_back(std::make_unique<Parameter>(name, kind));
}

} // namespace Smp
