//===- ImageLoadingTest.cpp - Loading images into simulated memory --------===//
//
// Images go into a real memory space with RAM from the memory plug-in. The
// guest images are compared with what objcopy makes of them, so the tests
// hold whatever compiler produced the images.
//
//===----------------------------------------------------------------------===//

#include "MemoryTestSupport.h"

#include "vorn/ImageLoading.h"
#include "vorn/MemoryAccess.h"

#include "../Support/TempDir.h"

#include <cstdlib>
#include <sys/resource.h>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace vorn;
using namespace vorn::memtest;

namespace image_loading_test {
namespace {

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, because
// an iterator on a failed stream equals the end iterator at once; a test that needs the contents
// has to check for that itself.
std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

/// What readelf says of an image: its entry point and the end of the file
/// bytes of its loadable segments.
struct ElfFacts {
  uint64_t Entry = 0;
  uint64_t LoadEnd = 0;
};

// Scans a saved readelf listing and picks out lines by their first word. A missing listing leaves
// both facts at 0, so the test sees a mismatch and not a crash.
ElfFacts readelfFacts(const std::string &image) {
  // The listing lies beside the image under the same name with the last four characters replaced:
  // "guest.elf" leads to "guest.readelf.txt". The image's ending must therefore be four characters
  // long, dot included.
  std::string dump = image.substr(0, image.size() - 4) + ".readelf.txt";
  std::istringstream in(readFile(dump));
  ElfFacts facts;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first == "Entry") {
      std::string tok;
      // The words between "Entry" and the number are passed over by looking for the 0x prefix;
      // std::stoull with base 16 accepts that prefix.
      while (words >> tok)
        if (tok.rfind("0x", 0) == 0)
          facts.Entry = std::stoull(tok, nullptr, 16);
    } else if (first == "LOAD") {
      // The columns are read by position and must all stand on the LOAD line itself. Were the file
      // size on a following line, filesz would stay empty and std::stoull would throw.
      std::string offset, va, pa, filesz;
      words >> offset >> va >> pa >> filesz;
      // The file size counts here and not the memory size, since objcopy's binary ends with the
      // last byte held in the file. A segment at 0x40010000 with 0x14 file bytes ends at
      // 0x40010014, however large its cleared tail is.
      uint64_t end = std::stoull(va, nullptr, 16) +
                     std::stoull(filesz, nullptr, 16);
      // Keeping the maximum makes the result independent of the order of the segments.
      if (end > facts.LoadEnd)
        facts.LoadEnd = end;
    }
  }
  return facts;
}

// Gives the tests a memory space backed by one RAM, a way to read simulated memory back as a
// string, and a directory for the files they make up. The loaders run against the space, and the
// results are then compared byte for byte with what the files hold.
class ImageLoadingTest : public MemoryTest {
protected:
  /// A memory space with RAM of \p size bytes mapped at \p base.
  vorn_MemSpace *spaceWithRam(uint64_t base, uint64_t size) {
    vorn_MemSpace *ms = space();
    // The name is the same at each call, so a test that wants a second space first calls
    // vorn_objsysClearObjects.
    vorn_Object *ram = memory("Ram", "ram0", size);
    EXPECT_EQ(map(ms, base, size, ram), 0);
    return ms;
  }

  std::string memoryBytes(vorn_MemSpace *ms, uint64_t at, size_t size) {
    // The string begins as zeros, so a test that expects zeros proves something only together with
    // the count check below, which shows that the bytes were really read.
    std::string bytes(size, '\0');
    // Unit 0 copies single bytes in simulated order, so the string can be compared directly with
    // file contents.
    EXPECT_EQ(vorn_memoryRead(ms, bytes.data(), at, uint32_t(size), 0),
              int(size));
    return bytes;
  }

  // Dir.write creates a file and returns its path, while Dir / "name" only forms a path. The tests
  // use the second form for files that must be missing or that the code under test creates.
  test::TempDir Dir;
};

// One guest image and the RAM it needs: the range from RamBase must cover all segments, or the
// loaders report -1.
struct GuestCase {
  const char *Name;
  const char *Image;
  uint64_t RamBase;
  uint64_t RamSize;
};

