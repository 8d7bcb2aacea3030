//===- BufferTest.cpp - Reference-counted copy-on-write byte buffers ------===//

#include "vorn/Buffer.h"

#include "../ContainerTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using vorn_test::blockOf;
using vorn_test::refCount;

namespace {

/// A buffer of Len bytes holding 0, 1, 2, ...
vorn_Buff countingBuffer(uint32_t Len) {
  vorn_Buff B = vorn_buffCreate(Len);
  uint8_t *Data = vorn_buffWritableData(&B);
  for (uint32_t I = 0; I < Len; ++I)
    Data[I] = uint8_t(I);
  return B;
}

vorn_Buff zeroRecord() {
  vorn_Buff B;
  std::memset(&B, 0, sizeof(B));
  return B;
}

TEST(BufferTest, CreateSeesTheWholeBlock) {
  vorn_Buff B = vorn_buffCreate(10);
  EXPECT_NE(B.data0, 0u);
  EXPECT_EQ(B.data1, 0u);
  EXPECT_EQ(vorn_buffLen(&B), 10u);
  EXPECT_EQ(refCount(B), 1u);
  EXPECT_EQ(blockOf(B).Size, 10u);
  EXPECT_EQ(vorn_buffReadableData(&B), blockOf(B).Storage);
  vorn_buffDispose(&B);

  vorn_Buff Empty = vorn_buffCreate(0);
  EXPECT_EQ(vorn_buffLen(&Empty), 0u);
  EXPECT_NE(vorn_buffReadableData(&Empty), nullptr);
  vorn_buffDispose(&Empty);
}

TEST(BufferTest, CopySharesBlockAndWindowWithoutMovingBytes) {
  vorn_Buff A = countingBuffer(10);
  vorn_buffRemoveHead(&A, 2);
  vorn_Buff B = vorn_buffCopy(&A);
  EXPECT_EQ(B.data0, A.data0);
  EXPECT_EQ(B.data1, A.data1);
  EXPECT_EQ(B.data2, A.data2);
  EXPECT_EQ(refCount(A), 2u);
  EXPECT_EQ(vorn_buffReadableData(&B), vorn_buffReadableData(&A));

  vorn_buffDispose(&B);
  EXPECT_EQ(refCount(A), 1u);
  vorn_buffDispose(&A);
}

TEST(BufferTest, WritingThroughACopyLeavesTheOriginalAlone) {
  vorn_Buff A = countingBuffer(10);
  vorn_Buff B = vorn_buffCopy(&A);
  const uint8_t *Shared = vorn_buffReadableData(&A);

  uint8_t *Data = vorn_buffWritableData(&B);
  EXPECT_NE(Data, Shared);
  std::memset(Data, 0xEE, 10);

  const uint8_t *Original = vorn_buffReadableData(&A);
  EXPECT_EQ(Original, Shared);
  for (uint32_t I = 0; I < 10; ++I)
    EXPECT_EQ(Original[I], I) << "byte " << I;
  EXPECT_NE(A.data0, B.data0);
  EXPECT_EQ(refCount(A), 1u);
  EXPECT_EQ(refCount(B), 1u);

  // With a count of 1 the record writes in place; a second private copy
  // would show as a new address.
  EXPECT_EQ(vorn_buffWritableData(&B), Data);
  EXPECT_EQ(vorn_buffWritableData(&A), Shared);

  vorn_buffDispose(&A);
  vorn_buffDispose(&B);
}

TEST(BufferTest, PrivateCopyTakesTheWholeBlockAndKeepsTheWindow) {
  vorn_Buff A = countingBuffer(10);
  vorn_Buff B = vorn_buffCopy(&A);
  vorn_buffRemoveHead(&B, 3);
  vorn_buffRemoveTail(&B, 2);

  uint8_t *Data = vorn_buffWritableData(&B);
  Data[0] = 0xAA;
  EXPECT_EQ(B.data1, 3u);
  EXPECT_EQ(vorn_buffLen(&B), 5u);
  EXPECT_EQ(blockOf(B).Size, 10u);
  EXPECT_EQ(Data, blockOf(B).Storage + 3);
  const uint8_t *Whole = blockOf(B).Storage;
  const uint8_t Expected[10] = {0, 1, 2, 0xAA, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(std::memcmp(Whole, Expected, 10), 0);
  EXPECT_EQ(vorn_buffReadableData(&A)[3], 3u);

  vorn_buffDispose(&B);
  vorn_buffDispose(&A);
}

TEST(BufferTest, OnlyTheLastReferenceFreesTheBlock) {
  vorn_Buff A = vorn_buffCreate(4);
  vorn_Buff B = vorn_buffCopy(&A);
  vorn_Buff C = vorn_buffCopy(&B);
  EXPECT_EQ(refCount(A), 3u);
  vorn_buffDispose(&A);
  EXPECT_EQ(refCount(C), 2u);
  vorn_buffDispose(&C);
  EXPECT_EQ(refCount(B), 1u);
  // Writing the now unshared block must not copy it.
  const uint8_t *Before = vorn_buffReadableData(&B);
  EXPECT_EQ(vorn_buffWritableData(&B), Before);
  vorn_buffDispose(&B);
}

TEST(BufferTest, WindowRemovals) {
  struct Step {
    bool Head;
    uint32_t Count;
    uint32_t Offset;   // expected afterwards
    uint32_t Length;   // expected afterwards
    const char *Error; // expected on standard error
  };
  struct Case {
    const char *Name;
    std::vector<Step> Steps;
  };
  const Case Cases[] = {
      {"head then too much head",
       {{true, 4, 4, 6, ""}, {true, 7, 4, 6, "invalid head removal"}}},
      {"tail by the whole length", {{false, 10, 0, 0, ""}}},
      {"tail by more than the length",
       {{false, 11, 0, 10, "invalid tail removal"}}},
      {"head by the whole length", {{true, 10, 10, 0, ""}}},
      {"both ends, then the rest",
       {{true, 3, 3, 7, ""},
        {false, 2, 3, 5, ""},
        {false, 6, 3, 5, "invalid tail removal"},
        {true, 5, 8, 0, ""},
        {true, 1, 8, 0, "invalid head removal"},
        {true, 0, 8, 0, ""}}},
      {"removal of 0", {{true, 0, 0, 10, ""}, {false, 0, 0, 10, ""}}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    vorn_Buff B = countingBuffer(10);
    const uint8_t *Start = vorn_buffReadableData(&B);
    for (const Step &S : C.Steps) {
      testing::internal::CaptureStderr();
      if (S.Head)
        vorn_buffRemoveHead(&B, S.Count);
      else
        vorn_buffRemoveTail(&B, S.Count);
      EXPECT_EQ(testing::internal::GetCapturedStderr(), S.Error);
      EXPECT_EQ(B.data1, S.Offset);
      EXPECT_EQ(vorn_buffLen(&B), S.Length);
      // The window moves over the same storage; no byte moves.
      EXPECT_EQ(vorn_buffReadableData(&B), Start + S.Offset);
      if (S.Length) {
        EXPECT_EQ(vorn_buffReadableData(&B)[0], S.Offset);
      }
    }
    vorn_buffDispose(&B);
  }
}

TEST(BufferTest, WindowsBelongToTheRecord) {
  vorn_Buff Sender = countingBuffer(10);
  vorn_Buff Receiver = vorn_buffCopy(&Sender);
  vorn_buffRemoveHead(&Receiver, 4);
  vorn_buffRemoveTail(&Receiver, 1);
  EXPECT_EQ(vorn_buffLen(&Sender), 10u);
  EXPECT_EQ(vorn_buffReadableData(&Sender)[0], 0u);
  EXPECT_EQ(vorn_buffLen(&Receiver), 5u);
  EXPECT_EQ(vorn_buffReadableData(&Receiver)[0], 4u);
  EXPECT_EQ(refCount(Sender), 2u);
  vorn_buffDispose(&Receiver);
  vorn_buffDispose(&Sender);
}

TEST(BufferTest, AllZeroRecordNamesNoBlock) {
  vorn_Buff B = zeroRecord();
  EXPECT_EQ(vorn_buffLen(&B), 0u);
  vorn_buffRemoveHead(&B, 0);
  vorn_buffRemoveTail(&B, 0);
  testing::internal::CaptureStderr();
  vorn_buffRemoveHead(&B, 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "invalid head removal");
  vorn_buffDispose(&B);
  EXPECT_EQ(B.data0, 0u);
}

TEST(BufferDeathTest, FunctionsThatNeedABlockStopWithoutOne) {
  vorn_Buff B = zeroRecord();
  EXPECT_DEATH(vorn_buffCopy(&B), "needs a buffer");
  EXPECT_DEATH(vorn_buffReadableData(&B), "needs a buffer");
  EXPECT_DEATH(vorn_buffWritableData(&B), "needs a buffer");
}

} // namespace
