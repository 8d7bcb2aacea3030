//===- TypeSystemTest.cpp - Layout rules, built-ins and the registry ------===//

#include "vorn/Support/TypeSystem.h"
#include "Support/ObjectSystem/FfiCallInterface.h"

#include "vorn/Object.h"
#include "vorn/Propval.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>
#include <string>

using namespace vorn;

namespace {

// A fresh registry per test, so that registrations do not leak between
// tests through the singleton.
class TypeSystemTest : public ::testing::Test {
protected:
  TypeSystem TS;
};

const Field *fieldOf(const StructType &ty, const char *name) {
  const Field *F = ty.getField(name);
  EXPECT_NE(F, nullptr) << name;
  return F;
}

TEST_F(TypeSystemTest, BuiltInRecordsMatchTheCRecords) {
  struct Case {
    const StructType *Ty;
    uint64_t Size;
    uint64_t Alignment;
  };
  const Case cases[] = {
      {&TS.getIfaceRefType(), sizeof(vorn_IfaceRef), alignof(vorn_IfaceRef)},
      {&TS.getIfaceRefArrayType(), sizeof(vorn_IfaceRefArray),
       alignof(vorn_IfaceRefArray)},
      {&TS.getBuffType(), sizeof(vorn_Buff), alignof(vorn_Buff)},
      {&TS.getVectorType(), sizeof(vorn_Vector), alignof(vorn_Vector)},
      {&TS.getListType(), sizeof(vorn_List), alignof(vorn_List)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Ty->getName());
    EXPECT_EQ(c.Ty->getSize(), c.Size);
    EXPECT_EQ(c.Ty->getAlignment(), c.Alignment);
  }

  const StructType &ifaceRef = TS.getIfaceRefType();
  EXPECT_EQ(ifaceRef.getSize(), 16u);
  EXPECT_EQ(ifaceRef.getAlignment(), 8u);
  EXPECT_EQ(fieldOf(ifaceRef, "Obj")->m_Offset, offsetof(vorn_IfaceRef, Obj));
  EXPECT_EQ(fieldOf(ifaceRef, "Iface")->m_Offset, 8u);
  EXPECT_EQ(fieldOf(ifaceRef, "Iface")->m_Offset,
            offsetof(vorn_IfaceRef, Iface));

  const StructType &createArg = TS.getCreateArgType();
  EXPECT_EQ(fieldOf(createArg, "Key")->m_Offset, offsetof(vorn_CreateArg, Key));
  EXPECT_EQ(fieldOf(createArg, "Val")->m_Offset, 8u);
  EXPECT_EQ(fieldOf(createArg, "Val")->m_Offset,
            offsetof(vorn_CreateArg, Val));
  EXPECT_EQ(createArg.getSize(), sizeof(vorn_CreateArg));

  // The union is built from complete records, so vorn_Propval has the size
  // of the C record and its union sits where the C union does.
  const StructType &propval = TS.getPropvalType();
  EXPECT_EQ(TS.getPropvalUnionType().getSize(), 24u);
  EXPECT_EQ(propval.getSize(), sizeof(vorn_Propval));
  EXPECT_EQ(fieldOf(propval, "Typ")->m_Offset, offsetof(vorn_Propval, Typ));
  EXPECT_EQ(fieldOf(propval, "")->m_Offset, offsetof(vorn_Propval, u64));
  EXPECT_EQ(TS.getPropvalUnionType().m_Fields.size(), 20u);
}

TEST_F(TypeSystemTest, PropvalTypeEnumeratesEveryKind) {
  const EnumType &kinds = TS.getPropvalTypeEnum();
  EXPECT_EQ(kinds.getKind(), Type::TypeKind::Enum);
  EXPECT_EQ(kinds.getSize(), 4u);
  EXPECT_EQ(kinds.getFFIType(), &ffi_type_sint32);
  EXPECT_STREQ(kinds.getNameForValue(0), "Invalid");
  EXPECT_STREQ(kinds.getNameForValue(14), "InternalPtr");
  EXPECT_STREQ(kinds.getNameForValue(21), "List");
  EXPECT_EQ(kinds.getValueForName("IfaceRef"), voTY_IfaceRef);
  EXPECT_EQ(kinds.getNameForValue(22), nullptr);
}

TEST(StructTypeTest, AddFieldPlacesByOrder) {
  StructType ty("rec", "");
  ty.addField("a", &IntegerType::s_U8Ty, "first");
  ty.addField("b", &RealType::s_DoubleTy, "second");
  EXPECT_EQ(ty.m_Fields[0].m_Offset, 0u);
  EXPECT_EQ(ty.m_Fields[1].m_Offset, 8u);
  EXPECT_EQ(ty.m_Fields[1].m_Doc, "second");
  // The first field decides the alignment; later ones never change it.
  EXPECT_EQ(ty.getAlignment(), 1u);
  EXPECT_EQ(ty.getSize(), 16u);
  EXPECT_EQ(ty.computeOffset(1), 8u);
}

TEST(StructTypeTest, AddFieldAfterARecordWithoutLayoutDoesNotDivideByZero) {
  // void has alignment 0; rounding to it must leave the offset alone.
  StructType ty("rec", "");
  ty.addField("a", &IntegerType::s_U32Ty, "");
  ty.addField("v", &VoidType::s_VoidTy, "");
  ty.addField("b", &IntegerType::s_U8Ty, "");
  EXPECT_EQ(ty.m_Fields[1].m_Offset, 4u);
  EXPECT_EQ(ty.m_Fields[2].m_Offset, 4u);
}

TEST(StructTypeTest, AddFieldWithOffsetSortsAndSizesByTheHighestOffset) {
  ArrayType wide(&IntegerType::s_U64Ty, 4); // 32 bytes, alignment 8
  StructType ty("rec", "");
  ty.addFieldWithOffset("late", &IntegerType::s_U8Ty, 16);
  ty.addFieldWithOffset("wide", &wide, 0);
  ASSERT_EQ(ty.m_Fields.size(), 2u);
  EXPECT_EQ(ty.m_Fields[0].m_Name, "wide");
  EXPECT_EQ(ty.m_Fields[1].m_Name, "late");
  EXPECT_EQ(ty.getAlignment(), 8u);
  EXPECT_EQ(ty.getSize(), 24u);

  StructType two("two", "");
  two.addFieldWithOffset("at4", &IntegerType::s_U32Ty, 4);
  two.addFieldWithOffset("at0", &IntegerType::s_U32Ty, 0);
  EXPECT_EQ(two.m_Fields[0].m_Offset, 0u);
  EXPECT_EQ(two.m_Fields[1].m_Offset, 4u);
  EXPECT_EQ(two.getSize(), 8u);

  // The same name may come again with the same type.
  two.addFieldWithOffset("at0", &IntegerType::s_U32Ty, 8);
  EXPECT_EQ(two.m_Fields.size(), 3u);
}

TEST(StructTypeDeathTest, AddFieldWithOffsetRefusesANameOfAnotherType) {
  StructType ty("rec", "");
  ty.addFieldWithOffset("x", &IntegerType::s_U32Ty, 0);
  EXPECT_DEATH(ty.addFieldWithOffset("x", &IntegerType::s_U16Ty, 8),
               "getField\\(Name\\)->m_Ty == Ty.*include/vorn/Support/"
               "TypeSystem.h");
}

TEST(TypeTest, UnionArrayAndPointerLayout) {
  UnionType u("u", "");
  u.addField("b", &IntegerType::s_U8Ty, "");
  u.addField("d", &RealType::s_DoubleTy, "");
  u.addField("s", &IntegerType::s_U16Ty, "");
  EXPECT_EQ(u.getSize(), 8u);
  EXPECT_EQ(u.getAlignment(), 8u);
  EXPECT_EQ(u.getFFIType(), nullptr);

  ArrayType arr(&IntegerType::s_U32Ty, 4);
  EXPECT_EQ(arr.getName(), "[uint32_t; 4]");
  EXPECT_EQ(arr.getSize(), 16u);
  EXPECT_EQ(arr.getAlignment(), 4u);
  ASSERT_EQ(arr.m_FFIElements.size(), 5u);
  EXPECT_EQ(arr.m_FFIElements[3], &ffi_type_uint32);
  EXPECT_EQ(arr.m_FFIElements[4], nullptr);
  EXPECT_EQ(arr.getFFIType()->type, FFI_TYPE_STRUCT);

  // An element whose size is no multiple of its alignment is padded.
  StructType odd("odd", "");
  odd.addField("a", &IntegerType::s_U32Ty, "");
  odd.m_Size = 5;
  EXPECT_EQ(ArrayType(&odd, 3).getSize(), 24u);

  EXPECT_EQ(PointerType::s_VoidPtrTy.getName(), "*void");
  EXPECT_EQ(PointerType::s_CharPtrTy.getName(), "*char");
  EXPECT_EQ(PointerType(&arr).getName(), "*[uint32_t; 4]");
}

TEST(TypeDeathTest, ArrayWithoutElementType) {
  ArrayType arr(nullptr, 2);
  EXPECT_DEATH(arr.getAlignment(), "m_ElemTy != nullptr");
}

TEST(TypeTest, ScalarDescriptionsFollowTheWidth) {
  struct Case {
    uint64_t Bits;
    bool Signed;
    ffi_type *Expected;
  };
  const Case cases[] = {
      {8, true, &ffi_type_sint8},    {16, false, &ffi_type_uint16},
      {32, true, &ffi_type_sint32},  {64, false, &ffi_type_uint64},
      {24, true, nullptr},           {128, false, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Bits);
    IntegerType ty("i", "", c.Bits, c.Bits / 8, c.Bits / 8, c.Signed);
    EXPECT_EQ(ty.getFFIType(), c.Expected);
  }
  EXPECT_EQ(RealType("r", "", 80, 16, 16).getFFIType(), nullptr);
  EXPECT_EQ(RealType("r", "", 32, 4, 4).getFFIType(), &ffi_type_float);
}

TEST(TypeTest, BuiltInsAnswerFalseToIsBoolAndIsVoid) {
  const Type *builtIns[] = {
      &IntegerType::s_IPtrTy,   &IntegerType::s_UPtrTy,  &IntegerType::s_I8Ty,
      &IntegerType::s_I16Ty,    &IntegerType::s_I32Ty,   &IntegerType::s_I64Ty,
      &IntegerType::s_U8Ty,     &IntegerType::s_U16Ty,   &IntegerType::s_U32Ty,
      &IntegerType::s_U64Ty,    &IntegerType::s_BoolTy,  &IntegerType::s_CharTy,
      &PointerType::s_CharPtrTy, &IntegerType::s_UCharTy,
      &IntegerType::s_ShortTy,  &IntegerType::s_UShortTy, &IntegerType::s_IntTy,
      &IntegerType::s_UIntTy,   &IntegerType::s_LongTy,  &IntegerType::s_ULongTy,
      &RealType::s_FloatTy,     &RealType::s_DoubleTy,   &VoidType::s_VoidTy,
      &PointerType::s_VoidPtrTy,
  };
  for (const Type *ty : builtIns) {
    SCOPED_TRACE(ty->getName());
    EXPECT_FALSE(ty->isBool());
    EXPECT_FALSE(ty->isVoid());
  }
}

TEST(TypeTest, GetBuiltInByIdentifier) {
  const char *const names[] = {
      "void",          "char",     "unsigned char", "short",   "unsigned short",
      "int",           "unsigned int", "long",      "unsigned long", "intptr_t",
      "uintptr_t",     "int8_t",   "uint8_t",       "int16_t", "uint16_t",
      "int32_t",       "uint32_t", "int64_t",       "uint64_t", "float",
      "double"};
  for (unsigned id = 0; id <= 20; ++id) {
    SCOPED_TRACE(id);
    const Type *ty = static_cast<const Type *>(vorn_typesysGetBuiltIn(id));
    ASSERT_NE(ty, nullptr);
    EXPECT_EQ(ty->getName(), names[id]);
  }
}

TEST(TypeDeathTest, GetBuiltInAbove20Stops) {
  EXPECT_DEATH(vorn_typesysGetBuiltIn(21), "invalid type id");
}

TEST(TypeTest, PointerMetaTypeIsNewAndOwnedByTheCaller) {
  void *p = vorn_typesysGetPointerMetaType(&IntegerType::s_IntTy);
  ASSERT_NE(p, nullptr);
  auto *ptr = static_cast<PointerType *>(p);
  EXPECT_EQ(ptr->getName(), "*int");
  EXPECT_EQ(ptr->m_Pointee, &IntegerType::s_IntTy);
  void *again = vorn_typesysGetPointerMetaType(&IntegerType::s_IntTy);
  EXPECT_NE(again, p);
  delete static_cast<PointerType *>(again);
  delete ptr;
  EXPECT_EQ(vorn_typesysGetPointerMetaType(nullptr), nullptr);
}

TEST_F(TypeSystemTest, GetIDForType) {
  ArrayType u32s(&IntegerType::s_U32Ty, 4);
  BitFieldType reg16("reg16", 16);
  BitFieldType reg12("reg12", 12);
  EnumType color("color", "", 32, 4, 4, &ffi_type_sint32);
  struct Case {
    const Type *Ty;
    vorn_Type Expected;
  };
  const Case cases[] = {
      {&IntegerType::s_IPtrTy, voTY_Intptr},
      {&IntegerType::s_UPtrTy, voTY_Uintptr},
      {&RealType::s_FloatTy, voTY_Float},
      {&RealType::s_DoubleTy, voTY_Double},
      {&IntegerType::s_U8Ty, voTY_U8},
      {&IntegerType::s_U64Ty, voTY_U64},
      {&IntegerType::s_I16Ty, voTY_I16},
      {&IntegerType::s_I64Ty, voTY_I64},
      {&PointerType::s_VoidPtrTy, voTY_Obj},
      {&PointerType::s_CharPtrTy, voTY_String},
      {&TS.getIfaceRefType(), voTY_IfaceRef},
      {&TS.getIfaceRefArrayType(), voTY_IfaceRefArray},
      {&TS.getBuffType(), voTY_Buffer},
      {&TS.getDictPtrType(), voTY_Dict},
      {&TS.getVectorType(), voTY_Vector},
      {&TS.getListType(), voTY_List},
      {&u32s, voTY_U32},
      {&reg16, voTY_U16},
      {&reg12, voTY_Invalid},
      {&IntegerType::s_IntTy, voTY_Invalid},
      {&IntegerType::s_LongTy, voTY_Invalid},
      {&IntegerType::s_CharTy, voTY_Invalid},
      {&IntegerType::s_BoolTy, voTY_Invalid},
      {&color, voTY_Invalid},
      {&TS.getPropvalTypeEnum(), voTY_Invalid},
      {&TS.getDictType(), voTY_Invalid},
      {nullptr, voTY_Invalid},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Ty ? c.Ty->getName() : std::string("null"));
    EXPECT_EQ(TS.getIDForType(c.Ty), c.Expected);
  }

