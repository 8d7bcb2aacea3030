//===- ElfDebugInfoTest.cpp - The ELF reader's DWARF container ------------===//

#include "../ElfTestImage.h"
#include "DwarfTestSupport.h"

#include <stdexcept>

using namespace vorn;
using namespace vorn::test;

namespace {

std::unique_ptr<ObjectFile> elfWith(const std::vector<ElfTestImage::Section> &sections) {
  ElfTestImage elf;
  elf.Sections = sections;
  return ObjectFile::createELFObjectFile(bufferOf(elf.build()), "t.elf");
}

std::string text(const Bytes &b) {
  return std::string(b.data.begin(), b.data.end());
}

TEST(ElfDebugInfo, BuiltOnceWhenTheImageHasDebugInfo) {
  SmallProgram p;
  auto image = elfWith({{".debug_abbrev", 1, text(p.Abbrev)},
                        {".debug_info", 1, text(p.Info)},
                        {".debug_str", 1, text(p.Str)}});
  dwarf::DebugInfo *info = image->getDebugInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(image->getDebugInfo(), info);
  EXPECT_STREQ(info->getFunctionNameForAddress(0x1010), "f");
  EXPECT_EQ(info->InfoSec.start, image->getSectionByName(".debug_info")->data)
      << "a view into the image, not a copy";
}

TEST(ElfDebugInfo, NoDebugInfoNoContainer) {
  auto image = elfWith({{".text", 1, std::string(8, '\0')}});
  EXPECT_EQ(image->getDebugInfo(), nullptr);
  EXPECT_EQ(image->getDebugInfo(), nullptr);
}

TEST(ElfDebugInfo, MalformedDebugInfoThrowsAndKeepsNothing) {
  SmallProgram p;
  Bytes info = p.Info;
  info.data.resize(info.size() / 2);
  auto image = elfWith({{".debug_abbrev", 1, text(p.Abbrev)},
                        {".debug_info", 1, text(info)}});
  EXPECT_THROW(image->getDebugInfo(), std::runtime_error);
  EXPECT_THROW(image->getDebugInfo(), std::runtime_error) << "tried again";
}

} // namespace
