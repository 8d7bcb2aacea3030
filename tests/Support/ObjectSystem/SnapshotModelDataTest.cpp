//===- SnapshotModelDataTest.cpp - Named values that models save ----------===//
//
// A "Keeper" model runs whatever the test gives it in its serialise and
// deserialise operations. Each test saves through it, looks at the node in
// the file, restores in place and checks what the readers gave the model
// and what the restore answered.
//
//===----------------------------------------------------------------------===//

#include "../SnapshotTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::snaptest;
using nlohmann::json;

namespace {

// Saves named values from a model's serialise operation into a snapshot file and reads them back
// in its deserialise operation. The Keeper's two callbacks forward to static hooks, which a test
// fills with lambdas for the length of one save or one restore. saved() writes the file and
// returns the model's JSON node; restored() then reads that same file in place, so it has to come
// second. Values travel from the test's memory through vorn_serialiseProp to the file and return
// through the checkpoint readers, whose complaints end up in Errors.
std::function<void(void *)> &saveHook() {
  static std::function<void(void *)> hook;
  return hook;
}
// An empty hook is normal here: the Keeper then ignores the restore, which lets the fixture create
// and tear down objects without a lambda in place.
std::function<void(void *)> &loadHook() {
  static std::function<void(void *)> hook;
  return hook;
}

void keeperSerialise(void *, const char *, void *extra) {
  if (saveHook())
    saveHook()(extra);
}
// May run twice in one restore: when a read fails, the restore is undone and the model is called
// again with its earlier data. Hooks that record results have to allow for that.
void keeperDeserialise(void *, const char *, void *extra) {
  if (loadHook())
    loadHook()(extra);
}
vorn_ObjectIface KeeperIface = {keeperSerialise, keeperDeserialise, nullptr,
                                nullptr, nullptr};

class ModelDataTest : public SnapshotFixture {
protected:
  void SetUp() override {
    SnapshotFixture::SetUp();
    // The hooks are static, so anything left in them would reach the next test.
    saveHook() = nullptr;
    loadHook() = nullptr;
    vorn_Class *cls = vorn_registerClass(
        "Keeper",
        [](const char *, int32_t, const vorn_CreateArg *) {
          // The Keeper is a bare object header without state of its own; everything it saves or
          // reads lives in the hooks and the test's locals.
          return static_cast<vorn_Object *>(
              std::calloc(1, sizeof(vorn_Object)));
        },
        [](void *obj) { std::free(obj); });
    vorn_addInterface(cls, "ObjectIface", "ObjectIface", &KeeperIface, 0, "");
    // saved() looks this object up in the file by its name, "k".
    Keeper = vorn_createObject("Keeper", "k", nullptr);
    registerSnapDev();
    // Gives the tests something to point to: object values and interface references are saved by
    // the name of this device.
    Other = vorn_createObject("SnapDev", "other", nullptr);
  }
  void TearDown() override {
    // The lambdas capture locals of the finished test by reference, so they are dropped before the
    // base class takes the objects down.
    saveHook() = nullptr;
    loadHook() = nullptr;
    SnapshotFixture::TearDown();
  }

  /// Saves with \p save as the model's operation; the model's "extra".
  json saved(std::function<void(void *)> save) {
    saveHook() = std::move(save);
    EXPECT_EQ(vorn_serialiseJSON(file().c_str()), 0);
    // Cleared at once, because the lambda may refer to locals of the caller and later saves must
    // not run it.
    saveHook() = nullptr;
    // at() throws when a level is absent, so a snapshot without the model's node fails the test
    // here instead of returning an empty value.
    return parseFile(file()).at("objects").at("k").at("extra");
  }
  /// Restores in place with \p load as the model's operation; the result.
  int restored(std::function<void(void *)> load) {
    loadHook() = std::move(load);
    // Captured so that expected complaints stay out of the test output and can be searched in
    // Errors, which holds the text of the latest restore.
    testing::internal::CaptureStderr();
    int result = vorn_inlineDeserialiseJSON(file().c_str());
    Errors = testing::internal::GetCapturedStderr();
    loadHook() = nullptr;
    return result;
  }

