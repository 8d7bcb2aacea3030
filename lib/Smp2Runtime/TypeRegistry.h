//===- TypeRegistry.h - SMP2 types and their run-time types -----*- C++ -*-===//
//
// Every SMP2 type is kept by Uuid and owns a type of the simulator's own
// run-time type system, which the published field table records for each
// field: core tools then read and write model fields without knowing SMP2.
// The registry starts with the sixteen built-in simple types; model
// libraries add theirs. Types are never removed and die with the registry;
// a Uuid once registered can never be registered again.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMP2RUNTIME_TYPEREGISTRY_H
#define VORN_SMP2RUNTIME_TYPEREGISTRY_H

#include "Smp2Runtime/Uuid.h"

#include "Smp/Publication/ITypeRegistry.h"
#include "vorn/Support/TypeSystem.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace vorn {
namespace smp2 {

// Pairs each SMP2 type with a run-time type of the simulator and keeps the pairs in one registry.
// Each wrapper class below implements an SMP2 publication interface and inherits SmpType, which
// owns the run-time type and points back to the registry. The registry owns the wrappers through a
// map keyed by Uuid, and its Add methods hand out plain pointers that callers borrow and must not
// delete. Enumerations, structures and classes are created first and then filled through
// AddLiteral or AddField on the returned interface. getNativeBaseType leads from an SMP2 type back
// to its run-time type.
class TypeRegistry;

/// Bits, bytes, alignment and signedness of each simple type kind.
struct BitByteAlign {
  uint32_t bits;
  uint32_t bytes;
  uint32_t alignment;
  uint32_t isSigned;
};
// Holds one row per kind, for kinds 0 to 15. A plain array does no range check, so a kind from
// outside must be tested before it is used as an index.
extern const BitByteAlign bitByteAlign[16];

/// The owner of an SMP2 type's run-time type.
template <class T> class SmpType {
public:
  // Leaves nativeType null: the derived constructor has to fill it, and until then getNativeType
  // gives null.
  explicit SmpType(TypeRegistry *registry) : registry(registry) {}
  virtual ~SmpType() = default;
  // The pointer is borrowed and stays valid only as long as this wrapper, which the registry keeps
  // until its own end.
  const T *getNativeType() const { return nativeType.get(); }
  T *getNativeType() { return nativeType.get(); }

protected:
  // Sole owner of the run-time type, which also makes the wrappers non-copyable.
  std::unique_ptr<T> nativeType;
  // Not owned. The registry owns the wrappers, so ownership in this direction too would form a
  // cycle.
  TypeRegistry *registry;
};

// The base needs its full name ::vorn::VoidType because plain VoidType means this class here; the
// same holds for the other wrappers that share a name with their run-time type. getNativeBaseType
// gives null for void although this class derives from SmpType like the rest.
class SMP2_API VoidType : public virtual Smp::Publication::IType,
                          public SmpType<::vorn::VoidType> {
public:
  VoidType(TypeRegistry *registry, const char *name, const char *description,
           Smp::Uuid uuid);
  Smp::String8 GetName() const override;
  Smp::String8 GetDescription() const override;
  // Arrays, structures and classes answer ST_None as well, so this value alone does not identify
  // void.
  Smp::SimpleTypeKind GetSimpleType() const override { return Smp::ST_None; }
  Smp::Uuid GetUuid() const override { return uuid; }
  void Publish(Smp::IPublication *receiver, Smp::String8 name,
               Smp::String8 description, void *address, Smp::ViewKind view,
               Smp::Bool state, Smp::Bool input, Smp::Bool output) override;

private:
  std::string name;
  std::string description;
  Smp::Uuid uuid;
};

// One class serves several integer kinds, told apart by simpleType. Like FloatType, it has no name
// or description string among its fields, unlike the other wrappers.
class SMP2_API IntegerType : public virtual Smp::Publication::IType,
                             public SmpType<::vorn::IntegerType> {
public:
  IntegerType(TypeRegistry *registry, const char *name,
              const char *description, Smp::Uuid uuid,
              Smp::SimpleTypeKind kind);
  Smp::String8 GetName() const override;
  Smp::String8 GetDescription() const override;
  Smp::SimpleTypeKind GetSimpleType() const override { return simpleType; }
  Smp::Uuid GetUuid() const override { return uuid; }
  void Publish(Smp::IPublication *receiver, Smp::String8 name,
               Smp::String8 description, void *address, Smp::ViewKind view,
               Smp::Bool state, Smp::Bool input, Smp::Bool output) override;

private:
  Smp::SimpleTypeKind simpleType;
  Smp::Uuid uuid;
};

// The run-time counterpart is called RealType, so here the two type systems differ in name.
class SMP2_API FloatType : public virtual Smp::Publication::IType,
                           public SmpType<::vorn::RealType> {
public:
  FloatType(TypeRegistry *registry, const char *name, const char *description,
            Smp::Uuid uuid, Smp::SimpleTypeKind kind);
  Smp::String8 GetName() const override;
  Smp::String8 GetDescription() const override;
  Smp::SimpleTypeKind GetSimpleType() const override { return simpleType; }
  Smp::Uuid GetUuid() const override { return uuid; }
  void Publish(Smp::IPublication *receiver, Smp::String8 name,
               Smp::String8 description, void *address, Smp::ViewKind view,
               Smp::Bool state, Smp::Bool input, Smp::Bool output) override;

private:
  Smp::SimpleTypeKind simpleType;
  Smp::Uuid uuid;
};

class SMP2_API EnumType : public virtual Smp::Publication::IEnumerationType,
                          public SmpType<::vorn::EnumType> {
public:
  /// \p memorySize must be 1, 2, 4 or 8 ("new enum type with invalid
  /// size" otherwise).
  EnumType(TypeRegistry *registry, const char *name, const char *description,
           Smp::Uuid uuid, Smp::Int16 memorySize);
  Smp::String8 GetName() const override;
  Smp::String8 GetDescription() const override;
  Smp::SimpleTypeKind GetSimpleType() const override { return simpleType; }
  Smp::Uuid GetUuid() const override { return uuid; }
  void Publish(Smp::IPublication *receiver, Smp::String8 name,
               Smp::String8 description, void *address, Smp::ViewKind view,
               Smp::Bool state, Smp::Bool input, Smp::Bool output) override;
  // Literals arrive one at a time after the type exists. The value is an Int32 whatever the memory
  // size: 300, for example, does not fit an enumeration of one byte.
  void AddLiteral(Smp::String8 name, Smp::String8 description,
                  Smp::Int32 value) override;

private:
  std::string name;
  std::string description;
  // Not a constructor parameter, unlike in IntegerType and FloatType; the constructor receives
  // only the memory size and has to settle the kind itself.
  Smp::SimpleTypeKind simpleType;
  Smp::Uuid uuid;
  Smp::Int16 memorySize;
};

class SMP2_API ArrayType : public virtual Smp::Publication::IType,
                           public SmpType<::vorn::ArrayType> {
public:
  // The item is passed twice, as SMP2 type and as run-time type, and both must describe the same
  // type. The count is unsigned while AddArrayType takes a signed one; converting -1 would give
  // 18446744073709551615.
  ArrayType(TypeRegistry *registry, const char *name, const char *description,
            Smp::Uuid uuid, Smp::Publication::IType *itemType,
            const ::vorn::Type *itemNativeType, uint64_t count);
  Smp::String8 GetName() const override;
  Smp::String8 GetDescription() const override;
  Smp::SimpleTypeKind GetSimpleType() const override { return Smp::ST_None; }
  Smp::Uuid GetUuid() const override { return uuid; }
  void Publish(Smp::IPublication *receiver, Smp::String8 name,
               Smp::String8 description, void *address, Smp::ViewKind view,
               Smp::Bool state, Smp::Bool input, Smp::Bool output) override;
  // Not part of IType, so a caller holding only the interface must first cast to ArrayType.
  Smp::Publication::IType *getItemType() const { return itemType; }

private:
  std::string name;
  std::string description;
  Smp::Uuid uuid;
  // Borrowed from the registry, which never removes a type. When the registry's map is destroyed
  // the order of its entries is unspecified, so a destructor must not follow this pointer.
  Smp::Publication::IType *itemType;
};

class SMP2_API StructType : public virtual Smp::Publication::IStructureType,
                            public SmpType<::vorn::StructType> {
public:
  StructType(TypeRegistry *registry, const char *name,
             const char *description, Smp::Uuid uuid);
  Smp::String8 GetName() const override;
  Smp::String8 GetDescription() const override;
  Smp::SimpleTypeKind GetSimpleType() const override { return Smp::ST_None; }
  Smp::Uuid GetUuid() const override { return uuid; }
  void Publish(Smp::IPublication *receiver, Smp::String8 name,
               Smp::String8 description, void *address, Smp::ViewKind view,
               Smp::Bool state, Smp::Bool input, Smp::Bool output) override;
  // The uuid parameter names the field's type and hides the member of the same name, which is the
  // structure's own Uuid. Inside this method the latter needs this->uuid.
  void AddField(Smp::String8 name, Smp::String8 description, Smp::Uuid uuid,
                Smp::Int64 offset, Smp::ViewKind view, Smp::Bool state,
                Smp::Bool input, Smp::Bool output) override;

private:
  std::string name;
  std::string description;
  Smp::Uuid uuid;
};

// Its run-time type is a StructType, the same as for structures, so the run-time type alone does
// not tell a class from a structure.
class SMP2_API ClassType : public virtual Smp::Publication::IClassType,
                           public SmpType<::vorn::StructType> {
public:
  // Takes no base class; the base is known only to AddClassType, through baseClassUuid.
  ClassType(TypeRegistry *registry, const char *name, const char *description,
            Smp::Uuid uuid);
  Smp::String8 GetName() const override;
  Smp::String8 GetDescription() const override;
  Smp::SimpleTypeKind GetSimpleType() const override { return Smp::ST_None; }
  Smp::Uuid GetUuid() const override { return uuid; }
  void Publish(Smp::IPublication *receiver, Smp::String8 name,
               Smp::String8 description, void *address, Smp::ViewKind view,
               Smp::Bool state, Smp::Bool input, Smp::Bool output) override;
  // As in StructType, the uuid parameter is the field's type and hides the member. The shorter
  // overload takes a run-time type instead of a Uuid and can be called only through ClassType, not
  // through the interface.
  void AddField(Smp::String8 name, Smp::String8 description, Smp::Uuid uuid,
                Smp::Int64 offset, Smp::ViewKind view, Smp::Bool state,
                Smp::Bool input, Smp::Bool output) override;
  /// Adds a run-time field directly; a null type adds nothing.
  void AddField(const char *name, const ::vorn::Type *type, uint64_t offset);

private:
  std::string name;
  std::string description;
  Smp::Uuid uuid;
};

class SMP2_API TypeRegistry : public Smp::Publication::ITypeRegistry {
public:
  TypeRegistry();
  ~TypeRegistry() override;
  // Every wrapper stores the registry's address, so a copy would hold types pointing at the
  // source. Declaring these deleted also rules out moves: a registry stays where it was built.
  TypeRegistry(const TypeRegistry &) = delete;
  TypeRegistry &operator=(const TypeRegistry &) = delete;

