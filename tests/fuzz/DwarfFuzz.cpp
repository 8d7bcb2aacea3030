//===- DwarfFuzz.cpp - Fuzz entry over the DWARF sections of an image -----===//
//
// The input is a list of sections, each a one-byte index into SectionNames,
// a 4-byte big-endian length and the bytes; a record cut off by the end of
// the input is dropped. The entry builds the container over those sections
// and asks every kind of question of it. Malformed input may throw
// std::runtime_error (or the int that the unit queries throw for a missing
// attribute); anything else, a crash or a hang, is a fault.
//
// With VORN_FUZZ this is a libFuzzer program; otherwise the replay test
// calls vorn_fuzzDwarf over the corpus in dwarf-corpus/.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Debugging/DWARF/CallFrameInfo.h"
#include "vorn/Support/Debugging/DWARF/DebugInfo.h"
#include "vorn/Support/Debugging/DWARF/DwarfExpr.h"
#include "vorn/Support/Debugging/DWARF/DwarfLineNumber.h"
#include "vorn/Support/Debugging/ObjectFile.h"

#include "../Support/Debugging/DWARF/SectionImage.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

int vorn_fuzzDwarf(const uint8_t *data, size_t size);

namespace {

using namespace vorn;

const char *const SectionNames[] = {
    ".debug_info",    ".debug_abbrev", ".debug_str",      ".debug_types",
    ".debug_aranges", ".debug_pubnames", ".debug_pubtypes", ".debug_ranges",
    ".debug_line",    ".debug_loc",    ".debug_frame"};
constexpr size_t SectionCount = sizeof SectionNames / sizeof SectionNames[0];

template <typename F> void guarded(F &&f) {
  try {
    f();
  } catch (const std::exception &) {
  } catch (int) {
  }
}

void exerciseEntry(dwarf::DebugInfoEntry &entry, dwarf::ExpressionVM &vm,
                   unsigned &budget) {
  if (budget == 0)
    return;
  --budget;
  for (const dwarf::Attribute &a : entry.Attributes) {
    (void)a.getCStr();
    (void)a.getRef();
    (void)a.getUnsigned();
    std::vector<uint8_t> bytes = a.getExprLoc();
    if (bytes.empty())
      bytes = a.getBlock();
    vm.runExpr(bytes, 0, bytes.size(), uint64_t(0), dwarf::CFI_Rules(),
               uint64_t(0x1000));
    vm.reset();
    guarded([&] { (void)a.getLocList(0x1000); });
  }
  guarded([&] { (void)entry.getDIERanges(); });
  for (const auto &child : entry.Children)
    exerciseEntry(*child, vm, budget);
}

} // namespace

int vorn_fuzzDwarf(const uint8_t *data, size_t size) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> sections;
  size_t at = 0;
  while (at + 5 <= size) {
    size_t index = data[at] % SectionCount;
    size_t length = size_t(data[at + 1]) << 24 | size_t(data[at + 2]) << 16 |
                    size_t(data[at + 3]) << 8 | data[at + 4];
    at += 5;
    if (length > size - at)
      break;
    sections.emplace_back(SectionNames[index],
                          std::vector<uint8_t>(data + at, data + at + length));
    at += length;
  }
  test::FakeImage image(sections);

  std::unique_ptr<dwarf::DebugInfo> info;
  guarded([&] { info = std::make_unique<dwarf::DebugInfo>(image); });
  if (!info)
    return 0;
  dwarf::ExpressionVM vm(nullptr);
  unsigned budget = 2000;
  std::vector<uint64_t> pcs = {0, 1, 0x1000, 0x40000000};
  for (const auto &entry : info->CompUnits) {
    dwarf::CompilationUnit &unit = *entry.second;
    guarded([&] {
      for (const auto &range : unit.getRanges())
        pcs.push_back(range.first);
    });
    (void)unit.getName();
    (void)unit.getLanguageName();
    guarded([&] {
      if (dwarf::LineNumberProgram *program = unit.getLineNumberProgram()) {
        uint64_t addr;
        for (size_t i = 0; i < program->m_Matrix.size() && i < 64; ++i) {
          pcs.push_back(program->m_Matrix[i].Address);
          (void)program->getFilePath(int64_t(program->m_Matrix[i].File));
          (void)program->getBreakLocation("a.c", program->m_Matrix[i].Line, 0,
                                          addr);
        }
      }
    });
    if (unit.Root)
      exerciseEntry(*unit.Root, vm, budget);
  }
  for (const auto &entry : info->TypeUnits)
    if (entry.second->Root)
      exerciseEntry(*entry.second->Root, vm, budget);
  for (uint64_t pc : pcs) {
    guarded([&] { (void)info->getLine(pc); });
    guarded([&] { (void)info->getSourceLocForAddr(pc); });
    guarded([&] { (void)info->getFunctionNameForAddress(pc); });
    guarded([&] {
      dwarf::CFI_Rules rules;
      (void)info->getCallFrameInfo()->eval(pc, rules);
    });
    guarded([&] { (void)info->computeLoc(nullptr, pc, "x"); });
  }
  guarded([&] { (void)info->getFunctionDIEForName("main"); });
  guarded([&] { (void)info->getBreakLoc("a.c", 3); });
  return 0;
}

#ifdef VORN_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return vorn_fuzzDwarf(data, size);
}
#endif
