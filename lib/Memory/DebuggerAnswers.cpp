//===- DebuggerAnswers.cpp - What the source-level debugger says to a hit -===//
//
// A processor that touches a marked byte asks the current debugging context
// first: a breakpoint of the access kind at exactly the physical address
// answers with its action (reporting the hit in source terms unless it was
// muted); no
// context or no such breakpoint answers 0, and the break manager applies its
// own rule. Without a current context, read and write watchpoints resume
// when the debugging manager's auto-resume switch is on.
//
//===----------------------------------------------------------------------===//

#include "BreakManager.h"

#include "vorn/Logging.h"
#include "vorn/Memory/CpuCalls.h"
#include "vorn/Support/Debugging/DebuggingManager.h"

using namespace vorn;
using namespace vorn::memory;

namespace {

const debugging::BreakManager::BreakMap *tableFor(debugging::BreakManager &bm,
                                                  unsigned kind) {
  switch (kind) {
  case debugging::BreakPoint::Fetch: return &bm.FetchBreaks;
  case debugging::BreakPoint::Read: return &bm.ReadBreaks;
  case debugging::BreakPoint::Write: return &bm.WriteBreaks;
  case debugging::BreakPoint::Exchange: return &bm.ExchangeBreaks;
  default: return nullptr;
  }
}

/// The flag line of a watchpoint that resumes by itself.
int autoResume(vorn_Object *cpu, const vorn_MemTransaction *mt, bool write) {
  debugging::Manager *manager = debugging::Manager::getDebuggingManager();
  if (!manager || !manager->AutoResumeEnabled)
    return 0;
  unsigned pc = cpu ? unsigned(cpu::getPc(cpu)) : 0xffffffffu;
  unsigned width = 1u << (mt->Size & 31);
  if (write)
    vorn_logInfo(cpu, "pc=0x%.8x watch write %u @ 0x%.8x <- 0x%.8x", pc, width,
                 unsigned(mt->Pa), unsigned(mt->Value));
  else
    vorn_logInfo(cpu, "pc=0x%.8x watch read %u @ 0x%.8x -> 0x%8x", pc, width,
                 unsigned(mt->Pa), unsigned(mt->Value));
  return 1;
}

} // namespace

uint32_t vorn::memory::askDebugger(unsigned kind, vorn_Object *cpu,
                                   const vorn_MemTransaction *mt) {
  debugging::Manager *manager = debugging::Manager::getDebuggingManager();
  debugging::Ctxt *context = manager ? manager->Current : nullptr;
  if (!context)
    return 0;
  const debugging::BreakManager::BreakMap *table =
      tableFor(context->Breakpoints, kind);
  if (!table)
    return 0;
  auto found = table->find(mt->Pa);
  if (found == table->end() || !found->second)
    return 0;
  return found->second->handleHit(cpu);
}

int debugging::Manager::notifyWatchRHit(void *cpu, vorn_MemTransaction *mt) {
  vorn_Object *processor = static_cast<vorn_Object *>(cpu);
  Manager *manager = getDebuggingManager();
  if (manager && manager->Current)
    return int(askDebugger(BreakPoint::Read, processor, mt));
  return autoResume(processor, mt, false);
}

int debugging::Manager::notifyWatchWHit(void *cpu, vorn_MemTransaction *mt) {
  vorn_Object *processor = static_cast<vorn_Object *>(cpu);
  Manager *manager = getDebuggingManager();
  if (manager && manager->Current)
    return int(askDebugger(BreakPoint::Write, processor, mt));
  return autoResume(processor, mt, true);
}