// An entry exists only where the build defines the path of that image, so the list can be empty
// and callers must cope with that.
const std::vector<GuestCase> &guestCases() {
  static const std::vector<GuestCase> cases = {
#ifdef VORN_SPARC_IMAGE
      {"sparc", VORN_SPARC_IMAGE, 0x40000000, 0x100000},
#endif
#ifdef VORN_PPC_IMAGE
      {"powerpc", VORN_PPC_IMAGE, 0x10000000, 0x100000},
#endif
  };
  return cases;
}

TEST_F(ImageLoadingTest, GuestImagesLoadAsObjcopySeesThem) {
  // With an empty list the loops below would run zero times and the test would pass without having
  // loaded anything.
  if (guestCases().empty())
    GTEST_SKIP() << "no cross-compiled guest images";
  using Loader = int (*)(void *, const char *, uint64_t *);
  // The four loaders share one signature and must give the same result for these images, so one
  // body serves them all. The first two have to find out the format themselves; the last two are
  // told it by their name.
  struct Way {
    const char *Name;
    Loader Load;
  } ways[] = {{"by virtual address", vorn_loadImageAndStartAddr},
              {"by physical address", vorn_loadImagePhys},
              {"ELF by virtual address", vorn_loadElfImageAndStartAddr},
              {"ELF by physical address", vorn_loadElfImagePhys}};
  for (const GuestCase &c : guestCases()) {
    for (const Way &way : ways) {
      SCOPED_TRACE(std::string(c.Name) + " " + way.Name);
      // Each loader gets fresh RAM; otherwise bytes left by the loader before it could hide one
      // that writes nothing.
      vorn_MemSpace *ms = spaceWithRam(c.RamBase, c.RamSize);
      EXPECT_EQ(vorn_identifyImageFormat(c.Image), voFT_ELF);
      ElfFacts facts = readelfFacts(c.Image);
      std::string bin = readFile(std::string(c.Image, std::strlen(c.Image) - 4) +
                                 ".bin");
      // An empty string here means that the .bin file is missing, and comparing zero bytes would
      // succeed for any loader.
      ASSERT_FALSE(bin.empty());
      // Keeps the subtraction below from wrapping around to a huge address.
      ASSERT_GE(facts.LoadEnd, bin.size());

      uint64_t start = 0;
      EXPECT_EQ(way.Load(ms, c.Image, &start), 0);
      EXPECT_EQ(start, facts.Entry);
      // The binary carries no address, but it ends where the last file bytes end, so its base is
      // LoadEnd minus its size. With LoadEnd 0x40010014 and 0x10014 bytes, the comparison starts
      // at 0x40000000. Gaps between segments are zeros in the binary and must read as zeros in RAM
      // too.
      EXPECT_TRUE(memoryBytes(ms, facts.LoadEnd - bin.size(), bin.size()) ==
                  bin);
      // Removes this round's objects so that the next one can create a space and RAM anew.
      vorn_objsysClearObjects();
    }
  }
}

TEST_F(ImageLoadingTest, SegmentOutsideMemoryIsReportedAndLoadGoesOn) {
#ifndef VORN_SPARC_IMAGE
  GTEST_SKIP() << "no SPARC guest image";
#else
  // Only the data segment at 0x40010000 has memory behind it.
  vorn_MemSpace *ms = spaceWithRam(0x40010000, 0x10000);
  uint64_t start = 0;
  // The code segment at 0x40000000 has no memory, which alone makes the result -1. The checks
  // below show that the loader still went on to the next segment and set the start address.
  EXPECT_EQ(vorn_loadElfImageAndStartAddr(ms, VORN_SPARC_IMAGE, &start), -1);
  EXPECT_TRUE(logged(std::string("when loading '") + VORN_SPARC_IMAGE +
                     "' could not load segment 1 at 0x40000000"));
  // A segment that cannot be loaded does not hold back the entry point. An image for a foreign
  // machine is different: there the start value stays as it was.
  EXPECT_EQ(start, readelfFacts(VORN_SPARC_IMAGE).Entry);
  std::string bin = readFile(std::string(VORN_SPARC_IMAGE).substr(
                                 0, std::strlen(VORN_SPARC_IMAGE) - 4) +
                             ".bin");
  // Offset 0x10000 of the binary stands for 0x40010000, as the binary begins at 0x40000000.
  // Without data past that offset the size below would wrap or compare nothing.
  ASSERT_GT(bin.size(), 0x10000u);
  EXPECT_TRUE(memoryBytes(ms, 0x40010000, bin.size() - 0x10000) ==
              bin.substr(0x10000));
#endif
}

