//===- DebuggingContextTest.cpp - One target image bound to its memory ----===//

#include "ElfTestImage.h"
#include "../TempDir.h"

#include "vorn/Support/Debugging/DebuggingContext.h"
#include "vorn/Support/OutStream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

using namespace vorn;
using namespace vorn::debugging;
using namespace vorn::test;

namespace {

// Makes a null name comparable and printable, since building a std::string from a null pointer is
// undefined. A table entry with a null file therefore matches a function whose File is null.
std::string str(const char *text) { return text ? text : "(null)"; }

/// Local functions "helper" in a.c and b.c, a global function, a global
/// datum, a global whose name holds the separator, and a local function
/// with an empty name before any file symbol.
std::string sampleImage() {
  ElfTestImage elf;
  // An entry is name, address, size, ELF symbol type (1 object, 2 function, 4 file) and binding (0
  // local, 1 global). Order matters: a local symbol belongs to the file symbol before it, which is
  // what tells the two "helper" functions apart.
  elf.Symbols = {
      {"a.c", 0, 0, 4, 0},
      {"helper", 0x1000, 0x10, 2, 0},
      {"b.c", 0, 0, 4, 0},
      {"helper", 0x1100, 0x20, 2, 0},
      {"main", 0x1200, 0x40, 2, 1},
      {"counter", 0x2000, 4, 1, 1},
      {"::odd", 0x1300, 8, 2, 1},
  };
  return elf.build();
}

/// A context over \p bytes written to a fresh file, the reader's notes on
/// standard error swallowed.
struct DebuggingContextTest : testing::Test {
  // Declared before Context, so it is destroyed after it.
  TempDir Dir;
  std::unique_ptr<Ctxt> Context;
  // Its value is not used; the tests compare the address the context was given.
  int Memory = 0;

