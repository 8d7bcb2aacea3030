//===- TypeRegistryTest.cpp - Built-in and added SMP2 types ---------------===//

#include "Smp2Runtime/TypeRegistry.h"

#include "Smp/Publication/Uuids.h"

#include <gtest/gtest.h>

#include <sstream>

namespace type_registry_test {
namespace {

using namespace Smp::Publication;
using vorn::smp2::getNativeBaseType;
using vorn::smp2::TypeRegistry;

// Checks the type registry from both sides: the SMP2 types it hands out and the run-time types
// that getNativeBaseType derives from them. Each test builds its own registry, so types added in
// one do not show in another. The first test walks the built-in types, the second provokes refused
// registrations and compares their texts, and the third adds an enumeration, a string, a structure
// and classes and inspects their layouts. This Uuid belongs to no built-in type and serves as the
// unknown or newly added one.
const Smp::Uuid NewUuid = {0x12345678, 0x9abc, 0xdef0,
                           {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}};

// The registry's calls take a non-const char pointer; the literals passed through here must not be
// written to.
char *text(const char *s) { return const_cast<char *>(s); }

TEST(Smp2TypeRegistryTest, BuiltinsByKindAndUuid) {
  TypeRegistry registry;
  // The kind asked for and the kind reported differ for Duration and DateTime only, which are both
  // reported as Int64. Signedness is compared for integer types alone, so its value in the Void
  // and the two float rows has no effect.
  struct Case {
    Smp::SimpleTypeKind kind;
    Smp::Uuid uuid;
    const char *name;
    Smp::SimpleTypeKind reported;
    uint64_t bits; // of the run-time type; 0 for void
    bool isSigned;
  } cases[] = {
      {Smp::ST_None, Uuid_Void, "Void", Smp::ST_None, 0, false},
      {Smp::ST_Char8, Uuid_Char8, "Char8", Smp::ST_Char8, 8, true},
      {Smp::ST_Bool, Uuid_Bool, "Bool", Smp::ST_Bool, 8, false},
      {Smp::ST_Int8, Uuid_Int8, "Int8", Smp::ST_Int8, 8, true},
      {Smp::ST_UInt8, Uuid_UInt8, "UInt8", Smp::ST_UInt8, 8, false},
      {Smp::ST_Int16, Uuid_Int16, "Int16", Smp::ST_Int16, 16, true},
      {Smp::ST_UInt16, Uuid_UInt16, "UInt16", Smp::ST_UInt16, 16, false},
      {Smp::ST_Int32, Uuid_Int32, "Int32", Smp::ST_Int32, 32, true},
      {Smp::ST_UInt32, Uuid_UInt32, "UInt32", Smp::ST_UInt32, 32, false},
      {Smp::ST_Int64, Uuid_Int64, "Int64", Smp::ST_Int64, 64, true},
      {Smp::ST_UInt64, Uuid_UInt64, "UInt64", Smp::ST_UInt64, 64, false},
      {Smp::ST_Float32, Uuid_Float32, "Float32", Smp::ST_Float32, 32, true},
      {Smp::ST_Float64, Uuid_Float64, "Float64", Smp::ST_Float64, 64, true},
      {Smp::ST_Duration, Uuid_Duration, "Duration", Smp::ST_Int64, 64, true},
      {Smp::ST_DateTime, Uuid_DateTime, "DateTime", Smp::ST_Int64, 64, true},
      {Smp::ST_String8, Uuid_String8, "String8", Smp::ST_String8, 64, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    IType *type = registry.GetType(c.kind);
    ASSERT_NE(type, nullptr);
    // Both lookups must give the same object, not merely equal descriptions.
    EXPECT_EQ(type, registry.GetType(c.uuid));
    EXPECT_STREQ(c.name, type->GetName());
    EXPECT_EQ(c.reported, type->GetSimpleType());
    EXPECT_EQ(c.uuid, type->GetUuid());
    const vorn::Type *native = getNativeBaseType(type);
    // Void has no run-time type, so the checks below would have nothing to read.
    if (c.bits == 0) {
      EXPECT_EQ(native, nullptr);
      continue;
    }
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(c.name, native->getName());
    if (auto *integer = dynamic_cast<const vorn::IntegerType *>(native)) {
      EXPECT_EQ(c.bits, integer->m_Bits);
      EXPECT_EQ(c.isSigned, integer->m_Signed);
    } else {
      // What is not an integer type must be a real one; any other class fails here.
      auto *real = dynamic_cast<const vorn::RealType *>(native);
      ASSERT_NE(real, nullptr);
      EXPECT_EQ(c.bits, real->m_Bits);
    }
  }
  EXPECT_STREQ("32 bit floating point",
               registry.GetType(Smp::ST_Float32)->GetDescription());
  EXPECT_STREQ("Nul-terminated string type",
               registry.GetType(Smp::ST_String8)->GetDescription());
  EXPECT_EQ(nullptr, registry.GetType(NewUuid));
  // A miss is reported differently by the two lookups: an unknown Uuid gives null, a kind outside
  // the table throws.
  EXPECT_THROW(registry.GetType(Smp::SimpleTypeKind(16)), std::out_of_range);
}

TEST(Smp2TypeRegistryTest, RegistrationErrorsAndTheirTexts) {
  TypeRegistry registry;
  try {
    registry.AddIntegerType(text("Counter"), text(""), Uuid_Int32, 0, 10,
                            Smp::ST_Int32);
    // Reached only if nothing was thrown; without it a registration that wrongly succeeds would
    // pass unnoticed.
    ADD_FAILURE() << "a built-in Uuid was taken again";
  } catch (const AlreadyRegistered &e) {
    EXPECT_STREQ("AlreadyRegistered", e.GetName());
    EXPECT_STREQ("Type 'Counter' uses Uuid that has been used by Type "
                 "'Int32' already",
                 e.what());
  }
  try {
    // The new type's Uuid doubles as its item type, which is not registered at that moment, so the
    // array cannot refer to itself.
    registry.AddArrayType(text("Row"), text(""), NewUuid, NewUuid, 4, 3);
    ADD_FAILURE() << "an unknown item type was accepted";
  } catch (const NotRegistered &e) {
    EXPECT_STREQ("NotRegistered", e.GetName());
    // The Uuid is printed in upper-case hex, with its last eight bytes split after the second: 01
    // 23 becomes 0123 and the other six follow the dash.
    EXPECT_STREQ("Type with Uuid = {12345678-9ABC-DEF0-0123-456789ABCDEF} has "
                 "not been registered",
                 e.GetDescription());
  }
  // A refused type must not occupy its Uuid; the enumeration below tries the same one again.
  EXPECT_EQ(nullptr, registry.GetType(NewUuid));
  try {
    registry.AddEnumerationType(text("Odd"), text(""), NewUuid, 3);
    ADD_FAILURE() << "an enumeration of three bytes was accepted";
  } catch (const std::runtime_error &e) {
    EXPECT_STREQ("invalid memorySize when adding enumeration type", e.what());
  }
  EXPECT_EQ(nullptr, registry.GetType(NewUuid));
  // A copy of an exception keeps its own description.
  NotRegistered original(NewUuid);
  NotRegistered copy(original);
  EXPECT_STREQ(original.what(), copy.what());
  // Compares the addresses, where the line above compares the characters: the copy must not point
  // into the original's text, which may be destroyed first.
  EXPECT_NE(original.what(), copy.what());
}

TEST(Smp2TypeRegistryTest, AddedTypesAndTheirRunTimeTypes) {
  TypeRegistry registry;
  // The size is in bytes and selects the integer behind the enumeration: 4 gives Int32 and a
  // run-time type of 32 bits.
  IEnumerationType *mode =
      registry.AddEnumerationType(text("Mode"), text(""), NewUuid, 4);
  mode->AddLiteral(text("On"), text(""), 1);
  EXPECT_EQ(Smp::ST_Int32, mode->GetSimpleType());
  auto *enumNative =
      dynamic_cast<const vorn::EnumType *>(getNativeBaseType(mode));
  ASSERT_NE(enumNative, nullptr);
  EXPECT_EQ(32u, enumNative->getBits());
  EXPECT_EQ(1, enumNative->getValueForName("On"));

  // Changing Data1 alone is enough for a distinct Uuid; each type added to this registry needs its
  // own.
  Smp::Uuid stringUuid = NewUuid;
  stringUuid.Data1 = 2;
  IType *name = registry.AddStringType(text("Name"), text(""), stringUuid, 10);
  auto *array = dynamic_cast<const vorn::ArrayType *>(getNativeBaseType(name));
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(10u, array->m_Count);
  // The element type is the registry's own run-time Char8, compared by address, so a string of
  // length 10 becomes an array of ten such elements.
  EXPECT_EQ(getNativeBaseType(registry.GetType(Smp::ST_Char8)),
            array->m_ElemTy);

  Smp::Uuid baseUuid = NewUuid, classUuid = NewUuid, plainUuid = NewUuid;
  baseUuid.Data1 = 3;
  classUuid.Data1 = 4;
  plainUuid.Data1 = 5;
  IStructureType *base =
      registry.AddStructureType(text("Base"), text(""), baseUuid);
  // Offsets are given by the caller in bytes: a takes bytes 0 to 3, and b starts at 8, which
  // leaves a gap of four.
  base->AddField(text("a"), text(""), Uuid_Int32, 0);
  base->AddField(text("b"), text(""), Uuid_Float64, 8);
  // The refused field must not be kept either, which the field count of 2 below confirms.
  EXPECT_THROW(base->AddField(text("c"), text(""), Smp::Uuid{0x77, 0, 0, {}}, 16),
               NotRegistered);
  IClassType *derived =
      registry.AddClassType(text("Derived"), text(""), classUuid, baseUuid);
  auto *record =
      dynamic_cast<const vorn::StructType *>(getNativeBaseType(derived));
  ASSERT_NE(record, nullptr);
  // Derived adds no field itself, so both come from its base, with their offsets unchanged.
  ASSERT_EQ(2u, record->m_Fields.size());
  EXPECT_EQ("a", record->m_Fields[0].m_Name);
  EXPECT_EQ(8u, record->m_Fields[1].m_Offset);
  // The last eight bytes of a base Uuid do not make it present.
  IClassType *plain =
      registry.AddClassType(text("Plain"), text(""), plainUuid, Uuid_Int8);
  EXPECT_TRUE(dynamic_cast<const vorn::StructType *>(getNativeBaseType(plain))
                  ->m_Fields.empty());
}

} // namespace
} // namespace type_registry_test
