//===- Exception.cpp - Errors of the model interfaces ---------------------===//

#include "Smp/Exception.h"

namespace Smp {

Exception::Exception(const char *name, const char *description,
                     const char *message)
    : name(name), description(description), message(message) {}

Exception::~Exception() noexcept = default;

const char *Exception::what() const noexcept { return message.c_str(); }
String8 Exception::GetName() const { return name.c_str(); }
String8 Exception::GetDescription() const { return description.c_str(); }
String8 Exception::GetMessage() const { return message.c_str(); }

InvalidAnyType::InvalidAnyType(const char *reason)
    : Exception("InvalidAnyType",
                "A value of a simple type cannot take or give that type",
                reason) {}

InvalidAnyType::~InvalidAnyType() noexcept = default;

} // namespace Smp