  void SetUp() override {
    std::string path = Dir.write("sample.elf", sampleImage());
    // The capture spans just the construction and its text is thrown away. It has to be closed
    // here, because a test may start a capture of its own.
    testing::internal::CaptureStderr();
    Context = std::make_unique<Ctxt>(path.c_str(), &Memory, false);
    testing::internal::GetCapturedStderr();
  }
};

TEST_F(DebuggingContextTest, HoldsItsMemoryImageAndBreakManager) {
  EXPECT_EQ(Context->Mem, &Memory);
  // The break manager points back at the context that holds it.
  EXPECT_EQ(Context->Breakpoints.Owner, Context.get());
  EXPECT_TRUE(Context->Breakpoints.FetchBreaks.empty());
  EXPECT_TRUE(Context->Breakpoints.FetchIds.empty());
  EXPECT_TRUE(Context->Breakpoints.WatchIds.empty());
  ASSERT_NE(Context->ObjFile, nullptr);
  EXPECT_EQ(Context->ObjFile->getType(), ObjectFile::OFT_ELF);
}

TEST_F(DebuggingContextTest, FunctionsByName) {
  struct Case {
    const char *Text;
    bool Found;
    const char *Name, *File;
    uint64_t Start, Size;
  };
  // Both lookups must agree on each text. A text with "::" is tried as file and local name, split
  // at the first separator, so "a.c::helper::x" asks a.c for "helper::x" and finds nothing.
  // "::odd" has an empty file part and is found under its full text as a global.
  const Case cases[] = {
      {"main", true, "main", nullptr, 0x1200, 0x40},
      {"a.c::helper", true, "helper", "a.c", 0x1000, 0x10},
      {"b.c::helper", true, "helper", "b.c", 0x1100, 0x20},
      // A local is found only with its file.
      {"helper", false, nullptr, nullptr, 0, 0},
      {"c.c::helper", false, nullptr, nullptr, 0, 0},
      // No local of an empty file: the whole text as a global name.
      {"::odd", true, "::odd", nullptr, 0x1300, 8},
      // The split is at the first separator.
      {"a.c::helper::x", false, nullptr, nullptr, 0, 0},
      // A data symbol is found as well.
      {"counter", true, "counter", nullptr, 0x2000, 4},
      {"missing", false, nullptr, nullptr, 0, 0},
      {"", false, nullptr, nullptr, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    std::optional<Function> function = Context->getFunc(c.Text);
    std::optional<std::pair<uint64_t, uint64_t>> range =
        Context->getFuncRange(c.Text);
    // These stop the test on a mismatch, because the optionals are dereferenced below.
    ASSERT_EQ(function.has_value(), c.Found);
    ASSERT_EQ(range.has_value(), c.Found);
    if (!c.Found)
      continue;
    EXPECT_EQ(str(function->getName()), c.Name);
    EXPECT_EQ(str(function->File), str(c.File));
    EXPECT_EQ(function->getRange(),
              (std::pair<uint64_t, uint64_t>(c.Start, c.Size)));
    EXPECT_EQ(*range, (std::pair<uint64_t, uint64_t>(c.Start, c.Size)));
    // The image carries symbols but no debug information, so the source is empty and its range is
    // zero, while name and address range still come from the symbol table.
    EXPECT_EQ(function->getSource(), "");
    EXPECT_EQ(function->getSourceRange(),
              (std::pair<uint64_t, uint64_t>(0, 0)));
  }
  // The cast selects the overload that takes text, since getFunc also takes an address.
  EXPECT_FALSE(Context->getFunc(static_cast<const char *>(nullptr)));
}

TEST_F(DebuggingContextTest, FunctionsByAddress) {
  struct Case {
    uint64_t Address;
    const char *Name, *File; // Name null: absent
  };
  // The addresses probe the edges of the ranges: 0x123f is the last byte of main (0x1200 + 0x40 -
  // 1), 0x1108 is inside the second helper, and 0x0fff is one byte before the first.
  const Case cases[] = {
      {0x1000, "helper", "a.c"}, {0x1108, "helper", "b.c"},
      {0x1200, "main", nullptr}, {0x123f, "main", nullptr},
      {0x2000, nullptr, nullptr}, // a datum
      {0x0fff, nullptr, nullptr}, {0x5000, nullptr, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "0x" << std::hex << c.Address);
    std::optional<Function> function = Context->getFunc(c.Address);
    ASSERT_EQ(function.has_value(), c.Name != nullptr);
    if (!function)
      continue;
    EXPECT_EQ(str(function->getName()), c.Name);
    EXPECT_EQ(str(function->File), str(c.File));
  }
}

TEST_F(DebuggingContextTest, DataByName) {
  std::optional<Object> counter = Context->getObj("counter");
  ASSERT_TRUE(counter);
  EXPECT_EQ(str(counter->getName()), "counter");
  EXPECT_EQ(counter->getRange(), (std::pair<uint64_t, uint64_t>(0x2000, 4)));
  // Objects are stricter than functions here: getObj refuses the function main, whereas getFunc
  // accepts the datum counter.
  EXPECT_FALSE(Context->getObj("main"));
  EXPECT_FALSE(Context->getObj("missing"));
  EXPECT_FALSE(Context->getObj(nullptr));
}

TEST_F(DebuggingContextTest, BreakAndDisassemblyDoNothingWithoutDebugInfo) {
  // Text still buffered from earlier would otherwise land in the capture. The streams are flushed
  // again before the captures are read, so that anything the calls wrote is seen.
  outs().flush();
  errs().flush();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // Four ways to name a break: a function, a file with a line, a null text and an address. None
  // may print, throw or leave an entry in the tables.
  Context->setBreak("main");
  Context->setBreak("a.c:12");
  Context->setBreak(static_cast<const char *>(nullptr));
  Context->setBreak(uint64_t(0x1200));
  outs().flush();
  errs().flush();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(err, "");
  EXPECT_TRUE(Context->Breakpoints.FetchBreaks.empty());
  EXPECT_TRUE(Context->Breakpoints.FetchIds.empty());
  EXPECT_EQ(Context->disassemble(0x1200, 4), "");
}

TEST(DebuggingContext, SRecordImage) {
  TempDir dir;
  // The first record counts 7 bytes: two of address, four of data and the checksum. The checksum
  // is the complement of the sum, 0x07 + 1 + 2 + 3 + 4 = 0x11, which gives 0xEE.
  std::string path = dir.write("image.srec", "S107000001020304EE\nS9030000FC\n");
  int memory = 0;
  Ctxt context(path.c_str(), &memory, true);
  EXPECT_EQ(context.ObjFile->getType(), ObjectFile::OFT_SRec);
  EXPECT_EQ(context.ObjFile->getDebugInfo(), nullptr);
  EXPECT_FALSE(context.getFunc("main"));
  // A plain 0 would convert equally well to a null pointer and to an address, so the type is
  // spelled out.
  EXPECT_FALSE(context.getFunc(uint64_t(0)));
}

TEST(DebuggingContext, UnusableImagesThrow) {
  TempDir dir;
  struct Case {
    const char *Label;
    std::string Path;
    const char *Message; // null: any message
  };
  // The name takes part in choosing the reader: "missing" is reported as an unhandled type, while
  // "missing.elf" fails with a message that has to contain the path. The truncated image keeps 40
  // bytes, fewer than the 52 of a 32-bit ELF header.
  const Case cases[] = {
      {"raw binary", dir.write("image.bin", std::string(64, '\x7f')),
       "binary of unhandled type in debugging context"},
      {"raw by content", dir.write("image", "plain bytes"),
       "binary of unhandled type in debugging context"},
      {"unreadable", dir / "missing",
       "binary of unhandled type in debugging context"},
      {"missing ELF", dir / "missing.elf", nullptr},
      {"empty ELF", dir.write("empty.elf", ""), nullptr},
      {"garbage ELF", dir.write("garbage.elf", std::string(100, 'x')),
       "Invalid ELF magic"},
      {"truncated ELF", dir.write("short.elf", sampleImage().substr(0, 40)),
       "file lacks ELFHeader"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Label);
    try {
      Ctxt context(c.Path.c_str(), nullptr, false);
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error &error) {
      if (c.Message)
        EXPECT_EQ(std::string(error.what()), c.Message);
      else
        EXPECT_NE(std::string(error.what()).find(c.Path), std::string::npos)
            << error.what();
    }
  }
  EXPECT_THROW(Ctxt(nullptr, nullptr, false), std::runtime_error);
}

//===----------------------------------------------------------------------===//
// The cross-compiled SPARC image
//===----------------------------------------------------------------------===//

#ifdef VORN_SPARC_IMAGE

TEST(DebuggingContextGuest, FunctionsOfTheSparcImage) {
  testing::internal::CaptureStderr();
  Ctxt context(VORN_SPARC_IMAGE, nullptr, false);
  testing::internal::GetCapturedStderr();

  // nm -S of the image gives the expected ranges.
  std::string image = VORN_SPARC_IMAGE;
  // The last four characters of the image path are replaced, so the image needs a suffix of that
  // length, such as ".elf", and its listing must lie beside it.
  std::ifstream nm(image.substr(0, image.size() - 4) + ".nm.txt");
  unsigned checked = 0;
  for (std::string line; std::getline(nm, line);) {
    std::istringstream words(line);
    std::string address, size, letter, name;
    // A symbol without a size has one word less, so reading the name fails and the line is
    // skipped. The letter T marks a global symbol in the text section.
    if (!(words >> address >> size >> letter >> name) || letter != "T")
      continue;
    SCOPED_TRACE(name);
    std::optional<std::pair<uint64_t, uint64_t>> range =
        context.getFuncRange(name.c_str());
    ASSERT_TRUE(range);
    EXPECT_EQ(range->first, std::stoull(address, nullptr, 16));
    EXPECT_EQ(range->second, std::stoull(size, nullptr, 16));
    // Looking up the middle of the range has to lead back to the same name, which ties lookup by
    // address to lookup by name.
    std::optional<Function> inside =
        context.getFunc(range->first + range->second / 2);
    ASSERT_TRUE(inside);
    EXPECT_EQ(str(inside->getName()), name);
    ++checked;
  }
  // A listing that is absent or empty would run the loop zero times and pass; the count rules that
  // out.
  EXPECT_GE(checked, 2u); // _start and util_add

  std::optional<Function> mainHelper = context.getFunc("image_main.c::helper");
  std::optional<Function> utilHelper = context.getFunc("image_util.c::helper");
  ASSERT_TRUE(mainHelper);
  ASSERT_TRUE(utilHelper);
  EXPECT_NE(mainHelper->Start, utilHelper->Start);
  EXPECT_EQ(str(mainHelper->File), "image_main.c");
  // The name "helper" is ambiguous, but an address inside one of the two functions settles which
  // file it came from.
  std::optional<Function> byAddress = context.getFunc(utilHelper->Start + 4);
  ASSERT_TRUE(byAddress);
  EXPECT_EQ(str(byAddress->File), "image_util.c");
  EXPECT_EQ(str(byAddress->getName()), "helper");
}

#endif

} // namespace
