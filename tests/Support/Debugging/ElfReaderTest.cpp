//===- ElfReaderTest.cpp - 32-bit ELF images as object files --------------===//

#include "../ContainerTestSupport.h"
#include "../TempDir.h"
#include "ElfTestImage.h"

#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/Debugging/ElfReader.h"
#include "vorn/Support/MemoryBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::test;

namespace {

// The name stands for the image's path: the reader puts it into its warnings and gives it to local
// symbols that have no file symbol of their own.
std::unique_ptr<ELFObjectFile> readImage(const std::string &bytes,
                                         const std::string &name = "img.elf") {
  return std::make_unique<ELFObjectFile>(bufferOf(bytes), name);
}

/// The message of the std::runtime_error that reading \p bytes throws;
/// empty when it reads.
std::string rejection(const std::string &bytes) {
  try {
    // The object is dropped at once; just the outcome of reading counts. An exception of another
    // type is not caught and fails the calling test.
    readImage(bytes);
  } catch (const std::runtime_error &error) {
    return error.what();
  }
  return "";
}

//===----------------------------------------------------------------------===//
// The cross-compiled guests against readelf and nm
//===----------------------------------------------------------------------===//

uint64_t hex(const std::string &text) { return std::stoull(text, nullptr, 16); }

/// readelf prints symbol sizes in decimal, large ones in hexadecimal.
uint64_t number(const std::string &text) {
  // Searching backwards from position 0 can match at the very start and nowhere else, so this is a
  // prefix test: "0x20000" is read as hexadecimal, "16" as decimal.
  return text.rfind("0x", 0) == 0 ? hex(text) : std::stoull(text);
}

// Splits at runs of white space, so column padding yields no empty words and a blank line yields
// an empty vector, which the readelf parser takes as the end of a table.
std::vector<std::string> words(const std::string &line) {
  std::istringstream in(line);
  std::vector<std::string> result;
  for (std::string word; in >> word;)
    result.push_back(word);
  return result;
}

struct DumpSegment {
  std::string Type;
  uint64_t Offset, VAddr, PAddr, FileSize, MemSize;
};
// Size is what readelf prints, which for a NOBITS section is its size in memory, not bytes in the
// file.
struct DumpSection {
  std::string Name, Type;
  uint64_t Offset, Size;
};
// File is filled for local symbols and left empty for the others.
struct DumpSymbol {
  std::string Name, Type, Bind, File;
  uint64_t Value, Size;
};

/// What readelf -h -l -S -s -W shows of an image.
struct ReadelfDump {
  uint64_t Entry = 0;
  std::string Machine;
  std::vector<DumpSegment> Segments;
  std::vector<DumpSection> Sections;
  std::vector<DumpSymbol> Symbols;

  // Reads the text line by line, with part remembering which table the current line belongs to. A
  // heading switches the table, and a row is taken when it has the shape expected in that table.
  // Column titles and notes lack that shape and fall through.
  ReadelfDump(const std::string &text, const std::string &imagePath) {
    std::istringstream in(text);
    enum { None, Programs, Sections_, Symbols_ } part = None;
    // The file that owns the next local symbol. It starts as the image path, the owner of locals
    // that come before any file symbol, which is the rule the reader is checked against.
    std::string file = imagePath;
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> w = words(line);
      if (line.find("Entry point address:") != std::string::npos)
        Entry = hex(w.back());
      if (line.find("Machine:") != std::string::npos)
        Machine = line.substr(line.find(':') + 1);
      if (line.rfind("Program Headers:", 0) == 0) {
        part = Programs;
        continue;
      }
      if (line.rfind("Section Headers:", 0) == 0) {
        part = Sections_;
        continue;
      }
      if (line.rfind("Symbol table", 0) == 0) {
        part = Symbols_;
        continue;
      }
      if (w.empty() || line.rfind("Key to", 0) == 0 ||
          line.find("Section to Segment") != std::string::npos) {
        // A blank line ends the program and section header tables. The symbol table state stays on
        // until the next heading.
        if (part != Symbols_)
          part = None;
        continue;
      }
      // The second column of a real row is the file offset, written with 0x, which the title row
      // lacks. The columns taken are type, offset, virtual address, physical address, file size
      // and memory size.
      if (part == Programs && w.size() >= 6 && w[1].rfind("0x", 0) == 0) {
        Segments.push_back({w[0], hex(w[1]), hex(w[2]), hex(w[3]), hex(w[4]),
                            hex(w[5])});
      } else if (part == Sections_ && line.find('[') != std::string::npos &&
                 line.find("[Nr]") == std::string::npos) {
        // The text up to the bracket is cut off because "[ 1]" splits into two words and "[10]" is
        // one; after the cut the columns have the same positions in both.
        std::vector<std::string> rest = words(line.substr(line.find(']') + 1));
        if (rest.size() < 5)
          continue;
        // The null section has no name column.
        if (Sections.empty())
          rest.insert(rest.begin(), "");
        // The words are name, type, address, offset and size; the address at index 2 is left out.
        // The empty name inserted for the null section shifts its words to the same positions.
        Sections.push_back({rest[0], rest[1], hex(rest[3]), hex(rest[4])});
      } else if (part == Symbols_ && w.size() >= 7 && w[0].back() == ':') {
        // A row is number, value, size, type, binding, visibility, section index and name. A
        // symbol without a name has seven words, so the name is read just when an eighth exists.
        std::string name = w.size() >= 8 ? w[7] : "";
        if (w[3] == "FILE") {
          // A file symbol is not stored; it changes the owner of the locals after it. One with an
          // empty name gives them back to the image path.
          file = name.empty() ? imagePath : name;
          continue;
        }
        // Functions and data objects are what the reader keeps, so symbols of other types are left
        // out to make the counts and indices line up.
        if ((w[3] == "FUNC" || w[3] == "OBJECT") &&
            (w[4] == "LOCAL" || w[4] == "GLOBAL" || w[4] == "WEAK"))
          Symbols.push_back({name, w[3], w[4], w[4] == "LOCAL" ? file : "",
                             hex(w[1]), number(w[2])});
      }
    }
  }
};

