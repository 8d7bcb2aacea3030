//===- ObjectFile.h - The abstract target image of the readers --*- C++ -*-===//
//
// Every target image the system reads (ELF, Motorola S-records, symbol maps)
// is presented as an ObjectFile over the bytes of the file: its segments are
// what goes into memory, its sections the named ranges of the file, its
// symbols the named addresses. The loaders, the debugging contexts and the
// DWARF reader see images only through this interface, so a new format is a
// new reader and nothing else.
//
// Segments, sections and symbols are owned by the object file and point into
// its buffer (or into data the reader keeps); pointers handed out stay valid
// until the object file is destroyed, and the object file never changes
// after its reader's constructor has run.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_DEBUGGING_OBJECTFILE_H
#define VORN_SUPPORT_DEBUGGING_OBJECTFILE_H

#include "vorn/Compiler.h"
#include "vorn/Support/MemoryBuffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

namespace dwarf {
class DebugInfo;
} // namespace dwarf

/// A range of the image that goes into memory.
class VORN_API Segment {
public:
  /// The segment's contents as the file holds them: first byte and one past
  /// the last. The memory size may exceed what the file holds.
  const unsigned char *data = nullptr;
  const unsigned char *dataEnd = nullptr;

  Segment() = default;
  Segment(const unsigned char *data, const unsigned char *dataEnd)
      : data(data), dataEnd(dataEnd) {}
  virtual ~Segment();

  virtual std::string_view getName() const = 0;
  /// The address at which the contents belong.
  virtual uint64_t getStartAddress() const = 0;
  /// The physical load address.
  virtual uint64_t getPhysStartAddress() const = 0;
  /// The size in memory; bytes past the file contents are zero.
  virtual uint64_t getMemSize() const = 0;
  virtual bool isLoadable() const = 0;

  /// Number of bytes the file holds for the segment.
  size_t getFileSize() const { return size_t(dataEnd - data); }
};

/// A named range of the file.
class VORN_API Section {
public:
  /// The section's bytes in the file; empty for a section that occupies no
  /// file space.
  const unsigned char *data = nullptr;
  const unsigned char *dataEnd = nullptr;

  Section() = default;
  Section(const unsigned char *data, const unsigned char *dataEnd)
      : data(data), dataEnd(dataEnd) {}
  virtual ~Section();

  /// May be null when the image names no sections.
  virtual const char *getName() const = 0;

  size_t getFileSize() const { return size_t(dataEnd - data); }
};

/// A named address of the image.
class VORN_API Symbol {
public:
  virtual ~Symbol();

  virtual const char *getName() const = 0;
  virtual uint64_t getAddress() const = 0;
  virtual uint64_t getSize() const = 0;
  virtual bool isFunc() const = 0;
  virtual bool isData() const = 0;
  virtual bool isLocal() const = 0;
  virtual bool isGlobal() const = 0;
  virtual bool isWeak() const = 0;
  /// The source file of a local symbol; null for the others.
  virtual const char *getFileName() const = 0;
};

class VORN_API ObjectFile {
public:
  enum ObjectFileType : uint32_t {
    OFT_SRec = 0,
    OFT_ELF = 1,
    OFT_Raw = 2,
    OFT_SymMap = 3,
    /// Only from identifyType: the file could not be opened.
    OFT_Unreadable = 4,
  };

  /// Byte-order codes of getEndianess.
  enum : uint32_t {
    EndianUnknown = 0,
    EndianBig = 1,
    EndianLittle = 2,
  };

  virtual ~ObjectFile();

  ObjectFile(const ObjectFile &) = delete;
  ObjectFile &operator=(const ObjectFile &) = delete;

  ObjectFileType getType() const { return Type; }
  /// The whole file.
  const MemoryBuffer &getBuffer() const { return *Buffer; }

  /// A view of [offset, offset + length) of the file; throws as
  /// MemoryBuffer::getSlice.
  virtual MemoryBuffer getSlice(size_t offset, size_t length) const;
  /// A view of the named section's bytes. Throws std::runtime_error when the
  /// image has no such section or the section lies outside the buffer.
  virtual MemoryBuffer getSectionSlice(std::string_view name) const;

  /// The symbols that cover \p address (at most one for ELF images).
  virtual std::vector<const Symbol *>
  getSymbolsForAddress(uint64_t address) const = 0;
  /// Index of the global symbol \p name.
  virtual std::optional<size_t> getSymbolId(std::string_view name) const = 0;
  /// Index of the symbol \p name local to the source file \p fileName.
  virtual std::optional<size_t>
  getLocalSymbolId(std::string_view fileName, std::string_view name) const = 0;
  virtual size_t getNumSymbols() const = 0;
  /// Null in readers without symbols.
  virtual const Symbol *getSymbol(size_t index) const = 0;
  virtual size_t getNumSegments() const = 0;
  /// Throws std::out_of_range past the last segment.
  virtual const Segment *getSegment(size_t index) const = 0;
  virtual size_t getNumSections() const = 0;
  /// Throws std::out_of_range past the last section.
  virtual const Section *getSection(size_t index) const = 0;
  /// Null when there is no section of that name.
  virtual const Section *getSectionByName(std::string_view name) const = 0;
  virtual std::optional<uint64_t> getStartAddress() const = 0;
  /// Address width in bytes: 4 or 8.
  virtual unsigned getBytesInAddress() const = 0;
  /// EndianUnknown, EndianBig or EndianLittle.
  virtual uint32_t getEndianess() const = 0;
  virtual uint32_t getArch() const = 0;
  /// One line naming the machine, the address width and the byte order.
  virtual std::string getTargetString() const = 0;
  /// The image's DWARF information, null when it has none.
  virtual dwarf::DebugInfo *getDebugInfo() = 0;

  /// The kind of the file at \p path: by its extension when it has a known
  /// one, else by its first bytes; OFT_Unreadable when it cannot be opened.
  static ObjectFileType identifyType(const char *path);

  /// Reads an ELF image; \p fileName names local symbols that no file symbol
  /// precedes. Throws std::runtime_error for a file that is not a readable
  /// 32-bit ELF image.
  static std::unique_ptr<ObjectFile>
  createELFObjectFile(std::unique_ptr<MemoryBuffer> buffer,
                      const std::string &fileName);
  /// Reads an S-record image; malformed records are reported on standard
  /// error and skipped, never thrown.
  static std::unique_ptr<ObjectFile>
  createSRECObjectFile(std::unique_ptr<MemoryBuffer> buffer);
  /// A symbol-map object file; \p fileName is not used.
  static std::unique_ptr<ObjectFile>
  createSymbolMap(std::unique_ptr<MemoryBuffer> buffer,
                  const std::string &fileName);

protected:
  /// Takes over \p buffer; a null buffer stands for an empty file.
  ObjectFile(ObjectFileType type, std::unique_ptr<MemoryBuffer> buffer);

  ObjectFileType Type;
  std::unique_ptr<MemoryBuffer> Buffer;
};

} // namespace vorn

#endif
