//===- CorpusReplay.cpp - Fuzz entry over the corpus and generated input --===//
//
// Builds without libFuzzer run the fuzz entry over the committed corpus and
// over generated input of the kinds that break front ends: random bytes,
// random token soup and very deep nesting. A crash, an assertion or a broken
// invariant inside the entry fails the test; a hang shows as its timeout.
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

// Replays stored and generated byte streams through the fuzz entry points and expects each call to
// return 0. Lexer and parser input goes through feed; the other corpora go through replay, which
// takes the entry as a function pointer and returns how many files it ran. Generated input comes
// from generators with fixed seeds, so a failure can be repeated. The GDB tests and the snapshot
// test capture the output of the code under test while it runs.
int vorn_fuzzLexerParser(const uint8_t *data, size_t size);
int vorn_fuzzElfReader(const uint8_t *data, size_t size);
int vorn_fuzzSRecordReader(const uint8_t *data, size_t size);
int vorn_fuzzSnapshotRestore(const uint8_t *data, size_t size);
int vorn_fuzzGdbPackets(const uint8_t *data, size_t size);

namespace {

// Passes the length explicitly, so NUL bytes inside the input reach the entry instead of ending
// it.
int feed(const std::string &input) {
  return vorn_fuzzLexerParser(reinterpret_cast<const uint8_t *>(input.data()),
                              input.size());
}

std::string repeat(const std::string &chunk, size_t count) {
  std::string out;
  // Reserves the final size up front, because some callers repeat a chunk 100000 times.
  out.reserve(chunk.size() * count);
  for (size_t i = 0; i < count; ++i)
    out += chunk;
  return out;
}

TEST(FuzzCorpusReplay, CorpusFiles) {
  size_t files = 0;
  for (const auto &entry : std::filesystem::directory_iterator(VORN_FUZZ_CORPUS_DIR)) {
    if (!entry.is_regular_file())
      continue;
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(feed(input), 0);
    ++files;
  }
  // A lower bound on the files, so that an empty corpus directory fails instead of passing without
  // having tested anything.
  EXPECT_GE(files, 5u);
}

TEST(FuzzCorpusReplay, EmptyAndTinyInputs) {
  // Mostly constructs cut off right after they begin: open quotes and brackets, number prefixes
  // without digits, keywords without a body.
  for (const char *input : {"", "\\", "\"", "'", "$", "${", "(", "{", "}", "\n", "#",
                            "/", "//", ".", "..", "../", "0x", "1e", "\\\n", "\\\n\n",
                            "try", "if", "fn", "defcmd", "raise", "elif", "a[", "f("}) {
    SCOPED_TRACE(input);
    EXPECT_EQ(feed(input), 0);
  }
  // The length 3 is needed: built from the pointer alone, the string would end at the leading NUL
  // and be empty.
  EXPECT_EQ(feed(std::string("\0a\0", 3)), 0);
}

TEST(FuzzCorpusReplay, RandomBytes) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> byte(0, 255);
  // Both bounds are inclusive, so empty inputs occur among the 3000.
  std::uniform_int_distribution<size_t> length(0, 400);
  for (int i = 0; i < 3000; ++i) {
    std::string input(length(random), '\0');
    for (char &c : input)
      c = char(byte(random));
    EXPECT_EQ(feed(input), 0);
  }
}

TEST(FuzzCorpusReplay, RandomTokenSoup) {
  // Fragments are joined without separators, so neighbours can fuse into other tokens: "<"
  // followed by "<=" reads as "<<=". The words that carry a trailing space stay separate from what
  // follows.
  static const char *const Fragments[] = {
      "if ", "elif ", "else ", "while ", "for ", "ret ", "fn ", "try ", "raise ",
      "defcmd ", "{", "}", "(", ")", "[", "]", ",", ":", ";", "\n", " ", "\t",
      "=", "==", "!=", "!", "-", "+", "*", "/", "%", "<<", ">>", "<", ">", "<=",
      ">=", "&", "&&", "|", "||", "^", "^^", "~", "?", ".", "./", "../", "..",
      "\"", "'", "\"s\"", "'t'", "$", "$v", "${", "${a b}", "}", "#c\n", "//c\n",
      "\\", "\\\n", "\\\n\n", "0x", "0x1f", "0b101", "0o7", "1_0", "1.5", "1e",
      "2e-3", "a", "b-c", "cpu0", "@x", "_", "`", "\x01", "\xff", "int", "obj",
  };
  const size_t count = sizeof(Fragments) / sizeof(Fragments[0]);
  std::mt19937 random(7);
  // The upper bound is inclusive, hence count - 1 for the last valid index.
  std::uniform_int_distribution<size_t> chunk(0, count - 1);
  std::uniform_int_distribution<int> length(0, 120);
  for (int i = 0; i < 3000; ++i) {
    std::string input;
    // The length is drawn once, when the loop starts; a draw of 0 gives an empty input.
    for (int n = length(random); n > 0; --n)
      input += Fragments[chunk(random)];
    SCOPED_TRACE(input);
    EXPECT_EQ(feed(input), 0);
  }
}

