//===- ElfTestImage.h - Small 32-bit ELF images made in the tests -*- C++ -*-===//
//
// The cross-compiled guests show that real images read right; the corner
// cases (no string table, repeated names, symbols at one address, tables
// that point outside the file) need images nobody's linker writes. This
// builder lays one out from segments, sections and symbols in either byte
// order: ELF header, program headers, segment bytes, section bytes, then the
// section header table. A symbol table, ".strtab" and ".shstrtab" are added
// after the given sections.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_SUPPORT_ELFTESTIMAGE_H
#define VORN_TESTS_SUPPORT_ELFTESTIMAGE_H

#include "vorn/Support/MemoryBuffer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace test {

/// Offsets of the ELF header fields the tests patch.
enum ElfHeaderField : size_t {
  EH_Entry = 24,
  EH_PhOff = 28,
  EH_ShOff = 32,
  EH_PhEntSize = 42,
  EH_PhNum = 44,
  EH_ShEntSize = 46,
  EH_ShNum = 48,
  EH_ShStrNdx = 50,
};

inline void put16(std::string &image, size_t offset, uint16_t value,
                  bool big) {
  for (int i = 0; i < 2; ++i)
    image[offset + i] = char(value >> (big ? 8 * (1 - i) : 8 * i));
}

inline void put32(std::string &image, size_t offset, uint32_t value,
                  bool big) {
  for (int i = 0; i < 4; ++i)
    image[offset + i] = char(value >> (big ? 8 * (3 - i) : 8 * i));
}

inline uint32_t get32(const std::string &image, size_t offset, bool big) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    uint32_t byte = uint8_t(image[offset + i]);
    value |= byte << (big ? 8 * (3 - i) : 8 * i);
  }
  return value;
}

inline uint16_t get16(const std::string &image, size_t offset, bool big) {
  uint16_t low = uint8_t(image[offset + (big ? 1 : 0)]);
  uint16_t high = uint8_t(image[offset + (big ? 0 : 1)]);
  return uint16_t(high << 8 | low);
}

