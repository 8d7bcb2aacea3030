//===- SpwRouterHops.cpp - Packets passing from router to router ----------===//
//
// Each thread keeps the chain whose passes are running: the record its
// passes carry and the passes still to run. A pass that arrives with the
// same record while the chain runs joins the queue; one with another record
// (a device's answer, a new packet) begins a chain of its own, nested in
// the pass that made it. The queue allocates only once a second router
// takes part.
//
//===----------------------------------------------------------------------===//

#include "vorn/SpwRouterHops.h"

#include "vorn/Logging.h"

#include <cstddef>
#include <vector>

namespace {

struct Pass {
  void *Router;
  unsigned Port;
  void *Sender;
  vorn_SpwRouteFunc Route;
};

struct Chain {
  vorn_SpwPacket *Packet;
  std::vector<Pass> Queued;
  /// Passes taken, the first included.
  unsigned Passes = 1;
  bool Dropped = false;
};

thread_local Chain *InnermostChain = nullptr;

/// Makes a chain the running one for its lifetime.
class RunningChain {
public:
  explicit RunningChain(Chain &C) : Outer(InnermostChain) {
    InnermostChain = &C;
  }
  ~RunningChain() { InnermostChain = Outer; }
  RunningChain(const RunningChain &) = delete;
  RunningChain &operator=(const RunningChain &) = delete;

private:
  Chain *Outer;
};

} // namespace

void vorn_spwRouterReceive(void *Router, unsigned Port, void *Sender,
                           vorn_SpwPacket *Pkt, vorn_SpwRouteFunc Route) {
  Chain *running = InnermostChain;
  if (running && running->Packet == Pkt) {
    if (running->Passes >= VORN_SPW_MAX_ROUTER_PASSES) {
      if (!running->Dropped)
        vorn_logWarning(Router,
                        "Packet dropped on port %u: it has passed through %u "
                        "routers, a routing loop",
                        Port, VORN_SPW_MAX_ROUTER_PASSES);
      running->Dropped = true;
      return;
    }
    ++running->Passes;
    running->Queued.push_back({Router, Port, Sender, Route});
    return;
  }
  Chain chain;
  chain.Packet = Pkt;
  RunningChain scope(chain);
  Route(Router, Port, Sender, Pkt);
  for (size_t next = 0; next < chain.Queued.size(); ++next) {
    Pass pass = chain.Queued[next];
    pass.Route(pass.Router, pass.Port, pass.Sender, Pkt);
  }
}
