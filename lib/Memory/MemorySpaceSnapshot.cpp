//===- MemorySpaceSnapshot.cpp - Saving and restoring the memory map ------===//
//
// A memory space saves only its two mapping lists, as eight parallel
// arrays; page contents belong to RAM and ROM (which save them beside the
// snapshot), attributes and pre-decoded code are not saved, and the handler
// references are properties. Restoring maps every saved mapping again, so
// the pages are rebuilt from the list, and drops all pre-decoded state.
//
//===----------------------------------------------------------------------===//

#include "MemorySpaceInternal.h"

#include "vorn/Logging.h"
#include "vorn/Snapshot.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace vorn;
using memory::asSpace;

namespace {

void saveList(void *extra, const std::vector<vorn_MemSpaceMapEntry> &entries,
              const char *bases, const char *lengths, const char *refs,
              const char *flags) {
  std::vector<uint64_t> baseValues, lengthValues;
  std::vector<vorn_IfaceRef> refValues;
  std::vector<uint32_t> flagValues;
  for (const vorn_MemSpaceMapEntry &e : entries) {
    baseValues.push_back(e.Base);
    lengthValues.push_back(e.Length);
    refValues.push_back(vorn_IfaceRef{e.Object, e.Iface});
    flagValues.push_back(e.Flags);
  }
  // An empty list is saved as an empty array, never as a missing name:
  // the values pointer must not be null.
  uint64_t none64 = 0;
  uint32_t none32 = 0;
  vorn_IfaceRef noneRef = {nullptr, nullptr};
  int count = int(entries.size());
  vorn_serialiseProp(extra, bases, voTY_U64, count,
                     count ? baseValues.data() : &none64);
  vorn_serialiseProp(extra, lengths, voTY_U64, count,
                     count ? lengthValues.data() : &none64);
  vorn_serialiseProp(extra, refs, voTY_IfaceRef, count,
                     count ? refValues.data() : &noneRef);
  vorn_serialiseProp(extra, flags, voTY_U32, count,
                     count ? flagValues.data() : &none32);
}

/// Reads one saved list; false, with \p error set, when its arrays do not
/// agree.
bool loadList(void *extra, const char *bases, const char *lengths,
              const char *refs, const char *flags,
              std::vector<vorn_MemSpaceMapEntry> &out, std::string &error) {
  int count = vorn_checkpointGetLength(extra, bases);
  if (vorn_checkpointGetLength(extra, lengths) != count ||
      vorn_checkpointGetLength(extra, refs) != count ||
      vorn_checkpointGetLength(extra, flags) != count || count < 0) {
    error = "restoring memspace failed, inconsistent length of addr, len, "
            "obj and flags arrays";
    return false;
  }
  if (count > 0) {
    if (vorn_checkpointGetValue(extra, bases, 0).Typ != voTY_U64) {
      error = "invalid type for base address (should be uint64_t)";
      return false;
    }
    if (vorn_checkpointGetValue(extra, lengths, 0).Typ != voTY_U64) {
      error = "invalid type for length (should be uint64_t)";
      return false;
    }
    if (vorn_checkpointGetValue(extra, refs, 0).Typ != voTY_IfaceRef) {
      error = "invalid type for object (should be object)";
      return false;
    }
    if (vorn_checkpointGetValue(extra, flags, 0).Typ != voTY_U32) {
      error = "invalid type for flags (should be uint32_t)";
      return false;
    }
  }
  out.clear();
  for (int i = 0; i < count; ++i) {
    vorn_Propval base = vorn_checkpointGetValue(extra, bases, i);
    vorn_Propval length = vorn_checkpointGetValue(extra, lengths, i);
    vorn_Propval ref = vorn_checkpointGetValue(extra, refs, i);
    vorn_Propval flag = vorn_checkpointGetValue(extra, flags, i);
    if (base.Typ != voTY_U64 || length.Typ != voTY_U64 ||
        ref.Typ != voTY_IfaceRef || flag.Typ != voTY_U32) {
      error = "restoring memspace failed, inconsistent length of addr, len, "
              "obj and flags arrays";
      return false;
    }
    out.push_back(vorn_MemSpaceMapEntry{
        base.u64, length.u64, ref.IfaceRef.Obj,
        static_cast<vorn_MemAccessIface *>(ref.IfaceRef.Iface), flag.u32});
  }
  return true;
}

/// Both lists; false with \p error set when either is damaged.
bool loadLists(void *extra, std::vector<vorn_MemSpaceMapEntry> &mappings,
               std::vector<vorn_MemSpaceMapEntry> &resets,
               std::string &error) {
  return loadList(extra, "baseAddresses", "lengths", "ifaceRefs", "flags",
                  mappings, error) &&
         loadList(extra, "resetBaseAddresses", "resetLengths",
                  "resetIfaceRefs", "resetFlags", resets, error);
}

} // namespace

