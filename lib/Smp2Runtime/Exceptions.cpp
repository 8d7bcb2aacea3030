//===- Exceptions.cpp - Exceptions of the SMP2 interfaces -----------------===//
//
// Each description is formatted once, into a buffer sized to fit it.
//
//===----------------------------------------------------------------------===//

#include "Smp/IDynamicSimulator.h"
#include "Smp/IRequest.h"
#include "Smp/Publication/ITypeRegistry.h"

#include <cstdarg>
#include <cstdio>

namespace Smp {

// Formats in two passes, one to measure and one to write. The caller owns the returned new[]
// buffer; Exception frees it in its destructor.
static char *formatDescription(const char *format, va_list args) {
  va_list again;
  // The measuring pass uses up args, so the writing pass needs a list of its own. This copy is
  // ended here, while args is ended by the caller.
  va_copy(again, args);
  int length = std::vsnprintf(nullptr, 0, format, args);
  if (length < 0)
    length = 0;
  // One extra byte holds the terminator: DuplicateName for "A" measures 42 characters and
  // allocates 43.
  char *text = new char[size_t(length) + 1];
  std::vsnprintf(text, size_t(length) + 1, format, again);
  va_end(again);
  return text;
}

static char *copyDescription(const char *text) {
  size_t length = std::strlen(text);
  char *copy = new char[length + 1];
  std::memcpy(copy, text, length + 1);
  return copy;
}

// Only the description is allocated. The name pointer is stored as given, so it must outlive the
// exception and its copies; the constructors below pass string literals.
Exception::Exception(const char *name, const char *format, ...)
    : name(name) {
  va_list args;
  va_start(args, format);
  description = formatDescription(format, args);
  va_end(args);
}

// Each copy gets its own description buffer because every destructor deletes one; a shared pointer
// would be freed twice when a thrown exception is copied.
Exception::Exception(const Exception &other)
    : IObject(other), std::exception(other), name(other.name),
      description(copyDescription(other.description)) {}

Exception::~Exception() noexcept { delete[] description; }

const char *Exception::what() const noexcept { return description; }

String8 Exception::GetName() const { return const_cast<char *>(name); }

// The pointer refers to the exception's own buffer and is valid only as long as the exception
// lives.
String8 Exception::GetDescription() const { return description; }

// A null name becomes an empty string, since a null argument for %s is undefined.
DuplicateName::DuplicateName(const char *duplicateName)
    : Exception("DuplicateName", "Name '%s' is already used by another object",
                duplicateName ? duplicateName : ""),
      duplicate(duplicateName ? duplicateName : "") {}

// Tells a missing object from a nameless one: Container::AddComponent given null reports "Object
// 'NULL' is not of valid type.", while an object without a name shows empty quotes.
static const char *objectName(IObject *object) {
  if (!object)
    return "NULL";
  const char *name = object->GetName();
  return name ? name : "";
}

InvalidObjectType::InvalidObjectType(IObject *object)
    : Exception("InvalidObjectType", "Object '%s' is not of valid type.",
                objectName(object)),
      invalidObject(object) {}

// The refused factory comes first and the one already holding the Uuid second, in the arguments as
// in the message.
IDynamicSimulator::DuplicateUuid::DuplicateUuid(
    const char *newFactoryName, const char *registeredFactoryName)
    : Exception("DuplicateUuid", "Uuid of factory '%s' already used by '%s'",
                newFactoryName ? newFactoryName : "",
                registeredFactoryName ? registeredFactoryName : ""),
      newName(newFactoryName ? newFactoryName : ""),
      oldName(registeredFactoryName ? registeredFactoryName : "") {}

IRequest::InvalidParameterIndex::InvalidParameterIndex(
    const char *operationName, Int32 index)
    : Exception("InvalidParameterIndex",
                "Invalid parameter index %d for operation '%s'", index,
                operationName ? operationName : ""),
      operation(operationName ? operationName : ""), index(index) {}

IRequest::VoidOperation::VoidOperation(const char *operationName)
    : Exception("VoidOperation", "Operation '%s' is a void operation",
                operationName ? operationName : ""),
      operation(operationName ? operationName : "") {}

namespace Publication {

// The existing type's name is read while the message is built, so that type must be alive here; a
// null type prints as an empty name.
AlreadyRegistered::AlreadyRegistered(const char *newTypeName,
                                     IType *existingType)
    : Exception("AlreadyRegistered",
                "Type '%s' uses Uuid that has been used by Type '%s' already",
                newTypeName ? newTypeName : "",
                existingType ? existingType->GetName() : ""),
      newName(newTypeName ? newTypeName : ""), existing(existingType) {}

// The first two bytes of Data4 form the fourth group and the other six the last. Fields are
// zero-padded, so a Data1 of 0x1A prints as 0000001A. The casts match the unsigned argument that
// %X expects.
NotRegistered::NotRegistered(const Uuid &uuid)
    : Exception("NotRegistered",
                "Type with Uuid = "
                "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X} has not "
                "been registered",
                uuid.Data1, unsigned(uuid.Data2), unsigned(uuid.Data3),
                unsigned(uuid.Data4[0]), unsigned(uuid.Data4[1]),
                unsigned(uuid.Data4[2]), unsigned(uuid.Data4[3]),
                unsigned(uuid.Data4[4]), unsigned(uuid.Data4[5]),
                unsigned(uuid.Data4[6]), unsigned(uuid.Data4[7])),
      uuid(uuid) {}

} // namespace Publication
} // namespace Smp
