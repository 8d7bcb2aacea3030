//===- Symtab.cpp - Function and data symbols with their ranges -----------===//
//
// The six groups share two templates: one enters a symbol in a group's pair
// of maps, the other answers an address from them. Names handed out point
// at the keys of the by-name maps, which are never erased, so they outlive
// any later entry at the same start address.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Debugging/Symtab.h"

#include <string_view>

namespace vorn {

namespace {

using Range = Symtab::Range;
using LocalKey = Symtab::LocalKey;

template <class Key, class RangeMap, class AddrMap>
void add(RangeMap &ranges, AddrMap &addrs, Key key, uint64_t start,
         uint64_t size) {
  addrs[start] = key;
  ranges[std::move(key)] = Range(start, size);
}

bool covers(const Range &range, uint64_t address) {
  return address >= range.first && address - range.first < range.second;
}

/// The by-name entry of the nearest symbol at or below \p address when its
/// range covers the address; null otherwise.
template <class RangeMap, class AddrMap>
const typename RangeMap::value_type *
entryForAddress(const RangeMap &ranges, const AddrMap &addrs,
                uint64_t address) {
  auto it = addrs.upper_bound(address);
  if (it == addrs.begin())
    return nullptr;
  --it;
  auto entry = ranges.find(it->second);
  if (entry == ranges.end() || !covers(entry->second, address))
    return nullptr;
  return &*entry;
}

template <class RangeMap, class AddrMap>
const char *nameForAddress(const RangeMap &ranges, const AddrMap &addrs,
                           uint64_t address) {
  auto *entry = entryForAddress(ranges, addrs, address);
  return entry ? entry->first.c_str() : nullptr;
}

template <class RangeMap, class AddrMap>
Symtab::Names localNamesForAddress(const RangeMap &ranges,
                                   const AddrMap &addrs, uint64_t address) {
  auto *entry = entryForAddress(ranges, addrs, address);
  if (!entry)
    return {nullptr, nullptr};
  return {entry->first.first.c_str(), entry->first.second.c_str()};
}

template <class RangeMap>
const Range *findRange(const RangeMap &ranges, const char *name) {
  if (!name)
    return nullptr;
  auto it = ranges.find(std::string_view(name));
  return it == ranges.end() ? nullptr : &it->second;
}

Range localRange(const std::map<LocalKey, Range> &ranges, const char *file,
                 const char *name) {
  if (!file || !name)
    return {0, 0};
  auto it = ranges.find(LocalKey(file, name));
  return it == ranges.end() ? Range(0, 0) : it->second;
}

} // namespace

void Symtab::addGlobalFunc(const char *name, uint64_t start, uint64_t size) {
  if (name)
    add(GlobalFuncRanges, GlobalFuncAddrs, std::string(name), start, size);
}

void Symtab::addWeakFunc(const char *name, uint64_t start, uint64_t size) {
  if (name)
    add(WeakFuncRanges, WeakFuncAddrs, std::string(name), start, size);
}

void Symtab::addGlobalData(const char *name, uint64_t start, uint64_t size) {
  if (name)
    add(GlobalDataRanges, GlobalDataAddrs, std::string(name), start, size);
}

void Symtab::addWeakData(const char *name, uint64_t start, uint64_t size) {
  if (name)
    add(WeakDataRanges, WeakDataAddrs, std::string(name), start, size);
}

void Symtab::addLocalFunc(const char *file, const char *name, uint64_t start,
                          uint64_t size) {
  if (file && name)
    add(LocalFuncRanges, LocalFuncAddrs, LocalKey(file, name), start, size);
}

void Symtab::addLocalData(const char *file, const char *name, uint64_t start,
                          uint64_t size) {
  if (file && name)
    add(LocalDataRanges, LocalDataAddrs, LocalKey(file, name), start, size);
}

const char *Symtab::globalFunctionNameForAddress(uint64_t address) const {
  return nameForAddress(GlobalFuncRanges, GlobalFuncAddrs, address);
}

const char *Symtab::weakFunctionNameForAddress(uint64_t address) const {
  return nameForAddress(WeakFuncRanges, WeakFuncAddrs, address);
}

const char *Symtab::globalDataNameForAddress(uint64_t address) const {
  return nameForAddress(GlobalDataRanges, GlobalDataAddrs, address);
}

const char *Symtab::weakDataNameForAddress(uint64_t address) const {
  return nameForAddress(WeakDataRanges, WeakDataAddrs, address);
}

Symtab::Names Symtab::localFunctionNameForAddress(uint64_t address) const {
  return localNamesForAddress(LocalFuncRanges, LocalFuncAddrs, address);
}

Symtab::Names Symtab::localDataNameForAddress(uint64_t address) const {
  return localNamesForAddress(LocalDataRanges, LocalDataAddrs, address);
}

Symtab::Names Symtab::getFunction(uint64_t address) const {
  Names local = localFunctionNameForAddress(address);
  if (local.second)
    return local;
  if (const char *name = globalFunctionNameForAddress(address))
    return {nullptr, name};
  return {nullptr, weakFunctionNameForAddress(address)};
}

Symtab::Names Symtab::getData(uint64_t address) const {
  Names local = localDataNameForAddress(address);
  if (local.second)
    return local;
  if (const char *name = globalDataNameForAddress(address))
    return {nullptr, name};
  return {nullptr, weakDataNameForAddress(address)};
}

Symtab::Range Symtab::getFunctionRange(const char *name) const {
  if (const Range *range = findRange(GlobalFuncRanges, name))
    return *range;
  if (const Range *range = findRange(WeakFuncRanges, name))
    return *range;
  return {0, 0};
}

Symtab::Range Symtab::getObjectRange(const char *name) const {
  if (const Range *range = findRange(GlobalDataRanges, name))
    return *range;
  if (const Range *range = findRange(WeakDataRanges, name))
    return *range;
  return {0, 0};
}

Symtab::Range Symtab::getLocalFunctionRange(const char *file,
                                            const char *name) const {
  return localRange(LocalFuncRanges, file, name);
}

Symtab::Range Symtab::getLocalObjectRange(const char *file,
                                          const char *name) const {
  return localRange(LocalDataRanges, file, name);
}

} // namespace vorn
