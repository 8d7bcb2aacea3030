//===- Exception.h - Errors of the interfaces -------------------*- C++ -*-===//

#ifndef SMPECSS_SMP_EXCEPTION_H
#define SMPECSS_SMP_EXCEPTION_H

#include "Smp/Export.h"
#include "Smp/PrimitiveTypes.h"

#include <exception>
#include <string>

namespace Smp {

class SMP_EXPORT Exception : public std::exception {
public:
  Exception(const char *name, const char *description, const char *message);
  ~Exception() noexcept override;

  const char *what() const noexcept override;
  String8 GetName() const;
  String8 GetDescription() const;
  String8 GetMessage() const;

private:
  std::string name;
  std::string description;
  std::string message;
};

/// A value of a simple type refused a conversion; the message says why.
class SMP_EXPORT InvalidAnyType : public Exception {
public:
  explicit InvalidAnyType(const char *reason);
  ~InvalidAnyType() noexcept override;
};

} // namespace Smp

#endif
