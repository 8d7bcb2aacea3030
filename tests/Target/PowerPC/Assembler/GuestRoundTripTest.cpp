//===- GuestRoundTripTest.cpp - The e500 guests' text through our assembler ===//
//
// Every instruction word of the e500 guest images, as the cross objdump
// lists their text, disassembles to a text that assembles back to the word.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/OutStream.h"
#include "Target/PowerPC/Assembler/Ppc32Isa.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

using namespace vorn::powerpc::ppc32;

namespace {

#ifdef VORN_E500_GUEST_DIR
// Gives the .elf files in name order, as directory iteration has no fixed order. With the
// error_code overload a directory that cannot be opened yields no entries instead of an exception,
// so the caller sees an empty list and skips.
std::vector<std::string> guestImages() {
  std::vector<std::string> images;
  std::error_code ec;
  for (const auto &entry :
       std::filesystem::directory_iterator(VORN_E500_GUEST_DIR, ec))
    if (entry.path().extension() == ".elf")
      images.push_back(entry.path().string());
  std::sort(images.begin(), images.end());
  return images;
}
#endif

TEST(PowerPCGuestRoundTripTest, EveryTextWordRoundTrips) {
#ifndef VORN_E500_GUEST_DIR
  GTEST_SKIP() << "no e500 guests built";
#else
  std::vector<std::string> images = guestImages();
  if (images.empty())
    GTEST_SKIP() << "no e500 guests in " << VORN_E500_GUEST_DIR;
  // Matches a line with an address, four separate bytes and a mnemonic, capturing the bytes and
  // the mnemonic. Headings, symbol labels and blank lines do not match and are passed over.
  static const std::regex lineRe(
      "^ *[0-9a-f]+:\\t((?:[0-9a-f]{2} ){4})\\t([^ \\t]+).*$");
  for (const std::string &image : images) {
    SCOPED_TRACE(image);
    std::string listing = image + ".objdump";
    // The listing is written next to the image, so the guest directory has to be writable.
    std::string cmd = "powerpc-linux-gnu-objdump -d -M e500 " + image + " > " +
                      listing + " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(listing);
    size_t words = 0;
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      // objdump writes .long for a word it cannot decode; such data is not held against our forms.
      if (!std::regex_match(line, m, lineRe) || m[2] == ".long")
        continue;
      // The bytes are listed in memory order, high byte first, so "7c 64 2a 14 " without its
      // spaces reads as 0x7C642A14.
      uint32_t word = uint32_t(std::stoul(
          std::regex_replace(std::string(m[1]), std::regex(" "), ""), nullptr, 16));
      ++words;
      std::string text = disassemble(word);
      ASSERT_NE(text, "") << std::hex << word << ": " << line;
      vorn::errs().flush();
      testing::internal::CaptureStderr();
      // If assemble throws, this stays 0 and the comparison below fails, because a word of 0 has
      // no text and would have stopped at the assertion above. The swallowed exception is
      // therefore still reported, along with the captured message.
      uint32_t back = 0;
      try {
        back = assemble(text);
      } catch (int) {
      }
      vorn::errs().flush();
      std::string err = testing::internal::GetCapturedStderr();
      EXPECT_EQ(back, word) << text << " " << err << " from " << line;
    }
    // Without this, a listing in which no line matched would pass having checked nothing.
    EXPECT_GT(words, 0u);
  }
#endif
}

} // namespace