// Letter is nm's symbol class: upper case T, D, B and R for globals, lower case for locals, W and
// V for weak symbols.
struct NmSymbol {
  uint64_t Address, Size;
  char Letter;
  std::string Name;
};

std::vector<NmSymbol> readNm(const std::string &text) {
  std::vector<NmSymbol> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> w = words(line);
    if (w.size() == 4) // only symbols with a size
      result.push_back({hex(w[0]), hex(w[1]), w[2][0], w[3]});
  }
  return result;
}

struct Guest {
  const char *Label;
  const char *Image;
  const char *Target;
};

// An image is listed when the build defines its macro. With neither defined the result is empty,
// and the tests that loop over it skip instead of passing with nothing checked.
std::vector<Guest> guests() {
  std::vector<Guest> result;
#ifdef VORN_SPARC_IMAGE
  result.push_back({"sparc", VORN_SPARC_IMAGE, "SPARC 32-bit big-endian"});
#endif
#ifdef VORN_PPC_IMAGE
  result.push_back({"powerpc", VORN_PPC_IMAGE, "PowerPC 32-bit big-endian"});
#endif
  return result;
}

// Replaces the last four characters, so "image.elf" with ".nm.txt" gives "image.nm.txt". A path
// shorter than four characters would make the length wrap around.
std::string dumpPath(const std::string &image, const char *suffix) {
  return image.substr(0, image.size() - 4) + suffix;
}

TEST(ElfReaderGuests, SegmentsSectionsAndEntryMatchReadelf) {
  if (guests().empty())
    GTEST_SKIP() << "cross compilers not found";
  for (const Guest &guest : guests()) {
    SCOPED_TRACE(guest.Label);
    ReadelfDump dump(readWhole(dumpPath(guest.Image, ".readelf.txt")),
                     guest.Image);
    ASSERT_FALSE(dump.Segments.empty());
    ASSERT_FALSE(dump.Sections.empty());

    ELFObjectFile image(MemoryBuffer::mapFile(guest.Image), guest.Image);
    // Start of the mapped bytes. Comparing data pointers with this plus the file offset checks
    // that segments and sections are views into the buffer, not copies.
    const unsigned char *file = image.getBuffer().start;

    EXPECT_EQ(image.getTargetString(), guest.Target);
    EXPECT_EQ(image.getEndianess(), ObjectFile::EndianBig);
    EXPECT_EQ(image.getBytesInAddress(), 4u);
    EXPECT_EQ(image.getType(), ObjectFile::OFT_ELF);
    ASSERT_TRUE(image.getStartAddress().has_value());
    EXPECT_EQ(*image.getStartAddress(), dump.Entry);
    EXPECT_TRUE(image.hasDwarf());

    // Every program header is a segment, NOTE and GNU_STACK included.
    ASSERT_EQ(image.getNumSegments(), dump.Segments.size());
    // These show that the images do contain such headers; without them the loop could pass while
    // no unloadable segment was ever compared.
    bool sawNote = false, sawStack = false;
    for (size_t i = 0; i < dump.Segments.size(); ++i) {
      const DumpSegment &want = dump.Segments[i];
      const Segment *got = image.getSegment(i);
      SCOPED_TRACE(want.Type + " segment " + std::to_string(i));
      sawNote |= want.Type == "NOTE";
      sawStack |= want.Type == "GNU_STACK";
      EXPECT_EQ(got->isLoadable(), want.Type == "LOAD");
      EXPECT_EQ(got->getStartAddress(), want.VAddr);
      EXPECT_EQ(got->getPhysStartAddress(), want.PAddr);
      EXPECT_EQ(got->getMemSize(), want.MemSize);
      EXPECT_EQ(got->getFileSize(), want.FileSize);
      EXPECT_EQ(got->getName(), "");
      // A segment with no bytes in the file has nothing to point at, so its data pointer is not
      // checked.
      if (want.FileSize) {
        EXPECT_EQ(got->data, file + want.Offset);
      }
    }
    EXPECT_TRUE(sawNote);
    EXPECT_TRUE(sawStack);

    ASSERT_EQ(image.getNumSections(), dump.Sections.size());
    for (size_t i = 0; i < dump.Sections.size(); ++i) {
      const DumpSection &want = dump.Sections[i];
      const Section *got = image.getSection(i);
      SCOPED_TRACE("section " + want.Name);
      ASSERT_NE(got->getName(), nullptr);
      EXPECT_EQ(std::string(got->getName()), want.Name);
      // Pointer equality with the section at this index also requires that no earlier section has
      // the same name.
      EXPECT_EQ(image.getSectionByName(want.Name), got);
      // readelf gives such a section its memory size, but it occupies no bytes in the file, so the
      // reader has to report zero.
      if (want.Type == "NOBITS") {
        EXPECT_EQ(got->getFileSize(), 0u);
      } else {
        EXPECT_EQ(got->data, file + want.Offset);
        EXPECT_EQ(got->getFileSize(), want.Size);
      }
    }
    // The DWARF reader takes its sections through the slices.
    MemoryBuffer info = image.getSectionSlice(".debug_info");
    // The slice has to begin at the section's own bytes, so no copy is made on the way to the
    // DWARF reader.
    EXPECT_EQ(info.start, image.getSectionByName(".debug_info")->data);
    EXPECT_EQ(image.getSectionByName(".no-such-section"), nullptr);
  }
}

