//===- Exception.h - Exceptions of the SMP2 interfaces -----------*- C++ -*-===//
//
// Every exception has a fixed name and a description formatted when it is
// made, into a buffer it owns; what() and GetDescription() give the
// description.
//
//===----------------------------------------------------------------------===//

#ifndef SMP2_SMP_EXCEPTION_H
#define SMP2_SMP_EXCEPTION_H

#include "Smp/IObject.h"

#include <exception>
#include <string>

namespace Smp {

class SMP2_API Exception : public std::exception, public virtual IObject {
public:
  Exception(const Exception &other);
  Exception &operator=(const Exception &) = delete;
  ~Exception() noexcept override;
  const char *what() const noexcept override;
  String8 GetName() const override;
  String8 GetDescription() const override;

protected:
  /// \p name is a fixed text; \p format and what follows make the
  /// description.
  Exception(const char *name, const char *format, ...);

private:
  const char *name;
  char *description;
};

class SMP2_API DuplicateName : public Exception {
public:
  explicit DuplicateName(const char *duplicateName);
  const char *getDuplicateName() const { return duplicate.c_str(); }

private:
  std::string duplicate;
};

class SMP2_API InvalidObjectType : public Exception {
public:
  explicit InvalidObjectType(IObject *object);
  IObject *getInvalidObject() const { return invalidObject; }

private:
  IObject *invalidObject;
};

} // namespace Smp

#endif
