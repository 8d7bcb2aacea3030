//===- PageLocks.h - The lock of a simulated memory page --------*- C++ -*-===//
//
// Plug-ins that change a page's device or attribute maps take the page's
// lock through these functions. The lock is recursive, so code that holds
// it may call into functions that take it again.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_PAGELOCKS_H
#define VORN_PAGELOCKS_H

#include "vorn/Compiler.h"

namespace vorn {
class Page;
}

VORN_EXTERN_C_BEGIN

VORN_API void vorn_pageLock(vorn::Page *Page);
/// Non-zero when the lock was taken.
VORN_API int vorn_pageTryLock(vorn::Page *Page);
VORN_API void vorn_pageUnlock(vorn::Page *Page);

VORN_EXTERN_C_END

#endif
