//===- SRecordTest.cpp - S-record reader and writer -----------------------===//

#include "ElfTestImage.h"
#include "../TempDir.h"

#include "vorn/Support/Diagnostics.h"
#include "vorn/Support/MemoryBuffer.h"
#include "vorn/Support/Debugging/SRecord.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::test;

namespace {

/// A record of \p type with a correct count and checksum, in upper case.
std::string record(unsigned type, uint32_t address,
                   const std::vector<unsigned> &bytes) {
  unsigned addressBytes = type == 1 || type == 9 || type == 0 || type == 5
                              ? 2
                          : type == 2 || type == 8 ? 3
                                                   : 4;
  std::vector<unsigned> fields;
  fields.push_back(unsigned(addressBytes + bytes.size() + 1));
  for (unsigned i = addressBytes; i-- > 0;)
    fields.push_back((address >> (8 * i)) & 0xFF);
  fields.insert(fields.end(), bytes.begin(), bytes.end());
  unsigned sum = 0;
  char text[4];
  std::string line = "S" + std::to_string(type);
  for (unsigned field : fields) {
    sum += field;
    std::snprintf(text, sizeof text, "%02X", field);
    line += text;
  }
  std::snprintf(text, sizeof text, "%02X", ~sum & 0xFF);
  return line + text;
}

std::vector<unsigned> counting(unsigned first, unsigned count) {
  std::vector<unsigned> bytes;
  for (unsigned i = 0; i < count; ++i)
    bytes.push_back((first + i) & 0xFF);
  return bytes;
}

struct Read {
  std::unique_ptr<SRECObjectFile> File;
  /// The diagnostics as the collecting client wrote them.
  std::string Diagnostics;
};

Read readSrec(const std::string &text) {
  DiagnosticsEngine diagnostics;
  diagnostics.Clients.clear();
  auto client = std::make_unique<StringDiagClient>(false);
  StringDiagClient *collected = client.get();
  diagnostics.Clients.push_back(std::move(client));
  auto file =
      std::make_unique<SRECObjectFile>(bufferOf(text), std::move(diagnostics));
  std::string text2 = collected->text;
  return {std::move(file), text2};
}

struct WantSegment {
  uint64_t Start;
  std::vector<unsigned> Bytes;
};

void expectSegments(const ObjectFile &file,
                    const std::vector<WantSegment> &want) {
  ASSERT_EQ(file.getNumSegments(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("segment " + std::to_string(i));
    const Segment *got = file.getSegment(i);
    EXPECT_EQ(got->getStartAddress(), want[i].Start);
    EXPECT_EQ(got->getPhysStartAddress(), want[i].Start);
    EXPECT_EQ(got->getMemSize(), want[i].Bytes.size());
    ASSERT_EQ(got->getFileSize(), want[i].Bytes.size());
    EXPECT_TRUE(got->isLoadable());
    EXPECT_EQ(got->getName(), "");
    for (size_t j = 0; j < want[i].Bytes.size(); ++j)
      EXPECT_EQ(got->data[j], want[i].Bytes[j]) << "byte " << j;
  }
}

TEST(SRecordReader, RecordsSegmentsAndDiagnostics) {
  const std::string s1a = record(1, 0x0000, counting(0, 16));
  const std::string s1b = record(1, 0x0010, counting(16, 16));
  const std::string s1c = record(1, 0x0040, counting(0x40, 4));
  const std::string s1d = record(1, 0x0008, counting(0x80, 2));
  std::string badCrc = record(1, 0x2000, {0xAA, 0xBB});
  badCrc.back() = badCrc.back() == '0' ? '1' : '0';

  struct Case {
    const char *Label;
    std::string Text;
    std::vector<WantSegment> Segments;
    std::optional<uint64_t> Start;
    std::string Diagnostics;
  };
  const Case cases[] = {
      {"header record", "S00F000068656C6C6F202020202000003C\n", {}, {}, ""},
      {"contiguous records merge", s1a + "\n" + s1b + "\n",
       {{0x0000, counting(0, 32)}}, {}, ""},
      {"a gap and an overlap start new segments",
       s1a + "\n" + s1b + "\n" + s1c + "\n" + s1d + "\n",
       {{0x0000, counting(0, 32)},
        {0x0040, counting(0x40, 4)},
        {0x0008, counting(0x80, 2)}},
       {},
       ""},
      {"start record only", "S9030000FC\n", {}, 0, ""},
      {"record count is ignored", "S5030004F8\n", {}, {}, ""},
      {"24- and 32-bit records, last start record wins",
       record(2, 0x123456, {1, 2}) + "\n" + record(3, 0x80000000, {3}) + "\n" +
           record(3, 0x80000001, {4}) + "\n" + record(8, 0x123456, {}) + "\n" +
           record(7, 0xfedcba98, {}) + "\n",
       {{0x123456, {1, 2}}, {0x80000000, {3, 4}}},
       0xfedcba98,
       ""},
      {"lower-case digits", "s1" /* not a record */ "\nS1050010abcd72\n",
       {{0x0010, {0xab, 0xcd}}},
       {},
       "1: error: line is shorter than minimum record size\n"},
      {"no trailing line feed", record(1, 0x10, {7}),
       {{0x10, {7}}}, {}, ""},
      {"bad checksum is used anyway", badCrc + "\n",
       {{0x2000, {0xAA, 0xBB}}},
       {},
       "1: warning: line has invalid CRC, loading anyway\n"},
      {"four characters", "S500\n", {}, {},
       "1: warning: line has invalid CRC, loading anyway\n"},
      {"type 4", "S4030000FC\n", {}, {}, "1: warning: line type is invalid\n"},
      {"type not a digit", "SX030000FC\n", {}, {},
       "1: warning: invalid type id (not a number)\n"},
      {"not an S", "X1030000FC\n", {}, {},
       "1: error: line does not start with 'S'\n"},
      {"odd length", "S10300000\n", {}, {},
       "1: error: line is not of even length\n"},
      {"invalid character", "S1030000GG\n", {}, {},
       "1: error: invalid character 'G' found, only hex is legal\n"},
      {"count mismatch", "S1050000FC\n", {}, {},
       "1: error: record length field does not match line length field "
       "value = 5, actual line length after length field = 3\n"},
      {"blank first line", "\n\nS9030010EC\n", {}, 0x10,
       "1: error: line is shorter than minimum record size\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Label);
    Read read = readSrec(c.Text);
    expectSegments(*read.File, c.Segments);
    EXPECT_EQ(read.File->getStartAddress(), c.Start);
    EXPECT_EQ(read.Diagnostics, c.Diagnostics);
  }
}

TEST(SRecordReader, AddressesAreCheckedAgainstTheCount) {
  // Counts too small for the address: the address would run into the
  // checksum and past the line.
  struct Case {
    const char *Line;
    unsigned Count, Type, Needed;
  };
  const Case cases[] = {
      {"S1020000", 2, 1, 3},     {"S203000000", 3, 2, 4},
      {"S30400000000", 4, 3, 5}, {"S70400000000", 4, 7, 5},
      {"S803000000", 3, 8, 4},   {"S902FFFF", 2, 9, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Line);
    Read read = readSrec(std::string(c.Line) + "\n" + record(1, 0x40, {1}));
    expectSegments(*read.File, {{0x40, {1}}});
    EXPECT_FALSE(read.File->getStartAddress().has_value());
    EXPECT_EQ(read.Diagnostics,
              "1: error: record length field value = " +
                  std::to_string(c.Count) + " is too short for an S" +
                  std::to_string(c.Type) + " record, which needs at least " +
                  std::to_string(c.Needed) + "\n");
  }
  // The smallest records that hold their address are fine.
  Read edge = readSrec(record(1, 0x40, {}) + "\n" + record(3, 0x50, {}) +
                       "\n" + record(9, 0x60, {}));
  EXPECT_EQ(edge.Diagnostics, "");
  EXPECT_EQ(edge.File->getNumSegments(), 0u);
  EXPECT_EQ(edge.File->getStartAddress(), std::optional<uint64_t>(0x60));
}

TEST(SRecordReader, LineNumbersCountLineFeeds) {
  const std::vector<std::string> lines = {record(1, 0, {1}), "S4030000FC", "",
                                          record(1, 1, {2}), "S1030000GG"};
  const char *expected = "2: warning: line type is invalid\n"
                         "5: error: invalid character 'G' found, only hex is "
                         "legal\n";
  for (const char *separator : {"\n", "\r\n"}) {
    SCOPED_TRACE(separator[0] == '\r' ? "CR LF" : "LF");
    std::string text;
    for (const std::string &line : lines)
      text += line + separator;
    Read read = readSrec(text);
    EXPECT_EQ(read.Diagnostics, expected);
    expectSegments(*read.File, {{0, {1, 2}}});
  }
}

TEST(SRecordReader, TheObjectFileAnswersAsAnImageWithoutSymbols) {
  Read read = readSrec(record(1, 0x100, {1, 2, 3}));
  const SRECObjectFile &file = *read.File;
  EXPECT_EQ(file.getType(), ObjectFile::OFT_SRec);
  EXPECT_EQ(file.getNumSymbols(), 0u);
  EXPECT_EQ(file.getSymbol(0), nullptr);
  EXPECT_TRUE(file.getSymbolsForAddress(0x100).empty());
  EXPECT_FALSE(file.getSymbolId("x").has_value());
  EXPECT_FALSE(file.getLocalSymbolId("f", "x").has_value());
  EXPECT_EQ(file.getNumSections(), 0u);
  EXPECT_EQ(file.getSectionByName(".text"), nullptr);
  EXPECT_EQ(file.getBytesInAddress(), 4u);
  EXPECT_EQ(file.getEndianess(), 0u);
  EXPECT_EQ(file.getArch(), 0u);
  EXPECT_EQ(file.getTargetString(), "unknown unknown unknown-bits");
  EXPECT_EQ(read.File->getDebugInfo(), nullptr);
  EXPECT_THROW(file.getSegment(1), std::out_of_range);
  try {
    file.getSection(0);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error &error) {
    EXPECT_STREQ(error.what(), "cannot get get sections on srec");
  }
}

TEST(SRecordReader, FactoryReportsOnStandardError) {
  testing::internal::CaptureStderr();
  auto file = ObjectFile::createSRECObjectFile(
      bufferOf("S1030000GG\n" + record(1, 0x20, {9})));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("1: "), std::string::npos) << err;
  EXPECT_NE(err.find("invalid character 'G' found, only hex is legal"),
            std::string::npos)
      << err;
  EXPECT_EQ(file->getNumSegments(), 1u);
  EXPECT_EQ(ObjectFile::createSRECObjectFile(nullptr)->getNumSegments(), 0u);
}

//===----------------------------------------------------------------------===//
// objcopy's S-records of the guests
//===----------------------------------------------------------------------===//

/// The segments laid out from the lowest address, gaps zeroed, as objcopy
/// -O binary lays out sections.
std::string flatten(const ObjectFile &file) {
  uint64_t low = UINT64_MAX, high = 0;
  for (size_t i = 0; i < file.getNumSegments(); ++i) {
    const Segment *s = file.getSegment(i);
    low = std::min(low, s->getStartAddress());
    high = std::max(high, s->getStartAddress() + s->getMemSize());
  }
  if (low > high)
    return "";
  std::string bytes(size_t(high - low), '\0');
  for (size_t i = 0; i < file.getNumSegments(); ++i) {
    const Segment *s = file.getSegment(i);
    std::copy(s->data, s->dataEnd,
              bytes.begin() + ptrdiff_t(s->getStartAddress() - low));
  }
  return bytes;
}

TEST(SRecordReader, ObjcopySrecReadsToTheSameBytesAsObjcopyBinary) {
  std::vector<std::string> images;
#ifdef VORN_SPARC_IMAGE
  images.push_back(VORN_SPARC_IMAGE);
#endif
#ifdef VORN_PPC_IMAGE
  images.push_back(VORN_PPC_IMAGE);
#endif
  if (images.empty())
    GTEST_SKIP() << "cross compilers not found";
  for (const std::string &image : images) {
    SCOPED_TRACE(image);
    std::string base = image.substr(0, image.size() - 4);
    std::string binary = readWhole(base + ".bin");
    ASSERT_FALSE(binary.empty());
    Read read = readSrec(readWhole(base + ".srec"));
    EXPECT_EQ(read.Diagnostics, "");
    EXPECT_GT(read.File->getNumSegments(), 0u);
    EXPECT_TRUE(flatten(*read.File) == binary);
    // objcopy ends the file with the entry point.
    ASSERT_TRUE(read.File->getStartAddress().has_value());
  }
}

//===----------------------------------------------------------------------===//
// Writer
//===----------------------------------------------------------------------===//

/// Target memory for the writer: bytes from Base on; reads outside stop
/// short.
struct FakeMemory {
  uint64_t Base = 0;
  std::vector<unsigned char> Bytes;
  std::vector<uint64_t> ReadAddresses;

  SrecMemoryReader reader() {
    return [this](unsigned char *buffer, uint64_t address, uint64_t size) {
      ReadAddresses.push_back(address);
      uint64_t copied = 0;
      for (; copied < size; ++copied) {
        uint64_t a = address + copied;
        if (a < Base || a - Base >= Bytes.size())
          break;
        buffer[copied] = Bytes[size_t(a - Base)];
      }
      return copied;
    };
  }
};

FakeMemory countingMemory(uint64_t base, size_t size) {
  FakeMemory memory;
  memory.Base = base;
  for (size_t i = 0; i < size; ++i)
    memory.Bytes.push_back(static_cast<unsigned char>(i * 7 + 3));
  return memory;
}

const uint64_t End = UINT64_MAX;

TEST(SRecordWriter, FortyBytesAtAnAddress) {
  TempDir dir;
  FakeMemory memory;
  memory.Base = 0x1000;
  for (unsigned i = 0; i < 40; ++i)
    memory.Bytes.push_back(static_cast<unsigned char>(i));
  vorn_SrecRegion regions[] = {{0x1000, 40}, {0, End}};
  std::string path = dir / "out.srec";
  ASSERT_EQ(writeSrecImage(path.c_str(), regions, memory.reader()), 0);

  // 0x25 + 0x10 + 0..31 (496) = 549 = 0x225: checksum ~0x25 = 0xda.
  std::string first = "S325000010000001020304050607"
          "08090a0b0c0d0e0f101112131415161718191a1b1c1d1e1fda";
  // 0x0d + 0x10 + 0x20 + 32..39 (284) = 345 = 0x159: checksum 0xa6.
  std::string second = "S30d000010202021222324252627a6";
  EXPECT_EQ(readWhole(path), "S0030000fc\n" + first + "\n" + second + "\n");
}

TEST(SRecordWriter, RegionListsReadBack) {
  struct Case {
    const char *Label;
    std::vector<vorn_SrecRegion> Regions;
    std::vector<std::pair<uint64_t, uint64_t>> Segments; // start, size
  };
  const Case cases[] = {
      {"empty list", {{0, End}}, {}},
      {"one region", {{0x2000, 100}, {0, End}}, {{0x2000, 100}}},
      {"touching regions merge",
       {{0x2000, 64}, {0x2040, 10}, {0, End}},
       {{0x2000, 74}}},
      {"apart", {{0x2100, 3}, {0x2000, 5}, {0, End}},
       {{0x2100, 3}, {0x2000, 5}}},
      {"empty region", {{0x2000, 0}, {0x2010, 1}, {0, End}}, {{0x2010, 1}}},
      {"larger than one read", {{0x2000, 200000}, {0, End}},
       {{0x2000, 200000}}},
  };
  FakeMemory memory = countingMemory(0x2000, 300000);
  TempDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Label);
    std::string path = dir / "regions.srec";
    ASSERT_EQ(writeSrecImage(path.c_str(), c.Regions.data(), memory.reader()),
              0);
    Read read = readSrec(readWhole(path));
    EXPECT_EQ(read.Diagnostics, "");
    EXPECT_FALSE(read.File->getStartAddress().has_value());
    ASSERT_EQ(read.File->getNumSegments(), c.Segments.size());
    for (size_t i = 0; i < c.Segments.size(); ++i) {
      const Segment *s = read.File->getSegment(i);
      EXPECT_EQ(s->getStartAddress(), c.Segments[i].first);
      ASSERT_EQ(s->getMemSize(), c.Segments[i].second);
      EXPECT_TRUE(std::equal(s->data, s->dataEnd,
                             memory.Bytes.begin() +
                                 ptrdiff_t(c.Segments[i].first - 0x2000)));
    }
  }
  // No list at all is an empty one.
  std::string path = dir / "none.srec";
  EXPECT_EQ(writeSrecImage(path.c_str(), nullptr, memory.reader()), 0);
  EXPECT_EQ(readWhole(path), "S0030000fc\n");
}

