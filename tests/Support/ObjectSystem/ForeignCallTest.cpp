//===- ForeignCallTest.cpp - Calls through run-time function types --------===//

#include "vorn/Support/Function.h"
#include "vorn/Support/TypeSystem.h"
#include "Support/ObjectSystem/FfiCallInterface.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace vorn;

namespace {

// What the callees saw; the results of calls are dropped, so the callees
// report through these.
int Calls;
int SeenInt;
double SeenDouble;
int8_t SeenByte;
const char *SeenText;

extern "C" void recordArgs(int i, double d, int8_t b, const char *s) {
  ++Calls;
  SeenInt = i;
  SeenDouble = d;
  SeenByte = b;
  SeenText = s;
}

extern "C" float recordFloat(float f) {
  ++Calls;
  SeenDouble = f;
  return f * 2;
}

class ForeignCallTest : public ::testing::Test {
protected:
  void SetUp() override {
    Calls = 0;
    SeenInt = 0;
    SeenDouble = 0;
    SeenByte = 0;
    SeenText = nullptr;
  }

  static Argument inlineArg(const Type *ty, vorn_Type code) {
    Argument a;
    a.m_Ty = ty;
    a.m_TypeCode = code;
    return a;
  }
  static Argument intArg(int v) {
    Argument a = inlineArg(&IntegerType::s_IntTy, voTY_I32);
    a.m_Value.i32 = v;
    return a;
  }
  static Argument ptrArg(const void *p) {
    Argument a = inlineArg(&PointerType::s_CharPtrTy, voTY_String);
    a.m_Value.Ptr = const_cast<void *>(p);
    return a;
  }
  static Argument byAddress(const Type *ty, void *storage) {
    Argument a = inlineArg(ty, voTY_Invalid);
    a.m_Value.Ptr = storage;
    return a;
  }

  static void makeRecordArgsType(FunctionType &ty) {
    ty.setReturnType(&VoidType::s_VoidTy);
    ty.recomputeName();
    ty.addArg(&IntegerType::s_IntTy);
    ty.addArg(&RealType::s_DoubleTy);
    ty.addArg(&IntegerType::s_I8Ty);
    ty.addArg(&PointerType::s_CharPtrTy);
  }

