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
  VORN_SMP_PUBLISH_FIELD(Char8)
  VORN_SMP_PUBLISH_FIELD(Bool)
  VORN_SMP_PUBLISH_FIELD(Int8)
  VORN_SMP_PUBLISH_FIELD(Int16)
  VORN_SMP_PUBLISH_FIELD(Int32)
  VORN_SMP_PUBLISH_FIELD(Int64)
  VORN_SMP_PUBLISH_FIELD(UInt8)
  VORN_SMP_PUBLISH_FIELD(UInt16)
  VORN_SMP_PUBLISH_FIELD(UInt32)
  VORN_SMP_PUBLISH_FIELD(UInt64)
  VORN_SMP_PUBLISH_FIELD(Float32)
  VORN_SMP_PUBLISH_FIELD(Float64)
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
