//===- PublicationTest.cpp - Published objects, collections and requests --===//

#include "Collection.h"
#include "FactoryProxy.h"
#include "PublishedObject.h"
#include "Request.h"
#include "SmpTestSupport.h"
#include "TypeRegistry.h"

#include "vorn/Support/TypeSystem.h"

#include "Smp/Uuids.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace vorn::smp;
using vorn::smptest::Field;

// The pointer type passed to PublishField chooses the core type: int32_t gives a signed 32-bit
// integer, uint8_t an unsigned one and double a real. The fields can be found by name, while the
// type map is keyed by address.
TEST(SmpPublishedObject, TypedFieldsEnterTheTableWithTheirCoreTypes) {
  TypeRegistry registry;
  PublishedObject object(&registry);
  Smp::IPublication &publication = object;
  int32_t count = 0;
  uint8_t flags = 0;
  double speed = 0;
  double other = 0;
  publication.PublishField("count", "", &count);
  publication.PublishField("flags", "", &flags);
  publication.PublishField("speed", "", &speed);
  // The first field of a name wins. This one differs in both type and address, so a replacement
  // would show in getField as well as in the type map.
  publication.PublishField("count", "again", &other);

  EXPECT_EQ(&count, object.getField("count"));
  EXPECT_EQ(&flags, object.getField("flags"));
  auto types = object.getFieldsTypeMap();
  // The size has to be checked before the lookups below, because operator[] on a map inserts an
  // empty entry for a missing key. For the same reason the rejected field is looked up with
  // count().
  ASSERT_EQ(3u, types.size());
  auto *countType = dynamic_cast<const vorn::IntegerType *>(types[&count]);
  ASSERT_NE(nullptr, countType);
  EXPECT_EQ(32u, countType->m_Bits);
  EXPECT_TRUE(countType->m_Signed);
  auto *flagsType = dynamic_cast<const vorn::IntegerType *>(types[&flags]);
  ASSERT_NE(nullptr, flagsType);
  EXPECT_FALSE(flagsType->m_Signed);
  EXPECT_NE(nullptr, dynamic_cast<const vorn::RealType *>(types[&speed]));
  EXPECT_EQ(0u, types.count(&other));

  // The standard's own views stay empty.
  EXPECT_EQ(nullptr, object.GetField("count"));
  EXPECT_EQ(0u, object.GetFields()->size());
  EXPECT_EQ(0u, object.GetProperties()->size());
  EXPECT_EQ(&registry, object.GetTypeRegistry());
  EXPECT_EQ(nullptr, object.CreateRequest("op"));
  // Unpublish does not empty the table: the field is still found afterwards.
  object.Unpublish();
  EXPECT_EQ(&count, object.getField("count"));
}

// A Uuid that the registry does not know is reported on stderr and the call returns without an
// exception, leaving both the name table and the type map untouched.
TEST(SmpPublishedObject, AnUnknownTypeUuidPublishesNothing) {
  TypeRegistry registry;
  PublishedObject object(&registry);
  Smp::IPublication &publication = object;
  int32_t value = 0;
  testing::internal::CaptureStderr();
  publication.PublishField("value", "", &value,
                           Smp::Uuid("0badbad0-0000-0000-0000-000000000000"));
  EXPECT_EQ("smp: refused: 0 && \"invalid type\"\n",
            testing::internal::GetCapturedStderr());
  EXPECT_EQ(nullptr, object.getField("value"));
  EXPECT_TRUE(object.getFieldsTypeMap().empty());

  // An enumeration of the registry publishes through its Uuid.
  publication.PublishField("state", "", &value,
                           Smp::Uuids::Uuid_SimulatorStateKind);
  // The same int32_t can be published after the refusal, now as an enumeration, so the failed call
  // has reserved neither the object nor the address.
  EXPECT_EQ(&value, object.getField("state"));
}

// Lookup by name and by index fail differently: an unknown name gives nullptr, an index at or past
// the size throws. Duplicate names are kept, and the later one can be reached only by index or by
// walking.
TEST(SmpCollection, NamesFindTheFirstItemAndIndicesAreChecked) {
  Field a1("a", nullptr), b("b", nullptr), a2("a", nullptr);
  Collection<Smp::IField> items("items");
  EXPECT_EQ(items.begin(), items.end());
  for (Field *f : {&a1, &b, &a2})
    items.push_back(f);
  EXPECT_EQ(&a1, items.at("a"));
  EXPECT_EQ(&b, items.at("b"));
  EXPECT_EQ(nullptr, items.at("c"));
  // The cast selects the overload that takes an index.
  EXPECT_EQ(&a2, items.at(size_t(2)));
  EXPECT_THROW(items.at(size_t(3)), std::out_of_range);
  EXPECT_EQ(3u, items.size());
  EXPECT_STREQ("items", items.GetName());

  std::vector<Smp::IField *> walked;
  for (auto it = items.begin(); it != items.end(); ++it)
    walked.push_back(*it);
  // The extra parentheses keep the commas of the braced list from being read as macro arguments.
  EXPECT_EQ((std::vector<Smp::IField *>{&a1, &b, &a2}), walked);
  Collection<Smp::IField> other;
  // Iterators also compare their collection, so the starts of two collections differ.
  EXPECT_NE(items.begin(), other.begin());
}

