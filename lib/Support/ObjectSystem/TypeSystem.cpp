//===- TypeSystem.cpp - Run-time types and their layout rules -------------===//
//
// The layout rules of records, unions and arrays, the names the system gives
// pointer, array and function types, the preparation of function types for
// libffi, and the built-in scalar types. The built-ins are defined here in
// one translation unit so that they are made in a fixed order at load: the
// two pointer built-ins take their names from "char" and "void", which must
// exist first.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/TypeSystem.h"
#include "Support/ObjectSystem/FfiCallInterface.h"

#include "vorn/Support/OutStream.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vorn {

uint64_t alignTo(uint64_t x, uint64_t alignment) {
  // Division keeps the rule right for alignments that are no power of two
  // (the SMP runtimes set their own); for powers of two it equals the usual
  // (x + a - 1) & -a.
  if (alignment <= 1)
    return x;
  return (x + alignment - 1) / alignment * alignment;
}

//===----------------------------------------------------------------------===//
// Type
//===----------------------------------------------------------------------===//

Type::Type(TypeKind kind, const char *name, const char *doc)
    : m_Kind(kind) {
  VORN_ASSERT(name != nullptr, "a type needs a name");
  VORN_ASSERT(doc != nullptr, "a type needs a description");
  m_Name = name;
  m_Doc = doc;
}

Type::~Type() = default;

bool Type::isBool() const { return false; }
bool Type::isVoid() const { return false; }

//===----------------------------------------------------------------------===//
// Scalars
//===----------------------------------------------------------------------===//

ffi_type *IntegerType::ffiTypeFor(uint64_t bits, bool isSigned) {
  switch (bits) {
  case 8:
    return isSigned ? &ffi_type_sint8 : &ffi_type_uint8;
  case 16:
    return isSigned ? &ffi_type_sint16 : &ffi_type_uint16;
  case 32:
    return isSigned ? &ffi_type_sint32 : &ffi_type_uint32;
  case 64:
    return isSigned ? &ffi_type_sint64 : &ffi_type_uint64;
  default:
    return nullptr;
  }
}

IntegerType::IntegerType(const char *name, const char *doc, uint64_t bits,
                         uint64_t size, uint64_t alignment, bool isSigned)
    : IntegerType(TypeKind::Integer, name, doc, bits, size, alignment,
                  isSigned) {}

IntegerType::IntegerType(TypeKind kind, const char *name, const char *doc,
                         uint64_t bits, uint64_t size, uint64_t alignment,
                         bool isSigned)
    : Type(kind, name, doc), m_Bits(bits), m_Size(size),
      m_Alignment(alignment), m_Signed(isSigned),
      m_FFIType(ffiTypeFor(bits, isSigned)) {}

BitFieldType::BitFieldType(const char *name, unsigned bits)
    : IntegerType(TypeKind::BitField, name, "", bits, (bits + 7) / 8,
                  (bits + 7) / 8, false) {}

uint64_t BitFieldType::fieldMask(unsigned offset, unsigned width) {
  if (offset >= 64 || width == 0)
    return 0;
  uint64_t run = width >= 64 ? ~uint64_t(0) : (uint64_t(1) << width) - 1;
  return run << offset;
}

void BitFieldType::addField(const char *name, unsigned offset,
                            unsigned width, const char *doc) {
  VORN_ASSERT(name != nullptr, "a bit field needs a name");
  m_Fields.push_back({name, doc ? doc : "", fieldMask(offset, width)});
}

RealType::RealType(const char *name, const char *doc, uint64_t bits,
                   uint64_t size, uint64_t alignment)
    : Type(TypeKind::Real, name, doc), m_Bits(bits), m_Size(size),
      m_Alignment(alignment),
      m_FFIType(bits == 32   ? &ffi_type_float
                : bits == 64 ? &ffi_type_double
                             : nullptr) {}

VoidType::VoidType(const char *name, const char *doc)
    : Type(TypeKind::Void, name, doc), m_FFIType(&ffi_type_void) {}