  vorn_Object *Keeper = nullptr;
  vorn_Object *Other = nullptr;
  std::string Errors;
};

//===----------------------------------------------------------------------===//
// Numbers: forms, counts, values
//===----------------------------------------------------------------------===//

struct NumberCase {
  vorn_Type Kind;
  std::vector<uint64_t> Bits; // integers, as 64-bit patterns
  std::vector<double> Reals;  // reals
  const char *Data;
  // Counts values, not numbers in the file: three 64-bit values are written as six numbers but
  // must still be reported as length 3.
  int Length;
};

bool signedKind(vorn_Type k) {
  return k == voTY_Intptr || k == voTY_I64 || k == voTY_I8 || k == voTY_I16 ||
         k == voTY_I32;
}

/// The values laid out as a model keeps them.
std::vector<unsigned char> layout(const NumberCase &c) {
  size_t size = elementSizes[c.Kind];
  size_t count = c.Kind == voTY_Float || c.Kind == voTY_Double ? c.Reals.size()
                                                               : c.Bits.size();
  // The spare byte keeps the pointer non-null when there are no values. An empty vector may return
  // null from data(), and a null pointer saves nothing at all, while the row without values
  // expects a node whose data is null.
  std::vector<unsigned char> memory(count * size + 1);
  for (size_t i = 0; i < count; ++i) {
    if (c.Kind == voTY_Float) {
      float f = float(c.Reals[i]);
      std::memcpy(&memory[i * size], &f, size);
    } else if (c.Kind == voTY_Double) {
      std::memcpy(&memory[i * size], &c.Reals[i], size);
    } else {
      // Copies the low bytes of the pattern, which on a little-endian machine are the element
      // itself: -1 as an 8-bit value becomes the single byte 0xff.
      std::memcpy(&memory[i * size], &c.Bits[i], size); // low bytes first
    }
  }
  return memory;
}

// Kinds of 64 bits are written as two 32-bit halves, the high one first, so 4294967296 becomes
// 1,0. For a negative voTY_Intptr the high half is sign-extended and appears as
// 18446744073709551615, and the reader must still give back -1. Narrower kinds are written as one
// number each.
TEST_F(ModelDataTest, NumbersAreSavedInTheirFormsCountedAndReadBack) {
  const NumberCase cases[] = {
      {voTY_U64,
       {1, 4294967296ull, ~0ull},
       {},
       "[0,1,1,0,4294967295,4294967295]",
       3},
      {voTY_I64, {uint64_t(-1)}, {}, "[4294967295,4294967295]", 1},
      {voTY_Intptr,
       {uint64_t(-1), 5},
       {},
       "[18446744073709551615,4294967295,0,5]",
       2},
      {voTY_Uintptr, {~0ull - 1}, {}, "[4294967295,4294967294]", 1},
      {voTY_U8, {0, 255}, {}, "[0,255]", 2},
      {voTY_I8, {uint64_t(-1), 127}, {}, "[-1,127]", 2},
      {voTY_U16, {65535}, {}, "[65535]", 1},
      {voTY_I16, {uint64_t(-32768)}, {}, "[-32768]", 1},
      {voTY_U32, {4294967295ull}, {}, "[4294967295]", 1},
      {voTY_I32, {uint64_t(-1)}, {}, "[-1]", 1},
      {voTY_Float, {}, {1.5, -0.25}, "[1.5,-0.25]", 2},
      {voTY_Double, {}, {0.1}, "[0.1]", 1},
      {voTY_U64, {}, {}, "null", 0},
  };
  for (const NumberCase &c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.Kind) + " " + c.Data);
    std::vector<unsigned char> memory = layout(c);
    int count = c.Length;
    json extra = saved([&](void *e) {
      vorn_serialiseProp(e, "values", c.Kind, count, memory.data());
    });
    EXPECT_EQ(extra.at("values").at("data"), json::parse(c.Data));

    // Differs from the 0 of the empty row, so a hook that did not run is noticed.
    int length = -1;
    std::vector<vorn_Propval> values;
    EXPECT_EQ(restored([&](void *e) {
                length = vorn_checkpointGetLength(e, "values");
                for (int i = 0; i < length; ++i)
                  values.push_back(vorn_checkpointGetValue(e, "values", i));
              }),
              0)
        << Errors;
    EXPECT_EQ(length, c.Length);
    // Fatal, because the loop below indexes values by the expected length.
    ASSERT_EQ(values.size(), size_t(c.Length));
    for (int i = 0; i < c.Length; ++i) {
      EXPECT_EQ(values[i].Typ, c.Kind);
      // Reals are compared exactly, with a float row first narrowed as layout() did. Signed kinds
      // build the expected value with the same kind, so both sides are narrowed and extended
      // alike.
      if (c.Kind == voTY_Float || c.Kind == voTY_Double)
        EXPECT_EQ(
            vorn_asDouble(values[i]),
            double(c.Kind == voTY_Float ? float(c.Reals[i]) : c.Reals[i]));
      else if (signedKind(c.Kind))
        EXPECT_EQ(vorn_asInteger(values[i]), vorn_asInteger(vorn_signedPropval(
                                                 c.Kind, int64_t(c.Bits[i]))));
      else
        EXPECT_EQ(vorn_asUnsigned(values[i]), c.Bits[i]);
    }
  }
}

