//===- ElfReader.h - 32-bit ELF images as object files ----------*- C++ -*-===//
//
// ELFObjectFile reads a 32-bit ELF image of either byte order: its program
// headers become segments (all of them, whatever their type), its section
// headers sections, and the function and data symbols of its symbol tables
// symbols that can be found by name, by source file and name, and by
// address.
//
// The headers are decoded into host-order copies kept with each segment,
// section and symbol; the file's bytes are never changed, so any buffer will
// do, a read-only mapping included. Every offset, count, entry size and
// string the headers name is checked against the file before it is read: a
// truncated or garbage file is rejected with std::runtime_error.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_DEBUGGING_ELFREADER_H
#define VORN_SUPPORT_DEBUGGING_ELFREADER_H

#include "vorn/Compiler.h"
#include "vorn/Support/Debugging/ObjectFile.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

/// The ELF header fields the reader uses, in host order.
struct ELFHeader {
  unsigned char e_ident[16];
  uint16_t e_type;
  uint16_t e_machine;
  uint32_t e_version;
  uint32_t e_entry;
  uint32_t e_phoff;
  uint32_t e_shoff;
  uint32_t e_flags;
  uint16_t e_ehsize;
  uint16_t e_phentsize;
  uint16_t e_phnum;
  uint16_t e_shentsize;
  uint16_t e_shnum;
  uint16_t e_shstrndx;
};

/// One program header, in host order.
struct ELFProgramHeader {
  uint32_t p_type;
  uint32_t p_offset;
  uint32_t p_vaddr;
  uint32_t p_paddr;
  uint32_t p_filesz;
  uint32_t p_memsz;
  uint32_t p_flags;
  uint32_t p_align;
};

/// One section header, in host order.
struct ELFSectionHeader {
  uint32_t sh_name;
  uint32_t sh_type;
  uint32_t sh_flags;
  uint32_t sh_addr;
  uint32_t sh_offset;
  uint32_t sh_size;
  uint32_t sh_link;
  uint32_t sh_info;
  uint32_t sh_addralign;
  uint32_t sh_entsize;
};

/// One symbol-table entry, in host order.
struct ELFSymbolEntry {
  uint32_t st_name;
  uint32_t st_value;
  uint32_t st_size;
  unsigned char st_info;
  unsigned char st_other;
  uint16_t st_shndx;
};

class VORN_API ELFSegment : public Segment {
public:
  ELFSegment(const unsigned char *data, const unsigned char *dataEnd,
             const ELFProgramHeader &header)
      : Segment(data, dataEnd), Header(header) {}
  ~ELFSegment() override;

  std::string_view getName() const override { return {}; }
  uint64_t getStartAddress() const override { return Header.p_vaddr; }
  uint64_t getPhysStartAddress() const override { return Header.p_paddr; }
  uint64_t getMemSize() const override { return Header.p_memsz; }
  /// True for PT_LOAD.
  bool isLoadable() const override { return Header.p_type == 1; }

  const ELFProgramHeader &getHeader() const { return Header; }

private:
  ELFProgramHeader Header;
};

class VORN_API ELFSection : public Section {
public:
  ELFSection(const unsigned char *data, const unsigned char *dataEnd,
             const ELFSectionHeader &header, const char *name)
      : Section(data, dataEnd), Header(header), Name(name) {}
  ~ELFSection() override;

  const char *getName() const override { return Name; }

  const ELFSectionHeader &getHeader() const { return Header; }

private:
  ELFSectionHeader Header;
  const char *Name;
};

class VORN_API ELFSymbol : public Symbol {
public:
  ELFSymbol(const ELFSymbolEntry &entry, const char *name,
            const char *fileName)
      : Entry(entry), Name(name), FileName(fileName) {}
  ~ELFSymbol() override;

  const char *getName() const override { return Name; }
  uint64_t getAddress() const override { return Entry.st_value; }
  uint64_t getSize() const override { return Entry.st_size; }
  bool isFunc() const override { return (Entry.st_info & 0xF) == 2; }
  bool isData() const override { return (Entry.st_info & 0xF) == 1; }
  bool isLocal() const override { return (Entry.st_info >> 4) == 0; }
  bool isGlobal() const override { return (Entry.st_info >> 4) == 1; }
  bool isWeak() const override { return (Entry.st_info >> 4) == 2; }
  const char *getFileName() const override { return FileName; }