TEST_F(ImageLoadingTest, BothLoadsClearTheSegmentTail) {
#ifndef VORN_SPARC_IMAGE
  GTEST_SKIP() << "no SPARC guest image";
#else
  // The data segment holds 0x14 bytes in the file and 0x124 in memory.
  for (bool physical : {false, true}) {
    SCOPED_TRACE(physical ? "physical" : "virtual");
    // 0x20000 bytes cover both segments, so the load can succeed as a whole.
    vorn_MemSpace *ms = spaceWithRam(0x40000000, 0x20000);
    // New RAM reads as zeros, so the range is filled with 0xaa first: only then do zeros after the
    // load prove that the loader cleared the tail.
    std::string fill(0x200, '\xaa');
    ASSERT_EQ(vorn_memoryWrite(ms, 0x40010000, fill.data(), 0x200, 0), 0x200);
    uint64_t start = 0;
    EXPECT_EQ(physical
                  ? vorn_loadElfImagePhys(ms, VORN_SPARC_IMAGE, &start)
                  : vorn_loadElfImageAndStartAddr(ms, VORN_SPARC_IMAGE, &start),
              0);
    // The tail begins after the 0x14 file bytes and is 0x124 - 0x14 = 0x110 bytes long.
    std::string tail = memoryBytes(ms, 0x40010014, 0x110);
    // The image's physical and virtual addresses agree: both forms clear
    // the same bytes.
    EXPECT_TRUE(tail == std::string(0x110, '\0'));
    // The first byte past the segment, at 0x40010000 + 0x124, must keep its fill: clearing one
    // byte too many would show here.
    EXPECT_EQ(memoryBytes(ms, 0x40010124, 1), "\xaa");
    vorn_objsysClearObjects();
  }
#endif
}

/// A big-endian SPARC image of one segment at 0x40000000: four bytes in the
/// file, \p memSize in memory.
std::string elfWithSegmentOf(uint32_t memSize) {
  // Builds the file field by field in the order of the ELF32 layout: a 52-byte file header, one
  // 32-byte program header and four bytes of data, 88 bytes in all. The offsets written below
  // depend on these sizes.
  std::string image;
  // Appends the low bytes of the value, highest first, as a big-endian file needs: put(0x1234, 2)
  // adds 0x12 and then 0x34.
  auto put = [&](uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
      image += char(value >> (8 * i));
  };
  // The literal is split after \x7f because E is a hexadecimal digit and would be taken into the
  // escape. The three bytes after the magic say 32-bit, big-endian and version 1; nine zeros fill
  // the identification up to 16 bytes.
  image += "\x7f" "ELF\x01\x02\x01";
  image.append(9, '\0');
  // Executable, machine 2 (SPARC), version 1, entry point 0x40000000, program headers at offset 52
  // right behind this header, and no section headers.
  put(2, 2), put(2, 2), put(1, 4), put(0x40000000, 4), put(52, 4), put(0, 4);
  // No flags, a header size of 52, and one program header of 32 bytes; the three section header
  // fields are 0.
  put(0, 4), put(52, 2), put(32, 2), put(1, 2), put(0, 2), put(0, 2), put(0, 2);
  // A loadable segment whose data starts at offset 84 = 52 + 32, with equal virtual and physical
  // addresses and 4 bytes in the file.
  put(1, 4), put(84, 4), put(0x40000000, 4), put(0x40000000, 4), put(4, 4);
  put(memSize, 4), put(7, 4), put(4, 4);
  // Adding a literal stops at its first zero byte, so all four data bytes have to be non-zero.
  return image + "\x01\x02\x03\x04";
}

