//===- DictTest.cpp - Dictionaries from texts to values -------------------===//

#include "vorn/Dict.h"
#include "vorn/Buffer.h"

#include "../ContainerTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using vorn_test::refCount;

namespace {

vorn_Propval u32(uint32_t V) { return vorn_unsignedPropval(voTY_U32, V); }

std::vector<std::string> keys(const vorn_Dict *D) {
  std::vector<std::string> Out;
  for (const char *K = vorn_dictGetNextKey(D, nullptr); K;
       K = vorn_dictGetNextKey(D, K))
    Out.push_back(K);
  return Out;
}

class DictTest : public testing::Test {
protected:
  void TearDown() override { vorn_dictDispose(D); }
  vorn_Dict *D = vorn_dictCreate();
};

TEST_F(DictTest, InsertKeepsTheFirstValue) {
  EXPECT_EQ(vorn_dictInsertValue(D, "freq", u32(1)), 0);
  EXPECT_EQ(vorn_dictInsertValue(D, "freq", u32(2)), -1);
  vorn_Propval Pv = vorn_dictGetValue(D, "freq");
  EXPECT_EQ(Pv.Typ, voTY_U32);
  EXPECT_EQ(Pv.u32, 1u);
  EXPECT_EQ(keys(D), (std::vector<std::string>{"freq"}));
}

TEST_F(DictTest, AbsentKeyGivesTheAllZeroValue) {
  vorn_dictInsertValue(D, "a", u32(1));
  vorn_Propval Pv = vorn_dictGetValue(D, "b");
  vorn_Propval Zero;
  std::memset(&Zero, 0, sizeof(Zero));
  EXPECT_EQ(std::memcmp(&Pv, &Zero, sizeof(Pv)), 0);
}

TEST_F(DictTest, KeysAreVisitedInByteOrder) {
  struct Case {
    std::vector<std::string> Inserted;
    std::vector<std::string> Visited;
  };
  const Case Cases[] = {
      {{"b", "a", "ab"}, {"a", "ab", "b"}},
      {{}, {}},
      // Bytes compare unsigned: a UTF-8 lead byte sorts after ASCII.
      {{"\xC3\xA9t\xC3\xA9", "z", "Z", ""}, {"", "Z", "z", "\xC3\xA9t\xC3\xA9"}},
  };
  for (const Case &C : Cases) {
    vorn_Dict *Local = vorn_dictCreate();
    for (const std::string &K : C.Inserted)
      EXPECT_EQ(vorn_dictInsertValue(Local, K.c_str(), u32(0)), 0);
    EXPECT_EQ(keys(Local), C.Visited);
    vorn_dictDispose(Local);
  }
}

TEST_F(DictTest, NextKeyOfAnAbsentKeyIsNull) {
  vorn_dictInsertValue(D, "a", u32(1));
  vorn_dictInsertValue(D, "c", u32(3));
  EXPECT_EQ(vorn_dictGetNextKey(D, "b"), nullptr);
  EXPECT_STREQ(vorn_dictGetNextKey(D, "a"), "c");
  EXPECT_EQ(vorn_dictGetNextKey(D, "c"), nullptr);
}

TEST_F(DictTest, KeysAreTheDictionarysOwnCopies) {
  char Key[] = "name";
  vorn_dictInsertValue(D, Key, u32(7));
  std::strcpy(Key, "xxxx");
  EXPECT_EQ(vorn_dictGetValue(D, "name").u32, 7u);
  EXPECT_EQ(vorn_dictGetValue(D, "xxxx").Typ, voTY_Invalid);

  const char *Own = vorn_dictGetNextKey(D, nullptr);
  EXPECT_NE(Own, Key);
  // The returned text survives changes to other keys.
  for (int I = 0; I < 100; ++I)
    vorn_dictInsertValue(D, ("k" + std::to_string(I)).c_str(), u32(I));
  vorn_dictRemoveValue(D, "k5");
  EXPECT_STREQ(Own, "name");
}

TEST_F(DictTest, RemoveTakesOnlyPresentKeys) {
  vorn_dictInsertValue(D, "a", u32(1));
  vorn_dictInsertValue(D, "b", u32(2));
  EXPECT_EQ(vorn_dictRemoveValue(D, "x"), -1);
  EXPECT_EQ(keys(D), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(vorn_dictRemoveValue(D, "a"), 0);
  EXPECT_EQ(vorn_dictRemoveValue(D, "a"), -1);
  EXPECT_EQ(vorn_dictGetValue(D, "a").Typ, voTY_Invalid);
  EXPECT_EQ(keys(D), (std::vector<std::string>{"b"}));
  // A removed key can be inserted anew.
  EXPECT_EQ(vorn_dictInsertValue(D, "a", u32(9)), 0);
  EXPECT_EQ(vorn_dictGetValue(D, "a").u32, 9u);
}

TEST(DictOwnershipTest, ValuesAreNeverReleased) {
  vorn_Buff B = vorn_buffCreate(4);
  vorn_Dict *D = vorn_dictCreate();
  vorn_Propval Pv;
  std::memset(&Pv, 0, sizeof(Pv));
  Pv.Typ = voTY_Buffer;
  Pv.Buffer = B;
  vorn_dictInsertValue(D, "payload", Pv);
  vorn_dictInsertValue(D, "other", Pv);
  EXPECT_EQ(vorn_dictRemoveValue(D, "other"), 0);
  vorn_dictDispose(D);
  EXPECT_EQ(refCount(B), 1u);
  vorn_buffDispose(&B);
  vorn_dictDispose(nullptr);
}

} // namespace
