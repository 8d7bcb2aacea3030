//===- TypeSystem.h - Runtime types and the type registry ------*- C++ -*-===//
//
// The object system describes at run time the C-level layout of everything
// it handles: scalars, pointers, enumerations, records, unions, fixed
// arrays, the bit-field types of registers and function types. Classes are
// records whose fields are their properties, interface types are records of
// function types, registers are bit-field types. Every type carries its
// libffi description so that functions can be called with arguments built
// at run time (vorn/Support/Function.h) and memory can be read through typed
// views (vorn/Support/TypedViews.h).
//
// Types refer to the types they are built from (field types, pointees,
// element types, argument types) without owning them; those must outlive
// the types that refer to them. The registry vorn::TypeSystem owns what is
// handed to it and holds the built-in records of the plug-in interface.
//
// Nothing here locks: types and the registry are used from one thread at a
// time. The built-in scalar types are made when the library is loaded and
// never change afterwards.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_TYPESYSTEM_H
#define VORN_SUPPORT_TYPESYSTEM_H

#include "vorn/Assert.h"
#include "vorn/Compiler.h"
#include "vorn/Object.h"
#include "vorn/Propval.h"
#include "vorn/Support/Bimap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// libffi's type description, named without its header.
struct _ffi_type;
typedef struct _ffi_type ffi_type;

namespace vorn {

class Function;
class NativeClass;
struct Argument;
struct FfiCallInterface;

/// Rounds \p x up to a multiple of \p alignment. An alignment of 0 (types
/// without a layout of their own, such as void) leaves \p x as it is.
VORN_API uint64_t alignTo(uint64_t x, uint64_t alignment);

/// The abstract base of every run-time type.
class VORN_API Type {
public:
  enum class TypeKind : uint32_t {
    Void = 0,
    Integer = 1,
    Real = 2,
    Enum = 3,
    Pointer = 4,
    Struct = 5,
    Array = 7,
    Function = 8,
    Union = 10,
    BitField = 11,
  };

  /// Copies \p name and \p doc; neither may be null.
  Type(TypeKind kind, const char *name, const char *doc);
  Type(const Type &) = delete;
  Type &operator=(const Type &) = delete;

  virtual bool isBool() const;
  virtual bool isVoid() const;
  /// The libffi description of a value of the type; null when it has none.
  virtual ffi_type *getFFIType() const = 0;
  virtual uint64_t getSize() const = 0;
  virtual uint64_t getAlignment() const = 0;
  virtual ~Type();

  const std::string &getName() const { return m_Name; }
  const std::string &getDoc() const { return m_Doc; }
  TypeKind getKind() const { return m_Kind; }

  /// Descriptions of a class's create and dispose functions; set only for
  /// classes registered without them, never owned here, never called.
  Function *m_CreateFn = nullptr;
  Function *m_DisposeFn = nullptr;

protected:
  Type &operator=(Type &&) = default;

  std::string m_Name;
  std::string m_Doc;
  TypeKind m_Kind;
};

/// A scalar integer. The libffi description follows the width (8, 16, 32 or
/// 64 bits) and the sign; other widths have none.
class VORN_API IntegerType : public Type {
public:
  IntegerType(const char *name, const char *doc, uint64_t bits,
              uint64_t size, uint64_t alignment, bool isSigned);

  ffi_type *getFFIType() const override { return m_FFIType; }
  uint64_t getSize() const override { return m_Size; }
  uint64_t getAlignment() const override { return m_Alignment; }

  /// The libffi integer description of that width and sign, or null.
  static ffi_type *ffiTypeFor(uint64_t bits, bool isSigned);

  uint64_t m_Bits;
  uint64_t m_Size;
  uint64_t m_Alignment;
  bool m_Signed;
  ffi_type *m_FFIType;