  EXPECT_EQ(TS.getTypeForID(voTY_Obj), &PointerType::s_VoidPtrTy);
  EXPECT_EQ(TS.getTypeForID(voTY_InternalPtr), &PointerType::s_VoidPtrTy);
  EXPECT_EQ(TS.getTypeForID(voTY_Invalid), nullptr);
  EXPECT_EQ(TS.getTypeForID(voTY_U16), &IntegerType::s_U16Ty);
}

TEST(EnumTypeTest, FirstNamePerValueAndFirstValuePerName) {
  EnumType ty("e", "", 32, 4, 4, &ffi_type_sint32);
  ty.addEnumerator("A", 1);
  ty.addEnumerator("B", 1);
  EXPECT_STREQ(ty.getNameForValue(1), "A");
  EXPECT_EQ(ty.getValueForName("B"), 1);
  ty.addEnumerator("A", 2);
  EXPECT_EQ(ty.getValueForName("A"), 1);
  EXPECT_STREQ(ty.getNameForValue(2), "A");

  EXPECT_EQ(ty.getNameForValue(3), nullptr);
  EXPECT_EQ(ty.getValueForName("C"), -1);
  ty.addEnumerator("M", -1);
  EXPECT_STREQ(ty.getNameForValue(~uint64_t(0)), "M");
  EXPECT_EQ(ty.getBits(), 32u);
}

