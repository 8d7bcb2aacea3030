//===- PageLocks.cpp - Locking a simulated memory page from plug-ins ------===//
//
// Plug-ins are built against the plain entry points rather than the
// standard library's mutex of the page, so the lock's type may change
// without breaking them.
//
//===----------------------------------------------------------------------===//

#include "vorn/PageLocks.h"

#include "vorn/Memory/Page.h"

void vorn_pageLock(vorn::Page *Page) { Page->PageLock.lock(); }

int vorn_pageTryLock(vorn::Page *Page) {
  return Page->PageLock.try_lock() ? 1 : 0;
}

void vorn_pageUnlock(vorn::Page *Page) { Page->PageLock.unlock(); }