TEST_F(ImageLoadingTest, HugeSegmentTailIsClearedWithoutItsSizeInHostMemory) {
  // 88 bytes of file name a segment of almost 2 GiB in memory: the RAM's
  // part of its tail is cleared, the rest is reported, and the host holds
  // no buffer of the tail's size.
  vorn_MemSpace *ms = spaceWithRam(0x40000000, 0x10000);
  // Fills all of the RAM so that each zero found later was written by the loader.
  std::string fill(0x10000, '\xaa');
  ASSERT_EQ(vorn_memoryWrite(ms, 0x40000000, fill.data(), 0x10000, 0),
            0x10000);
  std::string path = Dir.write("tail.elf", elfWithSegmentOf(0x7ffffff0));
  struct rusage before, after;
  ::getrusage(RUSAGE_SELF, &before);
  uint64_t start = 0;
  // The RAM ends at 0x40010000 while the segment goes on to almost 0xc0000000, so clearing fails
  // on the way and the load reports -1.
  EXPECT_EQ(vorn_loadElfImageAndStartAddr(ms, path.c_str(), &start), -1);
  ::getrusage(RUSAGE_SELF, &after);
  // ru_maxrss is a high-water mark, so even a buffer that was filled and freed again during the
  // load would show. Linux counts it in KiB: the limit is 256 MiB, far below the tail's almost 2
  // GiB but with room for ordinary growth.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256 * 1024) << "KiB";
  EXPECT_TRUE(logged("when loading '" + path +
                     "' could not clear end of segment 1 at 0x40000000"));
  EXPECT_EQ(memoryBytes(ms, 0x40000000, 4), "\x01\x02\x03\x04");
  // After the four file bytes, 0x10000 - 4 = 0xfffc bytes of RAM remain, and all must be cleared
  // although the tail as a whole could not be.
  EXPECT_TRUE(memoryBytes(ms, 0x40000004, 0xfffc) ==
              std::string(0xfffc, '\0'));
}

TEST_F(ImageLoadingTest, StoredSrecordsReadBackByObjcopy) {
#ifndef VORN_OBJCOPY
  GTEST_SKIP() << "no objcopy";
#else
  vorn_MemSpace *ms = spaceWithRam(0x40000000, 0x10000);
  std::string pattern(0x500, '\0');
  // The values run 3, 10, 17 and so on and repeat only after 256 bytes, so data that lands a few
  // bytes off does not match.
  for (size_t i = 0; i < pattern.size(); ++i)
    pattern[i] = char((i * 7 + 3) & 0xff);
  ASSERT_EQ(vorn_memoryWrite(ms, 0x40000100, pattern.data(),
                             uint32_t(pattern.size()), 0),
            int(pattern.size()));

  // Two regions with a gap; objcopy fills the gap with zeros.
  const vorn_SrecRegion regions[] = {{0x40000100, 0x123},
                                     {0x40000400, 0x41},
                                     {0, ~uint64_t(0)}};
  std::string srec = Dir / "out.srec";
  // The call is given no count: the entry with a size of all ones closes the list.
  ASSERT_EQ(vorn_storeSrecImage(ms, srec.c_str(), regions), 0);

  std::string bin = Dir / "out.bin";
  // The single quotes keep the shell from splitting paths that contain spaces.
  std::string cmd = std::string("'") + VORN_OBJCOPY + "' -I srec -O binary '" +
                    srec + "' '" + bin + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // The binary starts at the first region, 0x40000100. That region ends at 0x40000223, the gap up
  // to 0x40000400 is 0x1dd zeros, and the second region lies 0x300 bytes into the pattern.
  std::string expected = pattern.substr(0, 0x123) +
                         std::string(0x400 - 0x223, '\0') +
                         pattern.substr(0x300, 0x41);
  EXPECT_TRUE(readFile(bin) == expected);

  // The file loads back: no start record, so 1 and a start address of 0.
  vorn_objsysClearObjects();
  // New RAM holds none of the pattern, so what is read back below must have come from the file.
  ms = spaceWithRam(0x40000000, 0x10000);
  // A value other than 0 shows that the loader really stores the 0.
  uint64_t start = 0x1234;
  EXPECT_EQ(vorn_loadImageAndStartAddr(ms, srec.c_str(), &start), 1);
  EXPECT_EQ(start, 0u);
  EXPECT_TRUE(memoryBytes(ms, 0x40000100, 0x123) == pattern.substr(0, 0x123));
  EXPECT_TRUE(memoryBytes(ms, 0x40000400, 0x41) == pattern.substr(0x300, 0x41));
#endif
}

