//===- DebuggerWriteTest.cpp - Code a debugger writes over code that ran --===//
//
// A debugger writes memory as the GDB server does: one block transaction of
// bytes (vorn_memoryWriteData) into the memory space. Over code the
// processor has run, the next run must execute what was written.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

#include <vector>

using namespace vorn;
using namespace vorn::interptest;

namespace {

class DebuggerWriteTest : public Board {};

/// The big-endian bytes of \p words.
std::vector<uint8_t> bytesOf(const std::vector<uint32_t> &words) {
  std::vector<uint8_t> bytes;
  for (uint32_t w : words)
    for (int shift : {24, 16, 8, 0})
      bytes.push_back(uint8_t(w >> shift));
  return bytes;
}

TEST_F(DebuggerWriteTest, ABlockOverCodeThatRanIsExecutedNext) {
  // Four increments of %g1 across a page boundary, run once.
  const uint32_t at = RamBase + 0xff8;
  load(at, {"add %g1, 1, %g1", "add %g1, 1, %g1", "add %g1, 1, %g1",
            "add %g1, 1, %g1"});
  setPc(at);
  ASSERT_EQ(step(4), voCER_Normal);
  ASSERT_EQ(reg(1), 4u);

  // The debugger puts four increments of %g2 in their place.
  uint32_t inc = assemble("add %g2, 1, %g2");
  std::vector<uint8_t> program = bytesOf({inc, inc, inc, inc});
  ASSERT_EQ(vorn_memoryWriteData(Ms, at, program.data(), 0,
                                 uint32_t(program.size()), 0),
            int(program.size()));
  setPc(at);
  ASSERT_EQ(step(4), voCER_Normal);
  EXPECT_EQ(reg(1), 4u);
  EXPECT_EQ(reg(2), 4u);
}

} // namespace
