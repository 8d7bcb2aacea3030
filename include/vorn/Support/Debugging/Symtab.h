//===- Symtab.h - Function and data symbols with their ranges ---*- C++ -*-===//
//
// A symbol table answers two questions about a target image: which symbol an
// address lies in, and where a named symbol lies. Symbols come in three
// bindings; a local one is known by its source file and its name.
//
// Each group (global, weak and local functions and data) has a by-name map
// of ranges and a by-address map of start addresses. An address belongs to
// the symbol with the nearest start at or below it, and only when that
// symbol's range covers it. Nothing is ever removed, so the names returned
// stay valid while the table lives.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_DEBUGGING_SYMTAB_H
#define VORN_SUPPORT_DEBUGGING_SYMTAB_H

#include "vorn/Compiler.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace vorn {

class VORN_API Symtab {
public:
  /// (start, size); a symbol covers start <= address < start + size.
  using Range = std::pair<uint64_t, uint64_t>;
  /// (file, name) of a local symbol.
  using LocalKey = std::pair<std::string, std::string>;
  /// (file, name) as answered by the queries; null when there is none.
  using Names = std::pair<const char *, const char *>;

  /// Each add enters the name with its range, replacing an older range of
  /// the same name, and names the start address after it.
  void addGlobalFunc(const char *name, uint64_t start, uint64_t size);
  void addWeakFunc(const char *name, uint64_t start, uint64_t size);
  void addGlobalData(const char *name, uint64_t start, uint64_t size);
  void addWeakData(const char *name, uint64_t start, uint64_t size);
  void addLocalFunc(const char *file, const char *name, uint64_t start,
                    uint64_t size);
  void addLocalData(const char *file, const char *name, uint64_t start,
                    uint64_t size);

  const char *globalFunctionNameForAddress(uint64_t address) const;
  const char *weakFunctionNameForAddress(uint64_t address) const;
  const char *globalDataNameForAddress(uint64_t address) const;
  const char *weakDataNameForAddress(uint64_t address) const;
  Names localFunctionNameForAddress(uint64_t address) const;
  Names localDataNameForAddress(uint64_t address) const;

  /// The local function covering \p address, else the global, else the
  /// weak one (the file null for those two).
  Names getFunction(uint64_t address) const;
  Names getData(uint64_t address) const;

  /// The global symbol's range, else the weak one's; (0, 0) when neither.
  Range getFunctionRange(const char *name) const;
  Range getObjectRange(const char *name) const;
  Range getLocalFunctionRange(const char *file, const char *name) const;
  Range getLocalObjectRange(const char *file, const char *name) const;

  std::map<std::string, Range, std::less<>> GlobalFuncRanges;
  std::map<uint64_t, std::string> GlobalFuncAddrs;
  std::map<std::string, Range, std::less<>> WeakFuncRanges;
  std::map<uint64_t, std::string> WeakFuncAddrs;
  std::map<LocalKey, Range> LocalFuncRanges;
  std::map<uint64_t, LocalKey> LocalFuncAddrs;
  std::map<std::string, Range, std::less<>> GlobalDataRanges;
  std::map<uint64_t, std::string> GlobalDataAddrs;
  std::map<std::string, Range, std::less<>> WeakDataRanges;
  std::map<uint64_t, std::string> WeakDataAddrs;
  std::map<LocalKey, Range> LocalDataRanges;
  std::map<uint64_t, LocalKey> LocalDataAddrs;
};

} // namespace vorn

#endif