TEST(BitFieldTypeTest, MasksCoverTheirBits) {
  struct Case {
    unsigned Offset, Width;
    uint64_t Mask;
  };
  const Case cases[] = {
      {4, 4, 0xF0},
      {0, 64, ~uint64_t(0)},
      {0, 1, 1},
      {63, 1, uint64_t(1) << 63},
      {64, 0, 0}, // what a register field with an empty mask asks for
      {0, 0, 0},
      {60, 8, uint64_t(0xF) << 60}, // clipped at bit 63
  };
  BitFieldType reg("reg", 64);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.Offset << "/" << c.Width);
    reg.addField("f", c.Offset, c.Width, "doc");
    EXPECT_EQ(reg.m_Fields.back().m_Mask, c.Mask);
  }
  EXPECT_EQ(reg.m_Fields[0].m_Doc, "doc");

  struct Width {
    unsigned Bits;
    uint64_t Size;
    ffi_type *FFI;
  };
  const Width widths[] = {{8, 1, &ffi_type_uint8},
                          {16, 2, &ffi_type_uint16},
                          {32, 4, &ffi_type_uint32},
                          {64, 8, &ffi_type_uint64}};
  for (const Width &w : widths) {
    BitFieldType ty("r", w.Bits);
    EXPECT_EQ(ty.getKind(), Type::TypeKind::BitField);
    EXPECT_EQ(ty.getSize(), w.Size);
    EXPECT_EQ(ty.getAlignment(), w.Size);
    EXPECT_FALSE(ty.m_Signed);
    EXPECT_EQ(ty.getFFIType(), w.FFI);
  }
}

