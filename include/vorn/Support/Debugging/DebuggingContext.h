//===- DebuggingContext.h - One target image bound to its memory -*- C++ -*-===//
//
// A debugging context ties an image file to the memory space it was loaded
// into. It owns the image's object file, which answers the symbol queries,
// and the break manager of the breakpoints set through it. The memory
// plug-in takes the address of Breakpoints directly, so the member order is
// part of the plug-in interface.
//
// Names returned by the queries point into the object file and live as long
// as the context.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_DEBUGGING_DEBUGGINGCONTEXT_H
#define VORN_SUPPORT_DEBUGGING_DEBUGGINGCONTEXT_H

#include "vorn/Compiler.h"
#include "vorn/Support/Debugging/BreakManager.h"
#include "vorn/Support/Debugging/ObjectFile.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace vorn {
namespace debugging {

/// A symbol found by a query: a plain value.
class VORN_API Object {
public:
  Object(const char *name, const char *file, uint64_t start, uint64_t size)
      : Name(name), File(file), Start(start), Size(size) {}

  const char *getName() const { return Name; }
  /// The start address and the size in bytes (not the end address).
  std::pair<uint64_t, uint64_t> getRange() const { return {Start, Size}; }

  const char *Name;
  /// The source file of a file-local symbol; null for a global one.
  const char *File;
  uint64_t Start;
  uint64_t Size;
};

/// A symbol found as a function.
class VORN_API Function : public Object {
public:
  using Object::Object;

  std::string getSource() const { return std::string(); }
  std::pair<uint64_t, uint64_t> getSourceRange() const { return {0, 0}; }
};

class VORN_API Ctxt {
public:
  /// Reads the image at \p path (ELF or S-records) for the memory space
  /// \p mem; \p flag is not used. Throws std::runtime_error for an image of
  /// another kind, a file that cannot be read, and a malformed ELF image.
  Ctxt(const char *path, void *mem, bool flag);
  ~Ctxt();

  Ctxt(const Ctxt &) = delete;
  Ctxt &operator=(const Ctxt &) = delete;

  /// The function symbol \p name, or with "file::name" the one local to
  /// that file; a data symbol of the name is found as well.
  std::optional<Function> getFunc(const char *name) const;
  /// The function symbol that covers \p addr.
  std::optional<Function> getFunc(uint64_t addr) const;
  /// (start, size) of getFunc(name).
  std::optional<std::pair<uint64_t, uint64_t>>
  getFuncRange(const char *name) const;
  /// The global data symbol \p name.
  std::optional<Object> getObj(const char *name) const;

  /// Prints the entry address of the function \p loc from the debug
  /// information (nothing for a file:line text); sets no breakpoint.
  void setBreak(const char *loc);
  /// Does nothing.
  void setBreak(uint64_t addr);
  /// Does nothing: returns an empty text.
  std::string disassemble(uint64_t addr, int count);

  ObjectFile &getObjectFile() const { return *ObjFile; }

  /// The memory space the image was loaded into.
  void *Mem;
  BreakManager Breakpoints;
  std::unique_ptr<ObjectFile> ObjFile;
};

} // namespace debugging
} // namespace vorn

#endif
