//===- SectionImage.h - An object file of named sections only ---*- C++ -*-===//
//
// FakeImage lays the sections given one after another into a buffer of its
// own, so a test or the fuzz entry hands the DWARF container exactly the
// sections it wants. A name given twice is found at its last place.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_SUPPORT_DEBUGGING_DWARF_SECTIONIMAGE_H
#define VORN_TESTS_SUPPORT_DEBUGGING_DWARF_SECTIONIMAGE_H

#include "vorn/Support/Debugging/SymbollessObjectFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace test {

class FakeSection : public Section {
public:
  FakeSection(std::string name, const unsigned char *start,
              const unsigned char *end)
      : Section(start, end), Name(std::move(name)) {}
  const char *getName() const override { return Name.c_str(); }
  std::string Name;
};

/// An object file of named sections only.
class FakeImage : public SymbollessObjectFile {
public:
  explicit FakeImage(
      const std::vector<std::pair<std::string, std::vector<uint8_t>>> &sections)
      : SymbollessObjectFile(OFT_ELF, makeBuffer(sections)) {
    StartAddress = 0;
    const unsigned char *at = Buffer->start;
    for (const auto &s : sections) {
      Sections.emplace_back(s.first, at, at + s.second.size());
      at += s.second.size();
    }
  }

  size_t getNumSegments() const override { return 0; }
  const Segment *getSegment(size_t) const override { return nullptr; }
  size_t getNumSections() const override { return Sections.size(); }
  const Section *getSection(size_t index) const override {
    return &Sections.at(index);
  }
  const Section *getSectionByName(std::string_view name) const override {
    const Section *found = nullptr;
    for (const auto &s : Sections)
      if (s.Name == name)
        found = &s;
    return found;
  }
  uint32_t getEndianess() const override { return EndianBig; }
  uint32_t getArch() const override { return 2; }
  std::string getTargetString() const override { return "fake"; }

private:
  static std::unique_ptr<MemoryBuffer> makeBuffer(
      const std::vector<std::pair<std::string, std::vector<uint8_t>>> &sections) {
    std::vector<uint8_t> all;
    for (const auto &s : sections)
      all.insert(all.end(), s.second.begin(), s.second.end());
    all.push_back(0); // keeps the buffer non-empty
    return std::make_unique<DataMemoryBuffer>(all.data(), all.size());
  }

  std::vector<FakeSection> Sections;
};

} // namespace test
} // namespace vorn

#endif
