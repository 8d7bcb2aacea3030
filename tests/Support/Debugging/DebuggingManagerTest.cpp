//===- DebuggingManagerTest.cpp - The process-wide registry of contexts ---===//

#include "ElfTestImage.h"
#include "../TempDir.h"

#include "vorn/Support/Debugging/DebuggingManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::debugging;
using namespace vorn::test;

namespace {

/// Image files with one global function each, and the names used, disposed
/// of afterwards: the manager outlives the test.
struct DebuggingManagerTest : testing::Test {
  TempDir Dir;
  // The manager is shared by the whole process, so contexts and the current pointer would carry
  // over from one test to the next without the cleanup in TearDown.
  Manager &M = *Manager::getDebuggingManager();
  std::vector<std::string> Names;
  int MemA = 0, MemB = 0;

  // Writes an image with one global function of 0x10 bytes. The path is recorded before any
  // context exists, so TearDown disposes of it even when a test stops early. A second call with
  // the same name rewrites the file and records the path twice, which is fine because disposing of
  // an unknown name is silent.
  std::string image(const std::string &name, const std::string &function,
                    uint32_t start) {
    ElfTestImage elf;
    elf.Symbols = {{function, start, 0x10, 2, 1}};
    std::string path = Dir.write(name, elf.build());
    Names.push_back(path);
    return path;
  }

  /// Creates a context with the reader's notes on standard error swallowed.
  void create(const std::string &path, void *mem, bool makeCurrent,
              bool dwarf = false) {
    testing::internal::CaptureStderr();
    try {
      if (dwarf)
        Manager::createNewDwarfCtxt(path.c_str(), mem, makeCurrent);
      else
        Manager::createNewSymtabCtxt(path.c_str(), mem, makeCurrent);
    } catch (...) {
      // The capture must be closed on this path too: googletest allows one capture of a stream at
      // a time, and the tests that expect an exception go on to create more contexts.
      testing::internal::GetCapturedStderr();
      throw;
    }
    testing::internal::GetCapturedStderr();
  }