TEST_F(ModelDataTest, TheTypeNamesAreTheSnapshotNames) {
  // Eight bytes are enough for one element of any kind saved here, so a single word serves all
  // five calls.
  uint64_t word = 0;
  json extra = saved([&](void *e) {
    vorn_serialiseProp(e, "ip", voTY_Intptr, 1, &word);
    vorn_serialiseProp(e, "up", voTY_Uintptr, 1, &word);
    vorn_serialiseProp(e, "u", voTY_U16, 1, &word);
    vorn_serialiseProp(e, "i", voTY_I64, 1, &word);
    vorn_serialiseProp(e, "f", voTY_Float, 1, &word);
  });
  EXPECT_EQ(extra.at("ip").at("type"), "intptr_t");
  EXPECT_EQ(extra.at("up").at("type"), "uintptr_t");
  EXPECT_EQ(extra.at("u").at("type"), "uint16_t");
  EXPECT_EQ(extra.at("i").at("type"), "int64_t");
  EXPECT_EQ(extra.at("f").at("type"), "float");
}

//===----------------------------------------------------------------------===//
// Other kinds
//===----------------------------------------------------------------------===//

TEST_F(ModelDataTest, ObjectsTextsAndNullPointers) {
  // Objects are saved by name, and a null object and a null text each have their own marker text.
  // On reading, the object marker becomes a null pointer again, but the text marker comes back as
  // it stands, so a model has to recognise it itself.
  vorn_Object *objects[2] = {Other, nullptr};
  const char *texts[2] = {"x\xc3\xa9", nullptr};
  json extra = saved([&](void *e) {
    vorn_serialiseProp(e, "objs", voTY_Obj, 2, objects);
    vorn_serialiseProp(e, "texts", voTY_String, 2, texts);
  });
  EXPECT_EQ(extra.at("objs").at("data"), json::parse(R"(["other","<null>"])"));
  EXPECT_EQ(extra.at("texts").at("data"),
            json::parse("[\"x\xc3\xa9\",\"<<vorn-string-nullptr>>\"]"));

  // Filled alternately, so indexes 0 and 2 hold the objects and 1 and 3 the texts.
  std::vector<vorn_Propval> got;
  ASSERT_EQ(restored([&](void *e) {
              for (int i = 0; i < 2; ++i) {
                got.push_back(vorn_checkpointGetValue(e, "objs", i));
                got.push_back(vorn_snapshotGetValue(e, "texts", i));
              }
            }),
            0)
      << Errors;
  EXPECT_EQ(got[0].Typ, voTY_Obj);
  // An in-place restore keeps the existing device, so the name leads back to the same address.
  EXPECT_EQ(got[0].Obj, Other);
  EXPECT_EQ(got[2].Obj, nullptr);
  EXPECT_EQ(got[1].Typ, voTY_String);
  EXPECT_STREQ(got[1].String, "x\xc3\xa9");
  EXPECT_STREQ(got[3].String, "<<vorn-string-nullptr>>");
  // The texts are the caller's own copies.
  EXPECT_NE(got[1].String, texts[0]);
  // Each text has to be released with free, the one that holds the null marker included.
  std::free(const_cast<char *>(got[1].String));
  std::free(const_cast<char *>(got[3].String));
}