static std::string pointerName(const Type *pointee) {
  VORN_ASSERT(pointee != nullptr, "a pointer type needs a pointee");
  return "*" + pointee->getName();
}

PointerType::PointerType(const Type *pointee)
    : Type(TypeKind::Pointer, pointerName(pointee).c_str(), ""),
      m_Pointee(pointee), m_FFIType(&ffi_type_pointer) {}

//===----------------------------------------------------------------------===//
// Enumerations
//===----------------------------------------------------------------------===//

EnumType::EnumType(const char *name, const char *doc, uint64_t bits,
                   uint64_t size, uint64_t alignment, ffi_type *ffiType)
    : Type(TypeKind::Enum, name, doc), m_Bits(bits), m_Size(size),
      m_Alignment(alignment), m_FFIType(ffiType) {}

uint64_t EnumType::getBits() const { return m_Bits; }

const char *EnumType::getNameForValue(uint64_t value) const {
  const std::string *name = m_Enumerators.findByValue(value);
  return name ? name->c_str() : nullptr;
}

int64_t EnumType::getValueForName(const char *name) const {
  if (!name)
    return -1;
  const uint64_t *value = m_Enumerators.findByKey(name);
  return value ? int64_t(*value) : -1;
}

void EnumType::addEnumerator(const char *name, int64_t value) {
  VORN_ASSERT(name != nullptr, "an enumerator needs a name");
  m_Enumerators.insert(name, uint64_t(value));
}

//===----------------------------------------------------------------------===//
// Records and unions
//===----------------------------------------------------------------------===//

/// An aggregate that libffi lays out itself when it first meets it.
static void initAggregate(ffi_type &ty, ffi_type **elements) {
  ty.size = 0;
  ty.alignment = 0;
  ty.type = FFI_TYPE_STRUCT;
  ty.elements = elements;
}

StructType::StructType(const char *name, const char *doc)
    : Type(TypeKind::Struct, name, doc), m_FFIType(new ffi_type()) {
  // The element list stays empty: records are described, not passed by
  // value, and libffi refuses an aggregate without elements.
  initAggregate(*m_FFIType, nullptr);
}

StructType::~StructType() = default;

StructType &StructType::operator=(StructType &&other) {
  Type::operator=(std::move(other));
  m_Fields = std::move(other.m_Fields);
  m_Alignment = other.m_Alignment;
  m_Size = other.m_Size;
  // Each record keeps its own description; only its contents move.
  *m_FFIType = *other.m_FFIType;
  m_FFIElements = std::move(other.m_FFIElements);
  return *this;
}

uint64_t StructType::computeOffset(uint64_t index) const {
  uint64_t offset = 0;
  for (uint64_t i = 1; i <= index && i < m_Fields.size(); ++i)
    offset = alignTo(offset + m_Fields[i - 1].m_Ty->getSize(),
                     m_Fields[i].m_Ty->getAlignment());
  return offset;
}

void StructType::addField(const char *name, const Type *ty, const char *doc) {
  VORN_ASSERT(name != nullptr && ty != nullptr, "a field needs name and type");
  m_Fields.push_back({name, ty, 0, ""});
  if (m_Fields.size() == 1)
    m_Alignment = ty->getAlignment();
  Field &field = m_Fields.back();
  field.m_Offset = computeOffset(m_Fields.size() - 1);
  field.m_Doc = doc ? doc : "";
  uint64_t end = alignTo(field.m_Offset + ty->getSize(), getAlignment());
  if (end > m_Size)
    m_Size = end;
}

void StructType::appendFieldAt(const char *name, const Type *ty,
                               uint64_t offset) {
  VORN_ASSERT(name != nullptr && ty != nullptr, "a field needs name and type");
  m_Fields.push_back({name, ty, offset, ""});
  if (ty->getAlignment() >= m_Alignment)
    m_Alignment = ty->getAlignment();
  std::stable_sort(m_Fields.begin(), m_Fields.end(),
                   [](const Field &a, const Field &b) {
                     return a.m_Offset < b.m_Offset;
                   });
  const Field &last = m_Fields.back();
  uint64_t end = alignTo(last.m_Offset + last.m_Ty->getSize(), getAlignment());
  if (end > m_Size)
    m_Size = end;
}