/// A copy of \p bytes as an owning buffer.
inline std::unique_ptr<MemoryBuffer> bufferOf(const std::string &bytes) {
  return std::make_unique<DataMemoryBuffer>(
      reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
}

struct ElfTestImage {
  struct Segment {
    uint32_t Type; // 1 PT_LOAD, 4 PT_NOTE, ...
    uint32_t VAddr;
    uint32_t PAddr;
    std::string Bytes;
    uint32_t MemSize;
  };
  struct Section {
    std::string Name;
    uint32_t Type; // 1 PROGBITS, 8 NOBITS, ...
    std::string Bytes;
    uint32_t Addr = 0;
    /// For NOBITS sections: the size in memory.
    uint32_t NoBitsSize = 0;
  };
  struct Sym {
    std::string Name; // a FILE symbol with an empty name gets st_name 0
    uint32_t Value;
    uint32_t Size;
    unsigned Type;    // 1 OBJECT, 2 FUNC, 4 FILE
    unsigned Binding; // 0 LOCAL, 1 GLOBAL, 2 WEAK
  };

  bool BigEndian = true;
  unsigned char Class = 1;
  uint16_t Machine = 2;
  uint32_t Entry = 0;
  std::vector<Segment> Segments;
  std::vector<Section> Sections;
  std::vector<Sym> Symbols;
  bool WithSymtab = true;
  bool WithStrtab = true;

  /// Index of the symbol table section in the built image (0 when none).
  unsigned SymtabIndex = 0;
  unsigned StrtabIndex = 0;

  std::string build() {
    std::string image(52, '\0');
    image[0] = 0x7f;
    image[1] = 'E';
    image[2] = 'L';
    image[3] = 'F';
    image[4] = char(Class);
    image[5] = BigEndian ? 2 : 1;
    image[6] = 1;
    put16(image, 16, 2, BigEndian); // ET_EXEC
    put16(image, 18, Machine, BigEndian);
    put32(image, 20, 1, BigEndian);
    put32(image, EH_Entry, Entry, BigEndian);
    put16(image, 40, 52, BigEndian);

    // Program headers, then the segment bytes.
    size_t phoff = image.size();
    image.resize(phoff + 32 * Segments.size());
    for (size_t i = 0; i < Segments.size(); ++i) {
      align(image);
      const Segment &s = Segments[i];
      size_t offset = s.Bytes.empty() ? 0 : image.size();
      image += s.Bytes;
      size_t p = phoff + 32 * i;
      put32(image, p, s.Type, BigEndian);
      put32(image, p + 4, uint32_t(offset), BigEndian);
      put32(image, p + 8, s.VAddr, BigEndian);
      put32(image, p + 12, s.PAddr, BigEndian);
      put32(image, p + 16, uint32_t(s.Bytes.size()), BigEndian);
      put32(image, p + 20, s.MemSize, BigEndian);
      put32(image, p + 24, 5, BigEndian);
      put32(image, p + 28, 4, BigEndian);
    }

    // Sections: the null one, the given ones, the symbol and string tables.
    std::vector<Section> all;
    all.push_back({"", 0, ""});
    all.insert(all.end(), Sections.begin(), Sections.end());
    std::string strtab(1, '\0');
    std::string symtab(16, '\0');
    for (const Sym &sym : Symbols) {
      std::string entry(16, '\0');
      uint32_t name = 0;
      if (!sym.Name.empty()) {
        name = uint32_t(strtab.size());
        strtab += sym.Name;
        strtab += '\0';
      }
      put32(entry, 0, name, BigEndian);
      put32(entry, 4, sym.Value, BigEndian);
      put32(entry, 8, sym.Size, BigEndian);
      entry[12] = char(sym.Binding << 4 | sym.Type);
      put16(entry, 14, sym.Type == 4 ? 0xfff1 : 1, BigEndian);
      symtab += entry;
    }
    SymtabIndex = StrtabIndex = 0;
    if (WithSymtab) {
      SymtabIndex = unsigned(all.size());
      all.push_back({".symtab", 2, symtab});
    }
    if (WithStrtab) {
      StrtabIndex = unsigned(all.size());
      all.push_back({".strtab", 3, strtab});
    }
    unsigned shstrndx = unsigned(all.size());
    all.push_back({".shstrtab", 3, ""});
    std::string shstrtab(1, '\0');
    std::vector<uint32_t> nameOffsets;
    for (const Section &s : all) {
      if (s.Name.empty()) {
        nameOffsets.push_back(0);
        continue;
      }
      nameOffsets.push_back(uint32_t(shstrtab.size()));
      shstrtab += s.Name;
      shstrtab += '\0';
    }
    all.back().Bytes = shstrtab;

    std::vector<size_t> offsets;
    for (const Section &s : all) {
      align(image);
      offsets.push_back(image.size());
      if (s.Type != 8)
        image += s.Bytes;
    }
    align(image);
    size_t shoff = image.size();
    image.resize(shoff + 40 * all.size());
    for (size_t i = 0; i < all.size(); ++i) {
      const Section &s = all[i];
      size_t p = shoff + 40 * i;
      uint32_t size = s.Type == 8 ? s.NoBitsSize : uint32_t(s.Bytes.size());
      put32(image, p, nameOffsets[i], BigEndian);
      put32(image, p + 4, s.Type, BigEndian);
      put32(image, p + 12, s.Addr, BigEndian);
      put32(image, p + 16, i == 0 ? 0 : uint32_t(offsets[i]), BigEndian);
      put32(image, p + 20, size, BigEndian);
      if (s.Type == 2) {
        put32(image, p + 24, StrtabIndex, BigEndian);
        put32(image, p + 36, 16, BigEndian);
      }
    }

    put32(image, EH_PhOff, Segments.empty() ? 0 : uint32_t(phoff), BigEndian);
    put32(image, EH_ShOff, uint32_t(shoff), BigEndian);
    put16(image, EH_PhEntSize, 32, BigEndian);
    put16(image, EH_PhNum, uint16_t(Segments.size()), BigEndian);
    put16(image, EH_ShEntSize, 40, BigEndian);
    put16(image, EH_ShNum, uint16_t(all.size()), BigEndian);
    put16(image, EH_ShStrNdx, uint16_t(shstrndx), BigEndian);
    return image;
  }

  /// Offset of section header \p index in an image built by build().
  static size_t sectionHeader(const std::string &image, unsigned index,
                              bool big) {
    return get32(image, EH_ShOff, big) + 40 * size_t(index);
  }

private:
  static void align(std::string &image) {
    while (image.size() % 4)
      image += '\0';
  }
};

} // namespace test
} // namespace vorn

#endif
