//===- PropertiesTest.cpp - Properties, their storage and accessors -------===//

#include "../ObjsysTestSupport.h"

#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Support/NewObjectSystem.h"
#include "vorn/Vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vorn;

namespace properties_test {
namespace {

using namespace objsys_test;

vorn_Propval signedValue(int64_t v) {
  vorn_Propval pv = {};
  pv.Typ = voTY_I64;
  pv.i64 = v;
  return pv;
}

vorn_Propval textValue(const char *text) {
  vorn_Propval pv = {};
  pv.Typ = voTY_String;
  pv.String = text;
  return pv;
}

vorn_Propval refValue(vorn_Object *obj, void *iface) {
  vorn_Propval pv = {};
  pv.Typ = voTY_IfaceRef;
  pv.IfaceRef.Obj = obj;
  pv.IfaceRef.Iface = iface;
  return pv;
}

// What the model functions saw.
struct ModelLog {
  std::vector<std::string> Calls;
  vorn_Propval Last = {};
  int LastIdx = -100;
};
ModelLog &modelLog() {
  static ModelLog log;
  return log;
}

void recordWrite(const char *what, vorn_Propval v, int idx) {
  modelLog().Calls.push_back(what);
  modelLog().Last = v;
  modelLog().LastIdx = idx;
}
vorn_Propval recordRead(const char *what, int idx) {
  modelLog().Calls.push_back(what);
  modelLog().LastIdx = idx;
  return vorn_unsignedPropval(voTY_U32, 40 + idx);
}

void writer(void *, vorn_Propval v, int i) { recordWrite("writer", v, i); }
void setter(void *, vorn_Propval v, int i) { recordWrite("setter", v, i); }
vorn_Propval reader(void *, int i) { return recordRead("reader", i); }
vorn_Propval getter(void *, int i) { return recordRead("getter", i); }

#define OFF(field) static_cast<int>(offsetof(Device, field))

class PropertiesTest : public RegistryTest {
protected:
  void SetUp() override {
    RegistryTest::SetUp();
    modelLog() = ModelLog();
    Cls = deviceClass("Dev");
    ASSERT_NE(Cls, nullptr);
    struct Decl {
      const char *Name;
      int Offset;
      vorn_Type Kind;
      int Count;
    };
    const Decl decls[] = {
        {"u8", OFF(U8), voTY_U8, 1},         {"u16", OFF(U16), voTY_U16, 1},
        {"u32", OFF(U32), voTY_U32, 1},      {"u64", OFF(U64), voTY_U64, 1},
        {"i8", OFF(I8), voTY_I8, 1},         {"i16", OFF(I16), voTY_I16, 1},
        {"i32", OFF(I32), voTY_I32, 1},      {"i64", OFF(I64), voTY_I64, 1},
        {"iptr", OFF(IPtr), voTY_Intptr, 1}, {"uptr", OFF(UPtr), voTY_Uintptr, 1},
        {"f", OFF(F), voTY_Float, 1},        {"d", OFF(D), voTY_Double, 1},
        {"regs", OFF(Regs), voTY_U32, 4},    {"reals", OFF(Reals), voTY_Double, 3},
        {"text", OFF(Text), voTY_String, 1}, {"texts", OFF(Texts), voTY_String, 2},
        {"peer", OFF(Peer), voTY_InternalPtr, 1},
        {"ref", OFF(Ref), voTY_IfaceRef, 1},
        {"refs", OFF(Refs), voTY_IfaceRefArray, 1},
        {"vec", OFF(Vec), voTY_Vector, 1},
        {"list", OFF(List), voTY_List, 1},
        {"dict", OFF(Dict), voTY_Dict, 1},
        {"buf", OFF(Buf), voTY_Buffer, 1},
    };
    for (const Decl &d : decls)
      vorn_addProperty(Cls, d.Name, d.Offset, d.Kind, d.Count, nullptr,
                       nullptr, "");
    vorn_addProperty(Cls, "wu8", OFF(U8), voTY_U8, 1, writer, reader, "");
    vorn_addPseudoProperty(Cls, "rw", voTY_U32, 1, writer, reader, nullptr,
                           nullptr, "");
    vorn_addPseudoProperty(Cls, "sg", voTY_U32, 1, nullptr, nullptr, setter,
                           getter, "");
    vorn_addPseudoProperty(Cls, "p", voTY_U32, 1, nullptr, nullptr, setter,
                           getter, "");

    Obj = vorn_createObject("Dev", "dev0", nullptr);
    ASSERT_NE(Obj, nullptr);
    Dev = reinterpret_cast<Device *>(Obj);
    Dev->Refs.Size = 2;
    Dev->Refs.Reserved = 2;
    Dev->Refs.Ifaces =
        static_cast<vorn_IfaceRef *>(std::malloc(2 * sizeof(vorn_IfaceRef)));
    Dev->Refs.Ifaces[0] = {Obj, &A};
    Dev->Refs.Ifaces[1] = {Obj, &B};
  }