  static void makeSnprintfType(FunctionType &ty) {
    ty.setReturnType(&IntegerType::s_IntTy);
    ty.recomputeName();
    ty.setVariadic(true);
    ty.addArg(&PointerType::s_CharPtrTy);
    ty.addArg(&IntegerType::s_ULongTy);
    ty.addArg(&PointerType::s_CharPtrTy);
  }
};

TEST_F(ForeignCallTest, FixedCallWithValuesAndAddresses) {
  FunctionType ty;
  makeRecordArgsType(ty);
  ASSERT_TRUE(ty.isPrepared());
  Function fn("recordArgs", &ty, reinterpret_cast<void *>(&recordArgs));

  Argument d = inlineArg(&RealType::s_DoubleTy, voTY_Double);
  d.m_Value.d = 2.5;
  Argument b = inlineArg(&IntegerType::s_I8Ty, voTY_I8);
  b.m_Value.i8 = -7;
  std::vector<Argument> args = {intArg(41), d, b, ptrArg("text")};
  fn.call(args);
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(SeenInt, 41);
  EXPECT_EQ(SeenDouble, 2.5);
  EXPECT_EQ(SeenByte, -7);
  EXPECT_STREQ(SeenText, "text");

  // The same call with every argument passed through its storage, and
  // through the adapter.
  int i = -3;
  double x = 0.125;
  int8_t byte = 100;
  const char *s = "stored";
  std::vector<Argument> stored = {
      byAddress(&IntegerType::s_IntTy, &i),
      byAddress(&RealType::s_DoubleTy, &x),
      byAddress(&IntegerType::s_I8Ty, &byte),
      byAddress(&PointerType::s_CharPtrTy, &s)};
  FFIAdapter().call(fn, stored);
  EXPECT_EQ(Calls, 2);
  EXPECT_EQ(SeenInt, -3);
  EXPECT_EQ(SeenDouble, 0.125);
  EXPECT_EQ(SeenByte, 100);
  EXPECT_STREQ(SeenText, "stored");
}

TEST_F(ForeignCallTest, FloatInTheLowBytesAndADroppedResult) {
  FunctionType ty;
  ty.setReturnType(&RealType::s_FloatTy);
  ty.addArg(&RealType::s_FloatTy);
  Function fn("recordFloat", &ty, reinterpret_cast<void *>(&recordFloat));
  Argument f = inlineArg(&RealType::s_FloatTy, voTY_Float);
  f.m_Value.u64 = ~uint64_t(0); // high bytes must not matter
  f.m_Value.f = 1.75f;
  std::vector<Argument> args = {f};
  fn.call(args);
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(SeenDouble, 1.75);
}

TEST_F(ForeignCallTest, VariadicSnprintf) {
  FunctionType ty;
  makeSnprintfType(ty);
  Function fn("snprintf", &ty, reinterpret_cast<void *>(&std::snprintf));

  char buffer[32];
  std::memset(buffer, '#', sizeof(buffer));
  Argument size = inlineArg(&IntegerType::s_ULongTy, voTY_U64);
  size.m_Value.u64 = 32;
  std::vector<Argument> args = {ptrArg(buffer), size, ptrArg("%d-%s"),
                                intArg(42), ptrArg("x")};
  testing::internal::CaptureStderr();
  fn.call(args);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_STREQ(buffer, "42-x");
  // The caller's list keeps its own form.
  EXPECT_EQ(args.size(), 5u);
}

TEST_F(ForeignCallTest, VariadicArgumentsGetTheDefaultPromotions) {
  FunctionType ty;
  makeSnprintfType(ty);
  Function fn("snprintf", &ty, reinterpret_cast<void *>(&std::snprintf));

  char buffer[64] = {};
  Argument size = inlineArg(&IntegerType::s_ULongTy, voTY_U64);
  size.m_Value.u64 = sizeof(buffer);
  Argument f = inlineArg(&RealType::s_FloatTy, voTY_Float);
  f.m_Value.f = 1.5f;
  Argument sh = inlineArg(&IntegerType::s_ShortTy, voTY_I16);
  sh.m_Value.i16 = -3;
  Argument uc = inlineArg(&IntegerType::s_U8Ty, voTY_U8);
  uc.m_Value.u8 = 200;
  float stored = -0.25f;
  int8_t storedByte = -5;
  std::vector<Argument> args = {
      ptrArg(buffer), size, ptrArg("%.2f %d %d %.2f %d"), f, sh, uc,
      byAddress(&RealType::s_FloatTy, &stored),
      byAddress(&IntegerType::s_I8Ty, &storedByte)};
  fn.call(args);
  EXPECT_STREQ(buffer, "1.50 -3 200 -0.25 -5");
  EXPECT_EQ(args[3].m_Ty, &RealType::s_FloatTy);

  // prepVarCIF itself rewrites the list it is given into the promoted form.
  FfiCallInterface cif;
  std::vector<ffi_type *> types;
  ASSERT_TRUE(ty.prepVarCIF(&cif, types, args));
  ASSERT_EQ(types.size(), 8u);
  EXPECT_EQ(types[3], &ffi_type_double);
  EXPECT_EQ(types[4], &ffi_type_sint32);
  EXPECT_EQ(args[3].m_TypeCode, voTY_Double);
  EXPECT_EQ(args[5].m_Value.i32, 200);
  EXPECT_EQ(args[7].m_Value.i32, -5);
}

TEST_F(ForeignCallTest, VariadicPreparationRefusals) {
  UnionType u("u", "");
  u.addField("a", &IntegerType::s_U32Ty, "");
  FunctionType ty;
  makeSnprintfType(ty);
  char buffer[8];
  Argument size = inlineArg(&IntegerType::s_ULongTy, voTY_U64);
  size.m_Value.u64 = 8;
  Argument bad = inlineArg(&u, voTY_U32);

  struct Case {
    const char *Name;
    std::vector<Argument> Args;
    const char *Message;
  };
  const Case cases[] = {
      {"type without description",
       {ptrArg(buffer), size, ptrArg("%d"), bad},
       "ffi_prep_cif_var(): invalid types\n"},
      {"argument without type",
       {ptrArg(buffer), size, ptrArg("%d"), inlineArg(nullptr, voTY_I32)},
       "ffi_prep_cif_var(): invalid types\n"},
      {"fewer than the fixed arguments",
       {ptrArg(buffer)},
       "prepVarCIF(): 1 arguments for 3 fixed arguments\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<Argument> args = c.Args;
    FfiCallInterface cif;
    std::vector<ffi_type *> types;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ty.prepVarCIF(&cif, types, args));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.Message);
  }