TEST(SRecordWriter, RecordAddressesAreTheLow32Bits) {
  FakeMemory memory = countingMemory(0x100001000ull, 40);
  vorn_SrecRegion regions[] = {{0x100001000ull, 40}, {0, End}};
  TempDir dir;
  std::string path = dir / "high.srec";
  ASSERT_EQ(writeSrecImage(path.c_str(), regions, memory.reader()), 0);
  // Memory is read at the full address.
  ASSERT_FALSE(memory.ReadAddresses.empty());
  EXPECT_EQ(memory.ReadAddresses[0], 0x100001000ull);
  Read read = readSrec(readWhole(path));
  ASSERT_EQ(read.File->getNumSegments(), 1u);
  EXPECT_EQ(read.File->getSegment(0)->getStartAddress(), 0x1000u);
}

TEST(SRecordWriter, FailuresAreReported) {
  FakeMemory memory = countingMemory(0x3000, 64);
  TempDir dir;

  // A region that cannot be read ends the file after what was written.
  vorn_SrecRegion regions[] = {{0x3000, 16}, {0x3030, 64}, {0x3000, 1},
                               {0, End}};
  std::string path = dir / "short.srec";
  EXPECT_EQ(writeSrecImage(path.c_str(), regions, memory.reader()), -1);
  Read read = readSrec(readWhole(path));
  ASSERT_EQ(read.File->getNumSegments(), 1u);
  EXPECT_EQ(read.File->getSegment(0)->getMemSize(), 16u);

  // No reader: nothing can be read.
  vorn_SrecRegion one[] = {{0x3000, 1}, {0, End}};
  EXPECT_EQ(writeSrecImage((dir / "none.srec").c_str(), one, nullptr), -1);
  // A reader that throws does not escape.
  SrecMemoryReader throwing = [](unsigned char *, uint64_t,
                                 uint64_t) -> uint64_t {
    throw std::runtime_error("bus error");
  };
  EXPECT_EQ(writeSrecImage((dir / "throw.srec").c_str(), one, throwing), -1);

  // A file that cannot be created.
  std::string missing = dir / "no/such/dir/out.srec";
  EXPECT_EQ(writeSrecImage(missing.c_str(), one, memory.reader()), -1);
  EXPECT_EQ(writeSrecImage(static_cast<const char *>(nullptr), one,
                           memory.reader()),
            -1);
}

