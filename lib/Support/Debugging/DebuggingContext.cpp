//===- DebuggingContext.cpp - One target image bound to its memory --------===//
//
// A context reads its image once, with the reader of the image's kind, and
// answers symbol queries from the object file's indexes. A lookup by name
// takes "file::name" as a file-local symbol first and the whole text as a
// global name second, so a global name that itself holds "::" is still
// found.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Debugging/DebuggingContext.h"

#include "vorn/Support/Debugging/DWARF/DebugInfo.h"
#include "vorn/Support/Debugging/DWARF/Unit.h"
#include "vorn/Support/MemoryBuffer.h"
#include "vorn/Support/OutStream.h"

#include <cinttypes>
#include <cstdio>

#include <cstring>
#include <exception>
#include <stdexcept>
#include <string_view>

namespace vorn {
namespace debugging {

namespace {

std::unique_ptr<MemoryBuffer> mapImageOrThrow(const char *path, bool writable) {
  try {
    if (std::unique_ptr<MemoryBuffer> buffer =
            MemoryBuffer::mapFile(path, writable))
      return buffer;
  } catch (const std::exception &) {
  }
  throw std::runtime_error(std::string("cannot read image file '") + path +
                           "' for debugging context");
}

std::unique_ptr<ObjectFile> readImage(const char *path) {
  if (!path)
    throw std::runtime_error("debugging context needs an image file");
  switch (ObjectFile::identifyType(path)) {
  case ObjectFile::OFT_SRec:
    return ObjectFile::createSRECObjectFile(mapImageOrThrow(path, false));
  case ObjectFile::OFT_ELF:
    // The ELF reader may convert headers in place: a private copy.
    return ObjectFile::createELFObjectFile(mapImageOrThrow(path, true), path);
  default:
    throw std::runtime_error("binary of unhandled type in debugging context");
  }
}

template <class Result> Result resultOf(const Symbol &symbol) {
  return Result(symbol.getName(), symbol.getFileName(), symbol.getAddress(),
                symbol.getSize());
}

} // namespace

Ctxt::Ctxt(const char *path, void *mem, bool /*flag*/)
    : Mem(mem), Breakpoints(this), ObjFile(readImage(path)) {}

Ctxt::~Ctxt() = default;

std::optional<Function> Ctxt::getFunc(const char *name) const {
  if (!name)
    return std::nullopt;
  std::string_view text(name);
  size_t separator = text.find("::");
  if (separator != std::string_view::npos) {
    std::optional<size_t> id = ObjFile->getLocalSymbolId(
        text.substr(0, separator), text.substr(separator + 2));
    if (id) {
      const Symbol &symbol = *ObjFile->getSymbol(*id);
      return resultOf<Function>(symbol);
    }
  }
  if (std::optional<size_t> id = ObjFile->getSymbolId(text)) {
    const Symbol &symbol = *ObjFile->getSymbol(*id);
    return Function(symbol.getName(), nullptr, symbol.getAddress(),
                    symbol.getSize());
  }
  return std::nullopt;
}

std::optional<Function> Ctxt::getFunc(uint64_t addr) const {
  std::vector<const Symbol *> symbols = ObjFile->getSymbolsForAddress(addr);
  if (symbols.empty() || !symbols.front() || !symbols.front()->isFunc())
    return std::nullopt;
  return resultOf<Function>(*symbols.front());
}

std::optional<std::pair<uint64_t, uint64_t>>
Ctxt::getFuncRange(const char *name) const {
  std::optional<Function> function = getFunc(name);
  if (!function)
    return std::nullopt;
  return function->getRange();
}

std::optional<Object> Ctxt::getObj(const char *name) const {
  if (!name)
    return std::nullopt;
  std::optional<size_t> id = ObjFile->getSymbolId(name);
  if (!id)
    return std::nullopt;
  const Symbol &symbol = *ObjFile->getSymbol(*id);
  if (!symbol.isData())
    return std::nullopt;
  return resultOf<Object>(symbol);
}

void Ctxt::setBreak(const char *loc) {
  if (!loc || std::strchr(loc, ':'))
    return;
  dwarf::DebugInfo *info = ObjFile->getDebugInfo();
  dwarf::DebugInfoEntry *entry = info ? info->getFunctionDIEForName(loc) : nullptr;
  uint64_t address = 0;
  if (!entry || entry->getDIEEntryAddr(&address) != 0)
    return;
  char text[24];
  std::snprintf(text, sizeof text, "0x%" PRIx64, address);
  errs() << std::string("set break for ") + loc + " at address: " + text +
                "\n";
}

void Ctxt::setBreak(uint64_t /*addr*/) {}

std::string Ctxt::disassemble(uint64_t /*addr*/, int /*count*/) {
  return std::string();
}

} // namespace debugging
} // namespace vorn