/// An operation with parameters "x" and "xy".
class Operation : public Smp::IOperation {
public:
  // The order of insertion fixes the indices the request test relies on: x is 0 and xy is 1. The
  // collection stores the addresses of this object's own members.
  Operation() : x("x", this), xy("xy", this) {
    parameters.push_back(&x);
    parameters.push_back(&xy);
  }
  Smp::String8 GetName() const override { return "move"; }
  Smp::String8 GetDescription() const override { return ""; }
  Smp::IObject *GetParent() const override { return nullptr; }
  const Smp::ParameterCollection *GetParameters() const override {
    return &parameters;
  }
  // An unknown name gives nullptr, as Collection::at does for names.
  Smp::IParameter *GetParameter(Smp::String8 name) const override {
    return parameters.at(name);
  }
  Smp::ViewKind GetView() const override { return Smp::ViewKind::VK_All; }
  // The test builds its Request directly, so the operation does not have to make one.
  Smp::IRequest *CreateRequest() override { return nullptr; }
  void Invoke(Smp::IRequest *) override {}
  void DeleteRequest(Smp::IRequest *) override {}

  struct Parameter : Smp::IParameter {
    Parameter(const char *name, Smp::IObject *parent)
        : name(name), parent(parent) {}
    Smp::String8 GetName() const override { return name; }
    Smp::String8 GetDescription() const override { return ""; }
    Smp::IObject *GetParent() const override { return parent; }
    Smp::ParameterDirectionKind GetDirection() const override {
      return Smp::ParameterDirectionKind::PDK_In;
    }
    const char *name;
    Smp::IObject *parent;
  } x, xy;
  Collection<Smp::IParameter> parameters;
};

// A request keeps its own values and takes names and indices from the operation. One name is a
// prefix of the other, so comparing only the length of either string would mix up x, xy and xyz.
TEST(SmpRequest, HoldsCopiesAndFindsParametersByExactName) {
  Operation operation;
  Smp::AnySimple one, two;
  one.SetValue(Smp::PrimitiveTypeKind::PTK_Int32, Smp::Int32(1));
  two.SetValue(Smp::PrimitiveTypeKind::PTK_Float64, 2.0);
  Request request(&operation, {one, two});
  // Changing the source after construction must not reach the request, which still answers 1 until
  // SetParameterValue stores the 5.
  one.SetValue(Smp::PrimitiveTypeKind::PTK_Int32, Smp::Int32(5));

  EXPECT_STREQ("move", request.GetOperationName());
  EXPECT_EQ(2, request.GetParameterCount());
  EXPECT_EQ(0, request.GetParameterIndex("x"));
  EXPECT_EQ(1, request.GetParameterIndex("xy"));
  EXPECT_EQ(-1, request.GetParameterIndex("y"));
  EXPECT_EQ(-1, request.GetParameterIndex("xyz"));
  EXPECT_EQ(1, Smp::Int32(request.GetParameterValue(0)));

  request.SetParameterValue(0, one);
  EXPECT_EQ(5, Smp::Int32(request.GetParameterValue(0)));
  EXPECT_EQ(Smp::PrimitiveTypeKind::PTK_None,
            request.GetReturnValue().GetType());
  request.SetReturnValue(two);
  EXPECT_EQ(2.0, Smp::Float64(request.GetReturnValue()));
  // Outside the held values nothing is written and nothing is read.
  request.SetParameterValue(2, one);
  // Index 2 is one past the end: the write is dropped and does not grow the list. A read at -1
  // gives an empty value.
  EXPECT_EQ(2, request.GetParameterCount());
  EXPECT_EQ(Smp::PrimitiveTypeKind::PTK_None,
            request.GetParameterValue(-1).GetType());

  Request bare(&operation);
  // The count is that of the values held and not of the operation's parameters, so it is 0 here
  // while the names can still be looked up.
  EXPECT_EQ(0, bare.GetParameterCount());
  EXPECT_EQ(1, bare.GetParameterIndex("xy"));
}

TEST(SmpFactoryProxy, WithoutAFactoryAnswersEmpty) {
  FactoryProxy proxy("unused");
  // The name is an empty string and not a null pointer, so callers may read it without a check.
  EXPECT_STREQ("", proxy.GetName());
  EXPECT_EQ(nullptr, proxy.CreateInstance("m", "", nullptr));
  EXPECT_EQ(Smp::Uuid(), proxy.GetUuid());
}

} // namespace