TEST(ElfReaderGuests, SymbolsMatchReadelfAndNm) {
  if (guests().empty())
    GTEST_SKIP() << "cross compilers not found";
  for (const Guest &guest : guests()) {
    SCOPED_TRACE(guest.Label);
    ReadelfDump dump(readWhole(dumpPath(guest.Image, ".readelf.txt")),
                     guest.Image);
    std::vector<NmSymbol> nm = readNm(readWhole(dumpPath(guest.Image, ".nm.txt")));
    ASSERT_FALSE(nm.empty());

    ELFObjectFile image(MemoryBuffer::mapFile(guest.Image), guest.Image);

    // The function and data symbols, in file order, with their files.
    ASSERT_EQ(image.getNumSymbols(), dump.Symbols.size());
    // Comparing by index checks the order as well as the contents.
    for (size_t i = 0; i < dump.Symbols.size(); ++i) {
      const DumpSymbol &want = dump.Symbols[i];
      const Symbol *got = image.getSymbol(i);
      SCOPED_TRACE("symbol " + want.Name);
      EXPECT_EQ(std::string(got->getName()), want.Name);
      EXPECT_EQ(got->getAddress(), want.Value);
      EXPECT_EQ(got->getSize(), want.Size);
      EXPECT_EQ(got->isFunc(), want.Type == "FUNC");
      EXPECT_EQ(got->isData(), want.Type == "OBJECT");
      EXPECT_EQ(got->isLocal(), want.Bind == "LOCAL");
      EXPECT_EQ(got->isGlobal(), want.Bind == "GLOBAL");
      EXPECT_EQ(got->isWeak(), want.Bind == "WEAK");
      if (want.Bind == "LOCAL") {
        ASSERT_NE(got->getFileName(), nullptr);
        EXPECT_EQ(std::string(got->getFileName()), want.File);
      } else {
        EXPECT_EQ(got->getFileName(), nullptr);
      }
    }

    // nm's view by name: globals through the global index, locals through
    // the file-local one, weak symbols in neither.
    for (const NmSymbol &sym : nm) {
      SCOPED_TRACE(std::string("nm ") + sym.Letter + " " + sym.Name);
      // Global names are looked up directly, as one entry is expected for each.
      if (std::strchr("TDBR", sym.Letter)) {
        std::optional<size_t> id = image.getSymbolId(sym.Name);
        ASSERT_TRUE(id.has_value());
        EXPECT_EQ(image.getSymbol(*id)->getAddress(), sym.Address);
        EXPECT_EQ(image.getSymbol(*id)->getSize(), sym.Size);
      } else if (std::strchr("tdbr", sym.Letter)) {
        bool found = false;
        // A local name may occur in several files, so the search goes by name and address
        // together. The file name of the match is then used to ask the local index, which has to
        // lead back to the same position.
        for (size_t i = 0; i < image.getNumSymbols(); ++i) {
          const Symbol *s = image.getSymbol(i);
          if (sym.Name != s->getName() || s->getAddress() != sym.Address)
            continue;
          found = true;
          EXPECT_TRUE(s->isLocal());
          EXPECT_EQ(s->getSize(), sym.Size);
          std::optional<size_t> id =
              image.getLocalSymbolId(s->getFileName(), sym.Name);
          ASSERT_TRUE(id.has_value());
          EXPECT_EQ(*id, i);
        }
        // Without this a local symbol that the reader had dropped would go unnoticed.
        EXPECT_TRUE(found);
      } else if (sym.Letter == 'W' || sym.Letter == 'V') {
        // Weak symbols stay in the symbol list, as compared above, but cannot be found by name
        // through the global index.
        EXPECT_FALSE(image.getSymbolId(sym.Name).has_value());
      }
    }

    // Lookup by address finds the function that covers it.
    std::optional<size_t> start = image.getSymbolId("_start");
    ASSERT_TRUE(start.has_value());
    const Symbol *entry = image.getSymbol(*start);
    // Four bytes past the start is inside the function, so this tests the range and not just an
    // exact start.
    std::vector<const Symbol *> found =
        image.getSymbolsForAddress(entry->getAddress() + 4);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], entry);
  }
}