  /// Throws std::out_of_range for a kind outside 0 to 15.
  Smp::Publication::IType *GetType(Smp::SimpleTypeKind kind) const override;
  // Finds built-in and added types alike, since both are kept by Uuid.
  Smp::Publication::IType *GetType(Smp::Uuid uuid) const override;
  // FloatType has no constructor parameter or field for the range, the inclusive flags or the
  // unit, so they cannot be read back from the wrapper.
  Smp::Publication::IType *
  AddFloatType(Smp::String8 name, Smp::String8 description, Smp::Uuid uuid,
               Smp::Float64 minimum, Smp::Float64 maximum,
               Smp::Bool minInclusive, Smp::Bool maxInclusive,
               Smp::String8 unit, Smp::SimpleTypeKind kind) override;
  Smp::Publication::IType *AddIntegerType(Smp::String8 name,
                                          Smp::String8 description,
                                          Smp::Uuid uuid, Smp::Int64 minimum,
                                          Smp::Int64 maximum,
                                          Smp::SimpleTypeKind kind) override;
  Smp::Publication::IEnumerationType *
  AddEnumerationType(Smp::String8 name, Smp::String8 description,
                     Smp::Uuid uuid, Smp::Int16 memorySize) override;
  // The item type is given by Uuid, so it has to be registered before the array. The ArrayType
  // constructor takes the count but not itemSize.
  Smp::Publication::IType *AddArrayType(Smp::String8 name,
                                        Smp::String8 description,
                                        Smp::Uuid uuid, Smp::Uuid itemTypeUuid,
                                        Smp::Int64 itemSize,
                                        Smp::Int64 arrayCount) override;
  Smp::Publication::IType *AddStringType(Smp::String8 name,
                                         Smp::String8 description,
                                         Smp::Uuid uuid,
                                         Smp::Int64 length) override;
  Smp::Publication::IStructureType *
  AddStructureType(Smp::String8 name, Smp::String8 description,
                   Smp::Uuid uuid) override;
  Smp::Publication::IClassType *AddClassType(Smp::String8 name,
                                             Smp::String8 description,
                                             Smp::Uuid uuid,
                                             Smp::Uuid baseClassUuid) override;

