//===- Request.h - Requests and parameters of dynamic calls -----*- C++ -*-===//
//
// A request names an operation, holds its parameters in declaration order
// and the return value; a return kind of None marks an operation without
// one. Stored String8 values own their text.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMP2RUNTIME_REQUEST_H
#define VORN_SMP2RUNTIME_REQUEST_H

#include "Smp/IRequest.h"

#include <memory>
#include <string>
#include <vector>

namespace Smp {

class SMP2_API Parameter {
public:
  /// \p name must be given and not empty (std::invalid_argument).
  Parameter(const char *name, SimpleTypeKind kind);
  virtual ~Parameter();
  String8 GetName() const { return const_cast<char *>(name.c_str()); }
  SimpleTypeKind GetType() const { return value.type; }
  AnySimple GetValue() const { return value; }
  void SetValue(const AnySimple &newValue) { value = newValue; }

private:
  std::string name;
  AnySimple value;
};

class SMP2_API Request : public IRequest {
public:
  explicit Request(const char *operationName,
                   SimpleTypeKind returnKind = ST_None);
  ~Request() override;
  String8 GetOperationName() const override;
  Int32 GetParameterCount() const override;
  Int32 GetParameterIndex(String8 parameterName) const override;
  void SetParameterValue(Int32 index, AnySimple value) override;
  AnySimple GetParameterValue(Int32 index) const override;
  void SetReturnValue(AnySimple value) override;
  AnySimple GetReturnValue() const override;
  void AddParameter(const char *name, SimpleTypeKind kind);

private:
  void checkIndex(Int32 index) const;

  bool hasName;
  std::string operationName;
  std::vector<std::unique_ptr<Parameter>> parameters;
  AnySimple returnValue;
};

} // namespace Smp

#endif