  void SetUp() override { M.Current = nullptr; }
  void TearDown() override {
    for (const std::string &name : Names)
      Manager::disposeCtxt(name.c_str());
    M.Current = nullptr;
  }
};

TEST_F(DebuggingManagerTest, OneManagerStartingEmpty) {
  EXPECT_EQ(Manager::getDebuggingManager(), &M);
  EXPECT_FALSE(M.AutoResumeEnabled);
  EXPECT_EQ(M.Current, nullptr);
  EXPECT_EQ(Manager::getCtxt("no such image"), nullptr);
  EXPECT_EQ(Manager::getCtxt(nullptr), nullptr);
}

TEST_F(DebuggingManagerTest, CreateStoresUnderThePathAndMakesCurrent) {
  std::string a = image("a.elf", "fa", 0x100);
  std::string b = image("b.elf", "fb", 0x200);
  // The last argument picks createNewDwarfCtxt; the other contexts in these tests are created
  // through createNewSymtabCtxt.
  create(a, &MemA, true, true);
  Ctxt *contextA = Manager::getCtxt(a.c_str());
  ASSERT_NE(contextA, nullptr);
  EXPECT_EQ(M.Current, contextA);
  EXPECT_EQ(contextA->Mem, &MemA);
  EXPECT_EQ(contextA->Breakpoints.Owner, contextA);
  EXPECT_TRUE(contextA->getFunc("fa"));

  // Not made current: the current one stays.
  create(b, &MemB, false);
  Ctxt *contextB = Manager::getCtxt(b.c_str());
  ASSERT_NE(contextB, nullptr);
  EXPECT_EQ(M.Current, contextA);
  EXPECT_GE(M.Contexts.size(), 2u);

  // This replaces the context stored under b, so contextB must not be used from here on and the
  // next check looks the context up again.
  create(b, &MemB, true);
  EXPECT_EQ(M.Current, Manager::getCtxt(b.c_str()));
}

TEST_F(DebuggingManagerTest, ReplacingTheCurrentContext) {
  std::string a = image("a.elf", "fa", 0x100);
  create(a, &MemA, true);
  Ctxt *old = Manager::getCtxt(a.c_str());
  // Marks the old context. Empty tables afterwards show that a new one was built; comparing
  // pointers would not, as the new context may get the same address.
  old->Breakpoints.FetchIds[1] = 0x100;

  // Replaced and made current: the new one, with empty tables.
  image("a.elf", "renamed", 0x300);
  create(a, &MemB, true);
  Ctxt *fresh = Manager::getCtxt(a.c_str());
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(M.Current, fresh);
  EXPECT_EQ(fresh->Mem, &MemB);
  EXPECT_TRUE(fresh->Breakpoints.FetchIds.empty());
  EXPECT_TRUE(fresh->getFunc("renamed"));
  EXPECT_FALSE(fresh->getFunc("fa"));

  // Replaced and not made current: no current context.
  create(a, &MemA, false);
  EXPECT_NE(Manager::getCtxt(a.c_str()), nullptr);
  // The current context was the one replaced. The pointer is cleared, as otherwise it would refer
  // to a destroyed context.
  EXPECT_EQ(M.Current, nullptr);
}

TEST_F(DebuggingManagerTest, ReplacingAnotherContextKeepsTheCurrentOne) {
  std::string a = image("a.elf", "fa", 0x100);
  std::string b = image("b.elf", "fb", 0x200);
  create(a, &MemA, true);
  create(b, &MemB, false);
  // The second creation replaces b, which is not current, so the pointer to a has to survive.
  create(b, &MemB, false);
  EXPECT_EQ(M.Current, Manager::getCtxt(a.c_str()));
}

TEST_F(DebuggingManagerTest, FailedCreationChangesNothing) {
  std::string a = image("a.elf", "fa", 0x100);
  create(a, &MemA, true);
  Ctxt *current = M.Current;
  // Together with the current pointer this is the state that each failed creation below has to
  // leave as it was.
  size_t count = M.Contexts.size();

  std::string raw = Dir.write("raw.bin", "bytes");
  Names.push_back(raw);
  try {
    create(raw, &MemB, true);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error &error) {
    EXPECT_STREQ(error.what(), "binary of unhandled type in debugging context");
  }
  // A bad image under an existing name leaves that context in place.
  Dir.write("a.elf", "not an ELF image at all, only text");
  // The new image has to be read before the old context is given up. Were the old one dropped
  // first, the failure would leave no context under this name.
  EXPECT_THROW(create(a, &MemB, false), std::runtime_error);
  EXPECT_EQ(M.Current, current);
  EXPECT_EQ(Manager::getCtxt(a.c_str()), current);
  EXPECT_EQ(Manager::getCtxt(raw.c_str()), nullptr);
  EXPECT_EQ(M.Contexts.size(), count);
  // Called directly because create() takes a std::string, which cannot be built from a null
  // pointer.
  EXPECT_THROW(Manager::createNewSymtabCtxt(nullptr, &MemA, true),
               std::runtime_error);
  EXPECT_EQ(M.Current, current);
}

TEST_F(DebuggingManagerTest, DisposeRemovesAndClearsCurrent) {
  std::string a = image("a.elf", "fa", 0x100);
  std::string b = image("b.elf", "fb", 0x200);
  create(a, &MemA, false);
  create(b, &MemB, true);

  Manager::disposeCtxt(a.c_str());
  EXPECT_EQ(Manager::getCtxt(a.c_str()), nullptr);
  // Disposing of a context that isn't current leaves the current one alone; disposing of the
  // current one, below, clears the pointer.
  EXPECT_EQ(M.Current, Manager::getCtxt(b.c_str()));

  Manager::disposeCtxt(b.c_str());
  EXPECT_EQ(Manager::getCtxt(b.c_str()), nullptr);
  EXPECT_EQ(M.Current, nullptr);

  // Unknown names are silent.
  Manager::disposeCtxt(b.c_str());
  Manager::disposeCtxt("never created");
  Manager::disposeCtxt(nullptr);
}

TEST_F(DebuggingManagerTest, NamesAreThePathsAsGiven) {
  std::string a = image("a.elf", "fa", 0x100);
  std::string other = Dir.path() + "/./a.elf";
  // image() recorded the plain spelling, so the second one has to be added by hand for TearDown.
  Names.push_back(other);
  create(a, &MemA, false);
  create(other, &MemB, false);
  Ctxt *first = Manager::getCtxt(a.c_str());
  Ctxt *second = Manager::getCtxt(other.c_str());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Both paths reach the same file, but contexts are stored by the text of the path, so two
  // spellings give two contexts.
  EXPECT_NE(first, second);
}

// Contexts still held at exit are destroyed with the manager.
TEST_F(DebuggingManagerTest, ExitWithLiveContexts) {
  std::string a = image("a.elf", "fa", 0x100);
  std::string b = image("b.elf", "fb", 0x200);
  // The statement runs in a child process. std::exit runs the destructors of static objects there,
  // so a crash while the contexts are torn down shows up as a different exit status. The manager
  // of the test process itself gets no contexts from this.
  EXPECT_EXIT(
      {
        create(a, &MemA, true);
        create(b, &MemB, false);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

} // namespace
