//===- TypeSystemRegistry.cpp - The type registry and its built-ins -------===//
//
// The registry singleton: the built-in records of the plug-in interface
// (vorn_Propval and the records its union carries, vorn_CreateArg, the
// create, property writer and property reader function types), the table
// of property kinds, the named-type table and the tables of record and
// interface types. The plain functions of the type system's plug-in
// interface are here too.
//
// The records that the system only sets a size on (vorn_IfaceRefArray,
// vorn_Buff, vorn_Dict, vorn_Vector, vorn_List) carry their C alignment of
// 8, and they are complete before vorn_Propval's union is built from them,
// so that the union, vorn_Propval and vorn_CreateArg get the sizes of their
// C records (24, 32 and 40).
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/TypeSystem.h"

#include "vorn/Support/ErrorHandling.h"
#include "vorn/Support/ManagedStatic.h"
#include "vorn/Support/NewObjectSystem.h"

#include <ffi.h>

#include <algorithm>

namespace vorn {

TypeSystem::TypeSystem()
    : m_PropvalTypeTy("vorn_Type", "", 32, 4, 4, &ffi_type_sint32),
      m_PropvalUnionTy("vorn_Propval_anonunion", ""),
      m_PropvalTy("vorn_Propval", ""), m_CreateArgTy("vorn_CreateArg", ""),
      m_CreateArgPtrTy(&m_CreateArgTy), m_IfaceRefTy("vorn_IfaceRef", ""),
      m_IfaceRefArrayTy("vorn_IfaceRefArray", ""), m_BuffTy("vorn_Buff", ""),
      m_DictTy("vorn_Dict", ""), m_DictPtrTy(&m_DictTy),
      m_VectorTy("vorn_Vector", ""), m_ListTy("vorn_List", "") {
  static const char *const KindNames[VORN_TYPE_COUNT] = {
      "Invalid", "Intptr",  "Uintptr",     "Float",    "Double",
      "U8",      "U16",     "U32",         "U64",      "I8",
      "I16",     "I32",     "I64",         "Obj",      "InternalPtr",
      "IfaceRef", "IfaceRefArray", "String", "Buffer", "Dict",
      "Vector",  "List"};
  for (int code = 0; code < VORN_TYPE_COUNT; ++code)
    m_PropvalTypeTy.addEnumerator(KindNames[code], code);

  const Type *voidPtr = &PointerType::s_VoidPtrTy;
  const Type *charPtr = &PointerType::s_CharPtrTy;

  m_IfaceRefTy.addField("Obj", voidPtr, "");
  m_IfaceRefTy.addField("Iface", voidPtr, "");
  for (StructType *sized : {&m_IfaceRefArrayTy, &m_BuffTy, &m_VectorTy,
                            &m_ListTy, &m_DictTy})
    sized->m_Alignment = 8;
  m_IfaceRefArrayTy.m_Size = 16;
  m_BuffTy.m_Size = 16;
  m_VectorTy.m_Size = 24;
  m_ListTy.m_Size = 24;

  struct Member {
    const char *Name;
    const Type *Ty;
  };
  const Member members[] = {
      {"IntPtr", &IntegerType::s_IPtrTy},
      {"UIntPtr", &IntegerType::s_UPtrTy},
      {"f", &RealType::s_FloatTy},
      {"d", &RealType::s_DoubleTy},
      {"u8", &IntegerType::s_U8Ty},
      {"u16", &IntegerType::s_U16Ty},
      {"u32", &IntegerType::s_U32Ty},
      {"u64", &IntegerType::s_U64Ty},
      {"i8", &IntegerType::s_I8Ty},
      {"i16", &IntegerType::s_I16Ty},
      {"i32", &IntegerType::s_I32Ty},
      {"i64", &IntegerType::s_I64Ty},
      {"Obj", voidPtr},
      {"IfaceRef", &m_IfaceRefTy},
      {"IfaceRefArray", &m_IfaceRefArrayTy},
      {"String", charPtr},
      {"Buffer", &m_BuffTy},
      {"Dict", &m_DictPtrTy},
      {"Vector", &m_VectorTy},
      {"List", &m_ListTy},
  };
  for (const Member &member : members)
    m_PropvalUnionTy.addField(member.Name, member.Ty, "");

  m_PropvalTy.addField("Typ", &m_PropvalTypeTy, "");
  m_PropvalTy.addField("", &m_PropvalUnionTy, "");
  m_CreateArgTy.addField("Key", charPtr, "");
  m_CreateArgTy.addField("Val", &m_PropvalTy, "");

  m_CreateFuncTy.setReturnType(voidPtr);
  m_CreateFuncTy.recomputeName();
  m_CreateFuncTy.addArg(charPtr);
  m_CreateFuncTy.addArg(&IntegerType::s_IntTy);
  m_CreateFuncTy.addArg(&m_CreateArgPtrTy);

  // Both pass or return vorn_Propval by value, which libffi cannot describe
  // without an element list: they stay unprepared descriptions.
  m_PropWriterFuncTy.setReturnType(&VoidType::s_VoidTy);
  m_PropWriterFuncTy.recomputeName();
  m_PropWriterFuncTy.addArg(voidPtr);
  m_PropWriterFuncTy.addArg(&m_PropvalTy);
  m_PropWriterFuncTy.addArg(&IntegerType::s_IntTy);

  m_PropReaderFuncTy.setReturnType(&m_PropvalTy);
  m_PropReaderFuncTy.recomputeName();
  m_PropReaderFuncTy.addArg(voidPtr);
  m_PropReaderFuncTy.addArg(&IntegerType::s_IntTy);

  // Each direction keeps its first entry: the pointer to void maps back to
  // Obj, not InternalPtr, and the null type back to Invalid.
  const std::pair<vorn_Type, const Type *> codes[] = {
      {voTY_Intptr, &IntegerType::s_IPtrTy},
      {voTY_Uintptr, &IntegerType::s_UPtrTy},
      {voTY_Float, &RealType::s_FloatTy},
      {voTY_Double, &RealType::s_DoubleTy},
      {voTY_U8, &IntegerType::s_U8Ty},
      {voTY_U16, &IntegerType::s_U16Ty},
      {voTY_U32, &IntegerType::s_U32Ty},
      {voTY_U64, &IntegerType::s_U64Ty},
      {voTY_I8, &IntegerType::s_I8Ty},
      {voTY_I16, &IntegerType::s_I16Ty},
      {voTY_I32, &IntegerType::s_I32Ty},
      {voTY_I64, &IntegerType::s_I64Ty},
      {voTY_Obj, voidPtr},
      {voTY_IfaceRef, &m_IfaceRefTy},
      {voTY_IfaceRefArray, &m_IfaceRefArrayTy},
      {voTY_String, charPtr},
      {voTY_Buffer, &m_BuffTy},
      {voTY_Dict, &m_DictPtrTy},
      {voTY_Vector, &m_VectorTy},
      {voTY_List, &m_ListTy},
      {voTY_InternalPtr, voidPtr},
      {voTY_Invalid, nullptr},
  };
  for (const auto &code : codes)
    m_TypeCodes.insert(code.first, code.second);

  initMetaClass();
}

TypeSystem::~TypeSystem() {
  // Owned types may refer to the built-in records; they go first.
  disposeTypes();
}

void TypeSystem::takeOwnership(std::unique_ptr<Type> ty) {
  // Handing the same object over twice must not make two owners.
  for (const std::unique_ptr<Type> &owned : m_OwnedTypes)
    if (owned.get() == ty.get()) {
      ty.release();
      return;
    }
  m_OwnedTypes.push_back(std::move(ty));
}

void TypeSystem::registerType(std::unique_ptr<Type> ty) {
  if (!ty)
    return;
  const Type *raw = ty.get();
  // The newest type of a name wins the name; the older stays owned.
  const std::string &name = raw->getName();
  if (const Type *const *old = m_NamedTypes.findByKey(name)) {
    const Type *oldTy = *old;
    m_NamedTypes.erase(oldTy);
  }
  m_NamedTypes.insert(name, raw);
  takeOwnership(std::move(ty));
}

const Type *TypeSystem::getType(const char *name) const {
  if (!name)
    return nullptr;
  const Type *const *ty = m_NamedTypes.findByKey(name);
  return ty ? *ty : nullptr;
}

vorn_Type TypeSystem::getIDForType(const Type *ty) const {
  if (ty && ty->getKind() == Type::TypeKind::Array)
    ty = static_cast<const ArrayType *>(ty)->m_ElemTy;
  if (const vorn_Type *code = m_TypeCodes.findByValue(ty))
    return *code;
  if (ty && ty->getKind() == Type::TypeKind::BitField) {
    switch (static_cast<const BitFieldType *>(ty)->m_Bits) {
    case 8:
      return voTY_U8;
    case 16:
      return voTY_U16;
    case 32:
      return voTY_U32;
    case 64:
      return voTY_U64;
    default:
      break;
    }
  }
  return voTY_Invalid;
}

const Type *TypeSystem::getTypeForID(vorn_Type code) const {
  const Type *const *ty = m_TypeCodes.findByKey(code);
  return ty ? *ty : nullptr;
}

void TypeSystem::addStructType(std::unique_ptr<StructType> ty) {
  if (!ty)
    return;
  m_StructTypes.insert(ty->getName(), ty.get());
  takeOwnership(std::move(ty));
}

StructType *TypeSystem::getStructTypeForName(const char *name) const {
  if (!name)
    return nullptr;
  StructType *const *ty = m_StructTypes.findByKey(name);
  return ty ? *ty : nullptr;
}

void TypeSystem::registerIfaceType(std::unique_ptr<StructType> ty) {
  if (!ty)
    return;
  m_IfaceTypes.insert(ty->getName(), ty.get());
  takeOwnership(std::move(ty));
}

StructType *TypeSystem::getIfaceType(const char *name) const {
  if (!name)
    return nullptr;
  StructType *const *ty = m_IfaceTypes.findByKey(name);
  return ty ? *ty : nullptr;
}

NativeClass *TypeSystem::getClassTypeForName(const char *name) const {
  if (!name)
    return nullptr;
  NativeClass *const *cls = m_Classes.findByKey(name);
  return cls ? *cls : nullptr;
}

void TypeSystem::disposeTypes() {
  m_Classes.clear();
  m_StructTypes.clear();
  m_FunctionTypes.clear();
  m_IfaceTypes.clear();
  m_NamedTypes.clear();
  while (!m_OwnedTypes.empty())
    m_OwnedTypes.pop_back();
  enterMetaClass();
}

static ManagedStatic<TypeSystem> TheTypeSystem;

TypeSystem &getTypeSys() { return *TheTypeSystem; }

} // namespace vorn

