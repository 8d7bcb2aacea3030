//===- DwarfCorpusReplay.cpp - The DWARF fuzz entry over corpus and mutants ===//
//
// Builds without libFuzzer run the DWARF fuzz entry over the committed
// corpus (the sections of the guest program's builds) and over mutants of
// it: flipped bytes, cut sections and swapped section kinds, the malformed
// input a reader meets. A crash fails the test; a hang shows as its timeout.
// The reader's diagnostics are captured and dropped.
//
//===----------------------------------------------------------------------===//

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

int vorn_fuzzDwarf(const uint8_t *data, size_t size);

namespace {

std::vector<std::vector<uint8_t>> corpus() {
  std::vector<std::vector<uint8_t>> files;
  for (const auto &entry :
       std::filesystem::directory_iterator(VORN_DWARF_CORPUS_DIR)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files.emplace_back(std::istreambuf_iterator<char>(in),
                       std::istreambuf_iterator<char>());
  }
  return files;
}

int feed(const std::vector<uint8_t> &input) {
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  int result = vorn_fuzzDwarf(input.data(), input.size());
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  return result;
}

TEST(DwarfCorpusReplay, CorpusFiles) {
  auto files = corpus();
  ASSERT_GE(files.size(), 6u);
  for (const auto &file : files)
    EXPECT_EQ(feed(file), 0);
}

TEST(DwarfCorpusReplay, FlippedBytes) {
  std::mt19937 random(20261217);
  for (const auto &file : corpus()) {
    for (int i = 0; i < 150; ++i) {
      std::vector<uint8_t> mutant = file;
      std::uniform_int_distribution<size_t> at(5, mutant.size() - 1);
      std::uniform_int_distribution<int> byte(0, 255);
      int flips = 1 + i % 4;
      for (int f = 0; f < flips; ++f)
        mutant[at(random)] = uint8_t(byte(random));
      EXPECT_EQ(feed(mutant), 0);
    }
  }
}

/// Walks the section records of a corpus file.
std::vector<std::pair<size_t, size_t>> records(const std::vector<uint8_t> &f) {
  std::vector<std::pair<size_t, size_t>> out;
  size_t at = 0;
  while (at + 5 <= f.size()) {
    size_t length = size_t(f[at + 1]) << 24 | size_t(f[at + 2]) << 16 |
                    size_t(f[at + 3]) << 8 | f[at + 4];
    out.push_back({at, length});
    at += 5 + length;
  }
  return out;
}

TEST(DwarfCorpusReplay, CutAndSwappedSections) {
  std::mt19937 random(7);
  for (const auto &file : corpus()) {
    for (const auto &record : records(file)) {
      // Every section cut short at a few lengths, the rest left as it is.
      for (size_t keep : {size_t(0), size_t(1), size_t(7), record.second / 2,
                          record.second > 0 ? record.second - 1 : 0}) {
        if (keep > record.second)
          continue;
        std::vector<uint8_t> mutant(file.begin(),
                                    file.begin() + long(record.first));
        mutant.push_back(file[record.first]);
        for (int shift : {24, 16, 8, 0})
          mutant.push_back(uint8_t(keep >> shift));
        auto body = file.begin() + long(record.first + 5);
        mutant.insert(mutant.end(), body, body + long(keep));
        mutant.insert(mutant.end(), body + long(record.second), file.end());
        EXPECT_EQ(feed(mutant), 0);
      }
      // The section read as another kind.
      std::vector<uint8_t> swapped = file;
      swapped[record.first] = uint8_t(random() % 11);
      EXPECT_EQ(feed(swapped), 0);
    }
  }
  EXPECT_EQ(feed({}), 0);
}

} // namespace
