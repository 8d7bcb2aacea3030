//===- BreakManager.h - Breakpoint tables of a debugging context -*- C++ -*-===//
//
// Every debugging context holds one break manager: the breakpoints set
// through that context, by kind and physical address, and their numbering.
// The memory models' break handler reaches it through the current context,
// so the field order is shared with the memory plug-in.
//
// A manager owns its breakpoints and destroys them with itself; it never
// clears the marks it made in the context's memory space.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_DEBUGGING_BREAKMANAGER_H
#define VORN_SUPPORT_DEBUGGING_BREAKMANAGER_H

#include "vorn/Compiler.h"
#include "vorn/MemTransaction.h"

#include <cstdint>
#include <map>
#include <memory>

namespace vorn {
namespace debugging {

class BreakManager;
class Ctxt;

/// The answer of a hit: 0 when the manager has no breakpoint there.
enum BreakAction : uint32_t {
  Resume = 1,
  Stop = 2,
};

class VORN_API BreakPoint {
public:
  enum Kind : uint32_t {
    Fetch = 0,
    Read = 1,
    Write = 2,
    Exchange = 3,
  };

  BreakPoint(BreakManager *manager, uint64_t id, uint64_t address)
      : Manager(manager), Id(id), Address(address) {}

  /// Reports the hit (unless muted) at the processor's PC, in source terms
  /// when the owner context has debug information; returns the action.
  uint32_t handleHit(void *cpu);

  BreakManager *Manager;
  BreakAction Action = Stop;
  /// False makes the hit silent; the action still applies.
  bool PrintOnHit = true;
  uint64_t Id;
  /// The virtual address reported for a hit that comes without a processor.
  uint64_t Va = 0;
  /// The physical address the breakpoint is set on.
  uint64_t Address;
};

class VORN_API BreakManager {
public:
  using BreakMap = std::map<uint64_t, std::unique_ptr<BreakPoint>>;
  using IdMap = std::map<uint64_t, uint64_t>;

  explicit BreakManager(Ctxt *owner = nullptr) : Owner(owner) {}
  ~BreakManager();

  BreakManager(const BreakManager &) = delete;
  BreakManager &operator=(const BreakManager &) = delete;

  /// The breakpoint of \p kind at \p address, made (with the next id of its
  /// numbering, and the address marked in the owner's memory space) when
  /// there is none yet; null for an unknown kind.
  BreakPoint *createHandler(BreakPoint::Kind kind, uint64_t address);

  BreakPoint *getFetchHandlerForAddress(uint64_t address) const;
  BreakPoint *getReadHandlerForAddress(uint64_t address) const;
  BreakPoint *getWriteHandlerForAddress(uint64_t address) const;
  BreakPoint *getExchangeHandlerForAddress(uint64_t address) const;

  /// The action of the breakpoint of that kind at the transaction's
  /// physical address, after its hit report; 0 when there is none.
  uint32_t handleFetch(void *cpu, vorn_MemTransaction *mt);
  uint32_t handleRead(void *cpu, vorn_MemTransaction *mt);
  uint32_t handleWrite(void *cpu, vorn_MemTransaction *mt);
  uint32_t handleExchange(void *cpu, vorn_MemTransaction *mt);

  /// The fetch breakpoint numbered \p id, or null.
  BreakPoint *getBreakForID(uint64_t id) const;

  /// The context that contains the manager; null outside a context.
  Ctxt *Owner;
  /// Physical address to breakpoint, one map per kind.
  BreakMap FetchBreaks;
  BreakMap ReadBreaks;
  BreakMap WriteBreaks;
  BreakMap ExchangeBreaks;
  /// Id to physical address: fetch breakpoints, and the watchpoints (read,
  /// write and exchange), which share one numbering.
  IdMap FetchIds;
  IdMap WatchIds;
};

} // namespace debugging
} // namespace vorn

#endif