TEST_F(ImageLoadingTest, StoreSrecIntoUncreatableFileFails) {
  vorn_MemSpace *ms = spaceWithRam(0, 0x1000);
  // The region itself is mapped and readable, which leaves the missing directory as the only cause
  // of failure.
  const vorn_SrecRegion regions[] = {{0, 0x10}, {0, ~uint64_t(0)}};
  EXPECT_EQ(vorn_storeSrecImage(ms, (Dir / "no/such/dir.srec").c_str(),
                                regions),
            -1);
}

TEST_F(ImageLoadingTest, SrecordSegmentOutsideMemoryFails) {
  vorn_MemSpace *ms = spaceWithRam(0x1000, 0x1000);
  // Four bytes at 0x100 (nothing mapped) and a start record.
  std::string path = Dir.write("img.s19",
                               "S107010001020304ED\nS9030000FC\n");
  uint32_t start = 0;
  // The records are well formed: 07+01+00+01+02+03+04 adds up to 0x12, whose complement is the
  // checksum ED. The failure thus comes from the address 0x100 alone, below the RAM that starts at
  // 0x1000.
  EXPECT_EQ(vorn_loadSrecImageAndStartAddr(ms, path.c_str(), &start), -1);
  // S-record segments are counted from 0, whereas the message for the one-segment ELF image speaks
  // of segment 1.
  EXPECT_TRUE(logged("when loading '" + path +
                     "' could not load segment 0 at 0x00000100"));
}

TEST_F(ImageLoadingTest, NotElfIsReportedWithoutWritingMemory) {
  vorn_MemSpace *ms = spaceWithRam(0, 0x1000);
  std::string text = Dir.write("notelf.elf", std::string(64, 'x'));
  // Has the right magic, but the rest of its 16 identification bytes is 0xff, so a check of the
  // magic alone would accept it.
  std::string fake = Dir.write("fake.elf", std::string("\x7f" "ELF", 4) +
                                               std::string(12, '\xff'));
  for (const std::string &path :
       {text, fake, Dir / "missing.elf", Dir.write("empty.elf", "")}) {
    SCOPED_TRACE(path);
    Log.clear();
    uint64_t start = 0x77;
    EXPECT_EQ(vorn_loadElfImageAndStartAddr(ms, path.c_str(), &start), -1);
    EXPECT_TRUE(logged("'" + path + "' is not a readable elf-file"));
    EXPECT_EQ(vorn_loadElfImagePhys(ms, path.c_str(), &start), -1);
    // The query for debug information must answer 0 for such files too.
    EXPECT_EQ(vorn_elfHasDwarf(path.c_str()), 0);
  }
  // 64 is the length of the text file: had a loader fallen back to copying it to address 0, its x
  // characters would stand here.
  EXPECT_TRUE(memoryBytes(ms, 0, 64) == std::string(64, '\0'));
}

TEST_F(ImageLoadingTest, IdentificationByExtensionThenContents) {
  // The rows fix the precedence. ELF contents win over an S-record extension (a.sx), while an
  // S-record extension needs no matching contents (a.mot). S-record contents count only in a name
  // without extension: a.dat stays binary. The ending .elf counts in lower case only, whereas .SX
  // is accepted in capitals. Contents of three or four bytes are too short to decide and give
  // binary.
  struct Case {
    const char *Name;
    std::string Content;
    vorn_FileType Expected;
  } cases[] = {
      {"a.SX", "garbage text", voFT_SRec},
      {"a.mot", "", voFT_SRec},
      {"a.sx", std::string("\x7f" "ELF\x01", 5), voFT_ELF},
      {"a.ELF", "plain text", voFT_Binary},
      {"a.elf", "plain text", voFT_ELF},
      {"a.dat", "S0030000FC", voFT_Binary},
      {"noext", "S0030000FC", voFT_SRec},
      {"short", "S00", voFT_Binary},
      {"shortelf", std::string("\x7f" "ELF", 4), voFT_Binary},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    std::string path = Dir.write(c.Name, c.Content);
    EXPECT_EQ(vorn_identifyImageFormat(path.c_str()), c.Expected);
    // The yes-or-no query must agree with the identification in each row.
    EXPECT_EQ(vorn_imageIsELF(path.c_str()), c.Expected == voFT_ELF);
  }
  // A file that cannot be read is no error here; it counts as binary, and the failure comes when
  // it is loaded.
  EXPECT_EQ(vorn_identifyImageFormat((Dir / "missing").c_str()), voFT_Binary);
}

