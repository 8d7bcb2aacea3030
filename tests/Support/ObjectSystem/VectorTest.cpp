//===- VectorTest.cpp - Typed growable vectors of values ------------------===//

#include "vorn/Vector.h"
#include "vorn/Buffer.h"
#include "vorn/Dict.h"

#include "../ContainerTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>

using vorn_test::LogCapture;
using vorn_test::refCount;

namespace vector_test {
namespace {

vorn_Propval value(vorn_Type Ty) {
  vorn_Propval Pv;
  std::memset(&Pv, 0, sizeof(Pv));
  Pv.Typ = Ty;
  return Pv;
}

vorn_Propval u32(uint32_t V) { return vorn_unsignedPropval(voTY_U32, V); }

TEST(VectorTest, CreateGivesZeroFilledRoomForEight) {
  vorn_Vector V = vorn_vecCreate(voTY_Vector);
  EXPECT_EQ(V.Typ, voTY_Vector);
  EXPECT_EQ(vorn_vecGetSize(&V), 0u);
  EXPECT_EQ(V.Capacity, 8u);
  ASSERT_NE(vorn_vecGetData(&V), nullptr);
  const unsigned char *Bytes =
      static_cast<const unsigned char *>(vorn_vecGetData(&V));
  for (size_t I = 0; I < 8 * sizeof(vorn_Vector); ++I)
    ASSERT_EQ(Bytes[I], 0u) << "byte " << I;
  vorn_vecDispose(&V);
}

TEST(VectorTest, NinePushesDoubleTheCapacityAndStayContiguous) {
  vorn_Vector V = vorn_vecCreate(voTY_U32);
  for (uint32_t I = 0; I < 9; ++I)
    vorn_vecPush(&V, u32(100 + I));
  EXPECT_EQ(V.Capacity, 16u);
  EXPECT_EQ(vorn_vecGetSize(&V), 9u);
  const uint32_t *Data = static_cast<const uint32_t *>(vorn_vecGetData(&V));
  for (uint32_t I = 0; I < 9; ++I)
    EXPECT_EQ(Data[I], 100 + I);
  vorn_vecDispose(&V);
}

TEST(VectorTest, ManyPushesKeepEveryElement) {
  vorn_Vector V = vorn_vecCreate(voTY_U16);
  for (uint32_t I = 0; I < 5000; ++I)
    vorn_vecPush(&V, u32(I));
  EXPECT_EQ(V.Capacity, 8192u);
  const uint16_t *Data = static_cast<const uint16_t *>(vorn_vecGetData(&V));
  for (uint32_t I = 0; I < 5000; ++I)
    ASSERT_EQ(Data[I], I);
  vorn_vecDispose(&V);
}

TEST(VectorTest, NumbersAreConvertedToTheElementKind) {
  struct Case {
    const char *Name;
    vorn_Type VecKind;
    vorn_Propval In;
    // The expected element, as the member of the vector's kind.
    vorn_Propval Out;
  };
  const Case Cases[] = {
      {"real into int32 truncates", voTY_I32,
       vorn_floatingPointPropval(voTY_Double, 2.9),
       vorn_signedPropval(voTY_I32, 2)},
      {"negative real into int64 truncates toward zero", voTY_I64,
       vorn_floatingPointPropval(voTY_Double, -2.7),
       vorn_signedPropval(voTY_I64, -2)},
      {"int8 keeps the low byte", voTY_I8, u32(0x1FF),
       vorn_signedPropval(voTY_I8, -1)},
      {"int16 keeps the low half", voTY_I16, u32(0x12345678),
       vorn_signedPropval(voTY_I16, 0x5678)},
      {"intptr takes 64 bits", voTY_Intptr,
       vorn_signedPropval(voTY_I32, -5), vorn_signedPropval(voTY_Intptr, -5)},
      {"uint8 keeps the low byte", voTY_U8,
       vorn_unsignedPropval(voTY_U64, 0x1234), vorn_unsignedPropval(voTY_U8, 0x34)},
      {"uint16 of a negative int", voTY_U16, vorn_signedPropval(voTY_I32, -1),
       vorn_unsignedPropval(voTY_U16, 0xFFFF)},
      {"uint64 of int8 -1 is all ones", voTY_U64,
       vorn_signedPropval(voTY_I8, -1),
       vorn_unsignedPropval(voTY_U64, ~uint64_t(0))},
      {"uintptr of a real", voTY_Uintptr,
       vorn_floatingPointPropval(voTY_Float, 7.5),
       vorn_unsignedPropval(voTY_Uintptr, 7)},
      {"float narrows", voTY_Float, vorn_floatingPointPropval(voTY_Double, 0.1),
       vorn_floatingPointPropval(voTY_Float, 0.1)},
      {"double of an unsigned", voTY_Double,
       vorn_unsignedPropval(voTY_U64, uint64_t(1) << 63),
       vorn_floatingPointPropval(voTY_Double, 9223372036854775808.0)},
      {"float of an int", voTY_Float, vorn_signedPropval(voTY_I16, -3),
       vorn_floatingPointPropval(voTY_Float, -3.0)},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    vorn_Vector V = vorn_vecCreate(C.VecKind);
    vorn_vecPush(&V, u32(0xDEADBEEF)); // something before it
    vorn_vecPush(&V, C.In);
    ASSERT_EQ(vorn_vecGetSize(&V), 2u);
    unsigned Size = vorn::elementSizes[C.VecKind];
    const unsigned char *Element =
        static_cast<const unsigned char *>(vorn_vecGetData(&V)) + Size;
    EXPECT_EQ(std::memcmp(Element, &C.Out.u64, Size), 0);
    vorn_vecDispose(&V);
  }
}

TEST(VectorTest, RecordsAreStoredWhateverTheValuesTag) {
  int Object, Table;
  vorn_Dict *D = vorn_dictCreate();

  vorn_Vector Objs = vorn_vecCreate(voTY_Obj);
  vorn_Propval Pv = value(voTY_U64);
  Pv.Obj = reinterpret_cast<vorn_Object *>(&Object);
  vorn_vecPush(&Objs, Pv);
  EXPECT_EQ(static_cast<vorn_Object **>(vorn_vecGetData(&Objs))[0], Pv.Obj);

  vorn_Vector Refs = vorn_vecCreate(voTY_IfaceRef);
  Pv = value(voTY_Invalid);
  Pv.IfaceRef.Obj = reinterpret_cast<vorn_Object *>(&Object);
  Pv.IfaceRef.Iface = &Table;
  vorn_vecPush(&Refs, Pv);
  vorn_vecPush(&Refs, Pv);
  const vorn_IfaceRef *R =
      static_cast<const vorn_IfaceRef *>(vorn_vecGetData(&Refs));
  EXPECT_EQ(R[1].Obj, Pv.IfaceRef.Obj);
  EXPECT_EQ(R[1].Iface, &Table);

  vorn_Vector Dicts = vorn_vecCreate(voTY_Dict);
  Pv = value(voTY_Obj);
  Pv.Dict = D;
  vorn_vecPush(&Dicts, Pv);
  EXPECT_EQ(static_cast<vorn_Dict **>(vorn_vecGetData(&Dicts))[0], D);

  vorn_vecDispose(&Objs);
  vorn_vecDispose(&Refs);
  vorn_vecDispose(&Dicts); // releases D
}

TEST(VectorTest, TextsAreDuplicatedAndLeftInPlaceByDisposal) {
  char Text[] = "payload";
  vorn_Vector V = vorn_vecCreate(voTY_String);
  vorn_Propval Pv = value(voTY_String);
  Pv.String = Text;
  vorn_vecPush(&V, Pv);
  Text[0] = 'X';
  char *Stored = static_cast<char **>(vorn_vecGetData(&V))[0];
  EXPECT_NE(Stored, Text);
  EXPECT_STREQ(Stored, "payload");
  vorn_vecDispose(&V);
  // Disposal must not have freed it: it is still ours to free.
  EXPECT_STREQ(Stored, "payload");
  std::free(Stored);
}

TEST(VectorTest, DisposalReleasesBuffersAndNestedVectors) {
  vorn_Buff B = vorn_buffCreate(8);

  vorn_Vector Inner = vorn_vecCreate(voTY_Buffer);
  vorn_Propval Pv = value(voTY_Buffer);
  Pv.Buffer = vorn_buffCopy(&B);
  vorn_vecPush(&Inner, Pv); // the vector takes over this reference
  EXPECT_EQ(refCount(B), 2u);

  vorn_Vector Outer = vorn_vecCreate(voTY_Vector);
  Pv = value(voTY_Vector);
  Pv.Vector = Inner;
  vorn_vecPush(&Outer, Pv);

  vorn_Vector Dicts = vorn_vecCreate(voTY_Dict);
  Pv = value(voTY_Dict);
  Pv.Dict = nullptr;
  vorn_vecPush(&Dicts, Pv); // null entries are skipped
  Pv.Dict = vorn_dictCreate();
  vorn_vecPush(&Dicts, Pv);
  Pv = value(voTY_Vector);
  Pv.Vector = Dicts;
  vorn_vecPush(&Outer, Pv);

  vorn_vecDispose(&Outer);
  EXPECT_EQ(refCount(B), 1u);
  vorn_buffDispose(&B);
}

class VectorLogTest : public testing::Test {
protected:
  LogCapture Log;
};

TEST_F(VectorLogTest, KindsWithoutVectorsGetNoStorage) {
  const unsigned Kinds[] = {voTY_Invalid, voTY_IfaceRefArray, voTY_List, 22,
                            0x80000000u};
  for (unsigned Kind : Kinds) {
    SCOPED_TRACE(Kind);
    size_t Before = Log.messages().size();
    vorn_Vector V = vorn_vecCreate(static_cast<vorn_Type>(Kind));
    EXPECT_EQ(static_cast<unsigned>(V.Typ), Kind);
    EXPECT_EQ(V.VecData, nullptr);
    EXPECT_EQ(V.Size, 0u);
    EXPECT_EQ(V.Capacity, 8u);
    ASSERT_EQ(Log.messages().size(), Before + 1);
    EXPECT_EQ(Log.messages().back().first, voLL_Error);
    EXPECT_EQ(Log.messages().back().second,
              "cannot create vectors of iface arrays or invalid types");

    vorn_vecPush(&V, u32(1));
    EXPECT_EQ(vorn_vecGetSize(&V), 0u);
    EXPECT_EQ(V.VecData, nullptr);
    ASSERT_EQ(Log.messages().size(), Before + 2);
    EXPECT_EQ(Log.messages().back().first, voLL_Error);
    EXPECT_EQ(Log.messages().back().second, "cannot push invalid vectors");
    vorn_vecDispose(&V);
  }
}

TEST_F(VectorLogTest, InternalPointerVectorIsCreated) {
  vorn_Vector V = vorn_vecCreate(voTY_InternalPtr);
  EXPECT_NE(V.VecData, nullptr);
  EXPECT_TRUE(Log.messages().empty());
  vorn_vecDispose(&V);
}

TEST(VectorDeathTest, BadPushesStopTheProcess) {
  vorn_Vector Ints = vorn_vecCreate(voTY_I32);
  vorn_Propval Text = value(voTY_String);
  Text.String = "12";
  EXPECT_DEATH(vorn_vecPush(&Ints, Text), "invalid number");

  vorn_Vector Ptrs = vorn_vecCreate(voTY_InternalPtr);
  VORN_EXPECT_FATAL(vorn_vecPush(&Ptrs, u32(1)),
                    "Could not push internal pointer to vector");

  vorn_Vector Texts = vorn_vecCreate(voTY_String);
  Text.String = nullptr;
  EXPECT_DEATH(vorn_vecPush(&Texts, Text), "null text");

  vorn_vecDispose(&Ints);
  vorn_vecDispose(&Ptrs);
  vorn_vecDispose(&Texts);
}

TEST(VectorDeathTest, GrowthThatWouldWrapTheCapacityStops) {
  // A capacity that cannot double in 32 bits; the storage is never touched.
  vorn_Vector V = vorn_vecCreate(voTY_U8);
  V.Size = V.Capacity = 0x80000000u;
  VORN_EXPECT_FATAL(vorn_vecPush(&V, u32(1)), "Reallocation of vector failed");
  V.Size = 0;
  vorn_vecDispose(&V);
}

} // namespace
} // namespace vector_test
