//===- BlockGraph.cpp - The translated blocks and their links -------------===//
//
// Every page made so far in the memory space lists the processor's
// fragments on it; pages without any print nothing.
//
//===----------------------------------------------------------------------===//

#include "Target/Common/Runtime/Translator.h"

#include "Target/Sparc/SparcCpu.h"

#include "vorn/Memory/CodeFragmentManager.h"
#include "vorn/Memory/PageTable.h"

namespace emugen {

void Runtime::printBlockGraph() const {
  if (!cpu || !fragments || !fragments->MemSpace)
    return;
  const vorn_MemSpace &ms = *fragments->MemSpace;
  int cpuId = int(cpu->Super.CPUId);
  for (const auto &slot : ms.PageTables) {
    const vorn::PageTable *table = slot.load(std::memory_order_acquire);
    if (!table)
      continue;
    for (unsigned i = 0; i < vorn::PageTable::PageCount; ++i)
      if (const vorn::Page *page = table->madePage(i))
        page->printBlockGraph(cpuId);
  }
}

} // namespace emugen