TEST(ElfReaderGuests, SparcLocalsOfTwoFilesAreToldApart) {
#ifndef VORN_SPARC_IMAGE
  GTEST_SKIP() << "SPARC cross compiler not found";
#else
  ELFObjectFile image(MemoryBuffer::mapFile(VORN_SPARC_IMAGE),
                      VORN_SPARC_IMAGE);
  std::optional<size_t> mainHelper =
      image.getLocalSymbolId("image_main.c", "helper");
  std::optional<size_t> utilHelper =
      image.getLocalSymbolId("image_util.c", "helper");
  ASSERT_TRUE(mainHelper && utilHelper);
  EXPECT_NE(*mainHelper, *utilHelper);
  // Both functions named "helper" are local, so the global index must not offer either of them.
  EXPECT_FALSE(image.getSymbolId("helper").has_value());
  // The linker's symbols after the empty file symbol belong to the image.
  EXPECT_TRUE(image.getLocalSymbolId(VORN_SPARC_IMAGE, "_GLOBAL_OFFSET_TABLE_")
                  .has_value());
#endif
}

TEST(ElfReaderGuests, ReadingLeavesTheFileBytesAlone) {
  if (guests().empty())
    GTEST_SKIP() << "cross compilers not found";
  for (const Guest &guest : guests()) {
    SCOPED_TRACE(guest.Label);
    // A separate reading of the file, to compare with the mapped bytes once the image has been
    // read. Swapping header fields to the host's byte order in place would show as a difference.
    std::string bytes = readWhole(guest.Image);
    auto buffer = MemoryBuffer::mapFile(guest.Image, true);
    // Taken before the move below empties the owning pointer. It can be used as long as the image
    // keeps the buffer alive.
    const MemoryBuffer *view = buffer.get();
    ELFObjectFile image(std::move(buffer), guest.Image);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(view->start),
                          view->size()),
              bytes);
  }
}

//===----------------------------------------------------------------------===//
// Built images: the corner cases
//===----------------------------------------------------------------------===//

ElfTestImage sampleImage(bool big) {
  ElfTestImage elf;
  elf.BigEndian = big;
  elf.Entry = 0x1000;
  // The fields are type, virtual address, physical address, file bytes and memory size. The first
  // segment has 0x100 bytes in the file and 0x180 in memory at differing addresses, so mixing up
  // two fields shows. The second has no file bytes and the third is not loadable.
  elf.Segments = {{1, 0x1000, 0x8000, std::string(0x100, 'x'), 0x180},
                  {1, 0x4000, 0x4000, "", 0x40},
                  {0x6474e551, 0, 0, "", 0}};
  // Section type 8 is NOBITS: .bss has a size of 0x40 but no bytes.
  elf.Sections = {{".text", 1, std::string(0x20, 't'), 0x1000},
                  {".bss", 8, "", 0x4000, 0x40}};
  // The addresses are chosen for the lookup tests: tick covers 0x1000 to 0x1010, and spin starts
  // exactly where tick ends. The last symbol, hook, has weak binding.
  elf.Symbols = {{"main.c", 0, 0, 4, 0},
                 {"tick", 0x1000, 0x10, 2, 1},
                 {"count", 0x4000, 4, 1, 1},
                 {"spin", 0x1010, 8, 2, 0},
                 {"hook", 0x1020, 4, 2, 2}};
  return elf;
}