  vorn_Class *Cls = nullptr;
  vorn_Object *Obj = nullptr;
  Device *Dev = nullptr;
  int A = 0, B = 0, C = 0;
};

//===----------------------------------------------------------------------===//
// Raw storage
//===----------------------------------------------------------------------===//

TEST_F(PropertiesTest, IntegersAreCutToTheirWidthAndSignExtended) {
  struct Case {
    const char *Name;
    int64_t Stored;
    vorn_Type Kind;
    int64_t Signed;    // what vorn_asInteger gives back
    uint64_t Unsigned; // what vorn_asUnsigned gives back
  };
  const Case cases[] = {
      {"u8", 0x1FF, voTY_U8, 0xFF, 0xFF},
      {"u16", 0x1FFFF, voTY_U16, 0xFFFF, 0xFFFF},
      {"u32", -1, voTY_U32, 0xFFFFFFFF, 0xFFFFFFFF},
      {"u64", -2, voTY_U64, -2, 0xFFFFFFFFFFFFFFFEULL},
      {"i8", 0x180, voTY_I8, -128, 0xFFFFFFFFFFFFFF80ULL},
      {"i16", 0x18000, voTY_I16, -32768, 0xFFFFFFFFFFFF8000ULL},
      {"i32", 0x80000001LL, voTY_I32, -2147483647, 0xFFFFFFFF80000001ULL},
      {"i64", -3, voTY_I64, -3, 0xFFFFFFFFFFFFFFFDULL},
      {"iptr", -5, voTY_Intptr, -5, 0xFFFFFFFFFFFFFFFBULL},
      {"uptr", 7, voTY_Uintptr, 7, 7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    vorn_setValue(Obj, c.Name, signedValue(c.Stored), 0);
    vorn_Propval got = vorn_getValue(Obj, c.Name, 0);
    EXPECT_EQ(got.Typ, c.Kind);
    EXPECT_EQ(vorn_asInteger(got), c.Signed);
    EXPECT_EQ(vorn_asUnsigned(got), c.Unsigned);
    EXPECT_EQ(vorn_getPropType(Obj, c.Name), c.Kind);
  }
  // Neighbours are untouched by the narrow stores.
  EXPECT_EQ(Dev->U8, 0xFF);
  EXPECT_EQ(Dev->U16, 0xFFFF);
  EXPECT_EQ(Dev->I8, -128);
}

TEST_F(PropertiesTest, RealsAreNarrowedForFloat) {
  vorn_Propval d = vorn_floatingPointPropval(voTY_Double, 1.1);
  vorn_setValue(Obj, "f", d, 0);
  EXPECT_EQ(Dev->F, 1.1f);
  vorn_Propval got = vorn_getValue(Obj, "f", 0);
  EXPECT_EQ(got.Typ, voTY_Float);
  EXPECT_EQ(got.f, 1.1f);

  vorn_setValue(Obj, "d", signedValue(7), 0);
  EXPECT_EQ(Dev->D, 7.0);
  EXPECT_EQ(vorn_getValue(Obj, "d", 0).Typ, voTY_Double);
  EXPECT_EQ(vorn_getValueDouble(Obj, "d", 0), 7.0);
}

TEST_F(PropertiesTest, ArraysStoreInsideAndReadZeroOutside) {
  for (int i = 0; i < 4; ++i)
    vorn_setValue(Obj, "regs", signedValue(10 + i), i);
  EXPECT_EQ(Dev->Regs[0], 10u);
  EXPECT_EQ(Dev->Regs[3], 13u);
  Device before = *Dev;

  for (int idx : {4, 5, -1, 1000}) {
    SCOPED_TRACE(idx);
    vorn_Propval got = vorn_getValue(Obj, "regs", idx);
    EXPECT_EQ(got.Typ, voTY_U32);
    EXPECT_EQ(got.u32, 0u);
    vorn_setValue(Obj, "regs", signedValue(99), idx);
    vorn_setValue(Obj, "reals", vorn_floatingPointPropval(voTY_Double, 9.5),
                  idx < 0 ? idx : idx + 3);
    EXPECT_EQ(std::memcmp(&before, Dev, sizeof(Device)), 0);
  }

  vorn_setValue(Obj, "reals", vorn_floatingPointPropval(voTY_Double, 2.5), 2);
  EXPECT_EQ(Dev->Reals[2], 2.5);
  vorn_Propval real = vorn_getValue(Obj, "reals", 2);
  EXPECT_EQ(real.Typ, voTY_Double);
  EXPECT_EQ(real.d, 2.5);
  EXPECT_EQ(vorn_getValue(Obj, "reals", 3).d, 0.0);
}

TEST_F(PropertiesTest, TextPropertiesOwnACopyOnEveryPath) {
  char source[] = "hello";
  vorn_setValue(Obj, "text", textValue(source), 0);
  ASSERT_NE(Dev->Text, nullptr);
  EXPECT_NE(Dev->Text, source);
  source[0] = 'j';
  EXPECT_STREQ(Dev->Text, "hello");
  EXPECT_STREQ(vorn_getValue(Obj, "text", 0).String, "hello");

  // Each store frees the old copy (a leak or double free shows under the
  // sanitizer build) and duplicates the new text.
  vorn_writeValue(Obj, "text", textValue("world"), 0);
  EXPECT_STREQ(Dev->Text, "world");
  vorn_PropAccessor acc = vorn_getPropAccessor(Obj, "text", 0);
  ASSERT_NE(acc.SetFn, nullptr);
  acc.SetFn(&acc, textValue("bound"));
  EXPECT_STREQ(Dev->Text, "bound");
  EXPECT_STREQ(acc.GetFn(&acc).String, "bound");
  vorn_setValue(Obj, "text", textValue(nullptr), 0);
  EXPECT_EQ(Dev->Text, nullptr);

  vorn_setValue(Obj, "texts", textValue("one"), 1);
  vorn_setValue(Obj, "texts", textValue("two"), 1);
  vorn_setValue(Obj, "texts", textValue("out"), 2);
  EXPECT_EQ(Dev->Texts[0], nullptr);
  EXPECT_STREQ(Dev->Texts[1], "two");
  EXPECT_STREQ(vorn_getValue(Obj, "texts", 1).String, "two");
}

TEST_F(PropertiesTest, TheObjectNameIsNotOverwritten) {
  char *name = Obj->Name;
  vorn_setValue(Obj, "Name", textValue("other"), 0);
  vorn_PropAccessor acc = vorn_getPropAccessor(Obj, "Name", 0);
  acc.SetFn(&acc, textValue("other"));
  EXPECT_EQ(Obj->Name, name);
  EXPECT_STREQ(Obj->Name, "dev0");
  EXPECT_EQ(vorn_objectForName("dev0"), Obj);
  // A class object's name is the class's own string: not to be freed.
  vorn_setValue(&Cls->Super, "Name", textValue("other"), 0);
  EXPECT_STREQ(vorn_nameForClass(Cls), "Dev");
}

TEST_F(PropertiesTest, ReferencesAndReferenceArrays) {
  vorn_setValue(Obj, "ref", refValue(Obj, &C), 0);
  EXPECT_EQ(Dev->Ref.Obj, Obj);
  EXPECT_EQ(Dev->Ref.Iface, &C);
  vorn_Propval ref = vorn_getValue(Obj, "ref", 0);
  EXPECT_EQ(ref.Typ, voTY_IfaceRef);
  EXPECT_EQ(ref.IfaceRef.Iface, &C);

  vorn_Propval second = vorn_getValue(Obj, "refs", 1);
  EXPECT_EQ(second.Typ, voTY_IfaceRef);
  EXPECT_EQ(second.IfaceRef.Iface, &B);
  EXPECT_EQ(vorn_getValue(Obj, "refs", 2).Typ, voTY_Invalid);

  // Inside the size a reference is replaced; past it (anywhere) appended.
  vorn_setValue(Obj, "refs", refValue(Obj, &C), 0);
  EXPECT_EQ(Dev->Refs.Ifaces[0].Iface, &C);
  vorn_setValue(Obj, "refs", refValue(Obj, &A), 2);
  EXPECT_EQ(Dev->Refs.Size, 3u);
  vorn_setValue(Obj, "refs", refValue(nullptr, &B), 9);
  ASSERT_EQ(Dev->Refs.Size, 4u);
  EXPECT_GE(Dev->Refs.Reserved, 4u);
  EXPECT_EQ(Dev->Refs.Ifaces[1].Iface, &B);
  EXPECT_EQ(Dev->Refs.Ifaces[2].Iface, &A);
  EXPECT_EQ(Dev->Refs.Ifaces[3].Iface, &B);
  EXPECT_EQ(vorn_getPropLength(Obj, "refs"), 1);
  EXPECT_EQ(vorn_getPropDynLength(Obj, "refs"), 4);

  // Other kinds of value leave the array alone.
  vorn_setValue(Obj, "refs", signedValue(1), 0);
  EXPECT_EQ(Dev->Refs.Size, 4u);
}

TEST_F(PropertiesTest, ContainersAreSharedAndBuffersReferenced) {
  vorn_Propval vec = {};
  vec.Typ = voTY_Vector;
  vec.Vector = vorn_vecCreate(voTY_U8);
  vorn_vecPush(&vec.Vector, vorn_unsignedPropval(voTY_U8, 1));
  vorn_setValue(Obj, "vec", vec, 0);
  // The property shares the caller's storage.
  EXPECT_EQ(Dev->Vec.VecData, vec.Vector.VecData);
  EXPECT_EQ(vorn_getValue(Obj, "vec", 0).Vector.Size, 1u);
  EXPECT_EQ(vorn_getPropDynLength(Obj, "vec"), 1);

  vorn_Propval list = {};
  list.Typ = voTY_List;
  list.List.Typ = voTY_U32;
  vorn_setValue(Obj, "list", list, 0);
  EXPECT_EQ(Dev->List.Typ, voTY_U32);
  EXPECT_EQ(vorn_getValue(Obj, "list", 0).Typ, voTY_List);

  vorn_Dict *dict = reinterpret_cast<vorn_Dict *>(&C);
  vorn_Propval dv = {};
  dv.Typ = voTY_Dict;
  dv.Dict = dict;
  vorn_setValue(Obj, "dict", dv, 0);
  EXPECT_EQ(Dev->Dict, dict);
  EXPECT_EQ(vorn_getValue(Obj, "dict", 0).Dict, dict);

  // The property takes a reference of its own: the caller may drop its.
  vorn_Propval buf = {};
  buf.Typ = voTY_Buffer;
  buf.Buffer = vorn_buffCreate(4);
  vorn_buffWritableData(&buf.Buffer)[0] = 0x5A;
  vorn_setValue(Obj, "buf", buf, 0);
  vorn_buffDispose(&buf.Buffer);
  vorn_Propval got = vorn_getValue(Obj, "buf", 0);
  EXPECT_EQ(got.Typ, voTY_Buffer);
  ASSERT_EQ(vorn_buffLen(&got.Buffer), 4u);
  EXPECT_EQ(vorn_buffReadableData(&got.Buffer)[0], 0x5A);
  vorn_vecDispose(&Dev->Vec);
}

TEST_F(PropertiesTest, StoringABufferReleasesTheOneItReplaces) {
  vorn_Propval first = {};
  first.Typ = voTY_Buffer;
  first.Buffer = vorn_buffCreate(4);
  const uint8_t *firstData = vorn_buffReadableData(&first.Buffer);
  vorn_setValue(Obj, "buf", first, 0);
  vorn_Propval second = first;
  second.Buffer = vorn_buffCreate(2);
  vorn_setValue(Obj, "buf", second, 0);
  vorn_buffDispose(&second.Buffer);
  // The property let go of the first block: the test's reference is its
  // only one, so writing through it does not copy.
  EXPECT_EQ(vorn_buffWritableData(&first.Buffer), firstData);
  vorn_buffDispose(&first.Buffer);
  // Storing the buffer the property already holds keeps it alive.
  vorn_setValue(Obj, "buf", vorn_getValue(Obj, "buf", 0), 0);
  vorn_Propval got = vorn_getValue(Obj, "buf", 0);
  EXPECT_EQ(vorn_buffLen(&got.Buffer), 2u);
}

TEST_F(PropertiesTest, ObjectPointersWhateverTheirDeclaredKind) {
  vorn_writeValueObj(Obj, "peer", Obj, 0);
  EXPECT_EQ(Dev->Peer, Obj);
  vorn_Propval peer = vorn_getValue(Obj, "peer", 0);
  EXPECT_EQ(peer.Typ, voTY_Obj);
  EXPECT_EQ(peer.Obj, Obj);
  EXPECT_EQ(vorn_getPropType(Obj, "peer"), voTY_Obj);
}

//===----------------------------------------------------------------------===//
// Typed families
//===----------------------------------------------------------------------===//

TEST_F(PropertiesTest, TypedFamiliesConvertAtTheStorage) {
  vorn_setValueU8(Obj, "u32", 255, 0);
  EXPECT_EQ(Dev->U32, 255u);
  vorn_setValueUnsigned(Obj, "u8", 0x1FF, 0);
  EXPECT_EQ(Dev->U8, 255);
  EXPECT_EQ(vorn_getValueU8(Obj, "u8", 0), 255);
  vorn_setValueSigned(Obj, "i16", -2, 0);
  EXPECT_EQ(vorn_getValueI16(Obj, "i16", 0), -2);
  EXPECT_EQ(vorn_getValueSigned(Obj, "i16", 0), -2);
  vorn_setValueU16(Obj, "u16", 0xBEEF, 0);
  EXPECT_EQ(vorn_getValueUnsigned(Obj, "u16", 0), 0xBEEFu);
  vorn_setValueDouble(Obj, "f", 0.5, 0);
  EXPECT_EQ(Dev->F, 0.5f);
  vorn_setValueI64(Obj, "i64", INT64_MIN, 0);
  EXPECT_EQ(vorn_readValueI64(Obj, "i64", 0), INT64_MIN);
}

TEST_F(PropertiesTest, ModelFunctionsGetTheFamilysOrThePropertysKind) {
  // The plain families hand on their own kind.
  vorn_writeValueU32(Obj, "wu8", 7, 0);
  EXPECT_EQ(modelLog().Last.Typ, voTY_U32);
  EXPECT_EQ(modelLog().Last.u32, 7u);
  // The converting families hand on the property's kind, already cut.
  vorn_writeValueUnsigned(Obj, "wu8", 0x1FF, 0);
  EXPECT_EQ(modelLog().Last.Typ, voTY_U8);
  EXPECT_EQ(modelLog().Last.u8, 255);
  EXPECT_EQ(modelLog().Calls, (std::vector<std::string>{"writer", "writer"}));
  // The writer took the writes; the storage is untouched.
  EXPECT_EQ(Dev->U8, 0);
  EXPECT_EQ(vorn_readValueU32(Obj, "wu8", 3), 43u);
}

TEST_F(PropertiesTest, TypedFamilyMisuseStops) {
  struct Case {
    const char *What;
    void (*Call)(vorn_Object *);
    const char *Message;
  };
  const Case cases[] = {
      {"narrower kind", [](vorn_Object *o) { vorn_getValueU32(o, "u16", 0); },
       "invalid type"},
      {"wider kind", [](vorn_Object *o) { vorn_readValueU8(o, "u16", 0); },
       "invalid type"},
      {"absent", [](vorn_Object *o) { vorn_getValueI32(o, "nope", 0); },
       "invalid type"},
      {"signed on unsigned",
       [](vorn_Object *o) { vorn_writeValueSigned(o, "u32", 1, 0); },
       "invalid signed type"},
      {"unsigned on signed",
       [](vorn_Object *o) { vorn_setValueUnsigned(o, "i32", 1, 0); },
       "invalid unsigned type"},
      {"unsigned on absent",
       [](vorn_Object *o) { vorn_setValueUnsigned(o, "nope", 1, 0); },
       "invalid unsigned type"},
      {"real on integer",
       [](vorn_Object *o) { vorn_setValueDouble(o, "u32", 1.0, 0); },
       "invalid fp type"},
      {"number of a text",
       [](vorn_Object *o) { vorn_getValueUnsigned(o, "text", 0); },
       "invalid number"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_DEATH(c.Call(Obj), c.Message);
  }
}

//===----------------------------------------------------------------------===//
// Model functions and pseudo-properties
//===----------------------------------------------------------------------===//

TEST_F(PropertiesTest, PseudoPropertyWithReaderAndWriterOnly) {
  EXPECT_EQ(vorn_getValue(Obj, "rw", 0).Typ, voTY_Invalid);
  vorn_setValue(Obj, "rw", signedValue(1), 0);
  EXPECT_TRUE(modelLog().Calls.empty());
  EXPECT_EQ(vorn_readValue(Obj, "rw", 2).u32, 42u);
  vorn_writeValue(Obj, "rw", signedValue(5), 3);
  EXPECT_EQ(modelLog().Calls, (std::vector<std::string>{"reader", "writer"}));
  EXPECT_EQ(modelLog().LastIdx, 3);
  EXPECT_EQ(modelLog().Last.i64, 5);
}

TEST_F(PropertiesTest, PseudoPropertyWithSetterAndGetterOnly) {
  // The setter and getter serve read and write as well.
  EXPECT_EQ(vorn_readValue(Obj, "sg", 1).u32, 41u);
  vorn_writeValue(Obj, "sg", signedValue(6), 0);
  EXPECT_EQ(vorn_getValue(Obj, "sg", 0).u32, 40u);
  vorn_setValue(Obj, "sg", signedValue(7), 0);
  EXPECT_EQ(modelLog().Calls, (std::vector<std::string>{"getter", "setter",
                                                        "getter", "setter"}));
  const Property *prop =
      NativeClass::of(Cls)->findProperty("sg");
  ASSERT_NE(prop, nullptr);
  EXPECT_EQ(prop->Writer.m_Name, "sg_wr");
  EXPECT_EQ(prop->Reader.m_Name, "sg_rd");
  EXPECT_EQ(prop->Setter.m_Name, "sg_set");
  EXPECT_EQ(vorn_isPseudoProperty(Obj, "sg"), 1);
  EXPECT_EQ(vorn_isNormalProperty(Obj, "sg"), 0);
  EXPECT_EQ(vorn_getPropref(Obj, "sg").Ptr, nullptr);
  EXPECT_EQ(vorn_getPropDynLength(Obj, "sg"), 1);
}

TEST_F(PropertiesTest, DeclaringANameTwiceChangesNothing) {
  EXPECT_EQ(vorn_addScalarProperty(Cls, "u8", OFF(U16), voTY_U16, ""), 1);
  vorn_addProperty(Cls, "u8", OFF(U16), voTY_U16, 1, writer, reader, "");
  EXPECT_EQ(vorn_addArrayProperty(Cls, "u8", OFF(U16), voTY_U16, 2, ""), 1);
  EXPECT_EQ(vorn_addScalarPseudoProperty(Cls, "u8", voTY_U16, ""), 1);
  EXPECT_EQ(vorn_getPropType(Obj, "u8"), voTY_U8);
  vorn_writeValueU8(Obj, "u8", 3, 0);
  EXPECT_TRUE(modelLog().Calls.empty());
  EXPECT_EQ(Dev->U8, 3);

  // Kinds without a type and negative offsets are refused.
  EXPECT_EQ(vorn_addScalarProperty(Cls, "bad", 0, voTY_Invalid, ""), 1);
  EXPECT_EQ(vorn_addScalarProperty(Cls, "bad", 0, vorn_Type(22), ""), 1);
  EXPECT_EQ(vorn_addScalarProperty(Cls, "bad", -8, voTY_U8, ""), 1);
  EXPECT_EQ(vorn_objectHasProp(Obj, "bad"), 0);
  EXPECT_EQ(vorn_addScalarProperty(Cls, "fresh", OFF(U16), voTY_U16, ""), 0);
}

//===----------------------------------------------------------------------===//
// Queries
//===----------------------------------------------------------------------===//

TEST_F(PropertiesTest, LengthsAndReferences) {
  struct Case {
    const char *Name;
    int Length;
    int DynLength;
  };
  const Case cases[] = {
      {"u8", 1, 1}, {"regs", 4, 4}, {"texts", 2, 2}, {"refs", 1, 2},
      {"vec", 1, 3}, {"nope", -1, -1}, {nullptr, -1, -1},
  };
  Dev->Vec = vorn_vecCreate(voTY_U32);
  for (uint32_t i = 0; i < 3; ++i)
    vorn_vecPush(&Dev->Vec, vorn_unsignedPropval(voTY_U32, i));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name ? c.Name : "<null>");
    EXPECT_EQ(vorn_getPropLength(Obj, c.Name), c.Length);
    EXPECT_EQ(vorn_getPropDynLength(Obj, c.Name), c.DynLength);
  }
  EXPECT_EQ(vorn_getPropLength(nullptr, "u8"), -1);
  vorn_vecDispose(&Dev->Vec);

  vorn_PropRef ref = vorn_getPropref(Obj, "u32");
  EXPECT_EQ(ref.Typ, voTY_U32);
  EXPECT_EQ(ref.Ptr, &Dev->U32);
  EXPECT_EQ(vorn_getPropref(Obj, "regs[1]").Ptr, nullptr);
  EXPECT_EQ(vorn_getPropref(nullptr, "u32").Typ, voTY_Invalid);

  vorn_PropName name = vorn_getPropName(Obj, "u32");
  EXPECT_EQ(name.Obj, Obj);
  EXPECT_STREQ(name.Name, "u32");
  EXPECT_EQ(vorn_objectHasProp(Obj, "regs"), 1);
  EXPECT_EQ(vorn_objectHasProp(Obj, "regs[1]"), 0);
  EXPECT_EQ(vorn_objectHasCmd(Obj, "delete"), 1);
  EXPECT_EQ(vorn_objectHasIface(Obj, "RegisterIface"), 0);
}

TEST_F(PropertiesTest, StandardPropertiesLieOnTheHeader) {
  EXPECT_STREQ(vorn_getValue(Obj, "Name", 0).String, "dev0");
  EXPECT_EQ(vorn_getValue(Obj, "Class", 0).Obj, &Cls->Super);
  EXPECT_EQ(vorn_getValueU64(Obj, "LoggingFlags", 0), 0x5555555555555555ULL);
  vorn_Object *meta = vorn_objectForName("@Dev");
  EXPECT_STREQ(vorn_getValue(&Cls->Super, "Name", 0).String, "Dev");
  EXPECT_EQ(vorn_getValue(&Cls->Super, "Class", 0).Obj, meta);
  // Meta class objects are of "@MetaClass", which declares no properties.
  EXPECT_EQ(vorn_getValue(meta, "Name", 0).Typ, voTY_Invalid);
}

TEST(PropertyInfoTest, PagesThroughTheTableInNameOrder) {
  vorn_objsysClear();
  // A class has the five standard properties of the header.
  vorn_Class *cls = vorn_registerClass("Paged", createDevice, disposeDevice);
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(vorn_propInfoForClass(cls, 0, 0, nullptr), 5);

  vorn_PropInfo infos[10] = {};
  EXPECT_EQ(vorn_propInfoForClass(cls, 3, 10, infos), 2);
  EXPECT_STREQ(infos[0].Name, "Name");
  EXPECT_STREQ(infos[1].Name, "TimeSource");
  EXPECT_EQ(infos[0].Typ, voTY_String);
  EXPECT_EQ(infos[0].Offset, offsetof(vorn_Object, Name));
  EXPECT_EQ(infos[0].Count, 1u);
  EXPECT_NE(infos[0].Type, nullptr);

  struct Case {
    uint32_t First, Count;
    int Filled;
  };
  const Case cases[] = {{0, 2, 2}, {4, 1, 1}, {5, 1, 0}, {0, 0, 0},
                        {1, UINT32_MAX, 0}, {0, 5, 5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.First) + "+" + std::to_string(c.Count));
    EXPECT_EQ(vorn_propInfoForClass(cls, c.First, c.Count, infos), c.Filled);
  }
  EXPECT_STREQ(infos[0].Name, "Class");
  EXPECT_STREQ(infos[4].Name, "TimeSource");

