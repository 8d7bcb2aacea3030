//===- PublicationTest.cpp - Published fields, operations and requests ----===//

#include "Smp2Runtime/PublishedModel.h"
#include "Smp2Runtime/Request.h"
#include "Smp2Runtime/TypeRegistry.h"

#include "Smp/Publication/Uuids.h"

#include <gtest/gtest.h>

namespace publication_test {
namespace {

using namespace Smp::Publication;
using vorn::smp2::PublishedModel;

// Checks a published model directly, without a simulator around it: fields, operations and
// properties are published and then read back by name, and requests are filled and read by index.
// The field tests publish local variables, so a write through the model can be seen in the
// variable itself. Out-of-range access to a field is ignored or gives ST_None, whereas a request
// throws on a bad index.
char *text(const char *s) { return const_cast<char *>(s); }

// Holds an empty registry and one model on top of it. Tests that need an array type register it
// themselves before they publish a field with it.
class Smp2PublicationTest : public ::testing::Test {
protected:
  // Fills the full 64 bits of the value whatever the kind is, so ~0ull sets the bytes of a narrow
  // kind and of a wide one alike.
  Smp::AnySimple value(Smp::SimpleTypeKind kind, uint64_t bits) {
    Smp::AnySimple v(kind);
    v.value.uInt64Value = bits;
    return v;
  }

  /// The standard interface, which gives the flags their defaults.
  Smp::IPublication &receiver() { return published; }

