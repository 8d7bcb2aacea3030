//===- BranchCounters.cpp - Process-wide counts of taken branch arcs ------===//

#include "vorn/Support/Debugging/BranchCounters.h"

#include "vorn/Logging.h"
#include "vorn/Support/ManagedStatic.h"
#include "vorn/Support/OutStream.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace {

// Counts branch arcs in one table: kvorn_getBranchCounter finds or makes the counter of a source
// and target pair, and kvorn_writeBranchCounters prints the whole table as a YAML list.
struct BranchCounters {
  // Held for each lookup, because a lookup may insert, and throughout a write, so that Arcs cannot
  // grow while it is being iterated.
  std::mutex Lock;
  // Node-based, so a counter never moves once made; ordered by source,
  // then target.
  std::map<std::pair<uint64_t, uint64_t>, uint64_t> Arcs;
};

vorn::ManagedStatic<BranchCounters> counters;

// The caller must hold the table's Lock.
void writeProfile(vorn::OutStream &os, const BranchCounters &table) {
  os << "%TAG !prof! tag:vorn.org,2021:vorn/profile\n---\nbranch-arcs:\n";
  for (const auto &arc : table.Arcs) {
    os << "  - {src: ";
    os.base = vorn::OutStream::Hexadecimal;
    os << arc.first.first << ", tgt: ";
    os.base = vorn::OutStream::Hexadecimal;
    os << arc.first.second << ", count: " << arc.second << "}\n";
  }
}

} // namespace

VORN_API uint64_t *kvorn_getBranchCounter(uint64_t srcPa, uint64_t tgtPa) {
  BranchCounters &table = *counters;
  std::lock_guard<std::mutex> guard(table.Lock);
  // operator[] creates a missing counter with the value 0, so an arc appears in the profile once
  // its counter has been requested, even if it was never incremented.
  return &table.Arcs[{srcPa, tgtPa}];
}

// path must not be null, since strcmp reads it. The path "-" selects the standard output stream.
VORN_API int kvorn_writeBranchCounters(const char *path) {
  BranchCounters &table = *counters;
  std::lock_guard<std::mutex> guard(table.Lock);
  if (std::strcmp(path, "-") == 0) {
    writeProfile(vorn::outs(), table);
    vorn::outs().flush();
    return 0;
  }
  vorn::FStream file(path);
  if (!file.isOpen()) {
    vorn_logError(nullptr, "cannot open '%s' for writing: %s", path,
                  file.failure().c_str());
    return -1;
  }
  writeProfile(file, table);
  // Closing is checked too, so that a failure that shows up only at this point still makes the
  // command fail.
  if (!file.close()) {
    vorn_logError(nullptr, "cannot write %s", file.failure().c_str());
    return -1;
  }
  return 0;
}
