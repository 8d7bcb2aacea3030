//===- BreakManager.cpp - Breakpoint tables of a debugging context --------===//
//
// A breakpoint is a memory attribute on its physical address: the memory
// models call back only for marked bytes, so unmarked instructions cost
// nothing. The tables own their breakpoints; the marks in the memory space
// outlive them, and the memory models' break handler answers such a hit by
// its own rule once no manager claims the address.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Debugging/BreakManager.h"

#include "vorn/Logging.h"
#include "vorn/Memory/CpuCalls.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Support/Debugging/DWARF/DebugInfo.h"
#include "vorn/Support/Debugging/DWARF/Unit.h"
#include "vorn/Support/Debugging/DebuggingContext.h"

namespace vorn {
namespace debugging {

namespace {

// The barest report, with only the id and the two addresses. The DWARF report falls back to it
// when it finds neither a source line nor a function name.
void plainReport(void *cpu, uint64_t id, uint64_t va, uint64_t pa) {
  vorn_logTargetInfo(cpu, "Breakpoint %lu hit at VA = 0x%.8x PA = 0x%.8x",
                     (unsigned long)id, unsigned(va), unsigned(pa));
}

/// The report with the function and source line of \p va.
void dwarfReport(void *cpu, dwarf::DebugInfo &info, uint64_t id, uint64_t va,
                 uint64_t pa) {
  // The name and the source location come from separate lookups, and either may be missing. With a
  // location the report gives file and line, and "?" stands in for an unknown function; with a
  // name alone it gives the function; with neither it is the plain report.
  const char *name = nullptr;
  if (dwarf::DebugInfoEntry *entry = info.getFunctionDIEForAddress(va))
    name = entry->getDIEName();
  vorn_SourceLoc loc = info.getSourceLocForAddr(va);
  if (loc.File)
    vorn_logTargetInfo(cpu,
                       "Breakpoint %lu hit at %s:%d (%s) (VA = 0x%.8x PA = "
                       "0x%.8x)",
                       (unsigned long)id, loc.File, int(loc.Line),
                       name ? name : "?", unsigned(va), unsigned(pa));
  else if (name)
    vorn_logTargetInfo(cpu, "Breakpoint %lu hit in %s (VA = 0x%.8x PA = 0x%.8x)",
                       (unsigned long)id, name, unsigned(va), unsigned(pa));
  else
    plainReport(cpu, id, va, pa);
}

/// The report with the function symbols that cover \p va.
void symbolReport(void *cpu, const ObjectFile &image, uint64_t id,
                  uint64_t va, uint64_t pa) {
  // Several symbols may cover one address, for example aliases of the same function, and each
  // function symbol gets a line of its own. Symbols that are not functions are skipped.
  for (const Symbol *symbol : image.getSymbolsForAddress(va)) {
    if (!symbol || !symbol->isFunc())
      continue;
    // A local symbol's name need not be unique across the image, so its source file is added when
    // it is known.
    if (symbol->isLocal() && symbol->getFileName())
      vorn_logTargetInfo(
          cpu, "Breakpoint %lu hit in %s:%s (VA = 0x%.8x PA = 0x%.8x)",
          (unsigned long)id, symbol->getFileName(), symbol->getName(),
          unsigned(va), unsigned(pa));
    else
      vorn_logTargetInfo(cpu,
                         "Breakpoint %lu hit in %s (VA = 0x%.8x PA = 0x%.8x)",
                         (unsigned long)id, symbol->getName(), unsigned(va),
                         unsigned(pa));
  }
  plainReport(cpu, id, va, pa);
}

BreakPoint *findBreakPoint(const BreakManager::BreakMap &map,
                           uint64_t address) {
  auto found = map.find(address);
  return found == map.end() ? nullptr : found->second.get();
}

} // namespace

// Returns Action to the memory model's caller whether or not anything is printed; PrintOnHit
// controls the message alone.
uint32_t BreakPoint::handleHit(void *cpu) {
  if (!PrintOnHit)
    return Action;
  // The program counter of the processor that hit gives the virtual address. Without a processor,
  // the address stored in the breakpoint is used.
  uint64_t va = cpu ? memory::cpu::getPc(static_cast<vorn_Object *>(cpu)) : Va;
  Ctxt *owner = Manager ? Manager->Owner : nullptr;
  dwarf::DebugInfo *info =
      owner && owner->ObjFile ? owner->ObjFile->getDebugInfo() : nullptr;
  if (!owner)
    plainReport(cpu, Id, va, Address);
  else if (info)
    dwarfReport(cpu, *info, Id, va, Address);
  else
    symbolReport(cpu, *owner->ObjFile, Id, va, Address);
  return Action;
}

BreakManager::~BreakManager() = default;

// Finds or makes the breakpoint of one kind at one physical address. Asking twice for the same
// kind and address returns the same object, with no new id. A kind outside the four cases gives
// null and changes nothing. The manager owns the result, so callers must not delete it.
BreakPoint *BreakManager::createHandler(BreakPoint::Kind kind,
                                        uint64_t address) {
  BreakMap *map = nullptr;
  switch (kind) {
  case BreakPoint::Fetch: map = &FetchBreaks; break;
  case BreakPoint::Read: map = &ReadBreaks; break;
  case BreakPoint::Write: map = &WriteBreaks; break;
  case BreakPoint::Exchange: map = &ExchangeBreaks; break;
  default: return nullptr;
  }
  if (BreakPoint *existing = findBreakPoint(*map, address))
    return existing;
  // Fetch breakpoints have their own number series, while read, write and exchange breakpoints
  // share a second one. A breakpoint 1 and a watchpoint 1 can therefore exist side by side.
  IdMap &ids = kind == BreakPoint::Fetch ? FetchIds : WatchIds;
  // The new id is one above the highest in use, which is the last key of the ordered map: ids 1, 2
  // and 5 give 6, and an empty map gives 1. Gaps are not filled.
  uint64_t id = ids.empty() ? 1 : ids.rbegin()->first + 1;
  // The raw pointer is taken before the move, because made is empty once the table owns the
  // object.
  auto made = std::make_unique<BreakPoint>(this, id, address);
  BreakPoint *breakpoint = made.get();
  (*map)[address] = std::move(made);
  ids[id] = address;
  void *mem = Owner ? Owner->Mem : nullptr;
  // Without a memory space the breakpoint is still recorded and can be looked up by address, but
  // no byte is marked for it.
  if (mem) {
    switch (kind) {
    case BreakPoint::Fetch: vorn_memorySetAttr(mem, address, 1, voMA_Break); break;
    case BreakPoint::Read:
      vorn_memorySetAttr(mem, address, 1, voMA_WatchRead);
      break;
    case BreakPoint::Write:
      vorn_memorySetAttr(mem, address, 1, voMA_WatchWrite);
      break;
    // An exchange both reads and writes its address, so the byte is marked for both kinds of
    // access.
    case BreakPoint::Exchange:
      vorn_memorySetAttr(mem, address, 1, voMA_WatchRead);
      vorn_memorySetAttr(mem, address, 1, voMA_WatchWrite);
      break;
    }
  }
  return breakpoint;
}

BreakPoint *BreakManager::getFetchHandlerForAddress(uint64_t address) const {
  return findBreakPoint(FetchBreaks, address);
}
BreakPoint *BreakManager::getReadHandlerForAddress(uint64_t address) const {
  return findBreakPoint(ReadBreaks, address);
}
BreakPoint *BreakManager::getWriteHandlerForAddress(uint64_t address) const {
  return findBreakPoint(WriteBreaks, address);
}
BreakPoint *
BreakManager::getExchangeHandlerForAddress(uint64_t address) const {
  return findBreakPoint(ExchangeBreaks, address);
}

// The four handlers look up the transaction's physical address in the table of their own kind, so
// a read breakpoint does not answer for a write to the same address. The result is 0 when there is
// no transaction or no breakpoint there; otherwise it is the breakpoint's Action.
uint32_t BreakManager::handleFetch(void *cpu, vorn_MemTransaction *mt) {
  BreakPoint *bp = mt ? findBreakPoint(FetchBreaks, mt->Pa) : nullptr;
  return bp ? bp->handleHit(cpu) : 0;
}
uint32_t BreakManager::handleRead(void *cpu, vorn_MemTransaction *mt) {
  BreakPoint *bp = mt ? findBreakPoint(ReadBreaks, mt->Pa) : nullptr;
  return bp ? bp->handleHit(cpu) : 0;
}
uint32_t BreakManager::handleWrite(void *cpu, vorn_MemTransaction *mt) {
  BreakPoint *bp = mt ? findBreakPoint(WriteBreaks, mt->Pa) : nullptr;
  return bp ? bp->handleHit(cpu) : 0;
}
uint32_t BreakManager::handleExchange(void *cpu, vorn_MemTransaction *mt) {
  BreakPoint *bp = mt ? findBreakPoint(ExchangeBreaks, mt->Pa) : nullptr;
  return bp ? bp->handleHit(cpu) : 0;
}

// Resolves an id in two steps, from id to address and from address to breakpoint. Only the fetch
// series is searched, so an id from the watch series is not found here unless a fetch breakpoint
// has the same number, and then that one is returned.
BreakPoint *BreakManager::getBreakForID(uint64_t id) const {
  auto found = FetchIds.find(id);
  return found == FetchIds.end() ? nullptr
                                 : findBreakPoint(FetchBreaks, found->second);
}

} // namespace debugging
} // namespace vorn