using namespace vorn;

extern "C" VORN_API const void *vorn_typesysGetBuiltIn(unsigned id) {
  static const Type *const BuiltIns[] = {
      &VoidType::s_VoidTy,      &IntegerType::s_CharTy,
      &IntegerType::s_UCharTy,  &IntegerType::s_ShortTy,
      &IntegerType::s_UShortTy, &IntegerType::s_IntTy,
      &IntegerType::s_UIntTy,   &IntegerType::s_LongTy,
      &IntegerType::s_ULongTy,  &IntegerType::s_IPtrTy,
      &IntegerType::s_UPtrTy,   &IntegerType::s_I8Ty,
      &IntegerType::s_U8Ty,     &IntegerType::s_I16Ty,
      &IntegerType::s_U16Ty,    &IntegerType::s_I32Ty,
      &IntegerType::s_U32Ty,    &IntegerType::s_I64Ty,
      &IntegerType::s_U64Ty,    &RealType::s_FloatTy,
      &RealType::s_DoubleTy,
  };
  if (id >= sizeof(BuiltIns) / sizeof(BuiltIns[0]))
    unreachable("invalid type id", __FILE__, __LINE__);
  return BuiltIns[id];
}

extern "C" VORN_API void *vorn_typesysGetPointerMetaType(const void *type) {
  if (!type)
    return nullptr;
  try {
    return new PointerType(static_cast<const Type *>(type));
  } catch (...) {
    // Out of memory: no exception may leave a plain function.
    return nullptr;
  }
}