TEST(FuzzCorpusReplay, DeepNesting) {
  // Covers nesting that is never closed, nesting that is closed, prefix operators, and long flat
  // chains. A parser that recurses once per level without a limit risks exhausting its stack on
  // these, and one that rescans its input may run into the timeout.
  const std::vector<std::string> inputs = {
      repeat("(", 10000),
      repeat("(", 10000) + "x" + repeat(")", 10000),
      repeat("{", 10000),
      repeat("[", 10000),
      repeat("-", 10000) + "x",
      repeat("!~", 10000) + "x",
      repeat("./", 10000),
      repeat("f(", 10000),
      repeat("a[", 10000),
      repeat("try ", 10000) + "x",
      repeat("try (", 10000),
      repeat("if x {", 10000),
      repeat("if x { } elif (", 5000),
      repeat("defcmd f() {", 10000),
      repeat("fn f(a) {", 10000),
      "x" + repeat(" + x", 100000),
      "x" + repeat(".x", 100000),
      "x" + repeat(" = x", 100000),
      repeat("a + (b * -", 5000),
      repeat("\\\n", 10000) + "x",
      repeat("\n", 100000),
      repeat("cmd a=1\n", 20000),
  };
  for (const std::string &input : inputs) {
    // Only the start is traced, since the whole input may be huge: the " + x" chain alone has
    // 400001 characters.
    SCOPED_TRACE(input.substr(0, 24));
    EXPECT_EQ(feed(input), 0);
  }
}

} // namespace

namespace {

/// Runs \p entry over every file of \p dir; the number of files.
size_t replay(const std::string &dir, int (*entry)(const uint8_t *, size_t)) {
  size_t files = 0;
  for (const auto &file : std::filesystem::directory_iterator(dir)) {
    // Markdown files are notes beside the corpus; they are neither run nor counted, so they cannot
    // help a caller reach its minimum.
    if (!file.is_regular_file() || file.path().extension() == ".md")
      continue;
    SCOPED_TRACE(file.path().string());
    std::ifstream in(file.path(), std::ios::binary);
    std::string input((std::istreambuf_iterator<char>(in)),
                      std::istreambuf_iterator<char>());
    EXPECT_EQ(entry(reinterpret_cast<const uint8_t *>(input.data()),
                    input.size()),
              0);
    // Counts files that were run, including those whose result was wrong; such a failure is
    // reported by the EXPECT above.
    ++files;
  }
  return files;
}

TEST(FuzzCorpusReplay, ElfReaderCorpus) {
  // The directory and "/elf" are joined as adjacent string literals, so the macro must expand to a
  // literal.
  EXPECT_GE(replay(VORN_IMAGE_CORPUS_DIR "/elf", vorn_fuzzElfReader), 5u);
}

TEST(FuzzCorpusReplay, SRecordReaderCorpus) {
  EXPECT_GE(replay(VORN_IMAGE_CORPUS_DIR "/srec", vorn_fuzzSRecordReader),
            5u);
}

/// The GDB server's diagnostics of damaged packets and its trace lines
/// are dropped.
int feedGdb(const std::string &input) {
  // GoogleTest allows one capture per stream at a time, so each capture has to be ended before the
  // next call starts another.
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  int result = vorn_fuzzGdbPackets(
      reinterpret_cast<const uint8_t *>(input.data()), input.size());
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  return result;
}

TEST(FuzzCorpusReplay, GdbPacketCorpus) {
  // One capture spans the whole replay, which is why the raw entry is passed below: feedGdb would
  // start a second capture inside this one.
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  size_t files = replay(VORN_GDB_CORPUS_DIR, vorn_fuzzGdbPackets);
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  EXPECT_GE(files, 5u);
}

// Flipped bytes and cuts of each stream: frames that end early, lose
// their "$" or "#", get noise in their checksum or run into the next one.
TEST(FuzzCorpusReplay, GdbPacketMutants) {
  std::mt19937 random(20261217);
  for (const auto &file :
       std::filesystem::directory_iterator(VORN_GDB_CORPUS_DIR)) {
    std::ifstream in(file.path(), std::ios::binary);
    std::string stream((std::istreambuf_iterator<char>(in)),
                       std::istreambuf_iterator<char>());
    SCOPED_TRACE(file.path().string());
    // Yields positions from 0 to the last byte, so a stream must hold at least one byte.
    std::uniform_int_distribution<size_t> at(0, stream.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < 60; ++i) {
      std::string mutant = stream;
      // Overwrites one, two or three bytes in turn as i % 3 runs through 0, 1 and 2. Positions and
      // values are random, so a byte may be hit twice or keep its value.
      for (int f = 0; f <= i % 3; ++f)
        mutant[at(random)] = char(byte(random));
      EXPECT_EQ(feedGdb(mutant), 0);
      // Cuts the unchanged stream, not the mutant. The drawn position serves as the length, so the
      // result is always shorter than the original and may be empty.
      EXPECT_EQ(feedGdb(stream.substr(0, at(random))), 0);
    }
  }
  EXPECT_EQ(feedGdb(""), 0);
}

TEST(FuzzCorpusReplay, SnapshotRestoreCorpus) {
  // Only stderr is captured here; stdout stays visible.
  testing::internal::CaptureStderr();
  size_t files = replay(VORN_SNAPSHOT_CORPUS_DIR, vorn_fuzzSnapshotRestore);
  testing::internal::GetCapturedStderr();
  EXPECT_GE(files, 5u);
}

} // namespace