TEST_F(TypeSystemTest, BuiltInFunctionTypes) {
  const FunctionType &create = TS.getCreateFuncType();
  EXPECT_EQ(create.getName(), "*void (*)(*char,int,*vorn_CreateArg)");
  EXPECT_TRUE(create.isPrepared());
  EXPECT_EQ(create.getCIF()->nargs, 3u);

  const FunctionType &writer = TS.getPropWriterFuncType();
  EXPECT_EQ(writer.getName(), "void (*)(*void,vorn_Propval,int)");
  EXPECT_FALSE(writer.isPrepared());

  const FunctionType &reader = TS.getPropReaderFuncType();
  EXPECT_EQ(reader.getName(), "vorn_Propval (*)(*void,int)");
  EXPECT_FALSE(reader.isPrepared());

  EXPECT_EQ(create.getSize(), 8u);
  EXPECT_EQ(create.getFFIType(), &ffi_type_pointer);
}

TEST(FunctionTypeTest, NameOfATypeWithoutArguments) {
  FunctionType ty;
  EXPECT_EQ(ty.getKind(), Type::TypeKind::Function);
  EXPECT_FALSE(ty.isPrepared());
  EXPECT_FALSE(ty.isVariadic());
  ty.setReturnType(&IntegerType::s_IntTy);
  ty.recomputeName();
  EXPECT_EQ(ty.getName(), "int (*)()");
  ty.prepCIF();
  EXPECT_TRUE(ty.isPrepared());
}