void memspaceSerialise(void *msp, const char *, void *extra) {
  vorn_MemSpace *ms = asSpace(msp);
  saveList(extra, ms->MapEntries, "baseAddresses", "lengths", "ifaceRefs",
           "flags");
  saveList(extra, ms->ResetEntries, "resetBaseAddresses", "resetLengths",
           "resetIfaceRefs", "resetFlags");
}

void memspaceCheck(const char *, const char *, void *, void *extra) {
  std::vector<vorn_MemSpaceMapEntry> mappings, resets;
  std::string error;
  if (!extra) {
    vorn_snapshotRefuse("the memory space has no saved memory map");
    return;
  }
  if (!loadLists(extra, mappings, resets, error)) {
    vorn_snapshotRefuse(error.c_str());
    return;
  }
  // Ranges the mapping would refuse are refused before anything changes.
  const uint64_t limit = uint64_t(1) << vorn_MemSpace::AddressBits;
  for (const std::vector<vorn_MemSpaceMapEntry> *list : {&mappings, &resets})
    for (const vorn_MemSpaceMapEntry &e : *list)
      if (e.Length == 0 || e.Base >= limit || e.Length > limit - e.Base) {
        char text[128];
        std::snprintf(text, sizeof text,
                      "restoring memspace failed, the range 0x%llx + 0x%llx "
                      "cannot be mapped",
                      (unsigned long long)e.Base,
                      (unsigned long long)e.Length);
        vorn_snapshotRefuse(text);
        return;
      }
}

void memspaceDeserialise(void *msp, const char *, void *extra) {
  vorn_MemSpace *ms = asSpace(msp);
  std::vector<vorn_MemSpaceMapEntry> mappings, resets;
  std::string error;
  if (!loadLists(extra, mappings, resets, error)) {
    vorn_logError(ms, "%s", error.c_str());
    vorn_snapshotRefuse(error.c_str());
    return;
  }
  // The map stays as it is unless every saved mapping names a device.
  for (const vorn_MemSpaceMapEntry &e : mappings)
    if (!e.Object || !e.Iface) {
      vorn_snapshotRefuse("restoring memspace failed, a mapping names no "
                          "device");
      return;
    }
  // A restore into a space that is already mapped (an in-place restore)
  // replaces its map rather than adding the saved one on top.
  std::vector<vorn_MemSpaceMapEntry> current = ms->MapEntries;
  for (const vorn_MemSpaceMapEntry &e : current)
    vorn_unmapRange(ms, e.Base, e.Length);
  ms->MapEntries.clear();
  for (const vorn_MemSpaceMapEntry &e : mappings)
    if (vorn_mapExplicitMemoryIface(ms, e.Base, e.Length, e.Object, e.Iface,
                                    e.Flags)) {
      vorn_logError(ms, "restoring memspace failed, could not map 0x%llx",
                    (unsigned long long)e.Base);
      vorn_snapshotRefuse("restoring memspace failed, a mapping was refused");
      return;
    }
  ms->ResetEntries.clear();
  for (const vorn_MemSpaceMapEntry &e : resets)
    if (e.Object && e.Iface) {
      ms->ResetEntries.push_back(e);
      memory::watchMappedObject(ms, e.Object);
    }
  {
    std::lock_guard<std::mutex> guard(ms->DirtyPagesLock);
    ms->DirtyPages.clear();
  }
  memory::dropPredecodedState(ms);
}
