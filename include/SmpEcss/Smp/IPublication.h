//===- IPublication.h - What a component publishes of itself ----*- C++ -*-===//

#ifndef SMPECSS_SMP_IPUBLICATION_H
#define SMPECSS_SMP_IPUBLICATION_H

#include "Smp/Export.h"
#include "Smp/IField.h"
#include "Smp/IOperation.h"
#include "Smp/IProperty.h"
#include "Smp/IRequest.h"
#include "Smp/Publication/ITypeRegistry.h"

namespace Smp {

namespace Publication {
// Takes in what a component declares about itself, such as fields bound to memory addresses,
// operations and properties, and gives it back as collections or by name. Simple fields use the
// overloads made by the macro, other types name themselves by Uuid. Arrays and structures can also
// be built up through a nested IPublication.
class IPublishOperation;
} // namespace Publication

// Default arguments come from the static type of the call, so an override with other defaults acts
// differently when called through this interface. Overriding one PublishField also hides the
// inherited overloads in that class unless a using declaration brings them back.
class SMP_EXPORT IPublication {
public:
  virtual ~IPublication() = default;
  virtual Publication::ITypeRegistry *GetTypeRegistry() const = 0;

// The pointer's type selects the overload, so no kind is passed: an Int32 * picks the one expanded
// for Int32.
#define SMP_PUBLISH_FIELD(T)                                                   \
  virtual void PublishField(String8 name, String8 description, T *address,     \
                            ViewKind view = ViewKind::VK_All,                  \
                            Bool state = true, Bool input = false,             \
                            Bool output = false) = 0;
  // Duration and DateTime are the same C++ type as Int64, so a line for either would declare one
  // function twice. A pointer to them picks the Int64 overload, and the address alone does not
  // tell the three apart.
  SMP_PUBLISH_FIELD(Char8)
  SMP_PUBLISH_FIELD(Bool)
  SMP_PUBLISH_FIELD(Int8)
  SMP_PUBLISH_FIELD(Int16)
  SMP_PUBLISH_FIELD(Int32)
  SMP_PUBLISH_FIELD(Int64)
  SMP_PUBLISH_FIELD(UInt8)
  SMP_PUBLISH_FIELD(UInt16)
  SMP_PUBLISH_FIELD(UInt32)
  SMP_PUBLISH_FIELD(UInt64)
  SMP_PUBLISH_FIELD(Float32)
  SMP_PUBLISH_FIELD(Float64)
#undef SMP_PUBLISH_FIELD

  virtual void PublishField(String8 name, String8 description, void *address,
                            Uuid typeUuid, ViewKind view = ViewKind::VK_All,
                            Bool state = true, Bool input = false,
                            Bool output = false) = 0;
  virtual void PublishField(IField *field) = 0;
  // A void pointer carries no element type, so count and type must match the memory at address.
  virtual void PublishArray(String8 name, String8 description, Int64 count,
                            void *address, PrimitiveTypeKind type,
                            ViewKind view = ViewKind::VK_All, Bool state = true,
                            Bool input = false, Bool output = false) = 0;
  // Takes neither address nor count; the elements are published through the returned object.
  virtual IPublication *PublishArray(String8 name, String8 description,
                                     ViewKind view = ViewKind::VK_All,
                                     Bool state = true) = 0;
  virtual IPublication *PublishStructure(String8 name, String8 description,
                                         ViewKind view = ViewKind::VK_All,
                                         Bool state = true) = 0;
  virtual Publication::IPublishOperation *
  PublishOperation(String8 name, String8 description,
                   ViewKind view = ViewKind::VK_All) = 0;
  virtual void PublishProperty(String8 name, String8 description, Uuid typeUuid,
                               AccessKind accessKind,
                               ViewKind view = ViewKind::VK_All) = 0;
  virtual IField *GetField(String8 fullName) const = 0;
  virtual const FieldCollection *GetFields() const = 0;
  virtual const PropertyCollection *GetProperties() const = 0;
  virtual const OperationCollection *GetOperations() const = 0;
  virtual IRequest *CreateRequest(String8 operationName) = 0;
  virtual void DeleteRequest(IRequest *request) = 0;
  virtual void Unpublish() = 0;
};

} // namespace Smp

#endif