  // Only the map is read-only: its unique_ptr values still give access to modifiable types.
  // Iteration order is unspecified, and adding a type may rehash the map and invalidate iterators,
  // though pointers to the types stay valid.
  const std::unordered_map<Smp::Uuid,
                           std::unique_ptr<Smp::Publication::IType>, UuidHash> &
  getTypesByUuid() const {
    return typesByUuid;
  }

private:
  void checkFree(const char *name, const Smp::Uuid &uuid) const;
  // Takes ownership of a concrete wrapper and returns it under its own type, so that an Add method
  // can return, say, an IEnumerationType although the map stores plain IType pointers.
  template <class T> T *enter(std::unique_ptr<T> type);

  // Borrowed shortcuts indexed by kind; the map owns the types. The empty braces make each slot
  // null until it is filled.
  Smp::Publication::IType *builtinTypes[16] = {};
  // The key needs UuidHash for hashing and an equality operator on Uuid for comparing.
  std::unordered_map<Smp::Uuid, std::unique_ptr<Smp::Publication::IType>,
                     UuidHash>
      typesByUuid;
};

/// The run-time type of an SMP2 type: null for void. A type of no known
/// class writes "Unknown type: ..." on the console and gives null.
SMP2_API const ::vorn::Type *getNativeBaseType(Smp::Publication::IType *type);

} // namespace smp2
} // namespace vorn

#endif