  vorn_addArrayProperty(cls, "arr", 72, voTY_U16, 4, "");
  vorn_addScalarPseudoProperty(cls, "ps", voTY_U8, "");
  std::vector<std::string> names;
  vorn_foreachProperty(
      cls,
      [](vorn_Class *, const char *name, void *arg) {
        static_cast<std::vector<std::string> *>(arg)->push_back(name);
      },
      &names);
  EXPECT_EQ(names, (std::vector<std::string>{"Class", "Component",
                                             "LoggingFlags", "Name",
                                             "TimeSource", "arr", "ps"}));
  ASSERT_EQ(vorn_propInfoForClass(cls, 5, 2, infos), 2);
  EXPECT_EQ(infos[0].Count, 4u);
  EXPECT_EQ(infos[0].Offset, 72u);
  EXPECT_EQ(infos[1].Offset, 0u);
  // The class describes the layout of its records.
  const NativeClass *native = NativeClass::of(cls);
  ASSERT_NE(native->getField("arr"), nullptr);
  EXPECT_EQ(native->getField("arr")->m_Offset, 72u);
  EXPECT_EQ(native->getField("arr")->m_Ty->getName(), "[uint16_t; 4]");
  EXPECT_EQ(native->getField("ps"), nullptr);
  vorn_objsysClear();
}

//===----------------------------------------------------------------------===//
// Indexed names and bound accessors
//===----------------------------------------------------------------------===//

TEST(IndexedNameTest, ParseIndexAndName) {
  struct Case {
    const char *Text;
    int Index;
    const char *Name;
  };
  const Case cases[] = {
      {"regs[3]", 3, "regs"}, {"regs", 5, "regs"},     {"regs[ 7x]", 7, "regs"},
      {"regs[-1]", -1, "regs"}, {"a]b[2]", 5, "a]b"},  {"regs[12", 12, "regs"},
      {"[4]", 4, ""},          {"r[+2]", 2, "r"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(parseIndex(c.Text, 5), c.Index);
    EXPECT_EQ(parseName(c.Text), c.Name);
  }
  EXPECT_THROW(parseIndex("regs[x]", 0), std::invalid_argument);
  EXPECT_THROW(parseIndex("regs[]", 0), std::invalid_argument);
  EXPECT_THROW(parseIndex("regs[99999999999]", 0), std::out_of_range);
}

TEST_F(PropertiesTest, AccessorBindsTheBracketedElement) {
  vorn_PropAccessor acc = vorn_getPropAccessor(Obj, "regs[2]", 0);
  EXPECT_EQ(acc.Typ, voTY_U32);
  EXPECT_EQ(acc.Obj, Obj);
  EXPECT_EQ(acc.Index, 2);
  EXPECT_EQ(acc.Data, &Dev->Regs[0]);
  ASSERT_NE(acc.SetFn, nullptr);
  acc.SetFn(&acc, signedValue(0xAB));
  EXPECT_EQ(Dev->Regs[2], 0xABu);
  Dev->Regs[2] = 0xCD;
  vorn_Propval got = acc.GetFn(&acc);
  EXPECT_EQ(got.Typ, voTY_U32);
  EXPECT_EQ(got.u32, 0xCDu);
  // Without a reader or writer, read and write are get and set.
  acc.WriteFn(&acc, signedValue(1));
  EXPECT_EQ(acc.ReadFn(&acc).u32, 1u);

  vorn_PropAccessor byArg = vorn_getPropAccessor(Obj, "regs", 3);
  EXPECT_EQ(byArg.Index, 3);
}

bool bindsNothing(const vorn_PropAccessor &acc) {
  return acc.Typ == voTY_Invalid && !acc.Obj && acc.Index == 0 && !acc.Data &&
         !acc.Writer && !acc.Reader && !acc.Setter && !acc.Getter &&
         !acc.ReadFn && !acc.WriteFn && !acc.GetFn && !acc.SetFn;
}

TEST_F(PropertiesTest, AccessorsOutsideTheStorageBindNothing) {
  struct Case {
    const char *Text;
    int Index;
  };
  const Case cases[] = {
      {"nope", 0},     // absent
      {"regs[x]", 0},  // malformed index: no exception escapes
      {"regs[99999999999]", 0},
      {"regs[4]", 0},  // past the length
      {"regs", 5},
      {"regs", -1},
      {"u8", 1},
      {"refs[2]", 0},  // past the references the array holds
      {nullptr, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text ? c.Text : "<null>");
    EXPECT_TRUE(bindsNothing(vorn_getPropAccessor(Obj, c.Text, c.Index)));
  }
  EXPECT_TRUE(bindsNothing(vorn_getPropAccessor(nullptr, "regs", 0)));
}

TEST_F(PropertiesTest, AccessorKindsFollowTheStorage) {
  Dev->UPtr = 77;
  vorn_PropAccessor uptr = vorn_getPropAccessor(Obj, "uptr", 0);
  EXPECT_EQ(uptr.GetFn(&uptr).Typ, voTY_Intptr);
  EXPECT_EQ(uptr.GetFn(&uptr).IntPtr, 77);
  EXPECT_EQ(vorn_getValue(Obj, "uptr", 0).Typ, voTY_Uintptr);

  vorn_PropAccessor i8 = vorn_getPropAccessor(Obj, "i8", 0);
  i8.SetFn(&i8, signedValue(0x1FE));
  EXPECT_EQ(Dev->I8, -2);
  EXPECT_EQ(i8.GetFn(&i8).i8, -2);

  vorn_PropAccessor f = vorn_getPropAccessor(Obj, "f", 0);
  f.SetFn(&f, vorn_floatingPointPropval(voTY_Double, 0.25));
  EXPECT_EQ(Dev->F, 0.25f);

  vorn_PropAccessor ref = vorn_getPropAccessor(Obj, "refs[1]", 0);
  EXPECT_EQ(ref.GetFn(&ref).IfaceRef.Iface, &B);
  ref.SetFn(&ref, refValue(Obj, &C));
  EXPECT_EQ(Dev->Refs.Ifaces[1].Iface, &C);
  // The accessor follows the array record: after it shrinks, the element
  // reads as nothing and is not written.
  Dev->Refs.Size = 1;
  EXPECT_EQ(ref.GetFn(&ref).Typ, voTY_Invalid);
  ref.SetFn(&ref, refValue(Obj, &A));
  EXPECT_EQ(Dev->Refs.Ifaces[1].Iface, &C);

  vorn_PropAccessor vec = vorn_getPropAccessor(Obj, "vec", 0);
  ASSERT_NE(vec.GetFn, nullptr);
  EXPECT_EQ(vec.GetFn(&vec).Typ, voTY_Invalid);
}

TEST_F(PropertiesTest, AccessorOfModelFunctions) {
  vorn_PropAccessor p = vorn_getPropAccessor(Obj, "p[1]", 0);
  EXPECT_EQ(p.Data, nullptr);
  EXPECT_EQ(p.Index, 1);
  EXPECT_EQ(p.Setter, &setter);
  EXPECT_EQ(p.Getter, &getter);
  EXPECT_EQ(p.GetFn(&p).u32, 41u);
  p.WriteFn(&p, signedValue(3));
  EXPECT_EQ(modelLog().Calls, (std::vector<std::string>{"getter", "setter"}));

  // A missing model function reads as nothing rather than calling null.
  vorn_PropAccessor rw = vorn_getPropAccessor(Obj, "rw", 0);
  EXPECT_EQ(rw.Getter, nullptr);
  EXPECT_EQ(rw.GetFn(&rw).Typ, voTY_Invalid);
  rw.SetFn(&rw, signedValue(3));
  EXPECT_EQ(modelLog().Calls.size(), 2u);

  // A normal property with a reader reads through it, gets the storage.
  vorn_PropAccessor wu8 = vorn_getPropAccessor(Obj, "wu8", 0);
  Dev->U8 = 9;
  EXPECT_EQ(wu8.ReadFn(&wu8).u32, 40u);
  EXPECT_EQ(wu8.GetFn(&wu8).u8, 9);
}

} // namespace
} // namespace properties_test