TEST(ElfReader, BothByteOrdersReadAlike) {
  ElfTestImage bigElf = sampleImage(true), littleElf = sampleImage(false);
  auto big = readImage(bigElf.build());
  auto little = readImage(littleElf.build());
  EXPECT_EQ(big->getEndianess(), ObjectFile::EndianBig);
  EXPECT_EQ(little->getEndianess(), ObjectFile::EndianLittle);
  EXPECT_EQ(big->getTargetString(), "SPARC 32-bit big-endian");
  EXPECT_EQ(little->getTargetString(), "SPARC 32-bit little-endian");
  EXPECT_EQ(*big->getStartAddress(), 0x1000u);
  EXPECT_EQ(*little->getStartAddress(), 0x1000u);

  ASSERT_EQ(big->getNumSegments(), 3u);
  ASSERT_EQ(little->getNumSegments(), 3u);
  // The two images differ in byte order alone, so each field has to come out equal.
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Segment *b = big->getSegment(i), *l = little->getSegment(i);
    EXPECT_EQ(b->getStartAddress(), l->getStartAddress());
    EXPECT_EQ(b->getPhysStartAddress(), l->getPhysStartAddress());
    EXPECT_EQ(b->getMemSize(), l->getMemSize());
    EXPECT_EQ(b->getFileSize(), l->getFileSize());
    EXPECT_EQ(b->isLoadable(), l->isLoadable());
  }
  // The comparison above would miss a mistake made in both byte orders, so one segment is also
  // checked against the values it was built from.
  const Segment *text = big->getSegment(0);
  EXPECT_EQ(text->getPhysStartAddress(), 0x8000u);
  EXPECT_EQ(text->getFileSize(), 0x100u);
  EXPECT_EQ(text->getMemSize(), 0x180u);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(text->data), 4), "xxxx");
  EXPECT_FALSE(big->getSegment(2)->isLoadable());

  // Five symbols went in; the file symbol names the owner of spin and is not kept as an entry.
  ASSERT_EQ(big->getNumSymbols(), 4u);
  ASSERT_EQ(little->getNumSymbols(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(big->getSymbol(i)->getName(), little->getSymbol(i)->getName());
    EXPECT_EQ(big->getSymbol(i)->getAddress(),
              little->getSymbol(i)->getAddress());
    EXPECT_EQ(big->getSymbol(i)->getSize(), little->getSymbol(i)->getSize());
  }
  EXPECT_STREQ(big->getSymbol(*big->getLocalSymbolId("main.c", "spin"))
                   ->getFileName(),
               "main.c");
}

TEST(ElfReader, SectionsWithoutFileBytesAreEmpty) {
  auto image = readImage(sampleImage(true).build());
  const Section *bss = image->getSectionByName(".bss");
  ASSERT_NE(bss, nullptr);
  // The header says 0x40, yet the file size is zero because that size exists in memory only.
  EXPECT_EQ(bss->getFileSize(), 0u);
  const Section *text = image->getSectionByName(".text");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->getFileSize(), 0x20u);
  // Index 0 is the null section that an ELF section table starts with, so .text is at index 1.
  EXPECT_STREQ(image->getSection(0)->getName(), "");
}

TEST(ElfReader, SymbolLookupByAddressIncludesTheEndBound) {
  auto image = readImage(sampleImage(true).build());
  struct Case {
    uint64_t Address;
    const char *Symbol; // null: none
  };
  // The end address counts as inside: spin starts at 0x1010 with size 8, so 0x1018 still finds it
  // and 0x1019 does not. In the same way count reaches from 0x4000 to 0x4004.
  const Case cases[] = {
      {0x0fff, nullptr}, {0x1000, "tick"}, {0x100f, "tick"},
      // 0x1010 is the end of tick, but spin starts there and wins.
      {0x1010, "spin"},  {0x1018, "spin"}, {0x1019, nullptr},
      {0x4004, "count"}, {0x4005, nullptr}, {0, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Address);
    std::vector<const Symbol *> found = image->getSymbolsForAddress(c.Address);
    if (!c.Symbol) {
      EXPECT_TRUE(found.empty());
      continue;
    }
    // One symbol is returned even at 0x1010, where two ranges touch.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_STREQ(found[0]->getName(), c.Symbol);
  }

  // Alone at 0x1000 with size 0x10: 0x1010 is still inside.
  ElfTestImage alone;
  alone.Symbols = {{"f", 0x1000, 0x10, 2, 1}};
  auto single = readImage(alone.build());
  EXPECT_EQ(single->getSymbolsForAddress(0x1010).size(), 1u);
  EXPECT_TRUE(single->getSymbolsForAddress(0x1011).empty());
  EXPECT_TRUE(single->getSymbolsForAddress(0x0fff).empty());
}

