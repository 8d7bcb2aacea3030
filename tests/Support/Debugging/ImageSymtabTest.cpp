//===- ImageSymtabTest.cpp - Symbol tables of ELF images ------------------===//

#include "ElfTestImage.h"
#include "../TempDir.h"

#include "vorn/ImageSymtab.h"
#include "vorn/Logging.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace vorn::test;

namespace image_symtab_test {
namespace {

std::string str(const char *text) { return text ? text : "(null)"; }

std::string LoggedLines;
void collectLine(const char *line) { LoggedLines += line; }

/// Collects the finished log lines while it lives.
struct LogCollector {
  LogCollector() {
    LoggedLines.clear();
    vorn_logSetFunc(collectLine);
  }
  ~LogCollector() { vorn_logSetFunc(nullptr); }
};

/// A table loaded from \p path, disposed of with the holder.
struct Table {
  void *Handle = nullptr;
  int Status;
  explicit Table(const std::string &path)
      : Status(vorn_loadSymtab(path.c_str(), &Handle)) {}
  ~Table() { vorn_disposeSymtab(Handle); }
};

/// Two source files, each with a local "helper"; a global, a weak and a
/// zero-sized function; global, weak and local data.
ElfTestImage sampleImage() {
  ElfTestImage elf;
  elf.Symbols = {
      {"a.c", 0, 0, 4, 0},
      {"helper", 0x1000, 0x10, 2, 0},
      {"state", 0x2000, 8, 1, 0},
      {"b.c", 0, 0, 4, 0},
      {"helper", 0x1100, 0x20, 2, 0},
      {"main", 0x1200, 0x40, 2, 1},
      {"hook", 0x1300, 0x8, 2, 2},
      {"label", 0x1400, 0, 2, 1},
      {"counter", 0x2100, 4, 1, 1},
      {"weakvar", 0x2200, 4, 1, 2},
  };
  return elf;
}

TEST(ImageSymtab, LoadsEveryBindingFromAnImage) {
  TempDir dir;
  Table table(dir.write("sample.elf", sampleImage().build()));
  ASSERT_EQ(table.Status, 0);
  ASSERT_NE(table.Handle, nullptr);

  struct NameCase {
    uint64_t Address;
    const char *File, *Name;
  };
  const NameCase funcs[] = {
      {0x1008, "a.c", "helper"}, {0x111f, "b.c", "helper"},
      {0x1200, nullptr, "main"}, {0x1304, nullptr, "hook"},
      {0x1400, nullptr, nullptr}, {0x2000, nullptr, nullptr},
      {0x0fff, nullptr, nullptr},
  };
  for (const NameCase &c : funcs) {
    SCOPED_TRACE(testing::Message() << "function at 0x" << std::hex
                                    << c.Address);
    const char *file = "untouched", *name = "untouched";
    vorn_symtabGetFuncName(table.Handle, &file, &name, c.Address);
    EXPECT_EQ(str(file), str(c.File));
    EXPECT_EQ(str(name), str(c.Name));
  }
  const NameCase objs[] = {
      {0x2007, "a.c", "state"}, {0x2100, nullptr, "counter"},
      {0x2203, nullptr, "weakvar"}, {0x1008, nullptr, nullptr},
  };
  for (const NameCase &c : objs) {
    SCOPED_TRACE(testing::Message() << "object at 0x" << std::hex << c.Address);
    const char *file = "untouched", *name = "untouched";
    vorn_symtabGetObjName(table.Handle, &file, &name, c.Address);
    EXPECT_EQ(str(file), str(c.File));
    EXPECT_EQ(str(name), str(c.Name));
  }
}

TEST(ImageSymtab, RangeQueries) {
  TempDir dir;
  Table table(dir.write("sample.elf", sampleImage().build()));
  ASSERT_EQ(table.Status, 0);

  struct RangeCase {
    const char *Label;
    int Status;
    uint64_t Start, Size;
    int (*Query)(void *, uint64_t *, uint64_t *);
  };
  const RangeCase cases[] = {
      {"global function", 0, 0x1200, 0x40,
       [](void *t, uint64_t *s, uint64_t *n) {
         return vorn_symtabGetGlobalFuncRange(t, "main", s, n);
       }},
      {"weak function through the global query", 0, 0x1300, 0x8,
       [](void *t, uint64_t *s, uint64_t *n) {
         return vorn_symtabGetGlobalFuncRange(t, "hook", s, n);
       }},
      {"function of size 0", -1, 0, 0,
       [](void *t, uint64_t *s, uint64_t *n) {
         return vorn_symtabGetGlobalFuncRange(t, "label", s, n);
       }},
      {"local function by name alone", -1, 0, 0,
       [](void *t, uint64_t *s, uint64_t *n) {
         return vorn_symtabGetGlobalFuncRange(t, "helper", s, n);
       }},
      {"data object as a function", -1, 0, 0,
       [](void *t, uint64_t *s, uint64_t *n) {
         return vorn_symtabGetGlobalFuncRange(t, "counter", s, n);
       }},
      {"local function of b.c", 0, 0x1100, 0x20,
       [](void *t, uint64_t *s, uint64_t *n) {
         return vorn_symtabGetLocalFuncRange(t, "b.c", "helper", s, n);
       }},
      {"local function of another file", -1, 0, 0,
       [](void *t, uint64_t *s, uint64_t *n) {
         return vorn_symtabGetLocalFuncRange(t, "c.c", "helper", s, n);
       }},
      {"global object", 0, 0x2100, 4,
       [](void *t, uint64_t *s, uint64_t *n) {
         return vorn_symtabGetGlobalObjRange(t, "counter", s, n);
       }},
      {"weak object", 0, 0x2200, 4,
       [](void *t, uint64_t *s, uint64_t *n) {
         return vorn_symtabGetGlobalObjRange(t, "weakvar", s, n);
       }},
      {"function as an object", -1, 0, 0,
       [](void *t, uint64_t *s, uint64_t *n) {
         return vorn_symtabGetGlobalObjRange(t, "main", s, n);
       }},
      {"local object", 0, 0x2000, 8,
       [](void *t, uint64_t *s, uint64_t *n) {
         return vorn_symtabGetLocalObjRange(t, "a.c", "state", s, n);
       }},
      {"null name", -1, 0, 0,
       [](void *t, uint64_t *s, uint64_t *n) {
         return vorn_symtabGetGlobalFuncRange(t, nullptr, s, n);
       }},
  };
  for (const RangeCase &c : cases) {
    SCOPED_TRACE(c.Label);
    uint64_t start = 0xdead, size = 0xbeef;
    EXPECT_EQ(c.Query(table.Handle, &start, &size), c.Status);
    if (c.Status == 0) {
      EXPECT_EQ(start, c.Start);
      EXPECT_EQ(size, c.Size);
    } else {
      EXPECT_EQ(start, 0xdeadu);
      EXPECT_EQ(size, 0xbeefu);
    }
  }
}

TEST(ImageSymtab, UnreadableFilesAreRefused) {
  TempDir dir;
  std::string good = sampleImage().build();
  ElfTestImage wide = sampleImage();
  wide.Class = 2;
  struct Case {
    const char *Label;
    std::string Path;
  };
  const Case cases[] = {
      {"missing file", dir / "missing.elf"},
      {"empty file", dir.write("empty.elf", "")},
      {"garbage", dir.write("garbage.elf", std::string(200, 'x'))},
      {"truncated header", dir.write("short.elf", good.substr(0, 30))},
      {"truncated tables", dir.write("cut.elf", good.substr(0, good.size() / 2))},
      {"64-bit class", dir.write("wide.elf", wide.build())},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Label);
    void *handle = reinterpret_cast<void *>(0x1234);
    LogCollector log;
    testing::internal::CaptureStderr();
    EXPECT_EQ(vorn_loadSymtab(c.Path.c_str(), &handle), -1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(handle, reinterpret_cast<void *>(0x1234));
    EXPECT_NE(LoggedLines.find("'" + c.Path + "' is not a readable elf-file"),
              std::string::npos)
        << LoggedLines;
  }
  void *handle = nullptr;
  EXPECT_EQ(vorn_loadSymtab(nullptr, &handle), -1);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(vorn_loadSymtab(cases[0].Path.c_str(), nullptr), -1);
}

TEST(ImageSymtab, NullTablesAreHarmless) {
  vorn_disposeSymtab(nullptr);
  const char *file = "x", *name = "y";
  vorn_symtabGetFuncName(nullptr, &file, &name, 0x100);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(name, nullptr);
  uint64_t start = 0, size = 0;
  EXPECT_EQ(vorn_symtabGetGlobalFuncRange(nullptr, "main", &start, &size), -1);
  EXPECT_EQ(vorn_symtabGetLocalObjRange(nullptr, "a.c", "x", &start, &size),
            -1);
}

//===----------------------------------------------------------------------===//
// The cross-compiled SPARC image against nm -S
//===----------------------------------------------------------------------===//

#ifdef VORN_SPARC_IMAGE

struct NmLine {
  uint64_t Address, Size;
  char Letter;
  std::string Name;
};

/// The lines of nm -S that carry a size.
std::vector<NmLine> nmSymbols(const std::string &image) {
  std::ifstream in(image.substr(0, image.size() - 4) + ".nm.txt");
  std::vector<NmLine> result;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string address, size, letter, name, extra;
    if (words >> address >> size >> letter >> name && !(words >> extra))
      result.push_back({std::stoull(address, nullptr, 16),
                        std::stoull(size, nullptr, 16), letter[0], name});
  }
  return result;
}

TEST(ImageSymtabGuest, AgreesWithNm) {
  std::vector<NmLine> nm = nmSymbols(VORN_SPARC_IMAGE);
  ASSERT_FALSE(nm.empty());
  testing::internal::CaptureStderr(); // the reader names its symbol tables
  Table table(VORN_SPARC_IMAGE);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(table.Status, 0);

  std::set<std::string> helperFiles;
  unsigned globals = 0, locals = 0;
  for (const NmLine &sym : nm) {
    SCOPED_TRACE(std::string("nm ") + sym.Letter + " " + sym.Name);
    uint64_t start = 0, size = 0;
    const char *file = nullptr, *name = nullptr;
    uint64_t inside = sym.Address + sym.Size / 2;
    switch (sym.Letter) {
    case 'T':
    case 'W':
      ++globals;
      ASSERT_EQ(vorn_symtabGetGlobalFuncRange(table.Handle, sym.Name.c_str(),
                                              &start, &size),
                0);
      EXPECT_EQ(start, sym.Address);
      EXPECT_EQ(size, sym.Size);
      vorn_symtabGetFuncName(table.Handle, &file, &name, inside);
      EXPECT_EQ(file, nullptr);
      EXPECT_EQ(str(name), sym.Name);
      break;
    case 't':
      ++locals;
      vorn_symtabGetFuncName(table.Handle, &file, &name, inside);
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(str(name), sym.Name);
      helperFiles.insert(file);
      ASSERT_EQ(vorn_symtabGetLocalFuncRange(table.Handle, file,
                                             sym.Name.c_str(), &start, &size),
                0);
      EXPECT_EQ(start, sym.Address);
      EXPECT_EQ(size, sym.Size);
      break;
    case 'D':
    case 'B':
    case 'R':
      ASSERT_EQ(vorn_symtabGetGlobalObjRange(table.Handle, sym.Name.c_str(),
                                             &start, &size),
                0);
      EXPECT_EQ(start, sym.Address);
      EXPECT_EQ(size, sym.Size);
      vorn_symtabGetObjName(table.Handle, &file, &name, sym.Address);
      EXPECT_EQ(str(name), sym.Name);
      break;
    case 'd':
    case 'b':
      vorn_symtabGetObjName(table.Handle, &file, &name, inside);
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(str(name), sym.Name);
      break;
    }
  }
  EXPECT_GE(globals, 3u); // _start, util_add, image_hook
  // The two static helpers are told apart by their source files.
  EXPECT_EQ(locals, 2u);
  EXPECT_EQ(helperFiles, (std::set<std::string>{"image_main.c",
                                                "image_util.c"}));
}

#endif

} // namespace
} // namespace image_symtab_test
