//===- ImageReaderFuzzTest.cpp - Hostile input for the image readers ------===//
//
// Replays the committed corpus (tests/corpus/elf, tests/corpus/srec) and
// truncations and seeded mutations of the cross-compiled guest images
// through the ELF and S-record readers. Whatever the input, a reader must
// either refuse it with std::runtime_error (ELF) or build an object whose
// every pointer stays inside the bytes it was given, whose names end inside
// them, and whose bytes it never changed.
//
//===----------------------------------------------------------------------===//

#include "ElfTestImage.h"
#include "../TempDir.h"

#include "vorn/Support/Diagnostics.h"
#include "vorn/Support/Debugging/ElfReader.h"
#include "vorn/Support/Debugging/SRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::test;

namespace {

std::vector<std::string> corpus(const char *kind) {
  std::vector<std::string> inputs;
#ifdef VORN_IMAGE_CORPUS_DIR
  std::filesystem::path dir = std::filesystem::path(VORN_IMAGE_CORPUS_DIR) / kind;
  std::vector<std::filesystem::path> files;
  for (const auto &entry : std::filesystem::directory_iterator(dir))
    if (entry.is_regular_file())
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const auto &file : files)
    inputs.push_back(readWhole(file.string()));
#else
  (void)kind;
#endif
  return inputs;
}

std::vector<std::string> guestImages() {
  std::vector<std::string> images;
#ifdef VORN_SPARC_IMAGE
  images.push_back(readWhole(VORN_SPARC_IMAGE));
#endif
#ifdef VORN_PPC_IMAGE
  images.push_back(readWhole(VORN_PPC_IMAGE));
#endif
  return images;
}

/// Truncations of \p image: every length through the headers, then a spread
/// over the rest.
void addTruncations(const std::string &image, std::vector<std::string> &out) {
  size_t dense = std::min<size_t>(image.size(), 256);
  for (size_t n = 0; n < dense; ++n)
    out.push_back(image.substr(0, n));
  for (size_t n = dense; n < image.size(); n += 1 + image.size() / 300)
    out.push_back(image.substr(0, n));
  // The tables sit at the end of a linked image.
  for (size_t cut = 1; cut < 1200 && cut < image.size(); cut += 7)
    out.push_back(image.substr(0, image.size() - cut));
}

/// \p count copies of \p image with a few bytes changed; byte positions in
/// [0, hot) are picked half of the time, since the header fields decide
/// where everything else is read.
void addMutations(const std::string &image, size_t hot, unsigned count,
                  const std::string &alphabet, std::mt19937 &random,
                  std::vector<std::string> &out) {
  if (image.empty())
    return;
  for (unsigned i = 0; i < count; ++i) {
    std::string copy = image;
    unsigned changes = 1 + random() % 4;
    for (unsigned c = 0; c < changes; ++c) {
      size_t range = (random() & 1) && hot ? std::min(hot, copy.size())
                                           : copy.size();
      size_t at = random() % range;
      copy[at] = alphabet.empty()
                     ? char(random())
                     : alphabet[random() % alphabet.size()];
    }
    out.push_back(copy);
  }
}

bool inside(const unsigned char *p, const MemoryBuffer &buffer) {
  return p >= buffer.start && p <= buffer.end;
}

/// True when \p name starts inside \p buffer and ends there.
bool nameInside(const char *name, const MemoryBuffer &buffer) {
  auto *p = reinterpret_cast<const unsigned char *>(name);
  if (!inside(p, buffer) || p == buffer.end)
    return false;
  return std::memchr(p, 0, size_t(buffer.end - p)) != nullptr;
}

/// Reads \p bytes as ELF and checks what a reader must never do; returns
/// whether the image was accepted.
bool checkElf(const std::string &bytes) {
  auto buffer = bufferOf(bytes);
  const MemoryBuffer view = *buffer;
  std::unique_ptr<ELFObjectFile> image;
  try {
    image = std::make_unique<ELFObjectFile>(std::move(buffer), "fuzz.elf");
  } catch (const std::runtime_error &) {
    return false;
  } catch (const std::exception &error) {
    ADD_FAILURE() << "unexpected exception: " << error.what();
    return false;
  }

  unsigned long sum = 0;
  for (size_t i = 0; i < image->getNumSegments(); ++i) {
    const Segment *s = image->getSegment(i);
    EXPECT_TRUE(inside(s->data, view) && inside(s->dataEnd, view) &&
                s->data <= s->dataEnd)
        << "segment " << i;
    for (const unsigned char *p = s->data; p < s->dataEnd; ++p)
      sum += *p;
    s->getStartAddress();
    s->getMemSize();
  }
  for (size_t i = 0; i < image->getNumSections(); ++i) {
    const Section *s = image->getSection(i);
    EXPECT_TRUE(inside(s->data, view) && inside(s->dataEnd, view) &&
                s->data <= s->dataEnd)
        << "section " << i;
    if (s->getName()) {
      EXPECT_TRUE(nameInside(s->getName(), view)) << "section " << i;
      try {
        MemoryBuffer slice = image->getSectionSlice(s->getName());
        EXPECT_TRUE(inside(slice.start, view) && inside(slice.end, view));
      } catch (const std::runtime_error &) {
        // An empty section at the very end has no slice.
      }
    }
  }
  for (size_t i = 0; i < image->getNumSymbols(); ++i) {
    const Symbol *s = image->getSymbol(i);
    EXPECT_TRUE(nameInside(s->getName(), view)) << "symbol " << i;
    if (const char *file = s->getFileName()) {
      EXPECT_TRUE(file == image->getFileName().c_str() ||
                  nameInside(file, view))
          << "symbol " << i;
    }
    std::vector<const Symbol *> found =
        image->getSymbolsForAddress(s->getAddress());
    EXPECT_EQ(found.size(), 1u);
  }
  try {
    image->getTargetString();
  } catch (const std::out_of_range &) {
    // A machine without a name.
  }
  EXPECT_TRUE(std::memcmp(view.start, bytes.data(), bytes.size()) == 0)
      << "the reader changed the bytes";
  return sum != ~0ul; // keeps the reads of the segment bytes
}

