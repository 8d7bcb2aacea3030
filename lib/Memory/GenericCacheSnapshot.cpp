//===- GenericCacheSnapshot.cpp - Saving and restoring a cache's lines ----===//
//
// A snapshot keeps every line made at creation ("tags": two words a line)
// and the geometry they serve ("geometry"): whether the cache is split,
// the lines made for each side and each side's sets, ways, line size and
// replacement policy. Restoring goes into an object made with the default
// geometry, so the geometry is put back first, with a line array of the
// saved size; a record that does not describe a cache fails the restore.
//
//===----------------------------------------------------------------------===//

#include "GenericCache.h"

#include "vorn/Logging.h"
#include "vorn/Propval.h"
#include "vorn/Snapshot.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace vorn::memory;

namespace {

/// Larger line arrays are taken for a damaged snapshot.
constexpr uint32_t MaxLines = 1u << 24;

enum GeometryWord : unsigned {
  Split,
  InstrCapacity,
  DataCapacity,
  FirstSide,
  // Per side, instruction side first.
  Sets = 0,
  Ways,
  LineSize,
  Policy,
  SideWords,
  GeometryWords = FirstSide + 2 * SideWords
};

/// A record the cache cannot take: logged, and the restore fails (and is
/// undone) rather than going on with the cache as it was.
void logAndRefuse(GenericCache *c, const std::string &text) {
  vorn_logError(c, "%s", text.c_str());
  vorn_snapshotRefuse(text.c_str());
}

/// The \p name words of the snapshot; false when absent or not numbers.
bool readWords(void *extra, const char *name, std::vector<uint32_t> &words) {
  int length = vorn_checkpointGetLength(extra, name);
  if (length <= 0)
    return false;
  words.resize(size_t(length));
  for (int i = 0; i < length; ++i) {
    vorn_Propval v = vorn_checkpointGetValue(extra, name, i);
    if (!vorn_isDiscrete(v))
      return false;
    words[size_t(i)] = uint32_t(vorn_asUnsigned(v));
  }
  return true;
}

void writeSide(const CacheSide &side, uint32_t *words) {
  words[Sets] = side.Sets;
  words[Ways] = side.Ways;
  words[LineSize] = side.LineSize;
  words[Policy] = uint32_t(side.ReplacementPolicy);
}

bool validSide(const uint32_t *words, uint32_t capacity) {
  return powerOfTwo(words[Sets]) && words[Ways] >= 1 &&
         uint64_t(words[Sets]) * words[Ways] <= capacity &&
         powerOfTwo(words[LineSize]) && words[Policy] <= voCR_Random;
}

void readSide(CacheSide &side, const uint32_t *words, int32_t wordSize) {
  side.Sets = words[Sets];
  side.Ways = words[Ways];
  side.LineSize = words[LineSize];
  side.ReplacementPolicy = int32_t(words[Policy]);
  if (uint32_t(side.RndReplaceWay) >= side.Ways)
    side.RndReplaceWay = 0;
  deriveGeometry(side, wordSize);
}

/// Puts the saved geometry back; false (after the message) when the record
/// describes no cache.
bool restoreGeometry(GenericCache *c, const std::vector<uint32_t> &g) {
  bool split = g.size() == GeometryWords && g[Split] != 0;
  uint32_t instrCap = g.size() == GeometryWords ? g[InstrCapacity] : 0;
  uint32_t dataCap = g.size() == GeometryWords ? g[DataCapacity] : 0;
  uint64_t total = split ? uint64_t(instrCap) + dataCap : instrCap;
  if (g.size() != GeometryWords || instrCap == 0 || dataCap == 0 ||
      total > MaxLines || (!split && dataCap != instrCap) ||
      !validSide(&g[FirstSide], instrCap) ||
      !validSide(&g[FirstSide + SideWords], dataCap)) {
    logAndRefuse(c,
                 "restoring cache geometry failed: the saved record describes "
                 "no cache");
    return false;
  }
  if (total != c->Lines.Capacity) {
    vorn_cacheLineInfoArray lines = vorn_cacheLineInfoArrayAlloc(uint32_t(total));
    if (!lines.Values) {
      logAndRefuse(c, "restoring cache geometry failed: no memory for " +
                          std::to_string(total) + " lines");
      return false;
    }
    std::free(c->Lines.Values);
    c->Lines = lines;
  }
  c->IsSplitCache = split ? 1 : 0;
  c->InstrLineCapacity = instrCap;
  c->DataLineCapacity = dataCap;
  readSide(c->Instr, &g[FirstSide], c->WordSize);
  readSide(c->Data, &g[FirstSide + SideWords], c->WordSize);
  placeLines(c);
  return true;
}

} // namespace

void vorn::memory::cacheSerialise(void *obj, const char *, void *extra) {
  GenericCache *c = static_cast<GenericCache *>(obj);
  std::vector<uint32_t> geometry(GeometryWords);
  geometry[Split] = c->IsSplitCache ? 1 : 0;
  geometry[InstrCapacity] = c->InstrLineCapacity;
  geometry[DataCapacity] = c->DataLineCapacity;
  writeSide(c->Instr, &geometry[FirstSide]);
  writeSide(c->Data, &geometry[FirstSide + SideWords]);
  vorn_serialiseProp(extra, "geometry", voTY_U32, int(geometry.size()),
                     geometry.data());

  std::vector<uint32_t> words;
  words.reserve(size_t(c->Lines.Capacity) * 2);
  for (uint32_t i = 0; i < c->Lines.Capacity; ++i) {
    words.push_back(c->Lines.Values[i].Info);
    words.push_back(c->Lines.Values[i].Tag);
  }
  vorn_serialiseProp(extra, "tags", voTY_U32, int(words.size()),
                     words.data());
}

void vorn::memory::cacheDeserialise(void *obj, const char *, void *extra) {
  GenericCache *c = static_cast<GenericCache *>(obj);
  std::vector<uint32_t> geometry, tags;
  if (vorn_checkpointGetLength(extra, "geometry") > 0) {
    if (!readWords(extra, "geometry", geometry)) {
      logAndRefuse(
          c, "restoring cache geometry failed: the saved record describes "
             "no cache");
      return;
    }
    if (!restoreGeometry(c, geometry))
      return;
  }
  if (vorn_checkpointGetLength(extra, "tags") <= 0)
    return;
  if (!readWords(extra, "tags", tags) ||
      tags.size() != size_t(c->Lines.Capacity) * 2) {
    logAndRefuse(c, "restoring cache lines failed: " +
                        std::to_string(tags.size()) + " tag words for " +
                        std::to_string(c->Lines.Capacity) + " lines");
    return;
  }
  for (size_t i = 0; i < tags.size(); ++i) {
    vorn_cacheLineInfo &line = c->Lines.Values[i / 2];
    (i & 1 ? line.Tag : line.Info) = tags[i];
  }
}
