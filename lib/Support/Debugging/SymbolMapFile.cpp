//===- SymbolMapFile.cpp - Symbol-map files as object files ---------------===//
//
// No format for symbol maps is defined, so nothing is read: the file is kept
// and the one diagnostic tells the user why the image shows no symbols.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Debugging/SymbolMapFile.h"

#include <stdexcept>

namespace vorn {

SymMapSegment::~SymMapSegment() = default;
SymMapSymbol::~SymMapSymbol() = default;

SymMapObjectFile::SymMapObjectFile(std::unique_ptr<MemoryBuffer> buffer)
    : SymMapObjectFile(std::move(buffer), DiagnosticsEngine()) {}

SymMapObjectFile::SymMapObjectFile(std::unique_ptr<MemoryBuffer> buffer,
                                   DiagnosticsEngine diagnostics)
    : SymbollessObjectFile(OFT_SymMap, std::move(buffer)),
      Diagnostics(std::move(diagnostics)) {
  Diagnostics.error(1, "symbol map file support not implemented");
}

SymMapObjectFile::~SymMapObjectFile() = default;

const Segment *SymMapObjectFile::getSegment(size_t index) const {
  return &Segments.at(index);
}

const Section *SymMapObjectFile::getSection(size_t) const {
  throw std::runtime_error("cannot get sections of a symbol map file");
}

} // namespace vorn