/// Reads \p text as S-records and checks the segments against the input.
void checkSrec(const std::string &text) {
  DiagnosticsEngine diagnostics;
  diagnostics.Clients.clear();
  diagnostics.Clients.push_back(std::make_unique<StringDiagClient>(false));
  SRECObjectFile file(bufferOf(text), std::move(diagnostics));

  size_t total = 0;
  const unsigned char *previousEnd = nullptr;
  for (size_t i = 0; i < file.getNumSegments(); ++i) {
    const Segment *s = file.getSegment(i);
    ASSERT_LE(s->data, s->dataEnd);
    EXPECT_EQ(uint64_t(s->dataEnd - s->data), s->getMemSize());
    EXPECT_GT(s->getMemSize(), 0u);
    // Segments follow one another in the data array.
    if (previousEnd) {
      EXPECT_EQ(s->data, previousEnd);
    }
    previousEnd = s->dataEnd;
    total += s->getFileSize();
  }
  // Two digits per byte at the very least.
  EXPECT_LE(total, text.size() / 2);
  if (file.getNumSegments()) {
    const unsigned char *first = file.getSegment(0)->data;
    EXPECT_EQ(size_t(previousEnd - first), total);
  }
}

TEST(ImageReaderFuzz, ElfCorpusTruncationsAndMutations) {
  std::vector<std::string> inputs = corpus("elf");
  ASSERT_FALSE(inputs.empty()) << "no ELF corpus";
  std::mt19937 random(20240601);
  std::vector<std::string> seeds = inputs;
  for (const std::string &image : guestImages())
    seeds.push_back(image);
  for (const std::string &seed : seeds) {
    addTruncations(seed, inputs);
    addMutations(seed, 52 + 4 * 32, 400, "", random, inputs);
  }
  // The section header table of a linked image is at its end.
  for (const std::string &image : guestImages()) {
    for (unsigned i = 0; i < 400; ++i) {
      std::string copy = image;
      size_t shoff = get32(copy, EH_ShOff, true);
      if (shoff >= copy.size())
        break;
      size_t at = shoff + random() % (copy.size() - shoff);
      copy[at] = char(random());
      inputs.push_back(copy);
    }
  }

  size_t accepted = 0;
  testing::internal::CaptureStderr();
  for (size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE("input " + std::to_string(i));
    accepted += checkElf(inputs[i]);
    if (HasFailure())
      break;
  }
  testing::internal::GetCapturedStderr();
  // The valid corpus images and the guests are among them.
  EXPECT_GT(accepted, 0u);
}

TEST(ImageReaderFuzz, SrecCorpusTruncationsAndMutations) {
  std::vector<std::string> inputs = corpus("srec");
  ASSERT_FALSE(inputs.empty()) << "no S-record corpus";
  std::mt19937 random(7);
  std::vector<std::string> seeds = inputs;
#ifdef VORN_SPARC_IMAGE
  std::string base = VORN_SPARC_IMAGE;
  seeds.push_back(readWhole(base.substr(0, base.size() - 4) + ".srec"));
#endif
  static const char digits[] = "S0123456789ABCDEFabcdefXG\r\n \x00\xff";
  const std::string alphabet(digits, sizeof digits - 1);
  for (const std::string &seed : seeds) {
    for (size_t n = 0; n < seed.size(); n += 1 + seed.size() / 200)
      inputs.push_back(seed.substr(0, n));
    addMutations(seed, 0, 200, alphabet, random, inputs);
  }
  for (size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE("input " + std::to_string(i));
    checkSrec(inputs[i]);
    if (HasFailure())
      break;
  }
}

} // namespace
