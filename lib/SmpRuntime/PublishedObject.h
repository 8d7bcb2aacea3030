//===- PublishedObject.h - A model's publication into the field table -*- C++
//-*-===//
//
// The receiver of a model's publication: every field of a registered type
// goes into the published field table (this object's base) under its name
// with its address and core type; the first publication of a name stays.
// Arrays, structures, operations and properties publish nothing, and the
// three collections stay empty. A field whose type Uuid is not registered
// is refused with a diagnostic and not entered.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMPRUNTIME_PUBLISHEDOBJECT_H
#define VORN_SMPRUNTIME_PUBLISHEDOBJECT_H

#include "Collection.h"
#include "Smp/Export.h"

#include "Smp/IPublication.h"

#include "Smp2Runtime/PublishedObject.h"

namespace vorn {
namespace smp {

/// The simple types a field may be published with by address alone, each
/// named after its type and its type's Uuid.
#define VORN_SMP_FIELD_TYPES(X)                                                \
  X(Char8)                                                                     \
  X(Bool)                                                                      \
  X(Int8)                                                                      \
  X(Int16)                                                                     \
  X(Int32)                                                                     \
  X(Int64)                                                                     \
  X(UInt8)                                                                     \
  X(UInt16)                                                                    \
  X(UInt32)                                                                    \
  X(UInt64)                                                                    \
  X(Float32)                                                                   \
  X(Float64)

class SMP_EXPORT PublishedObject : public Smp::IPublication,
                                   public vorn::Object {
public:
  /// An empty table named \p name, publishing with the types of
  /// \p typeRegistry.
  PublishedObject(Smp::Publication::ITypeRegistry *typeRegistry,
                  const char *name = "PublishedObject");
  ~PublishedObject() override;

  Smp::Publication::ITypeRegistry *GetTypeRegistry() const override;

#define VORN_SMP_PUBLISH_FIELD(T)                                              \
  void PublishField(Smp::String8 name, Smp::String8 description,               \
                    Smp::T *address, Smp::ViewKind view, Smp::Bool state,      \
                    Smp::Bool input, Smp::Bool output) override;
  VORN_SMP_FIELD_TYPES(VORN_SMP_PUBLISH_FIELD)
#undef VORN_SMP_PUBLISH_FIELD

  void PublishField(Smp::String8 name, Smp::String8 description, void *address,
                    Smp::Uuid typeUuid, Smp::ViewKind view, Smp::Bool state,
                    Smp::Bool input, Smp::Bool output) override;
  void PublishField(Smp::IField *field) override;
  void PublishArray(Smp::String8 name, Smp::String8 description,
                    Smp::Int64 count, void *address,
                    Smp::PrimitiveTypeKind type, Smp::ViewKind view,
                    Smp::Bool state, Smp::Bool input,
                    Smp::Bool output) override;
  Smp::IPublication *PublishArray(Smp::String8 name, Smp::String8 description,
                                  Smp::ViewKind view, Smp::Bool state) override;
  Smp::IPublication *PublishStructure(Smp::String8 name,
                                      Smp::String8 description,
                                      Smp::ViewKind view,
                                      Smp::Bool state) override;
  Smp::Publication::IPublishOperation *
  PublishOperation(Smp::String8 name, Smp::String8 description,
                   Smp::ViewKind view) override;
  void PublishProperty(Smp::String8 name, Smp::String8 description,
                       Smp::Uuid typeUuid, Smp::AccessKind accessKind,
                       Smp::ViewKind view) override;
  Smp::IField *GetField(Smp::String8 fullName) const override;
  const Smp::FieldCollection *GetFields() const override;
  const Smp::PropertyCollection *GetProperties() const override;
  const Smp::OperationCollection *GetOperations() const override;
  Smp::IRequest *CreateRequest(Smp::String8 operationName) override;
  void DeleteRequest(Smp::IRequest *request) override;
  void Unpublish() override;

private:
  Smp::Publication::ITypeRegistry *typeRegistry;
  Collection<Smp::IField> fieldCollection;
  Collection<Smp::IProperty> propertyCollection;
  Collection<Smp::IOperation> operationCollection;
};

} // namespace smp
} // namespace vorn

#endif
