//===- PublishedObject.cpp - A model's publication into the field table ---===//

#include "PublishedObject.h"

#include "Types.h"

#include "Smp/Uuids.h"

namespace vorn {
namespace smp {

PublishedObject::PublishedObject(Smp::Publication::ITypeRegistry *typeRegistry,
                                 const char *name)
    : vorn::Object(name ? name : ""), typeRegistry(typeRegistry) {}

PublishedObject::~PublishedObject() = default;

Smp::Publication::ITypeRegistry *PublishedObject::GetTypeRegistry() const {
  return typeRegistry;
}

#define VORN_SMP_PUBLISH_FIELD(T)                                              \
  void PublishedObject::PublishField(                                          \
      Smp::String8 name, Smp::String8 description, Smp::T *address,            \
      Smp::ViewKind view, Smp::Bool state, Smp::Bool input,                    \
      Smp::Bool output) {                                                      \
    PublishField(name, description, static_cast<void *>(address),              \
                 Smp::Uuids::Uuid_##T, view, state, input, output);            \
  }
VORN_SMP_FIELD_TYPES(VORN_SMP_PUBLISH_FIELD)
#undef VORN_SMP_PUBLISH_FIELD

void PublishedObject::PublishField(Smp::String8 name, Smp::String8,
                                   void *address, Smp::Uuid typeUuid,
                                   Smp::ViewKind, Smp::Bool, Smp::Bool,
                                   Smp::Bool) {
  const Smp::Publication::IType *type =
      GetTypeRegistry() ? GetTypeRegistry()->GetType(typeUuid) : nullptr;
  const vorn::Type *native = getNativeBaseType(type);
  if (!native || !name)
    return;
  addField(name, address, native);
}

void PublishedObject::PublishField(Smp::IField *) {}

void PublishedObject::PublishArray(Smp::String8, Smp::String8, Smp::Int64,
                                   void *, Smp::PrimitiveTypeKind,
                                   Smp::ViewKind, Smp::Bool, Smp::Bool,
                                   Smp::Bool) {}

Smp::IPublication *PublishedObject::PublishArray(Smp::String8, Smp::String8,
                                                 Smp::ViewKind, Smp::Bool) {
  return nullptr;
}

Smp::IPublication *PublishedObject::PublishStructure(Smp::String8, Smp::String8,
                                                     Smp::ViewKind, Smp::Bool) {
  return nullptr;
}

Smp::Publication::IPublishOperation *
PublishedObject::PublishOperation(Smp::String8, Smp::String8, Smp::ViewKind) {
  return nullptr;
}

void PublishedObject::PublishProperty(Smp::String8, Smp::String8, Smp::Uuid,
                                      Smp::AccessKind, Smp::ViewKind) {}

Smp::IField *PublishedObject::GetField(Smp::String8) const { return nullptr; }

const Smp::FieldCollection *PublishedObject::GetFields() const {
  return &fieldCollection;
}

const Smp::PropertyCollection *PublishedObject::GetProperties() const {
  return &propertyCollection;
}

const Smp::OperationCollection *PublishedObject::GetOperations() const {
  return &operationCollection;
}

Smp::IRequest *PublishedObject::CreateRequest(Smp::String8) { return nullptr; }

void PublishedObject::DeleteRequest(Smp::IRequest *) {}

void PublishedObject::Unpublish() {}

} // namespace smp
} // namespace vorn
