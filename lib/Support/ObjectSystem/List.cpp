//===- List.cpp - Typed doubly linked lists of values ---------------------===//
//
// Models queue packets as lists of buffer values, appending at the tail and
// taking from the head, so both ends are constant time and a removed value
// hands its buffer reference to the caller instead of releasing it.
//
// Node allocation failure stops the process through the logging engine:
// these are C entry points, and no exception may leave them.
//
//===----------------------------------------------------------------------===//

#include "vorn/List.h"
#include "vorn/Assert.h"
#include "vorn/Buffer.h"
#include "vorn/Logging.h"
#include "vorn/Support/NewObjectSystem.h"

#include <cstdlib>
#include <cstring>

struct vorn_ListNode {
  vorn_ListNode *Prev; ///< Null at the head.
  vorn_ListNode *Next; ///< Null at the tail.
  vorn_Propval Val;
};

namespace {

vorn_ListNode *makeNode(const vorn_List *L, const vorn_Propval &Pv) {
  if (Pv.Typ != L->Typ)
    vorn_logFatal(nullptr, "attempted to push propval of invalid type to list");
  auto *N = static_cast<vorn_ListNode *>(std::malloc(sizeof(vorn_ListNode)));
  if (!N)
    vorn_logFatal(nullptr, "Allocation of list node failed");
  N->Prev = nullptr;
  N->Next = nullptr;
  N->Val = Pv;
  return N;
}

} // namespace

vorn_List vorn_listCreate(vorn_Type Ty) {
  vorn_List L;
  L.Typ = Ty;
  L.Head = nullptr;
  L.Tail = nullptr;
  return L;
}

void vorn_listDispose(vorn_List *L) {
  VORN_ASSERT(L, "dispose needs a list");
  vorn_ListNode *N = L->Head;
  while (N) {
    vorn_ListNode *Next = N->Next;
    if (N->Val.Typ == voTY_Buffer)
      vorn_buffDispose(&N->Val.Buffer);
    std::free(N);
    N = Next;
  }
  L->Head = nullptr;
  L->Tail = nullptr;
}

vorn_ListNode *vorn_listAppend(vorn_List *L, vorn_Propval Pv) {
  VORN_ASSERT(L, "append needs a list");
  vorn_ListNode *N = makeNode(L, Pv);
  N->Prev = L->Tail;
  if (L->Tail)
    L->Tail->Next = N;
  else
    L->Head = N;
  L->Tail = N;
  return N;
}

vorn_ListNode *vorn_listPrepend(vorn_List *L, vorn_Propval Pv) {
  VORN_ASSERT(L, "prepend needs a list");
  vorn_ListNode *N = makeNode(L, Pv);
  N->Next = L->Head;
  if (L->Head)
    L->Head->Prev = N;
  else
    L->Tail = N;
  L->Head = N;
  return N;
}

vorn_Propval vorn_listRemoveHead(vorn_List *L) {
  VORN_ASSERT(L, "head removal needs a list");
  vorn_ListNode *N = L->Head;
  if (!N)
    return vorn::invalidValue();
  L->Head = N->Next;
  if (L->Head)
    L->Head->Prev = nullptr;
  else
    L->Tail = nullptr;
  vorn_Propval Pv = N->Val;
  std::free(N);
  return Pv;
}

vorn_Propval vorn_listRemoveTail(vorn_List *L) {
  VORN_ASSERT(L, "tail removal needs a list");
  vorn_ListNode *N = L->Tail;
  if (!N)
    return vorn::invalidValue();
  L->Tail = N->Prev;
  if (L->Tail)
    L->Tail->Next = nullptr;
  else
    L->Head = nullptr;
  vorn_Propval Pv = N->Val;
  std::free(N);
  return Pv;
}

vorn_ListNode *vorn_listGetHead(const vorn_List *L) {
  VORN_ASSERT(L, "head needs a list");
  return L->Head;
}

vorn_ListNode *vorn_listGetTail(const vorn_List *L) {
  VORN_ASSERT(L, "tail needs a list");
  return L->Tail;
}

vorn_ListNode *vorn_listGetNext(const vorn_ListNode *N) {
  VORN_ASSERT(N, "next needs a node");
  return N->Next;
}

vorn_ListNode *vorn_listGetPrev(const vorn_ListNode *N) {
  VORN_ASSERT(N, "previous needs a node");
  return N->Prev;
}

vorn_Propval vorn_listNodeGetVal(const vorn_ListNode *N) {
  VORN_ASSERT(N, "value needs a node");
  return N->Val;
}