TEST_F(ImageLoadingTest, RawFilesLoadAsTheyAre) {
  vorn_MemSpace *ms = spaceWithRam(0, 0x1000);
  std::string bytes = "\x01\x02\x03\x04\x05";
  std::string path = Dir.write("raw.bin", bytes);
  // The last argument is the load address, which a raw file cannot supply itself.
  EXPECT_EQ(vorn_loadBinaryImage(ms, path.c_str(), 0x10), 0);
  EXPECT_TRUE(memoryBytes(ms, 0x10, 5) == bytes);

  // The generic loader puts raw files at 0 and reports start address 0.
  uint64_t start = 99;
  EXPECT_EQ(vorn_loadImageAndStartAddr(ms, path.c_str(), &start), 0);
  EXPECT_EQ(start, 0u);
  EXPECT_TRUE(memoryBytes(ms, 0, 5) == bytes);

  // An empty file is a successful load of nothing, in contrast to the missing file below.
  EXPECT_EQ(vorn_loadBinaryImage(ms, Dir.write("empty.bin", "").c_str(), 0),
            0);
  EXPECT_EQ(vorn_loadBinaryImage(ms, (Dir / "missing").c_str(), 0), -1);
  EXPECT_EQ(vorn_loadImage(ms, (Dir / "missing").c_str()), -1);
}

TEST_F(ImageLoadingTest, ObjectWithoutByteAccessIsReported) {
  TestDevice *dev = testDevice("dev0");
  std::string path = Dir.write("raw.bin", "abcd");
  // The loader accepts any object and looks for the byte interface itself. The test holds it to
  // the message only and leaves the returned value open.
  vorn_loadBinaryImage(dev, path.c_str(), 0);
  EXPECT_TRUE(logged("could not find interface memif"));
}

TEST_F(ImageLoadingTest, ImageForAnotherMachineIsRefusedUntouched) {
#ifndef VORN_SPARC_IMAGE
  GTEST_SKIP() << "no SPARC guest image";
#else
  // The SPARC image with only its big-endian e_machine field changed.
  struct Case {
    unsigned Machine;
    const char *Target;
  };
  // No processor here runs SPARC32+: its images hold V9 instructions.
  const Case cases[] = {
      {62, "AMD x86-64"}, {40, "ARM"}, {43, "SPARCv9"}, {18, "SPARC32+"}};
  std::string image = readFile(VORN_SPARC_IMAGE);
  // Guards the two byte writes below, which reach up to index 19.
  ASSERT_GT(image.size(), 20u);
  // One space serves all cases, because a refused image must not write to it; the last check of
  // each round confirms that.
  vorn_MemSpace *ms = spaceWithRam(0x40000000, 0x100000);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Machine);
    std::string bytes = image;
    // The field lies at offsets 18 and 19 with the high byte first: machine 43 is stored as 0x00
    // 0x2b.
    bytes[18] = char(c.Machine >> 8);
    bytes[19] = char(c.Machine & 0xff);
    std::string path = Dir.write("other" + std::to_string(c.Machine) + ".elf",
                                 bytes);
    Log.clear();
    uint64_t start = 0x77;
    EXPECT_EQ(vorn_loadElfImageAndStartAddr(ms, path.c_str(), &start), -1);
    // The refusal comes before the entry point is passed on, so the caller's value survives.
    EXPECT_EQ(start, 0x77u);
    EXPECT_EQ(vorn_loadElfImagePhys(ms, path.c_str(), &start), -1);
    EXPECT_EQ(vorn_loadImageAndStartAddr(ms, path.c_str(), &start), -1);
    // Class and byte order come from the unchanged identification bytes, so this part of the
    // message is the same in each case.
    std::string target = std::string(c.Target) + " 32-bit big-endian";
    EXPECT_TRUE(logged("'" + path + "' is an image for " + target +
                       ": no processor of this system runs it"));
    // The image's first segment would go here, so a load that began before the machine was checked
    // would leave its bytes behind.
    EXPECT_TRUE(memoryBytes(ms, 0x40000000, 256) == std::string(256, '\0'));
  }