#ifdef VORN_OBJCOPY
/// Runs objcopy on \p srec and returns the binary it makes; empty (and a
/// test failure) when objcopy rejects the file.
std::string objcopyToBinary(const TempDir &dir, const std::string &srec) {
  std::string binary = dir / "objcopy.bin";
  std::string log = dir / "objcopy.log";
  std::string command = std::string(VORN_OBJCOPY) + " -I srec -O binary '" +
                        srec + "' '" + binary + "' > '" + log + "' 2>&1";
  int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << readWhole(log);
  return status == 0 ? readWhole(binary) : "";
}
#endif

TEST(SRecordWriter, ObjcopyReadsTheOutputByteForByte) {
#ifndef VORN_OBJCOPY
  GTEST_SKIP() << "objcopy not found";
#else
  TempDir dir;
  FakeMemory memory = countingMemory(0x40000000, 5000);
  struct Case {
    const char *Label;
    std::vector<vorn_SrecRegion> Regions;
  };
  const Case cases[] = {
      {"one region", {{0x40000000, 5000}, {0, End}}},
      {"odd sizes with a gap",
       {{0x40000000, 33}, {0x40000100, 31}, {0x40000200, 1}, {0, End}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Label);
    std::string path = dir / "written.srec";
    ASSERT_EQ(writeSrecImage(path.c_str(), c.Regions.data(), memory.reader()),
              0);
    // objcopy lays the regions out from the lowest address, gaps zeroed.
    std::string want;
    for (const vorn_SrecRegion &r : c.Regions) {
      if (r.Size == End)
        break;
      size_t offset = size_t(r.Address - 0x40000000);
      if (want.size() < offset + r.Size)
        want.resize(offset + size_t(r.Size), '\0');
      for (size_t i = 0; i < r.Size; ++i)
        want[offset + i] = char(memory.Bytes[offset + i]);
    }
    EXPECT_TRUE(objcopyToBinary(dir, path) == want);
  }

  // objcopy refuses an S0 record too short for its address ("S001FE"); the
  // header written here is read like any other.
  vorn_SrecRegion one[] = {{0x40000000, 1}, {0, End}};
  std::string path = dir / "header.srec";
  ASSERT_EQ(writeSrecImage(path.c_str(), one, memory.reader()), 0);
  ASSERT_EQ(readWhole(path).rfind("S0030000fc\n", 0), 0u);
  EXPECT_EQ(objcopyToBinary(dir, path), std::string(1, char(memory.Bytes[0])));
#endif
}

} // namespace