  static IntegerType s_IPtrTy;
  static IntegerType s_UPtrTy;
  static IntegerType s_I8Ty;
  static IntegerType s_I16Ty;
  static IntegerType s_I32Ty;
  static IntegerType s_I64Ty;
  static IntegerType s_U8Ty;
  static IntegerType s_U16Ty;
  static IntegerType s_U32Ty;
  static IntegerType s_U64Ty;
  static IntegerType s_BoolTy;
  static IntegerType s_CharTy;
  static IntegerType s_UCharTy;
  static IntegerType s_ShortTy;
  static IntegerType s_UShortTy;
  static IntegerType s_IntTy;
  static IntegerType s_UIntTy;
  static IntegerType s_LongTy;
  static IntegerType s_ULongTy;

protected:
  IntegerType(TypeKind kind, const char *name, const char *doc,
              uint64_t bits, uint64_t size, uint64_t alignment,
              bool isSigned);
};

/// The type of a register: an unsigned integer of the register's width with
/// named fields, each a mask of the bits it covers.
class VORN_API BitFieldType : public IntegerType {
public:
  struct BitField {
    std::string m_Name;
    std::string m_Doc;
    uint64_t m_Mask;
  };

  /// A register type of \p bits bits (8, 16, 32 or 64) named \p name.
  BitFieldType(const char *name, unsigned bits);

  /// Appends a field covering \p width bits from bit \p offset. A width of
  /// 64 covers every bit; bits beyond bit 63 are dropped, so a field at
  /// offset 64 (an empty mask) covers none.
  void addField(const char *name, unsigned offset, unsigned width,
                const char *doc);

  /// The mask of \p width bits from bit \p offset, clipped to 64 bits.
  static uint64_t fieldMask(unsigned offset, unsigned width);

  std::vector<BitField> m_Fields;
};

/// A real number; 32 bits are `float`, 64 bits `double` for libffi.
class VORN_API RealType : public Type {
public:
  RealType(const char *name, const char *doc, uint64_t bits, uint64_t size,
           uint64_t alignment);

  ffi_type *getFFIType() const override { return m_FFIType; }
  uint64_t getSize() const override { return m_Size; }
  uint64_t getAlignment() const override { return m_Alignment; }

  uint64_t m_Bits;
  uint64_t m_Size;
  uint64_t m_Alignment;
  ffi_type *m_FFIType;

  static RealType s_FloatTy;
  static RealType s_DoubleTy;
};

class VORN_API VoidType : public Type {
public:
  VoidType(const char *name, const char *doc);

  ffi_type *getFFIType() const override { return m_FFIType; }
  uint64_t getSize() const override { return 0; }
  uint64_t getAlignment() const override { return 0; }

  ffi_type *m_FFIType;

  static VoidType s_VoidTy;
};

/// A pointer, named "*" followed by the pointee's name.
class VORN_API PointerType : public Type {
public:
  explicit PointerType(const Type *pointee);

  ffi_type *getFFIType() const override { return m_FFIType; }
  uint64_t getSize() const override { return 8; }
  uint64_t getAlignment() const override { return 8; }

  const Type *m_Pointee;
  ffi_type *m_FFIType;

  static PointerType s_CharPtrTy;
  static PointerType s_VoidPtrTy;
};

/// An enumeration. Names map to values and values to names; each direction
/// keeps the first entry made for its key.
class VORN_API EnumType : public Type {
public:
  EnumType(const char *name, const char *doc, uint64_t bits, uint64_t size,
           uint64_t alignment, ffi_type *ffiType);

  ffi_type *getFFIType() const override { return m_FFIType; }
  uint64_t getSize() const override { return m_Size; }
  uint64_t getAlignment() const override { return m_Alignment; }

  virtual uint64_t getBits() const;
  /// The first name given to \p value, or null.
  virtual const char *getNameForValue(uint64_t value) const;
  /// The value of \p name, or -1 (all bits set) when there is none.
  virtual int64_t getValueForName(const char *name) const;
  virtual void addEnumerator(const char *name, int64_t value);

