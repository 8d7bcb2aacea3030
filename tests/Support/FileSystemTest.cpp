//===- FileSystemTest.cpp - File and directory helpers --------------------===//

#include "vorn/Support/FileSystem.h"

#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vorn;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using vorn::test::permissions;
using vorn::test::readWhole;
using vorn::test::TempDir;

namespace {

/// Files get 0700 whatever umask the test runner has; the helpers' mode must
/// be the one that shows.
class FileSystemTest : public ::testing::Test {
protected:
  void SetUp() override { OldMask = ::umask(022); }
  void TearDown() override { ::umask(OldMask); }

  TempDir Dir;
  mode_t OldMask = 0;
};

TEST_F(FileSystemTest, KindsOfEntries) {
  std::string file = Dir.write("file", "x");
  std::string dir = Dir.makeDir("dir");
  ASSERT_EQ(::symlink(file.c_str(), (Dir / "linkToFile").c_str()), 0);
  ASSERT_EQ(::symlink(dir.c_str(), (Dir / "linkToDir").c_str()), 0);
  ASSERT_EQ(::symlink((Dir / "gone").c_str(), (Dir / "dangling").c_str()), 0);

  struct Case {
    std::string path;
    bool exists, isFile, isDir;
  } cases[] = {
      {file, true, true, false},
      {dir, true, false, true},
      {Dir / "linkToFile", true, true, false},
      {Dir / "linkToDir", true, false, true},
      {Dir / "dangling", false, false, false},
      {Dir / "missing", false, false, false},
      {"/dev/null", true, false, false},
      {"", false, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(fs::exists(c.path), c.exists);
    EXPECT_EQ(fs::isFile(c.path), c.isFile);
    EXPECT_EQ(fs::isDir(c.path), c.isDir);
  }
}

TEST_F(FileSystemTest, IsEmptyCountsDotEntriesAndZeroSizedFiles) {
  std::string emptyDir = Dir.makeDir("empty");
  std::string fullDir = Dir.makeDir("full");
  Dir.write("full/one", "");
  std::string emptyFile = Dir.write("emptyFile", "");
  std::string file = Dir.write("file", "data");

  struct Case {
    std::string path;
    bool empty;
  } cases[] = {
      {emptyDir, true}, {fullDir, false},      {emptyFile, true},
      {file, false},    {Dir / "nope", false}, {"/dev/null", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(fs::isEmpty(c.path.c_str()), c.empty);
  }
  EXPECT_THAT(fs::ls(emptyDir.c_str()), UnorderedElementsAre(".", ".."));
  EXPECT_THAT(fs::ls(fullDir.c_str()), UnorderedElementsAre(".", "..", "one"));
  EXPECT_TRUE(fs::ls((Dir / "nope").c_str()).empty());
}

TEST_F(FileSystemTest, MkdirWithoutParents) {
  std::string dir = Dir / "single";
  EXPECT_TRUE(fs::mkdir(dir.c_str(), false));
  EXPECT_EQ(permissions(dir), 0700u);
  EXPECT_FALSE(fs::mkdir(dir.c_str(), false)) << "an existing directory";
  EXPECT_FALSE(fs::mkdir((Dir / "no/such/parent").c_str(), false));
}

TEST_F(FileSystemTest, MkdirWithParentsCreatesEveryLevelWith0700) {
  // Runs of slashes and a trailing slash are allowed.
  std::string path = Dir.path() + "//a///b/c/";
  ASSERT_TRUE(fs::mkdir(path.c_str(), true));
  for (const char *level : {"a", "a/b", "a/b/c"}) {
    SCOPED_TRACE(level);
    EXPECT_TRUE(fs::isDir(Dir / level));
    EXPECT_EQ(permissions(Dir / level), 0700u);
  }

  // Every level exists: nothing to do, and the existing mode is kept.
  ::chmod((Dir / "a").c_str(), 0755);
  EXPECT_TRUE(fs::mkdir(path.c_str(), true));
  EXPECT_EQ(permissions(Dir / "a"), 0755u);

  EXPECT_TRUE(fs::mkdir("", true));
}

TEST_F(FileSystemTest, MkdirWithParentsRelativeToWorkingDirectory) {
  std::string old = fs::cwd();
  ASSERT_EQ(::chdir(Dir.path().c_str()), 0);
  bool made = fs::mkdir("rel/sub", true);
  ASSERT_EQ(::chdir(old.c_str()), 0);
  EXPECT_TRUE(made);
  EXPECT_TRUE(fs::isDir(Dir / "rel/sub"));
}

TEST_F(FileSystemTest, MkdirWithParentsSucceedsBesideAnotherMakingTheSame) {
  // Simulators started together make the same configuration directory: a
  // level that another one makes between the look and the make is made.
  constexpr int Makers = 8;
  for (int round = 0; round < 40; ++round) {
    std::string path = Dir / ("r" + std::to_string(round) + "/a/b/c");
    std::atomic<int> waiting{Makers};
    std::atomic<int> made{0};
    std::vector<std::thread> makers;
    for (int i = 0; i < Makers; ++i)
      makers.emplace_back([&] {
        waiting.fetch_sub(1);
        while (waiting.load() > 0) {
        }
        made += fs::mkdir(path.c_str(), true);
      });
    for (std::thread &t : makers)
      t.join();
    ASSERT_EQ(made.load(), Makers) << "round " << round;
  }
}

TEST_F(FileSystemTest, MkdirWithParentsStopsAtAFileInTheWay) {
  Dir.write("plain", "x");
  EXPECT_FALSE(fs::mkdir((Dir / "plain/sub/deeper").c_str(), true));
  EXPECT_TRUE(fs::isFile(Dir / "plain"));
}

TEST_F(FileSystemTest, CpCopiesIntoANewPrivateFile) {
  std::string content(3 * 1024 * 1024 + 17, '\0');
  for (size_t i = 0; i < content.size(); ++i)
    content[i] = char(i * 131 + (i >> 12));
  std::string from = Dir.write("from", content, 0755);
  std::string to = Dir / "to";

  ASSERT_TRUE(fs::cp(from.c_str(), to.c_str()));
  EXPECT_EQ(readWhole(to), content);
  EXPECT_EQ(permissions(to), 0600u);
}

TEST_F(FileSystemTest, CpFailuresCreateOrChangeNothing) {
  std::string from = Dir.write("from", "new text");
  std::string existing = Dir.write("existing", "old text");
  std::string empty = Dir.write("empty", "");

  EXPECT_FALSE(fs::cp(from.c_str(), existing.c_str()));
  EXPECT_EQ(readWhole(existing), "old text");

  EXPECT_FALSE(fs::cp(empty.c_str(), (Dir / "fromEmpty").c_str()));
  EXPECT_FALSE(fs::exists(Dir / "fromEmpty"));

  EXPECT_FALSE(
      fs::cp((Dir / "missing").c_str(), (Dir / "fromMissing").c_str()));
  EXPECT_FALSE(fs::exists(Dir / "fromMissing"));
}

/// Copies under a 4 KiB file-size limit (with SIGXFSZ ignored, so the write
/// stops short instead of killing the process) and exits with 0 when cp
/// reported the failure.
[[noreturn]] void copyUnderSizeLimit(const std::string &from,
                                     const std::string &to,
                                     const std::string &cleanUp) {
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit;
  limit.rlim_cur = limit.rlim_max = 4096;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  bool copied = fs::cp(from.c_str(), to.c_str());
  std::error_code ignored;
  std::filesystem::remove_all(cleanUp, ignored);
  std::_Exit(copied ? 1 : 0);
}

// A write that stops part-way must not be reported as a finished copy.
TEST_F(FileSystemTest, CpReportsAnIncompleteWrite) {
  std::string from = Dir.write("from", std::string(64 * 1024, 'z'));
  EXPECT_EXIT(copyUnderSizeLimit(from, Dir / "to", Dir.path()),
              ::testing::ExitedWithCode(0), "");
}

//===----------------------------------------------------------------------===//
// Files written on a user's or a snapshot's word
//===----------------------------------------------------------------------===//

/// The entries of every kind a writer may be pointed at; "absent" is the
/// name of a missing file.
struct Targets {
  explicit Targets(const TempDir &dir) {
    file = dir.write("file", "old text");
    EXPECT_EQ(::symlink(file.c_str(), (dir / "linkToFile").c_str()), 0);
    EXPECT_EQ(::symlink((dir / "gone").c_str(), (dir / "dangling").c_str()), 0);
    EXPECT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(::symlink((dir / "fifo").c_str(), (dir / "linkToFifo").c_str()), 0);
    directory = dir.makeDir("dir");
  }
  std::string file, directory;
};

struct WriteCase {
  std::string Name;
  bool Written;    // the text reached the file
  std::string Why; // the reason given on refusal
};

std::vector<WriteCase> writeCases(const TempDir &dir) {
  return {
      {dir / "absent", true, ""},
      {dir / "file", true, ""},
      {dir / "linkToFile", true, ""},
      {dir / "dangling", false, "'" + (dir / "dangling") + "' is a link to no file"},
      {dir / "fifo", false, "'" + (dir / "fifo") + "' is not a regular file"},
      {dir / "linkToFifo", false, "'" + (dir / "linkToFifo") + "' is not a regular file"},
      {dir / "dir", false, "'" + (dir / "dir") + "' is not a regular file"},
      {"/dev/null", false, "'/dev/null' is not a regular file"},
      {dir / "no/such/dir/x", false,
       "'" + (dir / "no/such/dir/x") + "': No such file or directory"},
  };
}

// A FIFO, a device or a directory is refused without being opened (a FIFO
// without a reader would block here); a link is followed to a regular file
// only, and a new file is never created through a link.
TEST_F(FileSystemTest, OpenForWritingTakesOnlyRegularFiles) {
  Targets targets(Dir);
  for (bool append : {false, true})
    for (const WriteCase &c : writeCases(Dir)) {
      SCOPED_TRACE(c.Name + (append ? " appending" : ""));
      std::string why;
      std::FILE *out = fs::openStreamForWriting(c.Name.c_str(), append, &why);
      ASSERT_EQ(out != nullptr, c.Written) << why;
      if (!out) {
        EXPECT_EQ(why, c.Why);
        continue;
      }
      EXPECT_EQ(std::fputs("new", out), 1);
      EXPECT_EQ(std::fclose(out), 0);
      std::string expected = append && c.Name != Dir / "absent" ? "old textnew" : "new";
      EXPECT_EQ(readWhole(c.Name), expected);
      Dir.write("file", "old text");
      ::unlink((Dir / "absent").c_str());
    }
  EXPECT_FALSE(fs::exists(Dir / "gone"));
  struct stat info;
  ASSERT_EQ(::stat((Dir / "fifo").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(permissions(Dir / "file"), 0644u);
}

// The rename that replaces a file must not replace a FIFO or a device by a
// regular file either; nothing is left behind by a refusal.
TEST_F(FileSystemTest, ReplaceFileRefusesWhatIsNotARegularFile) {
  Targets targets(Dir);
  ::chmod(targets.file.c_str(), 0640);
  for (const WriteCase &c : writeCases(Dir)) {
    if (c.Name == Dir / "dangling")
      continue; // a link to nothing: below
    SCOPED_TRACE(c.Name);
    std::string why;
    EXPECT_EQ(fs::replaceFile(c.Name.c_str(), "new", 3, true, &why), c.Written) << why;
    EXPECT_EQ(why, c.Why);
    if (c.Written) {
      EXPECT_EQ(readWhole(c.Name), "new");
    }
    Dir.write("file", "old text", 0640);
  }
  // The rename replaces a link to nothing itself; nothing is made where it
  // pointed.
  EXPECT_TRUE(fs::replaceFile((Dir / "dangling").c_str(), "new", 3, true));
  EXPECT_TRUE(fs::isFile(Dir / "dangling"));
  EXPECT_FALSE(fs::exists(Dir / "gone"));
  struct stat info;
  ASSERT_EQ(::lstat((Dir / "linkToFile").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode)) << "a followed link stays a link";
  ASSERT_EQ(::stat((Dir / "fifo").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(permissions(Dir / "file"), 0640u) << "the replaced file's mode";
  EXPECT_THAT(fs::ls(Dir.path().c_str()),
              UnorderedElementsAre(".", "..", "file", "linkToFile", "dangling", "fifo",
                                   "linkToFifo", "dir", "absent"));
}

// Without following, a link at the name is replaced by the file and what
// it pointed at is not touched: side files are never written through links.
TEST_F(FileSystemTest, ReplaceFileWithoutFollowingReplacesTheLink) {
  std::string outside = Dir.write("outside", "keep");
  std::string side = Dir / "snap.ram.bin";
  ASSERT_EQ(::symlink(outside.c_str(), side.c_str()), 0);
  ASSERT_TRUE(fs::replaceFile(side.c_str(), "data", 4, false));
  struct stat info;
  ASSERT_EQ(::lstat(side.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(readWhole(side), "data");
  EXPECT_EQ(readWhole(outside), "keep");
}

TEST_F(FileSystemTest, MvAndRm) {
  std::string a = Dir.write("a", "payload");
  EXPECT_TRUE(fs::mv(a.c_str(), (Dir / "b").c_str()));
  EXPECT_FALSE(fs::exists(a));
  EXPECT_EQ(readWhole(Dir / "b"), "payload");
  EXPECT_FALSE(fs::mv(a.c_str(), (Dir / "c").c_str()));

  EXPECT_TRUE(fs::rm((Dir / "b").c_str()));
  EXPECT_FALSE(fs::exists(Dir / "b"));
  EXPECT_FALSE(fs::rm((Dir / "b").c_str()));
  std::string dir = Dir.makeDir("d");
  EXPECT_FALSE(fs::rm(dir.c_str())) << "directories are not removed";
  EXPECT_TRUE(fs::isDir(dir));
}

TEST(FileSystemPathTest, NormalisePathCollapsesSlashesOnly) {
  struct Case {
    const char *path, *normal;
  } cases[] = {
      {"", ""},
      {"/", "/"},
      {"//", "/"},
      {"a//b///c", "a/b/c"},
      {"//usr/./lib/../bin//", "/usr/./lib/../bin/"},
      {"plain", "plain"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(fs::normalisePath(c.path), c.normal);
  }
}

TEST(FileSystemPathTest, PathComponents) {
  EXPECT_THAT(fs::pathComponents("/usr/lib"), ElementsAre("", "usr", "lib"));
  EXPECT_THAT(fs::pathComponents("a//b"), ElementsAre("a", "", "b"));
  EXPECT_THAT(fs::pathComponents("a/b/"), ElementsAre("a", "b"));
  EXPECT_THAT(fs::pathComponents("/"), ElementsAre(""));
  EXPECT_THAT(fs::pathComponents("name"), ElementsAre("name"));
  EXPECT_TRUE(fs::pathComponents("").empty());
}

TEST(FileSystemPathTest, ComponentsAndKinds) {
  struct Case {
    const char *path, *directory, *fileName;
    bool absolute;
  } cases[] = {
      {"a/b/c.txt", "a", "c.txt", false},
      {"/usr/lib/x.so", "", "x.so", true},
      {"name", "name", "name", false},
      {"dir/", "dir", "", false},
      {"", "", "", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(fs::directoryComponent(c.path), c.directory);
    EXPECT_EQ(fs::fileNameComponent(c.path), c.fileName);
    EXPECT_EQ(fs::isAbsolutePath(c.path), c.absolute);
    EXPECT_EQ(fs::isRelativePath(c.path), !c.absolute);
  }
}

TEST_F(FileSystemTest, Queries) {
  EXPECT_EQ(fs::tempDir(), "/tmp");
  {
    vorn::test::EnvScope tmp("TMPDIR", Dir.path().c_str());
    EXPECT_EQ(fs::tempDir(), "/tmp");
  }

  std::string old = fs::cwd();
  ASSERT_FALSE(old.empty());
  ASSERT_EQ(::chdir(Dir.path().c_str()), 0);
  std::string inside = fs::cwd();
  ASSERT_EQ(::chdir(old.c_str()), 0);
  char resolved[4096];
  ASSERT_TRUE(::realpath(Dir.path().c_str(), resolved));
  EXPECT_EQ(inside, resolved);

  EXPECT_EQ(fs::size(Dir.write("five", "12345").c_str()), 5u);
  EXPECT_EQ(fs::size((Dir / "missing").c_str()), 0u);
}

} // namespace