TEST(FunctionTypeTest, UnknownSelectorIsReportedAndKeepsThePreparation) {
  FunctionType prepared;
  prepared.setReturnType(&VoidType::s_VoidTy);
  prepared.recomputeName();
  prepared.addArg(&IntegerType::s_IntTy);
  ASSERT_TRUE(prepared.isPrepared());
  prepared.setCallConv(2);
  testing::internal::CaptureStderr();
  prepared.addArg(&IntegerType::s_IntTy);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "prepCIF(): invalid abi\n");
  EXPECT_TRUE(prepared.isPrepared());
  EXPECT_EQ(prepared.getName(), "void (*)(int,int)");

  FunctionType never;
  never.setCallConv(2);
  never.setReturnType(&VoidType::s_VoidTy);
  testing::internal::CaptureStderr();
  never.addArg(&IntegerType::s_IntTy);
  never.addArg(&RealType::s_DoubleTy);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "prepCIF(): invalid abi\nprepCIF(): invalid abi\n");
  EXPECT_FALSE(never.isPrepared());

  FunctionType alternative;
  alternative.setCallConv(1);
  alternative.setReturnType(&VoidType::s_VoidTy);
  alternative.addArg(&IntegerType::s_IntTy);
  EXPECT_TRUE(alternative.isPrepared());
}