TEST(ElfReader, SymbolTableCornerCases) {
  // No .strtab: no symbols at all, though there is a symbol table.
  ElfTestImage noStrings = sampleImage(true);
  // Symbol names live in .strtab. Without it the reader gives up on the symbols and not on the
  // image, so the lookups come back empty instead of throwing.
  noStrings.WithStrtab = false;
  auto none = readImage(noStrings.build());
  EXPECT_EQ(none->getNumSymbols(), 0u);
  EXPECT_TRUE(none->getSymbolsForAddress(0x1000).empty());
  EXPECT_FALSE(none->getSymbolId("tick").has_value());

  // Two globals of one name: the first is found, both are kept.
  ElfTestImage twice;
  twice.Symbols = {{"dup", 0x100, 4, 2, 1}, {"dup", 0x200, 4, 2, 1}};
  auto dup = readImage(twice.build());
  ASSERT_EQ(dup->getNumSymbols(), 2u);
  // Comparing with an optional also covers the case of no result, which a dereference would not
  // survive.
  EXPECT_EQ(dup->getSymbolId("dup"), std::optional<size_t>(0));
  EXPECT_EQ(dup->getSymbol(1)->getAddress(), 0x200u);

  // A data symbol and a function at one address: the first one is kept for
  // lookup by address.
  ElfTestImage shared;
  shared.Symbols = {{"table", 0x300, 8, 1, 1}, {"entry", 0x300, 8, 2, 1}};
  auto same = readImage(shared.build());
  // 0x304 is inside both ranges, 0x300 to 0x308, so the result shows which of the two was kept.
  std::vector<const Symbol *> found = same->getSymbolsForAddress(0x304);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_STREQ(found[0]->getName(), "table");
  EXPECT_TRUE(found[0]->isData());

  // Local symbols before any file symbol, and after one with no name, get
  // the image's path.
  ElfTestImage files;
  // Seven entries leave three symbols: the two file symbols, the one of type 0 and the section
  // symbol of type 3 are dropped. The remaining indices are 0 for early, 1 for middle and 2 for
  // late.
  files.Symbols = {{"early", 0x10, 4, 2, 0}, {"a.c", 0, 0, 4, 0},
                   {"middle", 0x20, 4, 2, 0}, {"", 0, 0, 4, 0},
                   {"late", 0x30, 4, 1, 0},   {"skipped", 0x40, 0, 0, 1},
                   {"section", 0x50, 0, 3, 0}};
  auto locals = readImage(files.build(), "/images/boot.elf");
  ASSERT_EQ(locals->getNumSymbols(), 3u);
  EXPECT_STREQ(locals->getSymbol(0)->getFileName(), "/images/boot.elf");
  EXPECT_STREQ(locals->getSymbol(1)->getFileName(), "a.c");
  EXPECT_STREQ(locals->getSymbol(2)->getFileName(), "/images/boot.elf");
  EXPECT_EQ(locals->getLocalSymbolId("a.c", "middle"),
            std::optional<size_t>(1));
  EXPECT_EQ(locals->getLocalSymbolId("/images/boot.elf", "late"),
            std::optional<size_t>(2));
  // The nameless file symbol ended the run of a.c, so late must not be found there.
  EXPECT_FALSE(locals->getLocalSymbolId("a.c", "late").has_value());
  EXPECT_FALSE(locals->getSymbolId("middle").has_value());
}

TEST(ElfReader, HeaderRejections) {
  std::string good = sampleImage(true).build();
  std::string elf64 = good;
  // Byte 4 of an ELF file is its class, 1 for 32-bit and 2 for 64-bit. The value 7 used below is
  // neither and is refused with the same message.
  elf64[4] = 2;
  std::string badClass = good;
  badClass[4] = 7;
  std::string badMagic = good;
  // Changes the first letter after the leading 0x7f byte, so the magic differs in a single
  // character.
  badMagic[1] = 'e';
  struct Case {
    const char *Label;
    std::string Bytes;
    const char *Message;
  };
  // A 32-bit ELF header takes 52 bytes, so 51 is the longest input that is still too short.
  const Case cases[] = {
      {"empty", "", "file lacks ELFHeader"},
      {"51 bytes", good.substr(0, 51), "file lacks ELFHeader"},
      {"magic", badMagic, "Invalid ELF magic"},
      {"64-bit", elf64, "64 bit elfs not supported yet"},
      {"odd class", badClass, "64 bit elfs not supported yet"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Label);
    EXPECT_EQ(rejection(c.Bytes), c.Message);
  }
  // The unchanged image reads, so the rejections above come from the edits.
  EXPECT_EQ(rejection(good), "");
}

