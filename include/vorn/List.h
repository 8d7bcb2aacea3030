//===- List.h - Typed doubly linked lists of values -------------*- C++ -*-===//
//
// A vorn_List holds values of one kind (its Typ) in nodes reached only
// through these functions. The list owns its nodes and the buffer references
// held in its values; whatever else a value names stays with its maker. A
// vorn_List record is a value: copies share the nodes and only one of them
// may be disposed. A disposed list is empty and can be used again.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_LIST_H
#define VORN_LIST_H

#include "vorn/Compiler.h"
#include "vorn/Propval.h"

typedef struct vorn_ListNode vorn_ListNode;

VORN_EXTERN_C_BEGIN

/// An empty list of element kind \p Ty (any kind).
VORN_API vorn_List vorn_listCreate(vorn_Type Ty);

/// Frees every node, disposing the buffer held by a voTY_Buffer value first.
/// Head and Tail become null; Typ stays.
VORN_API void vorn_listDispose(vorn_List *L);

/// Links a node holding a copy of the record \p Pv after the tail or before
/// the head and returns it. A value whose Typ is not the list's stops the
/// process.
VORN_API vorn_ListNode *vorn_listAppend(vorn_List *L, vorn_Propval Pv);
VORN_API vorn_ListNode *vorn_listPrepend(vorn_List *L, vorn_Propval Pv);

/// Unlinks the first or last node and returns its value; the caller now owns
/// what the value held (a buffer reference included). An empty list gives
/// the invalid value.
VORN_API vorn_Propval vorn_listRemoveHead(vorn_List *L);
VORN_API vorn_Propval vorn_listRemoveTail(vorn_List *L);

/// The first and the last node, null for an empty list.
VORN_API vorn_ListNode *vorn_listGetHead(const vorn_List *L);
VORN_API vorn_ListNode *vorn_listGetTail(const vorn_List *L);

/// The neighbours of a node, null past either end.
VORN_API vorn_ListNode *vorn_listGetNext(const vorn_ListNode *N);
VORN_API vorn_ListNode *vorn_listGetPrev(const vorn_ListNode *N);

/// A copy of the node's value record.
VORN_API vorn_Propval vorn_listNodeGetVal(const vorn_ListNode *N);

VORN_EXTERN_C_END

#endif