  // Must stand before published, which is constructed with its address.
  vorn::smp2::TypeRegistry registry;
  PublishedModel published{&registry};
};

// A second publication under the same name is dropped without an exception, even with another
// type: address and type stay those of the Int32.
TEST_F(Smp2PublicationTest, TheFirstPublicationOfANameStays) {
  Smp::Int32 speed = 7;
  Smp::Float64 other = 1.5;
  receiver().PublishField(text("speed"), text(""), &speed);
  receiver().PublishField(text("speed"), text(""), &other);
  EXPECT_EQ(&speed, published.getFieldPtr("speed"));
  EXPECT_EQ(Smp::ST_Int32, published.getFieldType("speed"));
  Smp::AnySimple read = published.GetFieldValue(text("speed"));
  EXPECT_EQ(Smp::ST_Int32, read.type);
  EXPECT_EQ(7, read.value.int32Value);
  // A name that was never published is answered with ST_None and does not throw.
  EXPECT_EQ(Smp::ST_None, published.GetFieldValue(text("missing")).type);
  EXPECT_EQ(Smp::ST_None, published.getFieldType("missing"));
  EXPECT_THROW(receiver().PublishField(text("x"), text(""), &speed,
                                      Smp::Uuid{1, 2, 3, {}}),
               NotRegistered);
  // The exception leaves no half-made entry behind.
  EXPECT_EQ(nullptr, published.getFieldPtr("x"));
}

TEST_F(Smp2PublicationTest, WritesFollowTheValueKindInsideTheField) {
  Smp::UInt8 byte = 0;
  Smp::UInt16 words[3] = {};
  // A pattern of neither zeros nor ones, so that a write of even one byte from the refused values
  // would show.
  Smp::Int32 narrow = 0x11111111;
  receiver().PublishField(text("byte"), text(""), &byte);
  receiver().PublishField(text("narrow"), text(""), &narrow);
  registry.AddArrayType(text("Words"), text(""), Smp::Uuid{9, 0, 0, {}},
                        Uuid_UInt16, 2, 3);
  receiver().PublishField(text("words"), text(""), words, Smp::Uuid{9, 0, 0, {}});

  published.SetFieldValue(text("byte"), value(Smp::ST_UInt8, 255));
  Smp::AnySimple read = published.GetFieldValue(text("byte"));
  EXPECT_EQ(Smp::ST_UInt8, read.type);
  EXPECT_EQ(255, read.value.uInt8Value);

  // Index 2 with elements of 2 bytes reaches bytes 4 and 5 of the 6, the last element that is
  // allowed.
  published.setFieldValue("words", 2, value(Smp::ST_UInt16, 0xBEEF), 0);
  EXPECT_EQ(0xBEEF, words[2]);
  EXPECT_EQ(0, words[0]);

  // Nothing outside the field: an element past the count, a value wider
  // than the element, an offset beyond the end.
  struct Case {
    const char *field;
    int64_t index;
    Smp::SimpleTypeKind kind;
    int64_t offset;
  } refused[] = {{"words", 3, Smp::ST_UInt16, 0},
                 {"words", 0, Smp::ST_UInt64, 0},
                 {"narrow", 0, Smp::ST_Int64, 0},
                 {"narrow", 1, Smp::ST_Int32, 0},
                 {"narrow", 0, Smp::ST_Int8, 4}};
  // The values are all ones, and the calls neither throw nor return a result, so the variables are
  // checked afterwards. In the last row a single byte at offset 4 already lies past the four bytes
  // of narrow.
  for (const Case &c : refused) {
    SCOPED_TRACE(c.field);
    published.setFieldValue(c.field, c.index, value(c.kind, ~0ull), c.offset);
  }
  EXPECT_EQ(0x11111111, narrow);
  EXPECT_EQ(0, words[1]);
  // Reads keep to the same bounds: element 1 of a single value gives ST_None.
  EXPECT_EQ(Smp::ST_None, published.getFieldValue("narrow", 1, 0, nullptr).type);

  Smp::AnySimple unchanged[2] = {value(Smp::ST_Int8, 1), value(Smp::ST_Int8, 2)};
  // With 0 as the last argument the caller's values are left alone: the first is still ST_Int8 and
  // has not become an ST_UInt16 from words.
  published.GetArrayValue(text("words"), unchanged, 0);
  EXPECT_EQ(Smp::ST_Int8, unchanged[0].type);
}

// The published field is the pointer itself. A write puts a new copy of the text behind it, so
// slot differs from the pointer in the value that was passed.
TEST_F(Smp2PublicationTest, TextSlotsOwnTheirCopies) {
  char *slot = nullptr;
  receiver().PublishField(text("label"), text(""), &slot, Uuid_String8);
  Smp::AnySimple first;
  first.setString("first");
  published.setFieldValue("label", 0, first, 0);
  char *held = slot;
  ASSERT_NE(held, first.value.string8Value);
  EXPECT_STREQ("first", held);
  // Read as text through a type of that name: a copy that outlives the
  // next write.
  vorn::StructType asText("String8", "");
  // Stands for the pointer in the slot, which takes 8 bytes on a 64-bit platform.
  asText.addField("p", &vorn::IntegerType::s_U64Ty, "");
  Smp::AnySimple read = published.getFieldValue("label", 0, 0, &asText);
  Smp::AnySimple second;
  second.setString("second");
  published.setFieldValue("label", 0, second, 0);
  EXPECT_STREQ("second", slot);
  EXPECT_EQ(Smp::ST_String8, read.type);
  EXPECT_STREQ("first", read.value.string8Value);
  // The test releases the last copy, which is an array made with new[]. The slot is then set to
  // null, because the next read follows whatever pointer it finds.
  delete[] slot;
  slot = nullptr;
  Smp::AnySimple empty = published.getFieldValue("label", 0, 0, &asText);
  // A null slot reads as empty text, not as a null pointer.
  EXPECT_STREQ("", empty.value.string8Value);
}

// Operations are described in one line, with the parameters in the order of publication. A
// property becomes operations named get_ and set_ plus its own name, and its access kind decides
// which of them exist.
TEST_F(Smp2PublicationTest, OperationsAndProperties) {
  IPublishOperation *step =
      published.PublishOperation(text("step"), text(""), Uuid_Bool);
  step->PublishParameter(text("n"), text(""), Uuid_Int32);
  step->PublishParameter(text("dt"), text(""), Uuid_Float64);
  EXPECT_EQ("step( n: Int32, dt: Float64) --> Bool",
            published.findOperation("step")->getOperationInfo());
  // Publishing again empties the parameters.
  published.PublishOperation(text("step"), text(""), Uuid_Void);
  EXPECT_TRUE(published.findOperation("step")->getOperationParameters().empty());
  EXPECT_EQ("step( ) --> void",
            published.findOperation("step")->getOperationInfo());

  published.PublishProperty(text("speed"), text(""), Uuid_Int32,
                            Smp::AK_ReadOnly);
  published.PublishProperty(text("gain"), text(""), Uuid_Float32,
                            Smp::AK_WriteOnly);
  EXPECT_NE(nullptr, published.findOperation("get_speed"));
  EXPECT_EQ(nullptr, published.findOperation("set_speed"));
  EXPECT_EQ(nullptr, published.findOperation("get_gain"));
  // The setter takes the new value as its one parameter, which is named value.
  auto parameters =
      published.findOperation("set_gain")->getOperationParameters();
  ASSERT_EQ(1u, parameters.size());
  EXPECT_EQ("value", parameters[0].first);
  EXPECT_EQ("speed:Int32 { get() }; ",
            published.getPublishedProperties()["speed"]->getPropertyInfo());
}

TEST_F(Smp2PublicationTest, RequestIndexesAndReturnValues) {
  // ST_None as the return kind makes this a void operation, so both reading and setting a return
  // value throw.
  Smp::Request request("op", Smp::ST_None);
  request.AddParameter("a", Smp::ST_Int32);
  request.AddParameter("b", Smp::ST_Int32);
  request.AddParameter("a", Smp::ST_Int8);
  // The name a was added twice; the lookup gives the first position.
  EXPECT_EQ(0, request.GetParameterIndex(text("a")));
  EXPECT_EQ(-1, request.GetParameterIndex(text("z")));
  // One index below the first and one beyond the last. The exception carries the index itself as
  // well as a message with the operation's name.
  for (Smp::Int32 index : {-1, 3}) {
    SCOPED_TRACE(index);
    try {
      request.SetParameterValue(index, Smp::AnySimple(Smp::ST_Int32));
      // Reached when no exception was thrown, which would otherwise pass unnoticed.
      ADD_FAILURE() << "set";
    } catch (const Smp::IRequest::InvalidParameterIndex &e) {
      EXPECT_EQ(index, e.getIndex());
      EXPECT_EQ("Invalid parameter index " + std::to_string(index) +
                    " for operation 'op'",
                std::string(e.what()));
    }
    EXPECT_THROW(request.GetParameterValue(index),
                 Smp::IRequest::InvalidParameterIndex);
  }
  try {
    request.GetReturnValue();
    ADD_FAILURE() << "a void operation gave a value";
  } catch (const Smp::IRequest::VoidOperation &e) {
    EXPECT_STREQ("Operation 'op' is a void operation", e.what());
  }
  EXPECT_THROW(request.SetReturnValue(Smp::AnySimple(Smp::ST_Int32)),
               Smp::IRequest::VoidOperation);
  {
    // Ends its life before the parameter is read, so the request must hold its own copy of the
    // text. The parameter was added as ST_Int32, and the text is stored and read back all the
    // same.
    Smp::AnySimple temporary;
    temporary.setString("kept");
    request.SetParameterValue(1, temporary);
  }
  EXPECT_STREQ("kept", request.GetParameterValue(1).value.string8Value);
  EXPECT_THROW(Smp::Parameter("", Smp::ST_Int32), std::invalid_argument);
}

} // namespace
} // namespace publication_test