const Field *StructType::getField(const char *name) const {
  if (!name)
    return nullptr;
  for (const Field &field : m_Fields)
    if (field.m_Name == name)
      return &field;
  return nullptr;
}

UnionType::UnionType(const char *name, const char *doc)
    : Type(TypeKind::Union, name, doc) {}

void UnionType::addField(const char *name, const Type *ty, const char *doc) {
  VORN_ASSERT(name != nullptr && ty != nullptr, "a member needs name and type");
  m_Fields.push_back({name, ty, 0, doc ? doc : ""});
  m_Alignment = std::max(m_Alignment, ty->getAlignment());
  m_Size = std::max(m_Size, ty->getSize());
}

//===----------------------------------------------------------------------===//
// Arrays
//===----------------------------------------------------------------------===//

static std::string arrayName(const Type *elem, uint64_t count) {
  // An array without element type is refused when its layout is asked for;
  // its name must still be formed.
  return "[" + (elem ? elem->getName() : std::string()) + "; " +
         std::to_string(count) + "]";
}

ArrayType::ArrayType(const Type *elem, uint64_t count)
    : Type(TypeKind::Array, arrayName(elem, count).c_str(), ""),
      m_ElemTy(elem), m_Count(count), m_FFIType(new ffi_type()) {
  ffi_type *elemFFI = elem ? elem->getFFIType() : nullptr;
  m_FFIElements.assign(count, elemFFI);
  m_FFIElements.push_back(nullptr);
  initAggregate(*m_FFIType, m_FFIElements.data());
}

ArrayType::~ArrayType() = default;

uint64_t ArrayType::getSize() const {
  VORN_ASSERT(m_ElemTy != nullptr, "");
  return alignTo(m_ElemTy->getSize(), m_ElemTy->getAlignment()) * m_Count;
}

uint64_t ArrayType::getAlignment() const {
  VORN_ASSERT(m_ElemTy != nullptr, "");
  return m_ElemTy->getAlignment();
}

//===----------------------------------------------------------------------===//
// Function types
//===----------------------------------------------------------------------===//

FunctionType::FunctionType()
    : Type(TypeKind::Function, "", ""), m_CIF(new FfiCallInterface()),
      m_FFIType(&ffi_type_pointer) {}

FunctionType::~FunctionType() = default;

void FunctionType::addArg(const Type *ty) {
  m_ArgTys.push_back(ty);
  recomputeName();
  prepCIF();
}

void FunctionType::recomputeName() {
  VORN_ASSERT(m_RetTy != nullptr, "set the return type first");
  std::string name = m_RetTy->getName() + " (*)(";
  for (size_t i = 0; i < m_ArgTys.size(); ++i) {
    if (i)
      name += ",";
    name += m_ArgTys[i] ? m_ArgTys[i]->getName() : std::string("?");
  }
  name += ")";
  m_Name = name;
}

/// The libffi convention of a selector; false for an unknown selector.
static bool callConvFor(uint32_t selector, ffi_abi &abi) {
  switch (selector) {
  case 0:
    abi = FFI_DEFAULT_ABI;
    return true;
  case 1:
#if defined(__x86_64__) && !defined(_WIN32)
    abi = FFI_UNIX64;
#else
    abi = FFI_DEFAULT_ABI;
#endif
    return true;
  default:
    return false;
  }
}