TEST(ElfReader, TablesOutsideTheFileAreRejected) {
  ElfTestImage elf = sampleImage(true);
  const std::string good = elf.build();
  const bool big = true;
  size_t strtabHeader = ElfTestImage::sectionHeader(good, elf.StrtabIndex, big);
  size_t symtabHeader = ElfTestImage::sectionHeader(good, elf.SymtabIndex, big);
  // Section 0 is the null section, so 1 is .text, the first section of the sample.
  size_t textHeader = ElfTestImage::sectionHeader(good, 1, big);
  uint32_t size = uint32_t(good.size());

  struct Case {
    const char *Label;
    size_t Offset;
    unsigned Width; // 2 or 4
    uint32_t Value;
    const char *Message; // a part of it
  };
  // Each case overwrites one field. The program headers follow the 52-byte file header, so 52 + 4
  // is the first segment's file offset and 52 + 16 its file size; in a section header the offset
  // is at 16 and the size at 20. The offset 0xffffffe0 plus three headers of 32 bytes is
  // 0x100000040, which in 32 bits would wrap to 0x40 and look valid. The symbol table size 16 * 3
  // + 5 leaves three whole entries and a rest.
  const Case cases[] = {
      {"program headers past the end", EH_PhOff, 4, size - 40,
       "program headers lie outside"},
      {"program header offset wraps", EH_PhOff, 4, 0xffffffe0,
       "program headers lie outside"},
      {"too many program headers", EH_PhNum, 2, 0xffff,
       "program headers lie outside"},
      {"program header entries too small", EH_PhEntSize, 2, 16,
       "program header entries are too small"},
      {"segment bytes past the end", 52 + 4, 4, size - 0x10,
       "segment 0 lies outside"},
      {"segment size past the end", 52 + 16, 4, 0x7fffffff,
       "segment 0 lies outside"},
      {"section headers past the end", EH_ShOff, 4, size - 8,
       "section headers lie outside"},
      {"too many section headers", EH_ShNum, 2, 0x4000,
       "section headers lie outside"},
      {"section header entries too small", EH_ShEntSize, 2, 20,
       "section header entries are too small"},
      {"name table index out of range", EH_ShStrNdx, 2, 0x200,
       "section name table index is out of range"},
      {"section bytes past the end", textHeader + 16, 4, size,
       "section 1 lies outside"},
      {"section size past the end", textHeader + 20, 4, 0xfffffff0,
       "section 1 lies outside"},
      {"section name outside the name table", textHeader, 4, 0x10000,
       "name of section 1 lies outside"},
      {"symbol table with a partial entry", symtabHeader + 20, 4, 16 * 3 + 5,
       "ends in a partial entry"},
      {"symbol name outside .strtab", strtabHeader + 20, 4, 2,
       "names a string outside .strtab"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Label);
    // A new copy for each case keeps the changes from adding up.
    std::string bytes = good;
    if (c.Width == 2)
      put16(bytes, c.Offset, uint16_t(c.Value), big);
    else
      put32(bytes, c.Offset, c.Value, big);
    // An image that reads gives an empty message, in which the search finds nothing, so a missing
    // rejection fails here too.
    EXPECT_NE(rejection(bytes).find(c.Message), std::string::npos)
        << rejection(bytes);
  }

  // A name table whose last string runs to its end without a NUL.
  ElfTestImage unterminated = sampleImage(false);
  std::string bytes = unterminated.build();
  unsigned shstrndx = get16(bytes, EH_ShStrNdx, false);
  size_t header = ElfTestImage::sectionHeader(bytes, shstrndx, false);
  // File offset plus size of the name table, so the byte before it is the NUL that ends the last
  // name. This image is little-endian, hence the false in the reads.
  size_t tableEnd = get32(bytes, header + 16, false) + get32(bytes, header + 20, false);
  // The last name now runs on to the end of the table. The reader has to notice that no terminator
  // comes before the table ends instead of reading on into the bytes behind it.
  bytes[tableEnd - 1] = 'X';
  EXPECT_NE(rejection(bytes).find("lies outside the section name table"),
            std::string::npos);
}

TEST(ElfReader, MachineNamesAndUnknownMachines) {
  struct Case {
    unsigned Machine;
    const char *Name; // null: no entry
  };
  // Numbers without a name return null and do not throw, which lets a caller tell an unknown
  // machine from a known one.
  const Case cases[] = {
      {0, "No machine"},   {2, "SPARC"},      {3, "Intel 80386"},
      {18, "SPARC32+"},    {20, "PowerPC"},   {21, "PowerPC64"},
      {43, "SPARCv9"},     {11, nullptr},     {16, nullptr},
      {24, nullptr},       {121, nullptr},    {182, nullptr},
      {184, nullptr},      {225, nullptr},    {242, nullptr},
      {244, nullptr},      {0xffff, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Machine);
    const char *name = getElfMachineName(c.Machine);
    if (c.Name)
      EXPECT_STREQ(name, c.Name);
    else
      EXPECT_EQ(name, nullptr);
  }
  // Every number the ABI assigns has a name.
  for (unsigned m : {1u, 10u, 15u, 17u, 23u, 36u, 120u, 131u, 144u, 160u,
                     181u, 183u, 185u, 206u, 224u, 243u})
    EXPECT_NE(getElfMachineName(m), nullptr) << m;

  // An unknown machine reads, but has no target string.
  ElfTestImage elf = sampleImage(true);
  // A number without an entry in the name table. Reading the image does not depend on it; the
  // failure comes when the target string is asked for.
  elf.Machine = 0x5555;
  auto image = readImage(elf.build());
  EXPECT_EQ(image->getArch(), 0x5555u);
  try {
    image->getTargetString();
    ADD_FAILURE() << "no exception";
  } catch (const std::out_of_range &error) {
    EXPECT_STREQ(error.what(), "map::at:  key not found");
  }
}