#endif
}

TEST_F(ImageLoadingTest, ImageHeaderAloneNamesTheMachine) {
  // Only the identification bytes and e_machine: the machine is named
  // before the rest of the image is read, whatever its class.
  struct Case {
    const char *Name;
    unsigned char Class, Data;
    unsigned Machine;
    const char *Target;
  };
  const Case cases[] = {
      {"x86-64", 2, 1, 62, "AMD x86-64 64-bit little-endian"},
      {"sparc64", 2, 2, 43, "SPARCv9 64-bit big-endian"},
      // A SPARC machine number does not make a 64-bit image runnable.
      {"sparc-class64", 2, 2, 2, "SPARC 64-bit big-endian"},
      {"powerpc64", 2, 2, 21, "PowerPC64 64-bit big-endian"},
      // Too short to be read, yet the header says enough.
      {"i386", 1, 1, 3, "Intel 80386 32-bit little-endian"},
  };
  vorn_MemSpace *ms = spaceWithRam(0x40000000, 0x1000);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    // 64 bytes are the size of a 64-bit ELF header; the fields left at 0 name no program headers
    // and nothing to load.
    std::string header(64, '\0');
    header.replace(0, 4, "\x7f"
                         "ELF");
    header[4] = char(c.Class);
    header[5] = char(c.Data);
    header[6] = 1;
    // The byte order of the file decides which half comes first: machine 62 in a little-endian
    // file is 0x3e 0x00, machine 43 in a big-endian one is 0x00 0x2b.
    unsigned char high = c.Machine >> 8, low = c.Machine & 0xff;
    header[18] = char(c.Data == 2 ? high : low);
    header[19] = char(c.Data == 2 ? low : high);
    std::string path = Dir.write(std::string(c.Name) + ".elf", header);
    Log.clear();
    uint64_t start = 0x77;
    EXPECT_EQ(vorn_loadImageAndStartAddr(ms, path.c_str(), &start), -1);
    EXPECT_EQ(vorn_loadElfImagePhys(ms, path.c_str(), &start), -1);
    EXPECT_EQ(start, 0x77u);
    EXPECT_TRUE(logged("'" + path + "' is an image for " + c.Target +
                       ": no processor of this system runs it"));
    // The general message would hide the useful one, so the machine has to be looked at before the
    // file is rejected as unreadable.
    EXPECT_FALSE(logged("not a readable elf-file"));
  }
}

TEST_F(ImageLoadingTest, UnnamedMachineOrShortHeaderIsNotReadable) {
  vorn_MemSpace *ms = spaceWithRam(0x40000000, 0x1000);
  std::string unnamed(64, '\0');
  unnamed.replace(0, 4, "\x7f"
                        "ELF");
  unnamed[4] = 2;
  unnamed[5] = 1;
  unnamed[18] = char(0xfe); // machine 0x7efe has no name
  unnamed[19] = 0x7e;
  // The second file ends after six bytes, well before the machine field at offset 18, so there is
  // no machine to name.
  for (const std::string &bytes : {unnamed, std::string("\x7f"
                                                        "ELF\x02\x01")}) {
    std::string path = Dir.write("bad.elf", bytes);
    // Both rounds write to the same path, so the first round's message would satisfy the second if
    // it stayed in the log.
    Log.clear();
    uint64_t start = 0;
    EXPECT_EQ(vorn_loadElfImageAndStartAddr(ms, path.c_str(), &start), -1);
    EXPECT_TRUE(logged("'" + path + "' is not a readable elf-file"));
  }
}

} // namespace
} // namespace image_loading_test
