//===- SymbollessObjectFile.h - Images without symbols or sections *- C++ -*-===//
//
// S-record files and symbol maps are object files with no symbols, no
// sections and no debug information, of no known machine: 32-bit
// addresses, unknown byte order. This base answers all of that once; a
// reader adds its segments and, where it has one, the start address.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_DEBUGGING_SYMBOLLESSOBJECTFILE_H
#define VORN_SUPPORT_DEBUGGING_SYMBOLLESSOBJECTFILE_H

#include "vorn/Compiler.h"
#include "vorn/Support/Debugging/ObjectFile.h"

namespace vorn {

class VORN_API SymbollessObjectFile : public ObjectFile {
public:
  ~SymbollessObjectFile() override;

  std::vector<const Symbol *> getSymbolsForAddress(uint64_t) const override {
    return {};
  }
  std::optional<size_t> getSymbolId(std::string_view) const override {
    return std::nullopt;
  }
  std::optional<size_t> getLocalSymbolId(std::string_view,
                                         std::string_view) const override {
    return std::nullopt;
  }
  size_t getNumSymbols() const override { return 0; }
  const Symbol *getSymbol(size_t) const override { return nullptr; }
  size_t getNumSections() const override { return 0; }
  const Section *getSectionByName(std::string_view) const override {
    return nullptr;
  }
  std::optional<uint64_t> getStartAddress() const override {
    return StartAddress;
  }
  unsigned getBytesInAddress() const override { return 4; }
  uint32_t getEndianess() const override { return EndianUnknown; }
  uint32_t getArch() const override { return 0; }
  std::string getTargetString() const override {
    return "unknown unknown unknown-bits";
  }
  dwarf::DebugInfo *getDebugInfo() override { return nullptr; }

protected:
  SymbollessObjectFile(ObjectFileType type, std::unique_ptr<MemoryBuffer> buffer)
      : ObjectFile(type, std::move(buffer)) {}

  std::optional<uint64_t> StartAddress;
};

} // namespace vorn

#endif
