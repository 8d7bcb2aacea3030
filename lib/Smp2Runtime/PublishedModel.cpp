//===- PublishedModel.cpp - Publication receiver of one model -------------===//

#include "Smp2Runtime/PublishedModel.h"

#include "Smp2Runtime/Request.h"
#include "Smp2Runtime/Support/Conversions.h"
#include "Smp2Runtime/TypeRegistry.h"

#include "Smp/Publication/Uuids.h"
#include "vorn/Support/OutStream.h"

namespace vorn {
namespace smp2 {

// The width in bytes of a value of each simple kind; 0 for kinds without a
// value.
static unsigned kindWidth(int kind) {
  static const unsigned widths[16] = {0, 1, 1, 1, 1, 2, 2, 4,
                                      4, 8, 8, 4, 8, 8, 8, 8};
  return kind >= 0 && kind < 16 ? widths[kind] : 0;
}

// Whether an access of \p width bytes at element \p index and byte
// \p offset stays inside a field of run-time type \p type: without an
// offset the element must be one that the type holds and no wider than
// its elements; with one the access must end inside the type.
static bool insideField(const ::vorn::Type *type, int64_t index,
                        int64_t offset, unsigned width) {
  if (!type || index < 0 || offset < 0)
    return false;
  uint64_t size = type->getSize();
  if (offset != 0)
    return uint64_t(offset) + (uint64_t(index) + 1) * width <= size;
  uint64_t elementSize = size;
  uint64_t count = 1;
  if (auto *array = dynamic_cast<const ::vorn::ArrayType *>(type)) {
    elementSize = array->m_ElemTy ? array->m_ElemTy->getSize() : 0;
    count = array->m_Count;
  }
  return uint64_t(index) < count && width <= elementSize;
}

PublishedModel::PublishedModel(Smp::Publication::ITypeRegistry *typeRegistry)
    : object("PublishedModel"), typeRegistry(typeRegistry) {}

PublishedModel::~PublishedModel() {
  properties.clear();
  operations.clear();
}

Smp::Publication::ITypeRegistry *PublishedModel::GetTypeRegistry() const {
  return typeRegistry;
}

void PublishedModel::publishSimple(const char *name, void *address,
                                   Smp::SimpleTypeKind kind) {
  Smp::Publication::IType *type = typeRegistry->GetType(kind);
  object.addField(name ? name : "", address, getNativeBaseType(type));
}

#define SMP2_PUBLISH_FIELD(T, KIND)                                            \
  void PublishedModel::PublishField(Smp::String8 name, Smp::String8, T *address, \
                                    Smp::ViewKind, Smp::Bool, Smp::Bool,      \
                                    Smp::Bool) {                              \
    publishSimple(name, address, KIND);                                       \
  }
SMP2_PUBLISH_FIELD(Smp::Char8, Smp::ST_Char8)
SMP2_PUBLISH_FIELD(Smp::Bool, Smp::ST_Bool)
SMP2_PUBLISH_FIELD(Smp::Int8, Smp::ST_Int8)
SMP2_PUBLISH_FIELD(Smp::Int16, Smp::ST_Int16)
SMP2_PUBLISH_FIELD(Smp::Int32, Smp::ST_Int32)
SMP2_PUBLISH_FIELD(Smp::Int64, Smp::ST_Int64)
SMP2_PUBLISH_FIELD(Smp::UInt8, Smp::ST_UInt8)
SMP2_PUBLISH_FIELD(Smp::UInt16, Smp::ST_UInt16)
SMP2_PUBLISH_FIELD(Smp::UInt32, Smp::ST_UInt32)
SMP2_PUBLISH_FIELD(Smp::UInt64, Smp::ST_UInt64)
SMP2_PUBLISH_FIELD(Smp::Float32, Smp::ST_Float32)
SMP2_PUBLISH_FIELD(Smp::Float64, Smp::ST_Float64)
#undef SMP2_PUBLISH_FIELD

void PublishedModel::PublishField(Smp::String8 name, Smp::String8,
                                  void *address, const Smp::Uuid typeUuid,
                                  Smp::ViewKind, Smp::Bool, Smp::Bool,
                                  Smp::Bool) {
  Smp::Publication::IType *type = typeRegistry->GetType(typeUuid);
  if (!type)
    throw Smp::Publication::NotRegistered(typeUuid);
  object.addField(name ? name : "", address, getNativeBaseType(type));
}

void PublishedModel::PublishArray(Smp::String8, Smp::String8, Smp::Int64,
                                  void *, Smp::SimpleTypeKind, Smp::ViewKind,
                                  Smp::Bool, Smp::Bool, Smp::Bool) {}

Smp::IPublication *PublishedModel::PublishArray(Smp::String8, Smp::String8) {
  return nullptr;
}

Smp::IPublication *PublishedModel::PublishStructure(Smp::String8,
                                                    Smp::String8) {
  return nullptr;
}

Smp::Publication::IPublishOperation *
PublishedModel::PublishOperation(Smp::String8 name, Smp::String8,
                                 const Smp::Uuid returnTypeUuid) {
  std::string key = name ? name : "";
  auto it = operations.find(key);
  if (it != operations.end()) {
    it->second->republish(returnTypeUuid);
    return it->second.get();
  }
  auto operation = std::make_shared<PublishedOperation>(
      typeRegistry, key.c_str(), returnTypeUuid);
  operations.emplace(key, operation);
  return operation.get();
}

void PublishedModel::PublishProperty(Smp::String8 name, Smp::String8,
                                     const Smp::Uuid typeUuid,
                                     Smp::AccessKind accessKind) {
  std::string key = name ? name : "";
  if (properties.count(key))
    return;
  properties.emplace(key, std::make_shared<PublishedProperty>(
                              typeRegistry, key.c_str(), typeUuid, accessKind));
  if (accessKind == Smp::AK_ReadWrite || accessKind == Smp::AK_ReadOnly) {
    std::string getter = "get_" + key;
    if (!operations.count(getter))
      operations.emplace(getter, std::make_shared<PublishedOperation>(
                                     typeRegistry, getter.c_str(), typeUuid));
  }
  if (accessKind == Smp::AK_ReadWrite || accessKind == Smp::AK_WriteOnly) {
    std::string setter = "set_" + key;
    auto operation = std::make_shared<PublishedOperation>(
        typeRegistry, setter.c_str(), Smp::Publication::Uuid_Void);
    operation->PublishParameter(const_cast<char *>("value"), nullptr,
                                typeUuid);
    if (!operations.count(setter))
      operations.emplace(setter, operation);
  }
}

Smp::AnySimple PublishedModel::getFieldValue(const char *name, int64_t index,
                                             int64_t offset,
                                             const ::vorn::Type *type) {
  Smp::AnySimple result;
  void *field = object.getField(name);
  if (!field)
    return result;
  const ::vorn::Type *fieldType = fieldTypeAt(field);
  if (!fieldType)
    return result;
  const ::vorn::Type *readType = type ? type : fieldType;
  Smp::SimpleTypeKind kind = helper::convertVornTypeToSimpleType(readType);
  unsigned width = kindWidth(kind);
  if (width == 0)
    return result;
  // Reads stay inside the memory of the field's own run-time type.
  if (index < 0 || offset < 0 ||
      uint64_t(offset) + (uint64_t(index) + 1) * width > fieldType->getSize())
    return result;
  const char *element = static_cast<const char *>(field) + offset +
                        index * int64_t(width);
  result.type = kind;
  if (kind == Smp::ST_String8) {
    const char *text;
    std::memcpy(&text, element, sizeof text);
    result.setString(text ? text : "");
    return result;
  }
  std::memcpy(&result.value, element, width);
  return result;
}

void PublishedModel::setFieldValue(const char *name, int64_t index,
                                   const Smp::AnySimple &value,
                                   int64_t offset) {
  void *field = object.getField(name);
  if (!field) {
    vorn::outs() << "ERROR: can not find" << (name ? name : "") << "\n";
    return;
  }
  unsigned width = kindWidth(value.type);
  if (width == 0)
    return;
  if (!insideField(fieldTypeAt(field), index, offset, width)) {
    vorn::outs() << "ERROR: value does not fit field " << (name ? name : "")
                 << "\n";
    return;
  }
  char *element = static_cast<char *>(field) + offset + index * int64_t(width);
  if (value.type == Smp::ST_String8) {
    char *old;
    std::memcpy(&old, element, sizeof old);
    delete[] old;
    const char *source = value.value.string8Value ? value.value.string8Value
                                                  : "";
    size_t length = std::strlen(source);
    char *copy = new char[length + 1];
    std::memcpy(copy, source, length + 1);
    std::memcpy(element, &copy, sizeof copy);
    return;
  }
  std::memcpy(element, &value.value, width);
}

Smp::AnySimple PublishedModel::GetFieldValue(Smp::String8 fullName) {
  return getFieldValue(fullName, 0, 0, nullptr);
}

void PublishedModel::SetFieldValue(Smp::String8 fullName,
                                   const Smp::AnySimple &value) {
  Smp::AnySimple copy(value);
  setFieldValue(fullName, 0, copy, 0);
}

void PublishedModel::GetArrayValue(Smp::String8 fullName,
                                   Smp::AnySimple *values, Smp::Int32 count) {
  if (!object.getField(fullName) || !values)
    return;
  for (Smp::Int32 i = 0; i < count; ++i)
    values[i] = getFieldValue(fullName, i, 0, nullptr);
}

void PublishedModel::SetArrayValue(Smp::String8 fullName,
                                   const Smp::AnySimple *values,
                                   Smp::Int32 count) {
  if (!object.getField(fullName) || !values || count <= 0)
    return;
  for (Smp::Int32 i = 0; i < count; ++i) {
    Smp::AnySimple copy(values[i]);
    setFieldValue(fullName, i, copy, 0);
  }
}

Smp::IRequest *PublishedModel::CreateRequest(Smp::String8 operationName) {
  return new Smp::Request(operationName, Smp::ST_None);
}

Smp::IRequest *PublishedModel::CreateRequest(const char *operationName,
                                             Smp::SimpleTypeKind returnKind) {
  return new Smp::Request(operationName, returnKind);
}

void PublishedModel::DeleteRequest(Smp::IRequest *request) { delete request; }

void *PublishedModel::getFieldPtr(const char *name) const {
  return object.getField(name);
}

Smp::SimpleTypeKind PublishedModel::getFieldType(const char *name) const {
  void *field = object.getField(name);
  if (!field)
    return Smp::ST_None;
  const ::vorn::Type *type = fieldTypeAt(field);
  return type ? helper::convertVornTypeToSimpleType(type) : Smp::ST_None;
}

const ::vorn::Type *PublishedModel::fieldTypeAt(void *address) const {
  auto it = object.FieldTypes.find(address);
  return it == object.FieldTypes.end() ? nullptr : it->second;
}

PublishedOperation *PublishedModel::findOperation(const char *name) const {
  auto it = operations.find(name ? name : "");
  return it == operations.end() ? nullptr : it->second.get();
}

} // namespace smp2
} // namespace vorn