  uint64_t m_Bits;
  uint64_t m_Size;
  uint64_t m_Alignment;
  ffi_type *m_FFIType;
  bimap<std::string, uint64_t> m_Enumerators;
};

/// One field of a record or member of a union.
struct VORN_API Field {
  std::string m_Name;
  const Type *m_Ty;
  uint64_t m_Offset; ///< Bytes from the start of the record; 0 in unions.
  std::string m_Doc;
};

/// A record. Classes are records whose fields are their properties.
///
/// The libffi description is an aggregate without an element list: records
/// are never passed or returned by value through a foreign call, and a
/// function type that tries to is left unprepared.
class VORN_API StructType : public Type {
public:
  StructType(const char *name, const char *doc);
  StructType &operator=(StructType &&other);
  ~StructType() override;

  ffi_type *getFFIType() const override { return m_FFIType.get(); }
  uint64_t getSize() const override { return m_Size; }
  uint64_t getAlignment() const override { return m_Alignment; }

  /// Places the field after the others by the C layout rules. The record
  /// takes its alignment from its first field.
  void addField(const char *name, const Type *ty, const char *doc);

  /// Places the field at \p offset (the layout of a model's record); the
  /// fields stay sorted by offset. A name may come back only with the same
  /// type: a clash with an earlier field of another type stops the process.
  void addFieldWithOffset(const char *Name, const Type *Ty, uint64_t offset) {
    appendFieldAt(Name, Ty, offset);
    VORN_ASSERT(getField(Name)->m_Ty == Ty, "");
  }

  /// The offset field \p index gets by the C layout rules, recomputed from
  /// the first field on.
  uint64_t computeOffset(uint64_t index) const;

  /// The first field named \p name in list order, or null.
  const Field *getField(const char *name) const;

  std::vector<Field> m_Fields;
  uint64_t m_Alignment = 0;
  uint64_t m_Size = 0;
  std::unique_ptr<ffi_type> m_FFIType;
  std::vector<ffi_type *> m_FFIElements;

private:
  void appendFieldAt(const char *name, const Type *ty, uint64_t offset);
};

/// A union: every member at offset 0. It has no libffi description.
class VORN_API UnionType : public Type {
public:
  UnionType(const char *name, const char *doc);

  ffi_type *getFFIType() const override { return nullptr; }
  uint64_t getSize() const override { return m_Size; }
  uint64_t getAlignment() const override { return m_Alignment; }

  void addField(const char *name, const Type *ty, const char *doc);

  std::vector<Field> m_Fields;
  uint64_t m_Alignment = 0;
  uint64_t m_Size = 0;
  std::vector<ffi_type *> m_FFIElements;
};

/// A fixed array, named "[" element "; " count "]".
class VORN_API ArrayType : public Type {
public:
  ArrayType(const Type *elem, uint64_t count);
  ~ArrayType() override;

  ffi_type *getFFIType() const override { return m_FFIType.get(); }
  /// The element size rounded up to the element alignment, times the count.
  uint64_t getSize() const override;
  uint64_t getAlignment() const override;

  const Type *m_ElemTy;
  uint64_t m_Count;
  std::unique_ptr<ffi_type> m_FFIType;
  std::vector<ffi_type *> m_FFIElements;
};

/// The type of a function: return type, argument types and the libffi call
/// description prepared for them. A function value is its address.
///
/// The return type is set first; every addArg re-names the type and
/// prepares it again, so the last preparation matches the whole list.
class VORN_API FunctionType : public Type {
public:
  FunctionType();
  ~FunctionType() override;

  ffi_type *getFFIType() const override { return m_FFIType; }
  uint64_t getSize() const override { return 8; }
  uint64_t getAlignment() const override { return 8; }

  void setReturnType(const Type *ty) { m_RetTy = ty; }
  const Type *getReturnType() const { return m_RetTy; }
  const std::vector<const Type *> &getArgTypes() const { return m_ArgTys; }