  const ELFSymbolEntry &getEntry() const { return Entry; }

private:
  ELFSymbolEntry Entry;
  const char *Name;
  const char *FileName;
};

class VORN_API ELFObjectFile : public ObjectFile {
public:
  /// Reads the whole image. Throws std::runtime_error "file lacks
  /// ELFHeader", "Invalid ELF magic", "64 bit elfs not supported yet", or a
  /// message naming the table that does not fit in the file.
  ELFObjectFile(std::unique_ptr<MemoryBuffer> buffer,
                const std::string &fileName);
  ~ELFObjectFile() override;

  std::vector<const Symbol *>
  getSymbolsForAddress(uint64_t address) const override;
  std::optional<size_t> getSymbolId(std::string_view name) const override;
  std::optional<size_t> getLocalSymbolId(std::string_view fileName,
                                         std::string_view name) const override;
  size_t getNumSymbols() const override { return Symbols.size(); }
  const Symbol *getSymbol(size_t index) const override;
  size_t getNumSegments() const override { return Segments.size(); }
  const Segment *getSegment(size_t index) const override;
  size_t getNumSections() const override { return Sections.size(); }
  const Section *getSection(size_t index) const override;
  const Section *getSectionByName(std::string_view name) const override;
  std::optional<uint64_t> getStartAddress() const override {
    return StartAddress;
  }
  unsigned getBytesInAddress() const override { return Is32Bit ? 4 : 8; }
  uint32_t getEndianess() const override { return ByteOrder; }
  /// The header's machine number (e_machine).
  uint32_t getArch() const override { return Header.e_machine; }
  /// "<machine> 32-bit big-endian" and the like. Throws std::out_of_range
  /// "map::at:  key not found" for a machine number without a name.
  std::string getTargetString() const override;
  /// The image's DWARF information, read on the first call when the image
  /// has a ".debug_info" section and kept until the object file is
  /// destroyed; null (asked again next time) without one. Throws what
  /// reading malformed DWARF throws, keeping nothing. The first call warns
  /// about DWARF versions that the reader does not read.
  dwarf::DebugInfo *getDebugInfo() override;

  bool hasNamedSection(std::string_view name) const;
  const ELFSection *getNamedSection(std::string_view name) const;
  bool hasDwarf() const { return hasNamedSection(".debug_info"); }

  const ELFHeader &getHeader() const { return Header; }
  const std::string &getFileName() const { return FileName; }

private:
  void buildSymbolMap();

  std::map<std::string, size_t, std::less<>> SectionIndex;
  std::map<std::string, size_t, std::less<>> GlobalSymbols;
  std::map<std::string, size_t, std::less<>> WeakSymbols;
  std::map<std::pair<std::string, std::string>, size_t> LocalSymbols;
  std::vector<ELFSymbol> Symbols;
  std::vector<ELFSection> Sections;
  std::vector<ELFSegment> Segments;
  std::map<uint64_t, size_t> SymbolByAddress;
  uint64_t StartAddress = 0;
  uint32_t ByteOrder = EndianUnknown;
  bool Is32Bit = false;
  ELFHeader Header{};
  std::string FileName;
  std::unique_ptr<dwarf::DebugInfo> Dwarf;
  bool DwarfVersionsChecked = false;
};

/// The short name of ELF machine number \p machine, or null when the System
/// V ABI assigns none.
VORN_API const char *getElfMachineName(unsigned machine);

/// What the first bytes of an ELF file say of the code it holds. They lie
/// at the same offsets in both classes, so an image the reader does not
/// read (a 64-bit one) can still be named.
struct ElfIdentity {
  unsigned Machine = 0;     ///< e_machine
  unsigned char Class = 0;  ///< EI_CLASS: 1 32-bit, 2 64-bit
  unsigned char Data = 0;   ///< EI_DATA: 1 little-endian, 2 big-endian

  /// "<machine> 32-bit big-endian" and the like. Throws std::out_of_range
  /// "map::at:  key not found" for a machine number without a name.
  VORN_API std::string targetString() const;
};

/// The identity of the ELF file whose first \p size bytes are \p bytes, or
/// nothing when they do not start with the ELF magic and a machine number.
VORN_API std::optional<ElfIdentity> readElfIdentity(const unsigned char *bytes,
                                                    size_t size);

} // namespace vorn

#endif
