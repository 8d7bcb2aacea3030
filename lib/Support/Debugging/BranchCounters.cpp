//===- BranchCounters.cpp - Process-wide counts of taken branch arcs ------===//

#include "vorn/Support/Debugging/BranchCounters.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

namespace {

struct BranchCounters {
  std::mutex Lock;
  // Node-based, so a counter never moves once made.
  std::map<std::pair<uint64_t, uint64_t>, uint64_t> Arcs;
};

BranchCounters &counters() {
  static BranchCounters *table = new BranchCounters();
  return *table;
}

} // namespace

VORN_API uint64_t *kvorn_getBranchCounter(uint64_t srcPa, uint64_t tgtPa) {
  BranchCounters &table = counters();
  std::lock_guard<std::mutex> guard(table.Lock);
  return &table.Arcs[{srcPa, tgtPa}];
}