  /// 0 selects the host's default calling convention, 1 the alternative
  /// one; both make System V calls on x86-64. Other values are refused by
  /// the next preparation.
  void setCallConv(uint32_t selector) { m_CallConv = selector; }
  uint32_t getCallConv() const { return m_CallConv; }

  /// Arguments beyond the fixed ones are described call by call.
  void setVariadic(bool variadic) { m_Variadic = variadic; }
  bool isVariadic() const { return m_Variadic; }

  /// True when the last preparation succeeded.
  bool isPrepared() const { return m_Prepared; }

  void addArg(const Type *ty);
  /// "ret (*)(arg,arg)".
  void recomputeName();
  void prepCIF();

  /// Prepares \p cif for one call of a variadic function with \p args, the
  /// fixed arguments first. Variadic arguments get the C default argument
  /// promotions first (float to double, integers narrower than int to int),
  /// which rewrites those entries of \p args into their promoted form.
  /// \p types receives the descriptions and must outlive the call. Returns
  /// false, after a message on the error stream, when the call cannot be
  /// prepared. Defined with the call side in ForeignCall.cpp.
  bool prepVarCIF(FfiCallInterface *cif, std::vector<ffi_type *> &types,
                  std::vector<Argument> &args) const;

  /// The description of the fixed argument list, valid when prepared
  /// (a libffi call description, defined inside the support library).
  FfiCallInterface *getCIF() const { return m_CIF.get(); }
  ffi_type *getFFIReturnType() const { return m_FFIRetType; }
  const std::vector<ffi_type *> &getFFIArgTypes() const {
    return m_FFIArgTypes;
  }

private:
  uint32_t m_CallConv = 0;
  const Type *m_RetTy = nullptr;
  std::vector<const Type *> m_ArgTys;
  std::unique_ptr<FfiCallInterface> m_CIF;
  ffi_type *m_FFIType;
  ffi_type *m_FFIRetType = nullptr;
  // The prepared description points into this list; the type is therefore
  // neither copied nor moved.
  std::vector<ffi_type *> m_FFIArgTypes;
  bool m_Variadic = false;
  bool m_Prepared = false;
};

/// The registry of types, a singleton reached through getTypeSys().
///
/// It holds the named types handed to registerType, the tables of classes,
/// record, function and interface types, the table that maps each property
/// kind to its type and back, and the built-in records of the plug-in
/// interface. The class registry adds the classes themselves.
class VORN_API TypeSystem {
public:
  TypeSystem();
  TypeSystem(const TypeSystem &) = delete;
  TypeSystem &operator=(const TypeSystem &) = delete;
  ~TypeSystem();

  /// Takes ownership of \p ty and makes it the type of its name; an earlier
  /// type of the same name stays owned but is no longer found by name.
  void registerType(std::unique_ptr<Type> ty);
  /// The named type \p name, or null.
  const Type *getType(const char *name) const;

  /// The property kind of \p ty (of its element for an array type): the
  /// kinds' own types, and bit-field types by width; voTY_Invalid else.
  vorn_Type getIDForType(const Type *ty) const;
  /// The type of property kind \p code, or null.
  const Type *getTypeForID(vorn_Type code) const;

  /// Enters a record type under its name (the first one of a name stays)
  /// and takes ownership; the same object given again changes nothing.
  void addStructType(std::unique_ptr<StructType> ty);
  StructType *getStructTypeForName(const char *name) const;

  /// The same for interface types, in a table of their own.
  void registerIfaceType(std::unique_ptr<StructType> ty);
  StructType *getIfaceType(const char *name) const;