TEST_F(ModelDataTest, ReferenceArraysAndFixedReferences) {
  vorn_IfaceRefArray arr = vorn_ifaceRefArrayAlloc(0);
  vorn_ifaceRefArrayPush(&arr, Other, vorn_getInterface(Other, "sink", 0));
  // The null reference in the middle is dropped when the growable array is saved, so the one
  // pushed third is read back at index 1. The fixed list keeps its null entry as JSON null and
  // every position with it.
  vorn_ifaceRefArrayPush(&arr, nullptr, nullptr);
  vorn_ifaceRefArrayPush(&arr, Other, vorn_getInterface(Other, "lines", 1));
  vorn_IfaceRef fixed[3] = {vorn_getInterfaceRef(Other, "lines", 0),
                            {nullptr, nullptr},
                            vorn_getInterfaceRef(Other, "sink", 0)};
  vorn_IfaceRef none[2] = {{nullptr, nullptr}, {nullptr, nullptr}};
  json extra = saved([&](void *e) {
    // The count of 7 has no effect for this kind; the array carries its own length.
    vorn_serialiseProp(e, "arr", voTY_IfaceRefArray, 7, &arr);
    vorn_serialiseProp(e, "fixed", voTY_IfaceRef, 3, fixed);
    vorn_serialiseProp(e, "none", voTY_IfaceRef, 2, none);
  });
  // Can go before the restore, since the file refers to objects and interfaces by name and keeps
  // no pointers.
  vorn_ifaceRefArrayDispose(&arr);
  EXPECT_EQ(extra.at("arr").at("data"),
            json::parse(R"([{"iface":"sink","idx":0,"obj":"other"},
                            {"iface":"lines","idx":1,"obj":"other"}])"));
  EXPECT_EQ(extra.at("fixed").at("data").size(), 3u);
  EXPECT_TRUE(extra.at("fixed").at("data").at(1).is_null());
  // A list in which all references are null is saved as null instead of as a list of nulls, so the
  // reader reports length 0 and the original count of 2 is lost.
  EXPECT_TRUE(extra.at("none").at("data").is_null());

  int arrLength = -1, fixedLength = -1, noneLength = -1;
  std::vector<vorn_IfaceRef> refs;
  ASSERT_EQ(restored([&](void *e) {
              arrLength = vorn_checkpointGetLength(e, "arr");
              fixedLength = vorn_checkpointGetLength(e, "fixed");
              noneLength = vorn_checkpointGetLength(e, "none");
              for (int i = 0; i < fixedLength; ++i)
                refs.push_back(vorn_checkpointGetValue(e, "fixed", i).IfaceRef);
              refs.push_back(vorn_checkpointGetValue(e, "arr", 1).IfaceRef);
            }),
            0)
      << Errors;
  EXPECT_EQ(arrLength, 2);
  EXPECT_EQ(fixedLength, 3);
  EXPECT_EQ(noneLength, 0);
  ASSERT_EQ(refs.size(), 4u);
  EXPECT_EQ(refText(refs[0]), "other:lines[0]");
  EXPECT_EQ(refText(refs[1]), "-");
  EXPECT_EQ(refText(refs[2]), "other:sink[0]");
  EXPECT_EQ(refText(refs[3]), "other:lines[1]");
}

TEST_F(ModelDataTest, ContainersReadBackWithTheirKinds) {
  vorn_Vector vec = vorn_vecCreate(voTY_I16);
  vorn_vecPush(&vec, vorn_signedPropval(voTY_I16, -2));
  vorn_vecPush(&vec, vorn_signedPropval(voTY_I16, 300));
  vorn_Buff buf = makeBuffer({1, 2, 3});
  vorn_Dict *dict = vorn_dictCreate();
  vorn_dictInsertValue(dict, "n", vorn_unsignedPropval(voTY_U8, 9));
  vorn_List list = vorn_listCreate(voTY_Double);
  vorn_listAppend(&list, vorn_floatingPointPropval(voTY_Double, 2.5));
  json extra = saved([&](void *e) {
    vorn_serialiseProp(e, "vec", voTY_Vector, 1, &vec);
    vorn_serialiseProp(e, "buf", voTY_Buffer, 1, &buf);
    // A dictionary is held by pointer, so its element is the pointer variable, and the address of
    // that variable is passed.
    vorn_serialiseProp(e, "dict", voTY_Dict, 1, &dict);
    vorn_serialiseProp(e, "list", voTY_List, 1, &list);
  });
  // The containers are elements of the data list, and the vector's own node carries the kind of
  // its elements.
  EXPECT_EQ(extra.at("vec").at("data").at(0).at("elemtype"), "int16_t");

  vorn_Propval v, b, d, l;
  ASSERT_EQ(restored([&](void *e) {
              v = vorn_checkpointGetValue(e, "vec", 0);
              b = vorn_checkpointGetValue(e, "buf", 0);
              d = vorn_checkpointGetValue(e, "dict", 0);
              l = vorn_checkpointGetValue(e, "list", 0);
            }),
            0)
      << Errors;
  // The kind is checked fatally before the matching member is used, because a value of another
  // kind would not hold a container there.
  ASSERT_EQ(v.Typ, voTY_Vector);
  // The helper prints the raw unsigned pattern, so -2 in 16 bits appears as 65534.
  EXPECT_EQ(vecText(v.Vector), "vec<10>[10:65534,10:300,]");
  ASSERT_EQ(b.Typ, voTY_Buffer);
  EXPECT_EQ(bufText(b.Buffer), "buf(1 2 3 )");
  ASSERT_EQ(d.Typ, voTY_Dict);
  EXPECT_EQ(dictText(d.Dict), "{n=5:9,}");
  ASSERT_EQ(l.Typ, voTY_List);
  EXPECT_EQ(listText(l.List), "list<4>[4:2.5,]");
  // Reading a container builds a new one that belongs to the caller, so the originals and the
  // copies are disposed of separately.
  for (vorn_Vector *x : {&vec, &v.Vector})
    vorn_vecDispose(x);
  vorn_buffDispose(&buf);
  vorn_buffDispose(&b.Buffer);
  vorn_dictDispose(dict);
  vorn_dictDispose(d.Dict);
  vorn_listDispose(&list);
  vorn_listDispose(&l.List);
}

