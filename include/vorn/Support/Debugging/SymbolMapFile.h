//===- SymbolMapFile.h - Symbol-map files as object files -------*- C++ -*-===//
//
// Symbol-map files are a kind of object file without a reader: the object
// reports that once and then answers as an image with nothing in it.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_DEBUGGING_SYMBOLMAPFILE_H
#define VORN_SUPPORT_DEBUGGING_SYMBOLMAPFILE_H

#include "vorn/Support/DiagnosticsEngine.h"
#include "vorn/Compiler.h"
#include "vorn/Support/Debugging/SymbollessObjectFile.h"

namespace vorn {

/// Element type of the segment array; none is ever made.
class VORN_API SymMapSegment : public Segment {
public:
  ~SymMapSegment() override;

  std::string_view getName() const override { return {}; }
  uint64_t getStartAddress() const override { return 0; }
  uint64_t getPhysStartAddress() const override { return 0; }
  uint64_t getMemSize() const override { return 0; }
  bool isLoadable() const override { return false; }
};

/// Element type of the symbol array; none is ever made.
class VORN_API SymMapSymbol : public Symbol {
public:
  ~SymMapSymbol() override;

  const char *getName() const override { return ""; }
  uint64_t getAddress() const override { return 0; }
  uint64_t getSize() const override { return 0; }
  bool isFunc() const override { return false; }
  bool isData() const override { return false; }
  bool isLocal() const override { return false; }
  bool isGlobal() const override { return false; }
  bool isWeak() const override { return false; }
  const char *getFileName() const override { return nullptr; }
};

class VORN_API SymMapObjectFile : public SymbollessObjectFile {
public:
  /// Takes over \p buffer and reports, at line 1 on standard error, that
  /// symbol maps cannot be read. Does not throw.
  explicit SymMapObjectFile(std::unique_ptr<MemoryBuffer> buffer);
  /// The same, reporting through \p diagnostics.
  SymMapObjectFile(std::unique_ptr<MemoryBuffer> buffer,
                   DiagnosticsEngine diagnostics);
  ~SymMapObjectFile() override;

  size_t getNumSymbols() const override { return Symbols.size(); }
  size_t getNumSegments() const override { return Segments.size(); }
  /// Throws std::out_of_range for every index.
  const Segment *getSegment(size_t index) const override;
  /// Throws std::runtime_error: symbol maps have no sections.
  const Section *getSection(size_t index) const override;

private:
  DiagnosticsEngine Diagnostics;
  std::vector<SymMapSegment> Segments;
  std::vector<SymMapSymbol> Symbols;
};

} // namespace vorn

#endif