  /// Registers class \p name and its meta class "@" \p name; null, with
  /// nothing changed, when either name is a class or an object already.
  /// Defined with the class registry (NewObjectSystem.cpp).
  NativeClass *registerClass(const char *name, vorn_ObjectCreateFunc create,
                             vorn_ObjectDisposeFunc dispose);
  /// The root class "@MetaClass", which the registry holds itself.
  NativeClass &getMetaClass() const { return *m_MetaClass; }

  /// The class of that name, or null.
  NativeClass *getClassTypeForName(const char *name) const;
  const bimap<std::string, NativeClass *> &getClassMap() const {
    return m_Classes;
  }
  const bimap<std::string, FunctionType *> &getFunctionTypeMap() const {
    return m_FunctionTypes;
  }

  /// Empties the name tables and destroys every owned type, the last
  /// registered first. The built-in records and the kind table stay.
  void disposeTypes();

  // The built-in records of the plug-in interface.
  const EnumType &getPropvalTypeEnum() const { return m_PropvalTypeTy; }
  const UnionType &getPropvalUnionType() const { return m_PropvalUnionTy; }
  const StructType &getPropvalType() const { return m_PropvalTy; }
  const StructType &getCreateArgType() const { return m_CreateArgTy; }
  const PointerType &getCreateArgPtrType() const { return m_CreateArgPtrTy; }
  const FunctionType &getCreateFuncType() const { return m_CreateFuncTy; }
  const StructType &getIfaceRefType() const { return m_IfaceRefTy; }
  const StructType &getIfaceRefArrayType() const { return m_IfaceRefArrayTy; }
  const StructType &getBuffType() const { return m_BuffTy; }
  const StructType &getDictType() const { return m_DictTy; }
  const PointerType &getDictPtrType() const { return m_DictPtrTy; }
  const StructType &getVectorType() const { return m_VectorTy; }
  const StructType &getListType() const { return m_ListTy; }
  const FunctionType &getPropWriterFuncType() const {
    return m_PropWriterFuncTy;
  }
  const FunctionType &getPropReaderFuncType() const {
    return m_PropReaderFuncTy;
  }

private:
  bimap<std::string, NativeClass *> m_Classes;
  bimap<std::string, StructType *> m_StructTypes;
  bimap<std::string, FunctionType *> m_FunctionTypes;
  bimap<std::string, StructType *> m_IfaceTypes;
  bimap<std::string, const Type *> m_NamedTypes;
  std::vector<std::unique_ptr<Type>> m_OwnedTypes;
  bimap<vorn_Type, const Type *> m_TypeCodes;

  EnumType m_PropvalTypeTy;
  UnionType m_PropvalUnionTy;
  StructType m_PropvalTy;
  StructType m_CreateArgTy;
  PointerType m_CreateArgPtrTy;
  FunctionType m_CreateFuncTy;
  StructType m_IfaceRefTy;
  StructType m_IfaceRefArrayTy;
  StructType m_BuffTy;
  StructType m_DictTy;
  PointerType m_DictPtrTy;
  StructType m_VectorTy;
  StructType m_ListTy;
  FunctionType m_PropWriterFuncTy;
  FunctionType m_PropReaderFuncTy;
  std::unique_ptr<NativeClass> m_MetaClass;

  void takeOwnership(std::unique_ptr<Type> ty);
  // The root class: made last by the constructor and entered in the class
  // map again whenever the map is emptied (NewObjectSystem.cpp).
  void initMetaClass();
  void enterMetaClass();
};

/// The type registry, made on first use.
VORN_API TypeSystem &getTypeSys();

} // namespace vorn

VORN_EXTERN_C_BEGIN

/// The built-in type of identifier \p id (0 "void" ... 20 "double"), as a
/// pointer to its vorn::Type. An identifier above 20 stops the process.
VORN_API const void *vorn_typesysGetBuiltIn(unsigned id);

/// A new pointer type to \p type (a vorn::Type), owned by the caller and not
/// registered; null for a null type.
VORN_API void *vorn_typesysGetPointerMetaType(const void *type);

VORN_EXTERN_C_END

#endif
