//===- ListTest.cpp - Typed doubly linked lists of values -----------------===//

#include "vorn/List.h"
#include "vorn/Buffer.h"

#include "../ContainerTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using vorn_test::refCount;

namespace list_test {
namespace {

// Exercises a doubly linked list whose values must all have the kind given at creation. The tests
// fill a list through append and prepend, then compare its contents from both ends, so a broken
// link in either direction shows up. The buffer tests follow the reference count to pin down who
// owns a value: the list takes over the reference it is given, hands it out on removal and
// releases it on dispose.
vorn_Propval u32(uint32_t V) { return vorn_unsignedPropval(voTY_U32, V); }

// Wraps B without taking a new reference. A caller that wants to keep its own passes a
// vorn_buffCopy, because the list will release the one inside the value.
vorn_Propval bufferValue(vorn_Buff B) {
  vorn_Propval Pv;
  std::memset(&Pv, 0, sizeof(Pv));
  Pv.Typ = voTY_Buffer;
  Pv.Buffer = B;
  return Pv;
}

/// The values from the head forward, checking every back link on the way.
std::vector<uint32_t> forward(const vorn_List &L) {
  std::vector<uint32_t> Out;
  const vorn_ListNode *Prev = nullptr;
  for (vorn_ListNode *N = vorn_listGetHead(&L); N; N = vorn_listGetNext(N)) {
    EXPECT_EQ(vorn_listGetPrev(N), Prev);
    Out.push_back(vorn_listNodeGetVal(N).u32);
    Prev = N;
  }
  // The last node visited must be the tail. For an empty list both are null.
  EXPECT_EQ(vorn_listGetTail(&L), Prev);
  return Out;
}

// Follows the back links from the tail; the link checks themselves are left to forward().
std::vector<uint32_t> backward(const vorn_List &L) {
  std::vector<uint32_t> Out;
  for (vorn_ListNode *N = vorn_listGetTail(&L); N; N = vorn_listGetPrev(N))
    Out.push_back(vorn_listNodeGetVal(N).u32);
  return Out;
}

using Values = std::vector<uint32_t>;

TEST(ListTest, CreateIsEmptyForAnyKind) {
  // Creation stores the kind without judging it, even 99 or the invalid kind. No node is
  // allocated, so there is nothing to dispose.
  const unsigned Kinds[] = {voTY_Invalid, voTY_U32, voTY_List, 99};
  for (unsigned Kind : Kinds) {
    vorn_List L = vorn_listCreate(static_cast<vorn_Type>(Kind));
    EXPECT_EQ(static_cast<unsigned>(L.Typ), Kind);
    EXPECT_EQ(vorn_listGetHead(&L), nullptr);
    EXPECT_EQ(vorn_listGetTail(&L), nullptr);
  }
}

TEST(ListTest, AppendAndPrependLinkBothWays) {
  vorn_List L = vorn_listCreate(voTY_U32);
  vorn_ListNode *Two = vorn_listAppend(&L, u32(2));
  // The first node of an empty list has to become head and tail at once.
  EXPECT_EQ(vorn_listGetHead(&L), Two);
  EXPECT_EQ(vorn_listGetTail(&L), Two);
  vorn_listAppend(&L, u32(3));
  vorn_ListNode *One = vorn_listPrepend(&L, u32(1));
  EXPECT_EQ(vorn_listGetHead(&L), One);
  EXPECT_EQ(vorn_listGetPrev(One), nullptr);
  EXPECT_EQ(forward(L), (Values{1, 2, 3}));
  EXPECT_EQ(backward(L), (Values{3, 2, 1}));
  vorn_listDispose(&L);
}

TEST(ListTest, HeadAndTailRemoval) {
  struct Case {
    const char *Name;
    const char *Ops; // 'H' removes the head, 'T' the tail
    Values Removed;  // 0 stands for the invalid value
    Values Left;
  };
  // Each list starts as 1, 2, 3. For "THHH" the tail gives 3, the head gives 1 and then 2, which
  // empties the list, and the last removal finds nothing and is noted as 0.
  const Case Cases[] = {
      {"tail, head, then the middle", "TH", {3, 1}, {2}},
      {"down to empty and past it", "THHH", {3, 1, 2, 0}, {}},
      {"all from the head", "HHH", {1, 2, 3}, {}},
      {"all from the tail", "TTTT", {3, 2, 1, 0}, {}},
      {"alternating", "HT", {1, 3}, {2}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    vorn_List L = vorn_listCreate(voTY_U32);
    for (uint32_t V : {1u, 2u, 3u})
      vorn_listAppend(&L, u32(V));
    Values Removed;
    for (const char *Op = C.Ops; *Op; ++Op) {
      vorn_Propval Pv =
          *Op == 'H' ? vorn_listRemoveHead(&L) : vorn_listRemoveTail(&L);
      if (Pv.Typ == voTY_Invalid) {
        vorn_Propval Zero;
        std::memset(&Zero, 0, sizeof(Zero));
        // Compares the whole value byte by byte, so nothing of a removed element may remain in it.
        EXPECT_EQ(std::memcmp(&Pv, &Zero, sizeof(Pv)), 0);
        Removed.push_back(0);
      } else {
        EXPECT_EQ(Pv.Typ, voTY_U32);
        Removed.push_back(Pv.u32);
      }
    }
    EXPECT_EQ(Removed, C.Removed);
    EXPECT_EQ(forward(L), C.Left);
    EXPECT_EQ(backward(L), Values(C.Left.rbegin(), C.Left.rend()));
    // The list stays usable at both ends after the removals.
    vorn_listAppend(&L, u32(8));
    vorn_listPrepend(&L, u32(7));
    // 7, then what was left, then 8. After a run that emptied the list this fails if either end
    // still points to a removed node.
    Values Expected{7};
    Expected.insert(Expected.end(), C.Left.begin(), C.Left.end());
    Expected.push_back(8);
    EXPECT_EQ(forward(L), Expected);
    vorn_listDispose(&L);
  }
}

TEST(ListTest, NodeValueIsACopy) {
  vorn_List L = vorn_listCreate(voTY_U32);
  vorn_ListNode *N = vorn_listAppend(&L, u32(5));
  vorn_Propval Pv = vorn_listNodeGetVal(N);
  Pv.u32 = 6;
  // Changing the returned value must not reach the one stored in the node.
  EXPECT_EQ(vorn_listNodeGetVal(N).u32, 5u);
  EXPECT_EQ(Pv.u32, 6u);
  vorn_listDispose(&L);
}

TEST(ListTest, RemovalHandsTheBufferReferenceToTheCaller) {
  vorn_Buff B = vorn_buffCreate(4);
  vorn_List L = vorn_listCreate(voTY_Buffer);
  vorn_listAppend(&L, bufferValue(vorn_buffCopy(&B)));
  vorn_Propval Pv = vorn_listRemoveHead(&L);
  // One reference is B's own and one came with the stored copy. Removal neither releases nor adds
  // one, so the caller must dispose the value it got.
  EXPECT_EQ(refCount(B), 2u);
  EXPECT_EQ(Pv.Buffer.data0, B.data0);
  vorn_buffDispose(&Pv.Buffer);
  EXPECT_EQ(refCount(B), 1u);
  vorn_buffDispose(&B);
}

TEST(ListTest, DisposeReleasesBuffersAndLeavesAReusableList) {
  vorn_Buff B = vorn_buffCreate(4);
  vorn_List L = vorn_listCreate(voTY_Buffer);
  for (int I = 0; I < 3; ++I)
    vorn_listAppend(&L, bufferValue(vorn_buffCopy(&B)));
  // B's own reference plus one for each of the three copies.
  EXPECT_EQ(refCount(B), 4u);
  vorn_listDispose(&L);
  EXPECT_EQ(refCount(B), 1u);
  // Dispose keeps the kind, which lets the list be filled again without creating it anew.
  EXPECT_EQ(L.Typ, voTY_Buffer);
  EXPECT_EQ(vorn_listGetHead(&L), nullptr);
  EXPECT_EQ(vorn_listGetTail(&L), nullptr);

  vorn_listPrepend(&L, bufferValue(B)); // the list takes our reference
  EXPECT_NE(vorn_listGetHead(&L), nullptr);
  // Releases the last reference to the buffer, so B must not be disposed again here.
  vorn_listDispose(&L);
  vorn_listDispose(&L); // an empty list disposes to nothing
}

TEST(ListDeathTest, ValueOfAnotherKindStops) {
  // A 32-bit number is refused by a list of 64-bit numbers: the kinds must match exactly and no
  // widening takes place.
  vorn_List L = vorn_listCreate(voTY_U64);
  VORN_EXPECT_FATAL(vorn_listAppend(&L, u32(1)),
                    "attempted to push propval of invalid type to list");
  VORN_EXPECT_FATAL(vorn_listPrepend(&L, u32(1)),
                    "attempted to push propval of invalid type to list");
  // The refused values have left no node behind.
  EXPECT_EQ(vorn_listGetHead(&L), nullptr);
}

} // namespace
} // namespace list_test
