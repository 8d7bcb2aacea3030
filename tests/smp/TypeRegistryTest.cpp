//===- TypeRegistryTest.cpp - Built-in types and the Add operations -------===//

#include "TypeRegistry.h"
#include "Types.h"

#include "Smp/Uuids.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace vorn::smp;
using K = Smp::PrimitiveTypeKind;
namespace Uuids = Smp::Uuids;

// A Uuid that no built-in type uses, as the lookup in the first test checks. Each test has its own
// registry, so registering a type under it in one test does not affect another.
const Smp::Uuid Fresh("12345678-0000-0000-0000-000000000001");

// Returns what the call writes to stderr. Google Test allows one stderr capture at a time, so the
// call must not start another.
std::string errorOutput(const std::function<void()> &call) {
  testing::internal::CaptureStderr();
  call();
  return testing::internal::GetCapturedStderr();
}

TEST(SmpTypeRegistry, PrimitiveKindsFindTheirBuiltInTypes) {
  TypeRegistry registry;
  // The number of built-in types is the base for the counts in the later tests.
  EXPECT_EQ(24u, registry.getTypes().size());
  struct Case {
    K kind;
    const char *name;
    unsigned bits;
    bool isSigned;
  } cases[] = {
      {K::PTK_Char8, "Char8", 8, true},
      {K::PTK_Bool, "Bool", 8, false},
      {K::PTK_Int32, "Int32", 32, true},
      {K::PTK_UInt16, "UInt16", 16, false},
      {K::PTK_Duration, "Duration", 64, true},
      {K::PTK_String8, "String8", 64, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The cast gives null both for a missing type and for one of another class, so the ASSERT
    // covers both. Char8, Bool, Duration and String8 are expected as integer types too.
    auto *type = dynamic_cast<SmpIntegerType *>(registry.GetType(c.kind));
    ASSERT_NE(nullptr, type);
    EXPECT_STREQ(c.name, type->GetName());
    EXPECT_EQ(c.kind, type->GetPrimitiveTypeKind());
    EXPECT_EQ(c.bits, type->nativeType->m_Bits);
    EXPECT_EQ(c.isSigned, type->nativeType->m_Signed);
    // Built-in types carry no range; AddIntegerType sets one, as the Count type below shows.
    EXPECT_FALSE(type->hasLimits);
  }
  auto *real = dynamic_cast<SmpFloatType *>(registry.GetType(K::PTK_Float64));
  ASSERT_NE(nullptr, real);
  EXPECT_EQ(64u, real->nativeType->m_Bits);
  EXPECT_STREQ("", real->GetDescription());
  EXPECT_EQ(nullptr, registry.GetType(K::PTK_None));
  // A kind value without a built-in type must give null, just as PTK_None and an unregistered Uuid
  // do.
  EXPECT_EQ(nullptr, registry.GetType(static_cast<K>(16)));
  EXPECT_EQ(nullptr, registry.GetType(Fresh));
}

TEST(SmpTypeRegistry, BuiltInEnumerationsCarryTheirLiterals) {
  TypeRegistry registry;
  auto *states = dynamic_cast<SmpEnumType *>(
      registry.GetType(Uuids::Uuid_SimulatorStateKind));
  ASSERT_NE(nullptr, states);
  EXPECT_EQ(10u, states->nativeType->m_Enumerators.size());
  // Literals are looked up without the SSK_ prefix of the C++ enumerators, here from name to value
  // and on the next line from value to name.
  EXPECT_EQ(3, states->nativeType->getValueForName("Standby"));
  EXPECT_STREQ("Aborting", states->nativeType->getNameForValue(9));
  EXPECT_EQ(32u, states->nativeType->m_Bits);
  auto *directions = dynamic_cast<SmpEnumType *>(
      registry.GetType(Uuids::Uuid_ParameterDirectionKind));
  ASSERT_NE(nullptr, directions);
  // This type is registered, but with no literals, so finding it does not mean that names can be
  // resolved.
  EXPECT_TRUE(directions->nativeType->m_Enumerators.empty());
}

TEST(SmpTypeRegistry, ATakenUuidKeepsTheRegisteredType) {
  TypeRegistry registry;
  Smp::Publication::IType *int8 = registry.GetType(Uuids::Uuid_Int8);
  // Adding an integer type under the Uuid of Int8 gives back the registered type, and the new name
  // is dropped.
  EXPECT_EQ(int8, registry.AddIntegerType("Other", "", Uuids::Uuid_Int8, 0, 9,
                                          "m", K::PTK_Int64));
  EXPECT_STREQ("Int8", int8->GetName());
  // The type already registered is an integer type, so a request for an enumeration or an array
  // under its Uuid gives null.
  EXPECT_EQ(nullptr, registry.AddEnumerationType("E", "", Uuids::Uuid_Int8, 4));
  EXPECT_EQ(nullptr, registry.AddArrayType("A", "", Uuids::Uuid_Int8,
                                           Uuids::Uuid_Int8, 1, 2, false));
  // None of the three calls may have added an entry.
  EXPECT_EQ(24u, registry.getTypes().size());
}

TEST(SmpTypeRegistry, AddOperationsBuildTheirCoreTypes) {
  TypeRegistry registry;
  // The last argument is the size in bytes: 2 gives a core type of 16 bits.
  auto *narrow = registry.AddEnumerationType("Narrow", "d", Fresh, 2);
  ASSERT_NE(nullptr, narrow);
  narrow->AddLiteral("minus", "", -1);
  auto *core = dynamic_cast<SmpEnumType *>(narrow)->nativeType.get();
  EXPECT_EQ(16u, core->m_Bits);
  EXPECT_EQ(2u, core->getSize());
  // The value -1 is kept sign-extended to 64 bits, so all 64 bits are set although the enumeration
  // is only 16 bits wide.
  EXPECT_EQ(~0ull, *core->m_Enumerators.findByKey("minus"));

  Smp::Uuid arrayUuid("12345678-0000-0000-0000-000000000002");
  // Ten items of 8 bytes each. GetSize gives the number of items, 10, while the core type's size
  // is in bytes, 10 * 8 = 80.
  auto *array = registry.AddArrayType("Vector", "", arrayUuid,
                                      Uuids::Uuid_Float64, 8, 10, false);
  ASSERT_NE(nullptr, array);
  EXPECT_EQ(registry.GetType(K::PTK_Float64), array->GetItemType());
  EXPECT_EQ(10u, array->GetSize());
  EXPECT_STREQ("Vector", array->GetName());
  EXPECT_EQ(80u, getNativeBaseType(array)->getSize());

  Smp::Uuid limitedUuid("12345678-0000-0000-0000-000000000003");
  // The range 0 to 100 sets hasLimits, but the width still comes from the primitive kind: UInt16
  // gives 16 bits, not the 7 that the range would need.
  auto *limited = dynamic_cast<SmpIntegerType *>(registry.AddIntegerType(
      "Count", "counts", limitedUuid, 0, 100, "n", K::PTK_UInt16));
  ASSERT_NE(nullptr, limited);
  EXPECT_TRUE(limited->hasLimits);
  EXPECT_STREQ("counts", limited->GetDescription());
  EXPECT_EQ(16u, limited->nativeType->m_Bits);

  Smp::Uuid textUuid("12345678-0000-0000-0000-000000000004");
  // String types are not created, and the Uuid stays unregistered, so this call does not count
  // towards the total at the end.
  EXPECT_EQ(nullptr, registry.AddStringType("Text", "", textUuid, 8));
  EXPECT_EQ(nullptr, registry.GetType(textUuid));

  Smp::Uuid recordUuid("12345678-0000-0000-0000-000000000005");
  auto *record = registry.AddStructureType("Pair", "two words", recordUuid);
  ASSERT_NE(nullptr, record);
  record->AddField("a", "", Uuids::Uuid_Int32, 0);
  // Offsets are given by the caller. The Int32 at 0 ends at 4, and 8 leaves a gap that aligns the
  // Float64.
  record->AddField("b", "", Uuids::Uuid_Float64, 8);
  auto *recordCore =
      static_cast<const vorn::StructType *>(getNativeBaseType(record));
  ASSERT_EQ(2u, recordCore->m_Fields.size());
  EXPECT_EQ(8u, recordCore->getField("b")->m_Offset);
  // A field whose type Uuid is not registered gives a diagnostic. The field count checked below
  // shows that it is not added.
  EXPECT_NE("", errorOutput([&] {
              record->AddField(
                  "c", "", Smp::Uuid("12345678-0000-0000-0000-0000000000ff"),
                  16);
            }));
  // The same holds for a default-constructed Uuid.
  EXPECT_NE("",
            errorOutput([&] { record->AddField("x", "", Smp::Uuid(), 16); }));
  EXPECT_EQ(2u, recordCore->m_Fields.size());
  // The Uuid already belongs to Pair, and no class type is returned for it.
  EXPECT_EQ(nullptr, registry.AddClassType("C", "", recordUuid, Smp::Uuid()));
  // The 24 built-in types plus Narrow, Vector, Count and Pair.
  EXPECT_EQ(28u, registry.getTypes().size());
}

TEST(SmpTypeRegistry, ForeignTypesHaveNoCoreType) {
  // A null type is refused with a message and then answered with null. The inner check runs while
  // stderr is captured, so both results are tested by one call.
  EXPECT_EQ("smp: refused: 0 && \"invalid type\"\n", errorOutput([] {
              EXPECT_EQ(nullptr, getNativeBaseType(nullptr));
            }));
}

TEST(SmpTypeRegistry, WidthSizeAlignmentAndSignednessByKind) {
  struct Case {
    K kind;
    // In each row the size is the width divided by 8 and the alignment equals the size: 32 bits, 4
    // bytes, aligned to 4. A kind without a type gives 0 for all three.
    unsigned bits, bytes, alignment;
    // Float32 counts as signed, while Bool and String8 do not; a kind without a type gives false.
    bool isSigned;
  } cases[] = {
      {K::PTK_None, 0, 0, 0, false},     {K::PTK_Char8, 8, 1, 1, true},
      {K::PTK_Bool, 8, 1, 1, false},     {K::PTK_Int16, 16, 2, 2, true},
      {K::PTK_Float32, 32, 4, 4, true},  {K::PTK_Duration, 64, 8, 8, true},
      {K::PTK_String8, 64, 8, 8, false}, {static_cast<K>(16), 0, 0, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    EXPECT_EQ(c.bits, getBits(c.kind));
    EXPECT_EQ(c.bytes, getBytes(c.kind));
    EXPECT_EQ(c.alignment, getAlignment(c.kind));
    EXPECT_EQ(c.isSigned, getSignedness(c.kind));
  }
}

} // namespace
