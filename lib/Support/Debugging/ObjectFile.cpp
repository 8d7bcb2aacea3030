//===- ObjectFile.cpp - Target images: base classes and identification ----===//
//
// The shared part of every reader: ownership of the file's bytes, slicing,
// telling the kind of an image file, and the factories. Identification looks
// at the name first because some tool chains write S-records and raw dumps
// that cannot be told apart by their first bytes; only an unknown extension
// makes it open the file.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Debugging/ObjectFile.h"

#include "vorn/Support/Debugging/ElfReader.h"
#include "vorn/Support/Debugging/SRecord.h"
#include "vorn/Support/Debugging/SymbolMapFile.h"
#include "vorn/Support/Debugging/SymbollessObjectFile.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>

namespace vorn {

Segment::~Segment() = default;
Section::~Section() = default;
Symbol::~Symbol() = default;

ObjectFile::ObjectFile(ObjectFileType type, std::unique_ptr<MemoryBuffer> buffer)
    : Type(type), Buffer(std::move(buffer)) {
  // Readers index the buffer unconditionally; an empty view keeps them from
  // having to ask whether there is one.
  if (!Buffer)
    Buffer = std::make_unique<MemoryBuffer>();
}

ObjectFile::~ObjectFile() = default;
SymbollessObjectFile::~SymbollessObjectFile() = default;

MemoryBuffer ObjectFile::getSlice(size_t offset, size_t length) const {
  return Buffer->getSlice(offset, length);
}

MemoryBuffer ObjectFile::getSectionSlice(std::string_view name) const {
  const Section *section = getSectionByName(name);
  if (!section)
    throw std::runtime_error("no section named '" + std::string(name) + "'");
  // Sections of readers that keep their own data are not in the file.
  if (section->data < Buffer->start || section->dataEnd > Buffer->end)
    throw std::runtime_error("section '" + std::string(name) +
                             "' is not in the file");
  return getSlice(size_t(section->data - Buffer->start),
                  section->getFileSize());
}

static const std::map<std::string, ObjectFile::ObjectFileType> &fileExts() {
  static const std::map<std::string, ObjectFile::ObjectFileType> exts = {
      {".s19", ObjectFile::OFT_SRec}, {".s28", ObjectFile::OFT_SRec},
      {".s37", ObjectFile::OFT_SRec}, {".s1", ObjectFile::OFT_SRec},
      {".s2", ObjectFile::OFT_SRec},  {".s3", ObjectFile::OFT_SRec},
      {".srec", ObjectFile::OFT_SRec}, {".SX", ObjectFile::OFT_SRec},
      {".mot", ObjectFile::OFT_SRec}, {".elf", ObjectFile::OFT_ELF},
      {".bin", ObjectFile::OFT_Raw},  {".dat", ObjectFile::OFT_Raw},
  };
  return exts;
}

ObjectFile::ObjectFileType ObjectFile::identifyType(const char *path) {
  if (!path)
    return OFT_Unreadable;
  if (const char *dot = std::strrchr(path, '.')) {
    auto it = fileExts().find(dot);
    if (it != fileExts().end())
      return it->second;
  }

  std::FILE *file = std::fopen(path, "rb");
  if (!file)
    return OFT_Unreadable;
  unsigned char head[5];
  size_t got = std::fread(head, 1, sizeof(head), file);
  std::fclose(file);
  if (got < sizeof(head))
    return OFT_Raw;
  if (head[0] == 'S')
    return OFT_SRec;
  if (head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F')
    return OFT_ELF;
  return OFT_Raw;
}

std::unique_ptr<ObjectFile>
ObjectFile::createELFObjectFile(std::unique_ptr<MemoryBuffer> buffer,
                                const std::string &fileName) {
  return std::make_unique<ELFObjectFile>(std::move(buffer), fileName);
}

std::unique_ptr<ObjectFile>
ObjectFile::createSRECObjectFile(std::unique_ptr<MemoryBuffer> buffer) {
  return std::make_unique<SRECObjectFile>(std::move(buffer));
}

std::unique_ptr<ObjectFile>
ObjectFile::createSymbolMap(std::unique_ptr<MemoryBuffer> buffer,
                            const std::string &) {
  return std::make_unique<SymMapObjectFile>(std::move(buffer));
}

} // namespace vorn
