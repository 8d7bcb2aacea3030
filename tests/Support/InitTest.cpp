//===- InitTest.cpp - Start-up calls and the exported interface ----------===//
//
// vorn_initSupportLib runs at most once per process and registers an exit
// step, so every test that calls a start-up function that may end the
// process or change it for good runs the call in a child process.
//
//===----------------------------------------------------------------------===//

#include "TempDir.h"

#include "vorn/Init.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Support/FileSystem.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace vorn::test;

namespace {

std::string confDirOf(const std::string &home) {
  return home + "/.config/vorn/";
}

//===----------------------------------------------------------------------===//
// The configuration directory
//===----------------------------------------------------------------------===//

TEST(InitConfigDirsTest, CreatesTheDirectoryPrivateToTheUser) {
  TempDir home;
  EnvScope scope("HOME", home.path().c_str());
  vorn_initConfigDirs();
  EXPECT_TRUE(vorn::fs::isDir(confDirOf(home.path())));
  EXPECT_EQ(permissions(confDirOf(home.path())), 0700u);
  EXPECT_EQ(permissions(home / ".config"), 0700u);
}

TEST(InitConfigDirsTest, ExistingDirectoryIsLeftAlone) {
  TempDir home;
  EnvScope scope("HOME", home.path().c_str());
  std::string dir = home.makeDir(".config/vorn");
  ::chmod(dir.c_str(), 0755);
  home.write(".config/vorn/config.yaml", "kept: 1\n");
  vorn_initConfigDirs();
  EXPECT_EQ(permissions(dir), 0755u);
  EXPECT_EQ(readWhole(home / ".config/vorn/config.yaml"), "kept: 1\n");
}

TEST(InitConfigDirsDeathTest, FailureEndsTheProcessWithStatusOne) {
  // No directory level can be made below a file.
  EnvScope scope("HOME", "/dev/null");
  EXPECT_EXIT(
      {
        vorn_logSetDefaultFile(stderr);
        vorn_initConfigDirs();
      },
      testing::ExitedWithCode(1),
      "could not create config dir '/dev/null/\\.config/vorn/'");
}

//===----------------------------------------------------------------------===//
// The library's start-up
//===----------------------------------------------------------------------===//

TEST(InitSupportLibDeathTest, MakesOnlyTheLastLevel) {
  // The child makes its own directory: a death test runs the test's body
  // again in a new process.
  EXPECT_EXIT(
      {
        TempDir home;
        home.makeDir(".config");
        ::setenv("HOME", home.path().c_str(), 1);
        vorn_initSupportLib();
        bool made = vorn::fs::isDir(confDirOf(home.path())) &&
                    permissions(confDirOf(home.path())) == 0700;
        std::filesystem::remove_all(home.path());
        std::_Exit(made ? 0 : 2);
      },
      testing::ExitedWithCode(0), "");
}

TEST(InitSupportLibDeathTest, MissingParentEndsTheProcess) {
  // Without vorn_initConfigDirs first, the levels above are not made.
  EnvScope scope("HOME", "/nonexistent-vorn-home");
  EXPECT_EXIT(
      {
        vorn_logSetDefaultFile(stderr);
        vorn_initSupportLib();
      },
      testing::ExitedWithCode(1),
      "could not create config dir '/nonexistent-vorn-home/\\.config/vorn/'");
}

struct ExitWitness {
  vorn_Object Header;
};

vorn_Object *createWitness(const char *, int32_t, const vorn_CreateArg *) {
  return &static_cast<ExitWitness *>(std::calloc(1, sizeof(ExitWitness)))
              ->Header;
}

void disposeWitness(void *obj) {
  std::fprintf(stderr, "disposed %s at exit\n",
               static_cast<ExitWitness *>(obj)->Header.Name);
  std::free(obj);
}

TEST(InitSupportLibDeathTest, ObjectSystemIsClearedAtExit) {
  EXPECT_EXIT(
      {
        TempDir home;
        home.makeDir(".config");
        ::setenv("HOME", home.path().c_str(), 1);
        vorn_initSupportLib();
        std::filesystem::remove_all(home.path());
        vorn_registerClass("ExitWitness", createWitness, disposeWitness);
        vorn_createObject("ExitWitness", "witness", nullptr);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "disposed witness at exit");
}

TEST(InitSupportLibDeathTest, RegistersTheClock) {
  EXPECT_EXIT(
      {
        TempDir home;
        home.makeDir(".config");
        ::setenv("HOME", home.path().c_str(), 1);
        bool before = vorn_classForName("Clock") != nullptr;
        vorn_initSupportLib();
        std::filesystem::remove_all(home.path());
        std::_Exit(!before && vorn_classForName("Clock") ? 0 : 2);
      },
      testing::ExitedWithCode(0), "");
}

TEST(InitSupportLibDeathTest, RegistersTheBuiltInClasses) {
  static const char *const names[] = {
      "Clock",           "ExecutionProfiler", "PcapLogger", "Sampler",
      "Scheduler",       "ScriptSequencer",   "SerialMatcher"};
  EXPECT_EXIT(
      {
        TempDir home;
        home.makeDir(".config");
        ::setenv("HOME", home.path().c_str(), 1);
        vorn_initSupportLib();
        std::filesystem::remove_all(home.path());
        for (const char *name : names)
          if (!vorn_classForName(name)) {
            std::fprintf(stderr, "missing %s\n", name);
            std::_Exit(2);
          }
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
}

//===----------------------------------------------------------------------===//
// The exported interface
//===----------------------------------------------------------------------===//

/// The file of the loaded support library.
std::string supportLibraryPath() {
  Dl_info info;
  if (!dladdr(reinterpret_cast<void *>(&vorn_initSupportLib), &info) ||
      !info.dli_fname)
    return std::string();
  return info.dli_fname;
}

std::set<std::string> definedDynamicSymbols(const std::string &library) {
  std::set<std::string> symbols;
  std::string command = "nm -D --defined-only '" + library + "' 2>/dev/null";
  FILE *pipe = ::popen(command.c_str(), "r");
  if (!pipe)
    return symbols;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
      text.pop_back();
    std::string::size_type blank = text.rfind(' ');
    symbols.insert(blank == std::string::npos ? text : text.substr(blank + 1));
  }
  ::pclose(pipe);
  return symbols;
}

TEST(ExportedSymbolsTest, PlainFunctionsAreExportedAndInternalsAreNot) {
  std::string library = supportLibraryPath();
  ASSERT_FALSE(library.empty());
  ASSERT_NE(library.find("libVORNSupport"), std::string::npos) << library;
  std::set<std::string> symbols = definedDynamicSymbols(library);
  ASSERT_FALSE(symbols.empty()) << "nm found nothing in " << library;

  const char *required[] = {
      // Start-up.
      "vorn_initPathSupport",
      "vorn_initConfigDirs",
      "vorn_initSupportLib",
      // Interfaces, references, ports and connections.
      "vorn_addInterface",
      "vorn_addInterfaceArray",
      "vorn_addInterfaceReference",
      "vorn_addPseudoInterfaceReference",
      "vorn_requireInterface",
      "vorn_addPort",
      "vorn_getInterface",
      "vorn_getInterfaceRef",
      "vorn_getInterfaceName",
      "vorn_nameForInterface",
      "vorn_indexForInterface",
      "vorn_typenameForInterface",
      "vorn_foreachInterface",
      "vorn_ifaceRefArrayAlloc",
      "vorn_ifaceRefArrayDispose",
      "vorn_ifaceRefArrayPush",
      "vorn_ifaceRefArrayPush2",
      "vorn_ifaceRefArraySize",
      "vorn_ifaceRefArrayGet",
      "vorn_registerInterfaceType",
      "vorn_getInterfaceType",
      "vorn_ifaceTypeAddFunc",
      "vorn_connect",
      // Branch coverage counters.
      "kvorn_getBranchCounter",
      "kvorn_writeBranchCounters",
      // Printing of property values.
      "_ZN4vorn9OutStreamlsERK12vorn_Propval",
      // The interface-type registry.
      "_ZN4vorn10getIfTypesEv",
  };
  for (const char *name : required)
    EXPECT_TRUE(symbols.count(name)) << name << " is not exported";

  for (const std::string &symbol : symbols) {
    // Anonymous namespaces and detail helpers are never part of the
    // interface; neither are the helpers of the interface code. The
    // standard library's own templates are exported by its headers' design
    // and are left to it.
    bool cxx = symbol.compare(0, 2, "_Z") == 0;
    bool ours = symbol.compare(0, 9, "_ZN4vorn") == 0 ||
                symbol.compare(0, 10, "_ZNK4vorn") == 0;
    EXPECT_EQ(symbol.find("_GLOBAL__N_"), std::string::npos) << symbol;
    if (ours) {
      EXPECT_EQ(symbol.find("6detail"), std::string::npos) << symbol;
    }
    EXPECT_EQ(symbol.find("splitIndexedName"), std::string::npos) << symbol;
    // Every plain function belongs to the plug-in interface: vorn_, or
    // kvorn_ for the run-time services processor models call; the capture
    // block writers keep the names of the blocks they write.
    static const std::set<std::string> blockWriters = {
        "pcapng_shb_write", "pcapng_idb_write", "pcapng_epb_write"};
    // Names reserved to the implementation ("__" or "_" and a capital) are
    // the compiler's and the sanitizers' own, in instrumented builds.
    bool reserved = symbol.compare(0, 2, "__") == 0 ||
                    (!cxx && symbol.size() > 1 && symbol[0] == '_' &&
                     std::isupper(static_cast<unsigned char>(symbol[1])));
    if (!cxx && !reserved && !blockWriters.count(symbol)) {
      EXPECT_TRUE(symbol.compare(0, 5, "vorn_") == 0 ||
                  symbol.compare(0, 6, "kvorn_") == 0)
          << symbol;
    }
  }
}

} // namespace