void FunctionType::prepCIF() {
  ffi_abi abi;
  if (!callConvFor(m_CallConv, abi)) {
    errs() << "prepCIF(): invalid abi\n";
    return;
  }
  m_FFIRetType = m_RetTy ? m_RetTy->getFFIType() : nullptr;
  m_FFIArgTypes.clear();
  bool complete = m_FFIRetType != nullptr;
  for (const Type *arg : m_ArgTys) {
    ffi_type *argFFI = arg ? arg->getFFIType() : nullptr;
    complete = complete && argFFI != nullptr;
    m_FFIArgTypes.push_back(argFFI);
  }
  // libffi reads every description it is given; a type without one (a
  // union, an integer of an odd width) is a bad type definition for it.
  if (!complete) {
    m_Prepared = false;
    return;
  }
  ffi_status status = ffi_prep_cif(
      m_CIF.get(), abi, unsigned(m_FFIArgTypes.size()), m_FFIRetType,
      m_FFIArgTypes.empty() ? nullptr : m_FFIArgTypes.data());
  if (status == FFI_OK)
    m_Prepared = true;
  else if (status == FFI_BAD_TYPEDEF || status == FFI_BAD_ABI)
    m_Prepared = false;
}

//===----------------------------------------------------------------------===//
// Built-in scalar types, in the order they are made at load
//===----------------------------------------------------------------------===//

IntegerType IntegerType::s_IPtrTy("intptr_t", "signed pointer sized integer",
                                  64, 8, 8, true);
IntegerType IntegerType::s_UPtrTy("uintptr_t",
                                  "unsigned pointer sized integer", 64, 8, 8,
                                  false);
IntegerType IntegerType::s_I8Ty("int8_t", "signed 8 bit integer", 8, 1, 1,
                                true);
IntegerType IntegerType::s_I16Ty("int16_t", "signed 16 bit integer", 16, 2, 2,
                                 true);
IntegerType IntegerType::s_I32Ty("int32_t", "signed 32 bit integer", 32, 4, 4,
                                 true);
IntegerType IntegerType::s_I64Ty("int64_t", "signed 64 bit integer", 64, 8, 8,
                                 true);
IntegerType IntegerType::s_U8Ty("uint8_t", "unsigned 8 bit integer", 8, 1, 1,
                                false);
IntegerType IntegerType::s_U16Ty("uint16_t", "unsigned 16 bit integer", 16, 2,
                                 2, false);
IntegerType IntegerType::s_U32Ty("uint32_t", "unsigned 32 bit integer", 32, 4,
                                 4, false);
IntegerType IntegerType::s_U64Ty("uint64_t", "unsigned 64 bit integer", 64, 8,
                                 8, false);
IntegerType IntegerType::s_BoolTy("bool", "bool (C99 and C++ compatible)", 8,
                                  1, 1, false);
IntegerType IntegerType::s_CharTy("char", "char (C and C++ compatible)", 8, 1,
                                  1, true);
PointerType PointerType::s_CharPtrTy(&IntegerType::s_CharTy);
IntegerType IntegerType::s_UCharTy("unsigned char",
                                   "unsigned char (C and C++ compatible)", 8,
                                   1, 1, false);
IntegerType IntegerType::s_ShortTy("short",
                                   "signed short (C and C++ compatible)", 16,
                                   2, 2, true);
IntegerType IntegerType::s_UShortTy("unsigned short",
                                    "unsigned short (C and C++ compatible)",
                                    16, 2, 2, false);
IntegerType IntegerType::s_IntTy("int", "int (C and C++ compatible)", 32, 4, 4,
                                 true);
IntegerType IntegerType::s_UIntTy("unsigned int",
                                  "unsigned int (C and C++ compatible)", 32, 4,
                                  4, false);
IntegerType IntegerType::s_LongTy("long", "long (C and C++ compatible)", 64, 8,
                                  8, true);
IntegerType IntegerType::s_ULongTy("unsigned long",
                                   "unsigned long (C and C++ compatible)", 64,
                                   8, 8, false);
RealType RealType::s_FloatTy("float", "", 32, 4, 4);
RealType RealType::s_DoubleTy("double", "", 64, 8, 8);
VoidType VoidType::s_VoidTy("void", "");
PointerType PointerType::s_VoidPtrTy(&VoidType::s_VoidTy);

} // namespace vorn