  // A record returned by value cannot be described either.
  StructType rec("rec", "");
  rec.addField("a", &IntegerType::s_IntTy, "");
  FunctionType recTy;
  recTy.setReturnType(&rec);
  recTy.setVariadic(true);
  recTy.addArg(&IntegerType::s_IntTy);
  std::vector<Argument> args = {intArg(1), intArg(2)};
  FfiCallInterface cif;
  std::vector<ffi_type *> types;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(recTy.prepVarCIF(&cif, types, args));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ffi_prep_cif_var(): invalid types\n");
}

TEST_F(ForeignCallTest, RefusedCallsCallNothing) {
  StructType rec("rec", "");
  rec.addField("a", &IntegerType::s_IntTy, "");
  FunctionType unprepared;
  unprepared.setReturnType(&VoidType::s_VoidTy);
  unprepared.addArg(&rec);
  ASSERT_FALSE(unprepared.isPrepared());

  FunctionType good;
  makeRecordArgsType(good);
  void *addr = reinterpret_cast<void *>(&recordArgs);
  Argument d = inlineArg(&RealType::s_DoubleTy, voTY_Double);
  Argument b = inlineArg(&IntegerType::s_I8Ty, voTY_I8);
  std::vector<Argument> full = {intArg(1), d, b, ptrArg("")};
  std::vector<Argument> missingStorage = {intArg(1), d, b,
                                          byAddress(&PointerType::s_CharPtrTy,
                                                    nullptr)};
  ArrayType wide(&IntegerType::s_U64Ty, 2);
  FunctionType wideTy;
  wideTy.setReturnType(&VoidType::s_VoidTy);
  wideTy.addArg(&wide);
  ASSERT_TRUE(wideTy.isPrepared());
  Argument wideInline = inlineArg(&wide, voTY_U64);

  struct Case {
    const char *Name;
    Function Fn;
    std::vector<Argument> Args;
    const char *Message;
  };
  const Case cases[] = {
      {"unprepared type",
       Function("f", &unprepared, addr),
       {inlineArg(&rec, voTY_Invalid)},
       "call(): f: function type void (*)(rec) is not prepared\n"},
      {"too few arguments", Function("f", &good, addr), {intArg(1)},
       "call(): f: 1 arguments for 4 parameters\n"},
      {"no address", Function("f", &good, nullptr), full,
       "call(): f: no function address\n"},
      {"no type", Function("f", nullptr, addr), full,
       "call(): f: no function type\n"},
      {"missing storage", Function("f", &good, addr), missingStorage,
       "call(): f: argument 3 has no storage\n"},
      {"value too small for the type", Function("f", &wideTy, addr),
       {wideInline}, "call(): f: argument 0 does not fit in its value\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    Function fn = c.Fn;
    std::vector<Argument> args = c.Args;
    testing::internal::CaptureStderr();
    fn.call(args);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.Message);
    EXPECT_EQ(Calls, 0);
  }
}

TEST_F(ForeignCallTest, TypeSelectorChangeAfterPreparationIsRefused) {
  // An unknown selector keeps the old preparation, made for fewer
  // arguments; the call must not use it with the longer list.
  FunctionType ty;
  ty.setReturnType(&VoidType::s_VoidTy);
  ty.addArg(&IntegerType::s_IntTy);
  ty.setCallConv(2);
  testing::internal::CaptureStderr();
  ty.addArg(&RealType::s_DoubleTy);
  Function fn("f", &ty, reinterpret_cast<void *>(&recordArgs));
  Argument d = inlineArg(&RealType::s_DoubleTy, voTY_Double);
  std::vector<Argument> args = {intArg(1), d};
  fn.call(args);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "prepCIF(): invalid abi\ncall(): f: 2 arguments for 1 "
            "parameters\n");
  EXPECT_EQ(Calls, 0);
}

TEST_F(ForeignCallTest, BadTypeCodeStopsBeforeTheCall) {
  FunctionType ty;
  makeRecordArgsType(ty);
  Function fn("recordArgs", &ty, reinterpret_cast<void *>(&recordArgs));
  Argument bad = intArg(1);
  bad.m_TypeCode = vorn_Type(22);
  Argument d = inlineArg(&RealType::s_DoubleTy, voTY_Double);
  Argument b = inlineArg(&IntegerType::s_I8Ty, voTY_I8);
  std::vector<Argument> args = {bad, d, b, ptrArg("")};
  EXPECT_DEATH(fn.call(args), "fatal.*bad type code");
}

} // namespace