TEST(FunctionTypeTest, TypesWithoutDescriptionLeaveItUnprepared) {
  UnionType u("u", "");
  u.addField("a", &IntegerType::s_U32Ty, "");
  FunctionType ty;
  ty.setReturnType(&VoidType::s_VoidTy);
  ty.addArg(&IntegerType::s_IntTy);
  ASSERT_TRUE(ty.isPrepared());
  ty.addArg(&u);
  EXPECT_FALSE(ty.isPrepared());
}

TEST_F(TypeSystemTest, RegisterTypeLatestOfANameWins) {
  auto first = std::make_unique<ArrayType>(&IntegerType::s_U8Ty, 4);
  auto second = std::make_unique<ArrayType>(&IntegerType::s_U8Ty, 4);
  const Type *firstRaw = first.get();
  const Type *secondRaw = second.get();
  TS.registerType(std::move(first));
  EXPECT_EQ(TS.getType("[uint8_t; 4]"), firstRaw);
  TS.registerType(std::move(second));
  EXPECT_EQ(TS.getType("[uint8_t; 4]"), secondRaw);
  EXPECT_EQ(TS.getType("nothing"), nullptr);
  EXPECT_EQ(TS.getType(nullptr), nullptr);
  // The built-in scalars are not in the named-type table.
  EXPECT_EQ(TS.getType("int"), nullptr);
}

TEST_F(TypeSystemTest, RecordAndInterfaceTablesKeepTheFirstOfAName) {
  auto a = std::make_unique<StructType>("Rec", "");
  auto b = std::make_unique<StructType>("Rec", "");
  StructType *aRaw = a.get();
  TS.addStructType(std::move(a));
  TS.addStructType(std::move(b));
  EXPECT_EQ(TS.getStructTypeForName("Rec"), aRaw);
  // The same object again changes nothing and is not owned twice.
  TS.addStructType(std::unique_ptr<StructType>(aRaw));
  EXPECT_EQ(TS.getStructTypeForName("Rec"), aRaw);

  auto iface = std::make_unique<StructType>("MemIface", "");
  StructType *ifaceRaw = iface.get();
  TS.registerIfaceType(std::move(iface));
  EXPECT_EQ(TS.getIfaceType("MemIface"), ifaceRaw);
  EXPECT_EQ(TS.getStructTypeForName("MemIface"), nullptr);
  EXPECT_EQ(TS.getClassTypeForName("Rec"), nullptr);

  TS.disposeTypes();
  EXPECT_EQ(TS.getStructTypeForName("Rec"), nullptr);
  EXPECT_EQ(TS.getIfaceType("MemIface"), nullptr);
  // The built-ins and the kind table stay.
  EXPECT_EQ(TS.getIDForType(&TS.getIfaceRefType()), voTY_IfaceRef);
}

TEST(TypeSystemSingletonTest, MadeOnceOnFirstUse) {
  TypeSystem &ts = getTypeSys();
  EXPECT_EQ(&ts, &getTypeSys());
  EXPECT_TRUE(ts.getCreateFuncType().isPrepared());
}

TEST(BimapTest, EachDirectionKeepsItsFirstEntry) {
  bimap<std::string, int> m;
  m.insert("a", 1);
  m.insert("a", 2);
  m.insert("b", 1);
  EXPECT_EQ(*m.findByKey("a"), 1);
  EXPECT_EQ(*m.findByKey("b"), 1);
  EXPECT_EQ(*m.findByValue(1), "a");
  EXPECT_EQ(*m.findByValue(2), "a");

  m.erase(2);
  EXPECT_EQ(m.findByValue(2), nullptr);
  EXPECT_EQ(m.findByKey("a"), nullptr);
  EXPECT_EQ(*m.findByKey("b"), 1);

  try {
    m.erase(7);
    FAIL() << "erasing an absent value must throw";
  } catch (const std::out_of_range &e) {
    EXPECT_STREQ(e.what(), "map::at:  key not found");
  }
}

} // namespace