//===----------------------------------------------------------------------===//
// What is not saved, replaced and missing
//===----------------------------------------------------------------------===//

TEST_F(ModelDataTest, NothingIsSavedForANullPointerOrAKindWithoutForm) {
  uint64_t word = 1;
  json extra = saved([&](void *e) {
    vorn_serialiseProp(e, "null", voTY_U64, 1, nullptr);
    vorn_serialiseProp(e, "internal", voTY_InternalPtr, 1, &word);
    vorn_serialiseProp(e, "invalid", voTY_Invalid, 1, &word);
    vorn_serialiseProp(e, "beyond", vorn_Type(22), 1, &word);
  });
  // Skipped values leave no trace: the node stays JSON null and does not even become an empty
  // object. The save itself still succeeds.
  EXPECT_TRUE(extra.is_null());

  int length = -1;
  // Asking for a skipped name is an error, unlike skipping it during the save: the length is 0 and
  // the restore answers 1. The message is the JSON library's own for a lookup in a null node.
  EXPECT_EQ(
      restored([&](void *e) { length = vorn_checkpointGetLength(e, "null"); }),
      1);
  EXPECT_EQ(length, 0);
  EXPECT_NE(Errors.find("cannot use at() with null"), std::string::npos)
      << Errors;
}

TEST_F(ModelDataTest, AValueWithoutFormFailsTheSave) {
  vorn_Dict *dict = vorn_dictCreate();
  vorn_Propval internal;
  // Clears the whole value, so the unused parts of the union hold no stray bytes.
  std::memset(&internal, 0, sizeof internal);
  internal.Typ = voTY_InternalPtr;
  vorn_dictInsertValue(dict, "p", internal);
  // The old content lets the last check show that a failed save does not touch an existing file.
  std::string target = Dir.write("snap.json", "old\n");
  // Set directly, because saved() expects the save to succeed. A kind without a form is skipped
  // when it is named by itself, but inside a dictionary it fails the whole save.
  saveHook() = [&](void *e) {
    vorn_serialiseProp(e, "d", voTY_Dict, 1, &dict);
  };
  testing::internal::CaptureStderr();
  EXPECT_EQ(vorn_serialiseJSON(target.c_str()), 1);
  std::string err = testing::internal::GetCapturedStderr();
  // The hook refers to dict, so it is cleared before the dictionary is disposed of.
  saveHook() = nullptr;
  vorn_dictDispose(dict);
  EXPECT_NE(
      err.find("model data 'd': a value of kind 14 (internal pointer) cannot "
               "be saved in a dictionary"),
      std::string::npos)
      << err;
  EXPECT_EQ(test::readWhole(target), "old\n");
}

// The second call replaces the whole entry, count included: the data is [3], neither [1,2,3] nor
// [3,2].
TEST_F(ModelDataTest, SavingANameTwiceKeepsTheSecond) {
  uint32_t first[2] = {1, 2}, second = 3;
  json extra = saved([&](void *e) {
    vorn_serialiseProp(e, "n", voTY_U32, 2, first);
    vorn_serialiseProp(e, "n", voTY_U32, 1, &second);
  });
  EXPECT_EQ(extra, json::parse(R"({"n": {"data": [3], "type": "uint32_t"}})"));
}

