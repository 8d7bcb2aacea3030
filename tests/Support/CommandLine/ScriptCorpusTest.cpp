//===- ScriptCorpusTest.cpp - Scripts with their expected output ----------===//
//
// Every name.vorn under the corpus directory is run in-process through
// vorn_execCommandFile with a fresh object registry (class TObj registered)
// and global interpreter. Its standard output, standard error (colours
// removed, the corpus directory cut from file names) and status must equal
// name.out, name.err and name.status beside it; a missing file stands for
// empty output and status 0.
//
// With VORN_TEST_UPDATE_GOLDEN set the files are rewritten from the run
// instead; review the difference before committing it.
//
//===----------------------------------------------------------------------===//

#include "InterpTestSupport.h"

#include "vorn/Commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace interp_test;
namespace fsys = std::filesystem;

namespace {

const char *const CorpusDir = VORN_SCRIPT_CORPUS;

std::string readOr(const fsys::path &path, const std::string &fallback) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return fallback;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeOrRemove(const fsys::path &path, const std::string &text,
                   const std::string &empty) {
  std::error_code ignored;
  if (text == empty) {
    fsys::remove(path, ignored);
    return;
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string replaceAll(std::string text, const std::string &from,
                       const std::string &to) {
  for (size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::vector<fsys::path> corpus() {
  std::vector<fsys::path> scripts;
  for (const fsys::directory_entry &entry : fsys::directory_iterator(CorpusDir))
    if (entry.path().extension() == ".vorn")
      scripts.push_back(entry.path());
  std::sort(scripts.begin(), scripts.end());
  return scripts;
}

class ScriptCorpusTest : public InterpTest {};

TEST_F(ScriptCorpusTest, EveryScriptMatchesItsGoldenFiles) {
  std::vector<fsys::path> scripts = corpus();
  ASSERT_FALSE(scripts.empty()) << "no scripts in " << CorpusDir;
  bool update = std::getenv("VORN_TEST_UPDATE_GOLDEN") != nullptr;
  std::string prefix = std::string(CorpusDir) + "/";

  for (const fsys::path &script : scripts) {
    SCOPED_TRACE(script.filename().string());
    TearDown();
    SetUp();
    std::string path = script.string();
    Captured run = capture([&] { return vorn_execCommandFile(path.c_str()); });
    std::string out = replaceAll(run.Out, prefix, "");
    std::string err = replaceAll(run.Err, prefix, "");
    std::string status = std::to_string(run.Status) + "\n";

    fsys::path base = script;
    base.replace_extension();
    if (update) {
      writeOrRemove(base.string() + ".out", out, "");
      writeOrRemove(base.string() + ".err", err, "");
      writeOrRemove(base.string() + ".status", status, "0\n");
      continue;
    }
    EXPECT_EQ(readOr(base.string() + ".out", ""), out);
    EXPECT_EQ(readOr(base.string() + ".err", ""), err);
    EXPECT_EQ(readOr(base.string() + ".status", "0\n"), status);
  }
}

} // namespace