TEST(ElfReader, IndexErrorsAreOutOfRange) {
  auto image = readImage(sampleImage(true).build());
  // An index equal to the count is the first one past the end, the place where an off-by-one check
  // would let it through.
  EXPECT_THROW(image->getSegment(image->getNumSegments()), std::out_of_range);
  EXPECT_THROW(image->getSection(image->getNumSections()), std::out_of_range);
  EXPECT_THROW(image->getSymbol(image->getNumSymbols()), std::out_of_range);
  // An image without DWARF sections gives null here, in contrast to one with damaged DWARF, for
  // which the next test expects an exception.
  EXPECT_EQ(image->getDebugInfo(), nullptr);
  EXPECT_FALSE(image->hasDwarf());
}

TEST(ElfReader, WarnsOnceAboutDwarfVersionsItDoesNotRead) {
  // A version 5 unit that also runs past its section: reading the DWARF
  // throws each time it is asked for, the warning comes once.
  ElfTestImage elf = sampleImage(true);
  // The length is passed explicitly because the bytes contain zeros; a string built from the bare
  // literal would end at the first one.
  elf.Sections.push_back(
      {".debug_info", 1, std::string("\0\0\0\x40\0\x05\x01\x04\0\0\0\0", 12)});
  auto image = readImage(elf.build());
  vorn_test::LogCapture log;
  EXPECT_THROW(image->getDebugInfo(), std::runtime_error);
  // The failed first call must leave no half-built result behind, so asking again throws again.
  // The warning must not be repeated.
  EXPECT_THROW(image->getDebugInfo(), std::runtime_error);
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_EQ(log.messages()[0].first, voLL_Warning);
  EXPECT_EQ(log.messages()[0].second,
            "'img.elf': DWARF version 5 is not read, only versions 2 to 4 are: "
            "its units give no source lines, functions or variables");
}

TEST(ElfReader, ExperimentalElfLoadCommand) {
  cl::Command *command = cl::Command::findCommand("experimental-elf-load");
  ASSERT_NE(command, nullptr);
  // Both names have to give the same command object, so one is an alias of the other and not a
  // second command.
  EXPECT_EQ(cl::Command::findCommand("elf-load"), command);
  EXPECT_EQ(command->getDescription(),
            "Load ELF file for debugging new ELF loader.");
  ASSERT_EQ(command->getOptions().size(), 1u);
  EXPECT_EQ(command->getOptions()[0].Name, "file");
  EXPECT_EQ(command->getOptions()[0].Kind, voCOK_Path);
  EXPECT_TRUE(command->getOptions()[0].Required);

  TempDir dir;
  std::string good = dir.write("good.elf", sampleImage(true).build());
  // The literal is split because a hexadecimal escape takes as many digits as follow, and the E of
  // ELF is one. The content starts with the ELF magic, so a check of the magic alone would not
  // reject it.
  std::string bad = dir.write("bad.elf", "\x7f" "ELF not really an image at all........................");
  std::string missing = dir / "missing.elf";
  struct Case {
    std::string Path;
    bool Succeeds;
  };
  const Case cases[] = {{good, true}, {bad, false}, {missing, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Path);
    // A new interpreter for each file, so that an error message found below belongs to this case.
    cl::Interpreter interp;
    vorn_CmdArg arg{};
    arg.Name = "file";
    arg.Type = voCOK_Path;
    // The argument borrows the text from the table entry, which outlives the call.
    arg.String = c.Path.c_str();
    std::map<std::string, vorn_CmdArg> named{{"file", arg}};
    testing::internal::CaptureStderr();
    int result = command->invoke(&interp, named, {});
    testing::internal::GetCapturedStderr();
    if (c.Succeeds) {
      EXPECT_EQ(result, 0);
    } else {
      EXPECT_NE(result, 0);
      // The command has to report an unreadable image through the interpreter's message and a
      // nonzero result, so the reader's exception must not leave invoke.
      EXPECT_NE(interp.getErrorMessage().find("is not a readable elf-file"),
                std::string::npos)
          << interp.getErrorMessage();
    }
  }
}

} // namespace