// The reader answers 1 when all words were taken, 0 when the name is absent, and -1 when the count
// or the saved type does not fit. Only -1 fails the restore, so a model can add a name and still
// load snapshots that lack it.
TEST_F(ModelDataTest, WordsReadBackOnlyWholeAndAnAbsentNameKeepsThem) {
  uint32_t words[3] = {7, 0xFFFFFFFFu, 9};
  uint64_t wide[3] = {1, 2, 3};
  saved([&](void *e) {
    vorn_serialiseProp(e, "w", voTY_U32, 3, words);
    vorn_serialiseProp(e, "wide", voTY_U64, 3, wide);
  });
  struct Case {
    const char *Name;
    int Count;
    int Result;
    int Restore;
    std::vector<uint32_t> After;
  } const cases[] = {
      {"w", 3, 1, 0, {7, 0xFFFFFFFFu, 9}},
      {"absent", 3, 0, 0, {5, 5, 5}}, // an older snapshot
      {"w", 2, -1, 1, {5, 5, 5}},
      {"wide", 3, -1, 1, {5, 5, 5}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(c.Count));
    // The 5s differ from every saved word, so even a partial copy would be seen.
    std::vector<uint32_t> into(3, 5);
    // Marks that the reader has not been called yet, being none of its three answers.
    int result = 2;
    EXPECT_EQ(restored([&](void *e) {
                // A refused read undoes the restore and calls the hook again with other data; the
                // check keeps the first answer.
                if (result == 2)
                  result = vorn_snapshotRestoreWords(e, c.Name, c.Count,
                                                     into.data());
              }),
              c.Restore);
    EXPECT_EQ(result, c.Result);
    // A refused read leaves the model's words as they were.
    EXPECT_EQ(into, c.After);
  }
}

TEST_F(ModelDataTest, AskingForWhatWasNotSavedFailsTheRestore) {
  uint32_t values[2] = {1, 2};
  saved([&](void *e) { vorn_serialiseProp(e, "n", voTY_U32, 2, values); });
  struct Case {
    const char *Name;
    std::function<void(void *)> Ask;
    const char *Message;
  } const cases[] = {
      {"missing name",
       [](void *e) { EXPECT_EQ(vorn_checkpointGetLength(e, "m"), 0); },
       "key 'm' not found id = 403"},
      {"index beyond",
       [](void *e) {
         // A bad index gives a value of invalid kind and does not throw into the model, which
         // therefore has to look at Typ before using the value.
         EXPECT_EQ(vorn_checkpointGetValue(e, "n", 2).Typ, voTY_Invalid);
       },
       "array index 2 is out of range id = 401"},
      {"negative index",
       [](void *e) {
         EXPECT_EQ(vorn_checkpointGetValue(e, "n", -1).Typ, voTY_Invalid);
       },
       "is out of range"},
      {"null handle",
       [](void *) { EXPECT_EQ(vorn_checkpointGetLength(nullptr, "n"), 0); },
       "no model data handle"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    bool after = false;
    // Counts the hook's runs. The second one comes from undoing the restore and returns early, so
    // that it neither asks again nor overwrites after.
    int calls = 0;
    EXPECT_EQ(restored([&](void *e) {
                if (calls++)
                  return;
                c.Ask(e);
                // The model goes on; its later reads still work.
                after = vorn_checkpointGetLength(e, "n") == 2;
              }),
              1);
    EXPECT_TRUE(after);
    // Called once more with what it held before: the restore is undone.
    EXPECT_EQ(calls, 2);
    EXPECT_NE(Errors.find(c.Message), std::string::npos) << Errors;
  }
}

TEST_F(ModelDataTest, OutsideARestoreAFailureIsPrinted) {
  // The handle is a pointer to a JSON node, so a local one will do. It has to be an object,
  // because a null node would give the at() message instead of the absent key.
  json extra = json::object();
  testing::internal::CaptureStderr();
  // No restore is running that could report the failure in its result, so the text goes straight
  // to stderr and the length is 0.
  EXPECT_EQ(vorn_checkpointGetLength(&extra, "n"), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("key 'n' not found"), std::string::npos) << err;
}

} // namespace
