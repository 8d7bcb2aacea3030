//===- ObjectFileTest.cpp - Identification, slicing and the factories -----===//

#include "ElfTestImage.h"
#include "../TempDir.h"

#include "vorn/Support/Debugging/ElfReader.h"
#include "vorn/Support/Debugging/ObjectFile.h"
#include "vorn/Support/Debugging/SRecord.h"
#include "vorn/Support/Debugging/SymbolMapFile.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace vorn;
using namespace vorn::test;

namespace {

const std::string ElfStart = std::string("\x7f"
                                         "ELF\x01\x02",
                                         6);

TEST(ObjectFileIdentify, ByExtensionThenByContents) {
  TempDir dir;
  struct Case {
    const char *Name;
    std::string Content;
    ObjectFile::ObjectFileType Type;
  };
  const Case cases[] = {
      // A known extension decides, whatever the contents.
      {"a.s19", "", ObjectFile::OFT_SRec},
      {"a.s28", "x", ObjectFile::OFT_SRec},
      {"a.s37", ElfStart, ObjectFile::OFT_SRec},
      {"a.s1", "", ObjectFile::OFT_SRec},
      {"a.s2", "", ObjectFile::OFT_SRec},
      {"a.s3", "", ObjectFile::OFT_SRec},
      {"a.srec", "", ObjectFile::OFT_SRec},
      {"a.SX", "garbage", ObjectFile::OFT_SRec},
      {"a.mot", "", ObjectFile::OFT_SRec},
      {"a.elf", "S1030000FC", ObjectFile::OFT_ELF},
      {"a.bin", ElfStart, ObjectFile::OFT_Raw},
      {"a.dat", "S1030000FC", ObjectFile::OFT_Raw},
      // Extensions compare case-sensitively; then the contents decide.
      {"b.sx", "garbage", ObjectFile::OFT_Raw},
      {"b.ELF", ElfStart, ObjectFile::OFT_ELF},
      {"b.sx", "S1030000FC", ObjectFile::OFT_SRec},
      {"image", ElfStart, ObjectFile::OFT_ELF},
      {"image.hex", "S00600004844521B", ObjectFile::OFT_SRec},
      {"image.img", "plain bytes", ObjectFile::OFT_Raw},
      // Fewer than five bytes are raw, whatever they start with.
      {"short1", "S1", ObjectFile::OFT_Raw},
      {"short2", ElfStart.substr(0, 4), ObjectFile::OFT_Raw},
      {"empty", "", ObjectFile::OFT_Raw},
      // Only the last dot counts.
      {"a.elf.txt", ElfStart, ObjectFile::OFT_ELF},
      {"a.txt.bin", "S1030000FC", ObjectFile::OFT_Raw},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    std::string path = dir.write(c.Name, c.Content);
    EXPECT_EQ(ObjectFile::identifyType(path.c_str()), c.Type);
  }
  EXPECT_EQ(ObjectFile::identifyType((dir / "missing").c_str()),
            ObjectFile::OFT_Unreadable);
  // A known extension is enough even when the file is missing.
  EXPECT_EQ(ObjectFile::identifyType((dir / "missing.elf").c_str()),
            ObjectFile::OFT_ELF);
  EXPECT_EQ(ObjectFile::identifyType(nullptr), ObjectFile::OFT_Unreadable);
}

TEST(ObjectFileSlice, BoundsOfTheBuffer) {
  ElfTestImage elf;
  elf.Sections = {{".data", 1, "0123456789"}, {".bss", 8, "", 0, 64}};
  std::string bytes = elf.build();
  size_t n = bytes.size();
  auto file = ObjectFile::createELFObjectFile(bufferOf(bytes), "x.elf");

  MemoryBuffer whole = file->getSlice(0, n);
  EXPECT_EQ(whole.start, file->getBuffer().start);
  EXPECT_EQ(whole.size(), n);
  EXPECT_EQ(file->getSlice(n - 1, 1).size(), 1u);

  struct Case {
    size_t Offset, Length;
    const char *Message;
  };
  const Case cases[] = {
      {n, 0, "membuffer slice invalid index"},
      {n + 5, 1, "membuffer slice invalid index"},
      {1, n, "membuffer slice invalid size"},
      {n - 1, 2, "membuffer slice invalid size"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.Offset) + "+" + std::to_string(c.Length));
    try {
      file->getSlice(c.Offset, c.Length);
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error &error) {
      EXPECT_STREQ(error.what(), c.Message);
    }
  }

  MemoryBuffer data = file->getSectionSlice(".data");
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(data.start),
                        data.size()),
            "0123456789");
  EXPECT_EQ(data.start, file->getSectionByName(".data")->data);
  EXPECT_THROW(file->getSectionSlice(".nothing"), std::runtime_error);
}

TEST(ObjectFileFactories, EachKindHasItsReader) {
  auto elf = ObjectFile::createELFObjectFile(bufferOf(ElfTestImage().build()),
                                             "x.elf");
  EXPECT_EQ(elf->getType(), ObjectFile::OFT_ELF);
  EXPECT_NE(dynamic_cast<ELFObjectFile *>(elf.get()), nullptr);

  auto srec = ObjectFile::createSRECObjectFile(bufferOf("S9030000FC\n"));
  EXPECT_EQ(srec->getType(), ObjectFile::OFT_SRec);
  EXPECT_NE(dynamic_cast<SRECObjectFile *>(srec.get()), nullptr);

  testing::internal::CaptureStderr();
  auto map = ObjectFile::createSymbolMap(bufferOf("anything"), "unused");
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(map->getType(), ObjectFile::OFT_SymMap);
  EXPECT_NE(dynamic_cast<SymMapObjectFile *>(map.get()), nullptr);

  EXPECT_THROW(ObjectFile::createELFObjectFile(bufferOf("S9030000FC"), "x"),
               std::runtime_error);
  // No buffer reads as an empty file.
  EXPECT_THROW(ObjectFile::createELFObjectFile(nullptr, "x"),
               std::runtime_error);
}

} // namespace
