//===- ListLength.h - Number of nodes in a list -----------------*- C++ -*-===//

#ifndef VORN_TESTS_SUPPORT_LISTLENGTH_H
#define VORN_TESTS_SUPPORT_LISTLENGTH_H

#include "vorn/List.h"

#include <cstddef>

namespace vorn {
namespace test {

inline size_t listLength(vorn_List *List) {
  size_t n = 0;
  for (vorn_ListNode *node = vorn_listGetHead(List); node;
       node = vorn_listGetNext(node))
    ++n;
  return n;
}

} // namespace test
} // namespace vorn

#endif
