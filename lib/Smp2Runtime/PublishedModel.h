//===- PublishedModel.h - Publication receiver of one model -----*- C++ -*-===//
//
// A model publishes its fields, operations and properties here. Fields go
// into the published field table with the run-time type of their SMP2
// type; everything that later reads or writes model state by name goes
// through this table. Reads and writes are element-wise: an element
// number, a byte offset added to the field's address and, for reads, a
// run-time type that overrides the field's own. No access reaches outside
// the field's run-time type.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMP2RUNTIME_PUBLISHEDMODEL_H
#define VORN_SMP2RUNTIME_PUBLISHEDMODEL_H

#include "Smp2Runtime/PublishedObject.h"
#include "Smp2Runtime/PublishedOperation.h"

#include "Smp/IPublication.h"

#include <memory>
#include <unordered_map>

namespace vorn {
namespace smp2 {

class SMP2_API PublishedModel : public Smp::IPublication {
public:
  using OperationMap =
      std::unordered_map<std::string, std::shared_ptr<PublishedOperation>>;
  using PropertyMap =
      std::unordered_map<std::string, std::shared_ptr<PublishedProperty>>;

  explicit PublishedModel(Smp::Publication::ITypeRegistry *typeRegistry);
  ~PublishedModel() override;

  Smp::Publication::ITypeRegistry *GetTypeRegistry() const override;

#define SMP2_PUBLISH_FIELD(T)                                                  \
  void PublishField(Smp::String8 name, Smp::String8 description, T *address,  \
                    Smp::ViewKind view, Smp::Bool state, Smp::Bool input,     \
                    Smp::Bool output) override;
  SMP2_PUBLISH_FIELD(Smp::Char8)
  SMP2_PUBLISH_FIELD(Smp::Bool)
  SMP2_PUBLISH_FIELD(Smp::Int8)
  SMP2_PUBLISH_FIELD(Smp::Int16)
  SMP2_PUBLISH_FIELD(Smp::Int32)
  SMP2_PUBLISH_FIELD(Smp::Int64)
  SMP2_PUBLISH_FIELD(Smp::UInt8)
  SMP2_PUBLISH_FIELD(Smp::UInt16)
  SMP2_PUBLISH_FIELD(Smp::UInt32)
  SMP2_PUBLISH_FIELD(Smp::UInt64)
  SMP2_PUBLISH_FIELD(Smp::Float32)
  SMP2_PUBLISH_FIELD(Smp::Float64)
#undef SMP2_PUBLISH_FIELD

  /// Throws Smp::Publication::NotRegistered for an unknown Uuid.
  void PublishField(Smp::String8 name, Smp::String8 description,
                    void *address, const Smp::Uuid typeUuid,
                    Smp::ViewKind view, Smp::Bool state, Smp::Bool input,
                    Smp::Bool output) override;
  void PublishArray(Smp::String8 name, Smp::String8 description,
                    Smp::Int64 count, void *address, Smp::SimpleTypeKind type,
                    Smp::ViewKind view, Smp::Bool state, Smp::Bool input,
                    Smp::Bool output) override;
  Smp::IPublication *PublishArray(Smp::String8 name,
                                  Smp::String8 description) override;
  Smp::IPublication *PublishStructure(Smp::String8 name,
                                      Smp::String8 description) override;
  Smp::Publication::IPublishOperation *
  PublishOperation(Smp::String8 name, Smp::String8 description,
                   const Smp::Uuid returnTypeUuid) override;
  void PublishProperty(Smp::String8 name, Smp::String8 description,
                       const Smp::Uuid typeUuid,
                       Smp::AccessKind accessKind) override;
  Smp::AnySimple GetFieldValue(Smp::String8 fullName) override;
  void SetFieldValue(Smp::String8 fullName,
                     const Smp::AnySimple &value) override;
  void GetArrayValue(Smp::String8 fullName, Smp::AnySimple *values,
                     Smp::Int32 count) override;
  void SetArrayValue(Smp::String8 fullName, const Smp::AnySimple *values,
                     Smp::Int32 count) override;
  Smp::IRequest *CreateRequest(Smp::String8 operationName) override;
  void DeleteRequest(Smp::IRequest *request) override;

  Smp::IRequest *CreateRequest(const char *operationName,
                               Smp::SimpleTypeKind returnKind);

  /// Element \p index of the field at \p offset bytes, read as \p type (the
  /// field's own when null); kind None for an unknown field, a kind without
  /// value or an element outside the field.
  Smp::AnySimple getFieldValue(const char *name, int64_t index,
                               int64_t offset, const ::vorn::Type *type);
  /// Writes \p value at element \p index by the width of its kind; an
  /// unknown field, or an element that the field's run-time type does not
  /// hold, is reported on the console and nothing is written.
  void setFieldValue(const char *name, int64_t index,
                     const Smp::AnySimple &value, int64_t offset);
  void *getFieldPtr(const char *name) const;
  Smp::SimpleTypeKind getFieldType(const char *name) const;
  bimap<std::string, void *> getPublishedFields() const {
    return object.Fields;
  }
  std::map<void *, const ::vorn::Type *> getPublishedFieldsType() const {
    return object.getFieldsTypeMap();
  }
  OperationMap getPublishedOperations() const { return operations; }
  PropertyMap getPublishedProperties() const { return properties; }
  /// The operation of that name, or null.
  PublishedOperation *findOperation(const char *name) const;
  const Object &getObject() const { return object; }
  /// The run-time type recorded for \p address, or null.
  const ::vorn::Type *fieldTypeAt(void *address) const;

private:
  void publishSimple(const char *name, void *address, Smp::SimpleTypeKind kind);

  // Destroyed last to first: properties, operations, then the table.
  Object object;
  Smp::Publication::ITypeRegistry *typeRegistry;
  OperationMap operations;
  PropertyMap properties;
};

} // namespace smp2
} // namespace vorn

#endif
