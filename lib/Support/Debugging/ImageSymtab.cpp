//===- ImageSymtab.cpp - Symbol tables of ELF images ----------------------===//
//
// The plain-function face of vorn::Symtab. A table is filled completely
// before it is handed out, so a failure leaves the caller's pointer alone
// and nothing to free. No reader error leaves these C entry points.
//
//===----------------------------------------------------------------------===//

#include "vorn/ImageSymtab.h"

#include "vorn/Logging.h"
#include "vorn/Support/MemoryBuffer.h"
#include "vorn/Support/Debugging/ObjectFile.h"
#include "vorn/Support/Debugging/Symtab.h"

#include <memory>
#include <stdexcept>

using namespace vorn;

namespace {

// Sorts one ELF symbol into the table by kind and binding. Only functions and data get in, and a
// symbol that is neither global, local nor weak is dropped without a report, so adding a new
// binding means adding a branch here.
void addSymbol(Symtab &table, const Symbol &symbol) {
  const char *name = symbol.getName();
  uint64_t start = symbol.getAddress();
  uint64_t size = symbol.getSize();
  bool func = symbol.isFunc();
  if (!func && !symbol.isData())
    return;
  if (symbol.isGlobal()) {
    func ? table.addGlobalFunc(name, start, size)
         : table.addGlobalData(name, start, size);
  } else if (symbol.isLocal()) {
    // Only local symbols carry their source file's name, because two files may each have a local
    // symbol of the same name; the local range look-ups take the file for that reason.
    func ? table.addLocalFunc(symbol.getFileName(), name, start, size)
         : table.addLocalData(symbol.getFileName(), name, start, size);
  } else if (symbol.isWeak()) {
    func ? table.addWeakFunc(name, start, size)
         : table.addWeakData(name, start, size);
  }
}

// Either output may be null when the caller wants just the other name. The pointers are passed on
// as they are, with no copy of the text.
void storeNames(Symtab::Names names, const char **file, const char **name) {
  if (file)
    *file = names.first;
  if (name)
    *name = names.second;
}

// The cast checks nothing: the handle must be one that vorn_loadSymtab stored and that has not
// been disposed of.
const Symtab *tableOf(void *symtab) {
  return static_cast<const Symtab *>(symtab);
}

/// Stores the range that \p lookup finds in the table; -1 for no table, a
/// look-up that throws or an empty range.
template <class Lookup>
int storeRange(void *symtab, uint64_t *start, uint64_t *size, Lookup lookup) {
  if (!symtab)
    return -1;
  try {
    Symtab::Range range = lookup(*tableOf(symtab));
    // The size alone decides: a range of (0x4000, 0) gives -1 despite its start. Both outputs are
    // written only after this test, so on failure they keep their old values.
    if (range.second == 0)
      return -1;
    if (start)
      *start = range.first;
    if (size)
      *size = range.second;
    return 0;
  } catch (...) {
    return -1;
  }
}

} // namespace

extern "C" {

int vorn_loadSymtab(const char *path, void **symtab) {
  if (!symtab)
    return -1;
  try {
    std::unique_ptr<MemoryBuffer> buffer =
        path ? MemoryBuffer::mapFile(path, true) : nullptr;
    // Throwing sends a null path or buffer to the handler below, so these cases and reader errors
    // share one message and one result.
    if (!buffer)
      throw std::runtime_error("no file");
    std::unique_ptr<ObjectFile> elf =
        ObjectFile::createELFObjectFile(std::move(buffer), path);
    auto table = std::make_unique<Symtab>();
    // An index for which the reader has no symbol is skipped and does not end the load.
    for (size_t i = 0, n = elf->getNumSymbols(); i < n; ++i)
      if (const Symbol *symbol = elf->getSymbol(i))
        addSymbol(*table, *symbol);
    *symtab = table.release();
    return 0;
  } catch (...) {
    vorn_logError(nullptr, "'%s' is not a readable elf-file",
                  path ? path : "");
    return -1;
  }
}

// A null handle is allowed, since deleting a null pointer does nothing.
void vorn_disposeSymtab(void *symtab) { delete static_cast<Symtab *>(symtab); }

// Without a table both names are set to null, unlike the range look-ups, which leave their outputs
// untouched.
void vorn_symtabGetFuncName(void *symtab, const char **file, const char **name,
                            uint64_t address) {
  storeNames(symtab ? tableOf(symtab)->getFunction(address)
                    : Symtab::Names(nullptr, nullptr),
             file, name);
}

void vorn_symtabGetObjName(void *symtab, const char **file, const char **name,
                           uint64_t address) {
  storeNames(symtab ? tableOf(symtab)->getData(address)
                    : Symtab::Names(nullptr, nullptr),
             file, name);
}

int vorn_symtabGetGlobalFuncRange(void *symtab, const char *name,
                                  uint64_t *start, uint64_t *size) {
  return storeRange(symtab, start, size, [&](const Symtab &table) {
    return table.getFunctionRange(name);
  });
}

int vorn_symtabGetLocalFuncRange(void *symtab, const char *file,
                                 const char *name, uint64_t *start,
                                 uint64_t *size) {
  // The look-up runs inside the try block of storeRange, so an exception from it becomes -1.
  return storeRange(symtab, start, size, [&](const Symtab &table) {
    return table.getLocalFunctionRange(file, name);
  });
}

int vorn_symtabGetGlobalObjRange(void *symtab, const char *name,
                                 uint64_t *start, uint64_t *size) {
  return storeRange(symtab, start, size, [&](const Symtab &table) {
    return table.getObjectRange(name);
  });
}

int vorn_symtabGetLocalObjRange(void *symtab, const char *file,
                                const char *name, uint64_t *start,
                                uint64_t *size) {
  return storeRange(symtab, start, size, [&](const Symtab &table) {
    return table.getLocalObjectRange(file, name);
  });
}

} // extern "C"
