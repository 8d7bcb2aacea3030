//===- PluginManagerTest.cpp - Finding, opening and remembering plug-ins --===//
//
// The test plug-ins are built next to this executable, in plugins/. Each
// test copies the ones it needs into a fresh directory under the names it
// wants to find: a copy is a separate file, so the dynamic loader opens it
// as a library of its own and its vorn_pluginInit runs again. TestDev counts
// its initialisations in VORN_TEST_TESTDEV_INITS.
//
// Most tests work on a loader of their own with a search path they set;
// the plain functions go to the process-wide loader, and their tests use
// load names that no other test uses.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/PluginManager.h"
#include "vorn/Plugin.h"

#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Support/CommandLine/SupportOptions.h"
#include "vorn/Support/OutStream.h"

#include "TempDir.h"
#include "LogRecorder.h"
#include "TestPluginPaths.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace vorn;
using vorn::objsys::PluginManager;
using namespace vorn::test;
using vorn::test::EnvScope;
using vorn::test::TempDir;

namespace plugin_manager_test {
namespace {

/// Collects every message logged during a test.
class PluginLoaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(testDevLib()))
        << "the test plug-ins are not built: " << testDevLib();
    ASSERT_TRUE(std::filesystem::exists(noInitLib()));
    vorn_logSetAdvancedFunc(record, &Messages);
  }
  void TearDown() override { vorn_logSetDefaultFile(stdout); }

  std::vector<std::string> texts(vorn_LogLevel level) const {
    std::vector<std::string> result;
    for (const Message &m : Messages)
      if (m.Level == level)
        result.push_back(m.Text);
    return result;
  }

  std::vector<Message> Messages;
  EnvScope NoDebug{"VORN_DEBUG_PLUGIN_LOADER", nullptr};
};

/// Restores the working directory when it leaves the scope.
class CwdScope {
public:
  explicit CwdScope(const std::string &dir)
      : Old(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~CwdScope() { std::filesystem::current_path(Old); }

private:
  std::filesystem::path Old;
};

//===----------------------------------------------------------------------===//
// The plain functions
//===----------------------------------------------------------------------===//

TEST_F(PluginLoaderTest, LoadsOnceAndRefusesTheSameLibraryAgain) {
  TempDir dir;
  std::string file = installPlugin(testDevLib(), dir.path(), "libVORNTestDev.so");
  vorn_pluginPathAppend(dir.path().c_str());
  int before = testDevInits();

  EXPECT_EQ(vorn_loadPlugin("TestDev"), 0);
  EXPECT_EQ(testDevInits(), before + 1);
  EXPECT_EQ(objsys::getLoadedPlugins().count(file), 1u);
  EXPECT_TRUE(Messages.empty());

  EXPECT_EQ(vorn_loadPlugin("TestDev"), 1);
  EXPECT_EQ(texts(voLL_Warning),
            std::vector<std::string>{"plugin '" + file + "' already loaded"});

  // Another text for the same file: the dynamic loader hands back the
  // handle it has, and the plug-in is not initialised again.
  std::string other = dir.path() + "/./libVORNTestDev.so";
  Messages.clear();
  EXPECT_EQ(vorn_loadPlugin(other.c_str()), 1);
  EXPECT_EQ(texts(voLL_Warning),
            std::vector<std::string>{"plugin '" + other + "' already loaded"});
  EXPECT_EQ(objsys::getLoadedPlugins().count(other), 0u);
  EXPECT_EQ(testDevInits(), before + 1);

  vorn_pluginPathRemove(dir.path().c_str());
}

TEST_F(PluginLoaderTest, ClearingForgetsSoTheNextLoadInitialisesAgain) {
  TempDir dir;
  std::string file = installPlugin(testDevLib(), dir.path(), "libVORNClearDev.so");
  int before = testDevInits();

  ASSERT_EQ(vorn_loadPlugin(file.c_str()), 0);
  objsys::clearLoadedPlugins();
  EXPECT_EQ(objsys::getLoadedPlugins().count(file), 0u);
  EXPECT_EQ(vorn_loadPlugin(file.c_str()), 0);
  EXPECT_EQ(testDevInits(), before + 2);
  EXPECT_EQ(vorn_loadPlugin(file.c_str()), 1);
  EXPECT_EQ(testDevInits(), before + 2);
}

TEST_F(PluginLoaderTest, ObjectSystemClearMakesTheNextLoadRegisterAgain) {
  TempDir dir;
  std::string file = installPlugin(testDevLib(), dir.path(), "libVORNObjsysDev.so");
  int before = testDevInits();

  ASSERT_EQ(vorn_loadPlugin(file.c_str()), 0);
  EXPECT_NE(vorn_classForName("TestDev"), nullptr);

  vorn_objsysClear();
  EXPECT_EQ(vorn_classForName("TestDev"), nullptr);
  EXPECT_EQ(objsys::getLoadedPlugins().count(file), 0u);

  EXPECT_EQ(vorn_loadPlugin(file.c_str()), 0);
  EXPECT_EQ(testDevInits(), before + 2);
  EXPECT_NE(vorn_classForName("TestDev"), nullptr);
}

TEST_F(PluginLoaderTest, NullNameAndUnload) {
  EXPECT_EQ(vorn_loadPlugin(nullptr), -1);
  EXPECT_EQ(vorn_loadPluginGlobal(nullptr), -1);
  EXPECT_TRUE(Messages.empty());

  EXPECT_EQ(vorn_unloadPlugin("TestDev"), -1);
  EXPECT_EQ(texts(voLL_Error),
            std::vector<std::string>{"plugin unload not implemented"});
}

TEST_F(PluginLoaderTest, PluginLoadingItselfFromItsInitIsRefused) {
  TempDir dir;
  std::string file = installPlugin(testDevLib(), dir.path(), "libVORNSelfDev.so");
  int before = testDevInits();
  EnvScope load("VORN_TEST_TESTDEV_LOAD", file.c_str());
  EnvScope result("VORN_TEST_TESTDEV_LOAD_RESULT", nullptr);

  EXPECT_EQ(vorn_loadPlugin(file.c_str()), 0);
  EXPECT_EQ(testDevInits(), before + 1);
  ASSERT_NE(std::getenv("VORN_TEST_TESTDEV_LOAD_RESULT"), nullptr);
  EXPECT_STREQ(std::getenv("VORN_TEST_TESTDEV_LOAD_RESULT"), "1");
}

TEST_F(PluginLoaderTest, GlobalLoadMakesSymbolsVisible) {
  TempDir dir;
  std::string file = installPlugin(testDevLib(), dir.path(), "libVORNGlobalDev.so");
  PluginManager loader;
  EXPECT_EQ(loader.loadPlugin(file.c_str(), true), 0);
  // Every other test loads with local symbols, so the entry point in the
  // global scope is this plug-in's.
  void *handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "vorn_pluginInit"),
            dlsym(handle, "vorn_pluginInit"));
  dlclose(handle);
}

TEST_F(PluginLoaderTest, PathFunctionsReachTheProcessLoader) {
  testing::internal::CaptureStdout();
  vorn_pluginPathAppend("/vorn-k-one:/vorn-k-two");
  vorn_pluginPathRemove("/vorn-k-one");
  vorn_pluginPathPrint();
  vorn_pluginPathRemove("/vorn-k-two");
  outs().flush();
  std::fflush(stdout);
  std::string printed = testing::internal::GetCapturedStdout();

  EXPECT_EQ(printed.find("  /vorn-k-one\n"), std::string::npos);
  EXPECT_NE(printed.find("  /vorn-k-two\n"), std::string::npos);
  EXPECT_EQ(printed.rfind("  .\n", 0), 0u) << printed;
  EXPECT_EQ(texts(voLL_Warning).size(), 2u);
}

// --lib-path is read when the loader is made, under the singleton creation
// lock, and the warning for a missing directory makes the logging engine
// inside that lock. The child process makes its loader first and must not
// hang; the alarm turns a deadlock into a failure.
TEST(PluginLoaderStartup, MissingLibPathDirectoryDoesNotHang) {
  EXPECT_EXIT(
      {
        ::alarm(20);
        ::setenv("VORN_LOG_STDERR", "1", 1);
        PluginPathsOpt.Values = {"/vorn-missing-lib-dir"};
        vorn_pluginPathPrint();
        std::fflush(stdout);
        std::fflush(stderr);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "Adding non-existant directory '/vorn-missing-lib-dir' to plugin-path");
}

//===----------------------------------------------------------------------===//
// Resolution
//===----------------------------------------------------------------------===//

TEST_F(PluginLoaderTest, CandidateOrderInOneDirectory) {
  struct File {
    std::string Name;
    bool TestDev; // else NoInit, which must never be chosen
  };
  struct Case {
    const char *What;
    std::string LoadName;
    std::vector<File> Files;
    std::string Chosen;
    std::string Trace;
  };
  const std::vector<Case> cases = {
      {"a name with a dot as it is",
       "Dot.so",
       {{"Dot.so", true}, {"libDot.so.so", false}},
       "Dot.so",
       "full name specified"},
      {"a name with a dot, prefixed: the suffix doubles",
       "Dot.so",
       {{"libDot.so.so", true}, {"libVORNDot.so.so", false}},
       "libDot.so.so",
       "lib prefix attempt"},
      {"lib before libVORN",
       "Pre",
       {{"libPre.so", true}, {"libVORNPre.so", false}},
       "libPre.so",
       "lib prefix attempt"},
      {"lib before libVORN whatever the suffix",
       "Pre",
       {{"libPre.bundle", true}, {"libVORNPre.so", false}},
       "libPre.bundle",
       "lib prefix attempt"},
      {"libVORN",
       "Pre",
       {{"libVORNPre.so", true}},
       "libVORNPre.so",
       "libVORN prefix attempt"},
      {"suffix order",
       "Ext",
       {{"libVORNExt.dylib", true}, {"libVORNExt.bundle", false}},
       "libVORNExt.dylib",
       "libVORN prefix attempt"},
  };
  EnvScope debug("VORN_DEBUG_PLUGIN_LOADER", "");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    TempDir dir;
    for (const File &f : c.Files)
      installPlugin(f.TestDev ? testDevLib() : noInitLib(), dir.path(), f.Name);
    PluginManager loader;
    loader.searchPath = {dir.path()};
    Messages.clear();
    int before = testDevInits();

    EXPECT_EQ(loader.loadPlugin(c.LoadName.c_str(), false), 0);
    std::string chosen = dir / c.Chosen;
    EXPECT_EQ(loader.loadedPlugins, std::set<std::string>{chosen});
    EXPECT_EQ(testDevInits(), before + 1);
    EXPECT_EQ(texts(voLL_Trace),
              std::vector<std::string>{c.Trace + ": '" + chosen + "'"});
    EXPECT_TRUE(texts(voLL_Error).empty());
  }
}

// A library in the working directory (an unpacked archive) must not
// replace the installed plug-in of the same name; a name installed nowhere
// is still found there.
TEST_F(PluginLoaderTest, InstallationComesBeforeTheWorkingDirectoryAndSuccessIsQuiet) {
  TempDir cwd, lib;
  installPlugin(noInitLib(), cwd.path(), "libVORNFirst.so");
  std::string installed = installPlugin(testDevLib(), lib.path(), "libVORNFirst.so");
  installPlugin(testDevLib(), cwd.path(), "libVORNOnlyHere.so");
  CwdScope inside(cwd.path());
  PluginManager loader;
  loader.addInstallationDir(lib.path());

  EXPECT_EQ(loader.loadPlugin("First", false), 0);
  EXPECT_EQ(loader.loadPlugin("OnlyHere", false), 0);
  EXPECT_EQ(loader.loadedPlugins,
            (std::set<std::string>{installed, "./libVORNOnlyHere.so"}));
  EXPECT_TRUE(Messages.empty()) << Messages.front().Text;
}

TEST_F(PluginLoaderTest, TheInstallationGoesBeforeTheFirstDot) {
  struct Case {
    std::vector<std::string> Before, After;
  } cases[] = {
      {{"/opt", ".", "/late", "."}, {"/opt", "/inst", ".", "/late", "."}},
      {{"/late"}, {"/late", "/inst"}},
  };
  for (const Case &c : cases) {
    PluginManager loader;
    loader.searchPath = c.Before;
    loader.addInstallationDir("/inst");
    EXPECT_EQ(loader.searchPath, c.After);
  }
}

// Component files may name plug-ins by path only inside the search path.
TEST_F(PluginLoaderTest, FilesInsideTheSearchPath) {
  TempDir lib, elsewhere;
  std::string inside = installPlugin(testDevLib(), lib.path(), "libVORNIn.so");
  std::string outside = installPlugin(testDevLib(), elsewhere.path(), "libVORNOut.so");
  lib.makeDir("sub");
  ASSERT_EQ(::symlink(outside.c_str(), (lib / "sub/escape.so").c_str()), 0);
  ASSERT_EQ(::symlink(lib.path().c_str(), (elsewhere / "toLib").c_str()), 0);
  PluginManager loader;
  loader.searchPath = {lib.path()};
  struct Case {
    std::string File;
    bool Inside;
  } cases[] = {
      {inside, true},
      {elsewhere / "toLib/libVORNIn.so", true}, // reached through a link
      {lib / "sub/../libVORNIn.so", true},
      {outside, false},
      {lib / "../" + std::filesystem::path(elsewhere.path()).filename().string() +
           "/libVORNOut.so",
       false},
      {lib / "sub/escape.so", false}, // a link out of the directory
      {lib / "missing.so", false},
      {lib.path(), false}, // the directory itself
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.File);
    EXPECT_EQ(loader.isInSearchPath(c.File), c.Inside);
  }
  // Relative to the working directory, as the dynamic loader takes it.
  CwdScope in(elsewhere.path());
  loader.searchPath = {"."};
  EXPECT_TRUE(loader.isInSearchPath("./libVORNOut.so"));
  EXPECT_FALSE(loader.isInSearchPath(inside));
}

TEST_F(PluginLoaderTest, LibraryWithoutEntryPointEndsTheSearch) {
  TempDir first, second;
  std::string noInit = installPlugin(noInitLib(), first.path(), "libVORNNoInit.so");
  installPlugin(testDevLib(), second.path(), "libVORNNoInit.so");
  PluginManager loader;
  loader.searchPath = {first.path(), second.path()};
  int before = testDevInits();

  EXPECT_EQ(loader.loadPlugin("NoInit", false), 3);
  EXPECT_EQ(testDevInits(), before);
  EXPECT_TRUE(loader.loadedPlugins.empty());
  EXPECT_TRUE(loader.libraryHandles.empty());
  std::vector<std::string> errors = texts(voLL_Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].front(), '\'');
  EXPECT_EQ(errors[0].back(), '\'');
  EXPECT_NE(errors[0].find(noInit), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("vorn_pluginInit"), std::string::npos) << errors[0];
  // Closed again: the library is not left in the process.
  EXPECT_EQ(dlopen(noInit.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST_F(PluginLoaderTest, SystemPathTriesOnlyLibVornNames) {
  TempDir empty;
  installPlugin(testDevLib(), empty.path(), "libMissing.so"); // only for "lib"
  EnvScope debug("VORN_DEBUG_PLUGIN_LOADER", "1");
  PluginManager loader;
  loader.searchPath.clear();

  EXPECT_EQ(loader.loadPlugin("Missing", false), 2);
  EXPECT_EQ(texts(voLL_Trace),
            (std::vector<std::string>{
                "attempt system path: 'libVORNMissing.so'",
                "attempt system path: 'libVORNMissing.dylib'",
                "attempt system path: 'libVORNMissing.bundle'"}));
  std::vector<std::string> errors = texts(voLL_Error);
  ASSERT_EQ(errors.size(), 3u);
  for (const std::string &e : errors) {
    EXPECT_EQ(e.front(), '\'');
    EXPECT_EQ(e.back(), '\'');
  }
  EXPECT_NE(errors[0].find("libVORNMissing.so"), std::string::npos);
}

TEST_F(PluginLoaderTest, SystemPathTakesADottedNameUnchanged) {
  EnvScope debug("VORN_DEBUG_PLUGIN_LOADER", "1");
  PluginManager loader;
  loader.searchPath.clear();

  // The C library is found by the system search; it has no entry point.
  EXPECT_EQ(loader.loadPlugin("libc.so.6", false), 3);
  EXPECT_EQ(texts(voLL_Trace),
            std::vector<std::string>{"attempt system path: 'libc.so.6'"});
}

TEST_F(PluginLoaderTest, MissingEverywhereFails) {
  EXPECT_EQ(vorn_loadPlugin("Missing"), 2);
  EXPECT_GE(texts(voLL_Error).size(), 1u);
  EXPECT_TRUE(texts(voLL_Trace).empty());
}

TEST_F(PluginLoaderTest, NameWithSlashIsOpenedDirectly) {
  TempDir cwd, elsewhere;
  installPlugin(testDevLib(), cwd.path(), "sub/libVORNRel.so");
  installPlugin(noInitLib(), elsewhere.path(), "sub/libVORNRel.so");
  CwdScope inside(cwd.path());
  EnvScope debug("VORN_DEBUG_PLUGIN_LOADER", "1");
  PluginManager loader;
  loader.searchPath = {elsewhere.path()};

  EXPECT_EQ(loader.loadPlugin("sub/libVORNRel.so", false), 0);
  EXPECT_EQ(loader.loadedPlugins, std::set<std::string>{"sub/libVORNRel.so"});
  EXPECT_EQ(
      texts(voLL_Trace),
      std::vector<std::string>{"full or relative load: 'sub/libVORNRel.so'"});

  Messages.clear();
  EXPECT_EQ(loader.loadPlugin("sub/libVORNRel.so", false), 1);
  EXPECT_EQ(
      texts(voLL_Warning),
      std::vector<std::string>{"plugin 'sub/libVORNRel.so' already loaded"});
}

TEST_F(PluginLoaderTest, NameThenAbsolutePathIsTheSamePlugin) {
  TempDir dir;
  std::string file = installPlugin(testDevLib(), dir.path(), "libVORNTwice.so");
  PluginManager loader;
  loader.searchPath = {dir.path() + "/."};
  int before = testDevInits();

  EXPECT_EQ(loader.loadPlugin("Twice", false), 0);
  EXPECT_EQ(loader.loadPlugin(file.c_str(), false), 1);
  EXPECT_EQ(testDevInits(), before + 1);
  EXPECT_EQ(loader.libraryHandles.size(), 1u);

  loader.clear();
  EXPECT_TRUE(loader.loadedPlugins.empty());
  EXPECT_TRUE(loader.libraryHandles.empty());
  EXPECT_EQ(loader.searchPath, std::vector<std::string>{dir.path() + "/."});
  EXPECT_EQ(loader.loadPlugin(file.c_str(), false), 0);
  EXPECT_EQ(testDevInits(), before + 2);
}

//===----------------------------------------------------------------------===//
// The search path
//===----------------------------------------------------------------------===//

TEST_F(PluginLoaderTest, AppendSplitsAtEveryColon) {
  TempDir dir;
  const std::string d = dir.path();
  struct Case {
    std::string Text;
    std::vector<std::string> Added;
    size_t Warnings;
  };
  const std::vector<Case> cases = {
      {d, {d}, 0},
      {d + ":" + d, {d, d}, 0},
      {d + "::" + d, {d, "", d}, 1},
      {":" + d, {"", d}, 1},
      {d + ":", {d}, 0},
      {"", {""}, 1},
      {"::", {"", ""}, 2},
      {d + ":/vorn-k-none", {d, "/vorn-k-none"}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("'" + c.Text + "'");
    PluginManager loader;
    loader.searchPath.clear();
    Messages.clear();
    loader.appendPath(c.Text.c_str());
    EXPECT_EQ(loader.searchPath, c.Added);
    EXPECT_EQ(texts(voLL_Warning).size(), c.Warnings);
  }
  EXPECT_EQ(texts(voLL_Warning).back(),
            "Adding non-existant directory '/vorn-k-none' to plugin-path");
}

TEST_F(PluginLoaderTest, RemoveTakesTheWholeTextAndEveryCopy) {
  PluginManager loader;
  loader.appendPath("/a:/b");
  loader.appendPath("/a");
  Messages.clear();

  loader.removePath("/a:/b");
  EXPECT_EQ(loader.searchPath,
            (std::vector<std::string>{".", "/a", "/b", "/a"}));
  loader.removePath("/a");
  EXPECT_EQ(loader.searchPath, (std::vector<std::string>{".", "/b"}));
  loader.removePath("/not-there");
  EXPECT_EQ(loader.searchPath, (std::vector<std::string>{".", "/b"}));
  EXPECT_TRUE(Messages.empty());

  testing::internal::CaptureStdout();
  loader.printPath();
  outs().flush();
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "  .\n  /b\n");
}

TEST_F(PluginLoaderTest, NullPathsAreRefused) {
  PluginManager loader;
  loader.appendPath(nullptr);
  loader.removePath(nullptr);
  EXPECT_EQ(loader.searchPath, std::vector<std::string>{"."});
  EXPECT_EQ(texts(voLL_Error).size(), 2u);
}

TEST_F(PluginLoaderTest, StartsWithTheLibPathValuesThenDot) {
  TempDir dir;
  PluginPathsOpt.Values = {dir.path(), "/vorn-k-missing:" + dir.path()};
  PluginManager loader;
  PluginPathsOpt.clear();

  EXPECT_EQ(loader.searchPath,
            (std::vector<std::string>{dir.path(), "/vorn-k-missing", dir.path(),
                                      "."}));
  EXPECT_EQ(texts(voLL_Warning),
            std::vector<std::string>{
                "Adding non-existant directory '/vorn-k-missing' to "
                "plugin-path"});
}

// Objects of a class that a loaded plug-in registered are wired port to
// port; a single reference that is taken refuses a further connection.
TEST_F(PluginLoaderTest, PluginClassesConnectPortToPort) {
  vorn_objsysClear();
  TempDir dir;
  std::string file = installPlugin(testDevLib(), dir.path(), "libVORNPortDev.so");
  ASSERT_EQ(vorn_loadPlugin(file.c_str()), 0);

  vorn_Object *a = vorn_createObject("TestDev", "dev-a", nullptr);
  vorn_Object *b = vorn_createObject("TestDev", "dev-b", nullptr);
  vorn_Object *c = vorn_createObject("TestDev", "dev-c", nullptr);
  ASSERT_TRUE(a && b && c);
  void *irqIn = vorn_getInterface(b, "IrqIface", 0);
  ASSERT_NE(irqIn, nullptr);

  ASSERT_EQ(vorn_connect(a, "irq", b, "IrqIface"), 0);
  vorn_IfaceRef fromA = vorn_getValue(a, "irq", 0).IfaceRef;
  vorn_IfaceRef fromB = vorn_getValue(b, "irq", 0).IfaceRef;
  EXPECT_EQ(fromA.Obj, b);
  EXPECT_EQ(fromA.Iface, irqIn);
  EXPECT_EQ(fromB.Obj, a);
  EXPECT_EQ(fromB.Iface, vorn_getInterface(a, "IrqIface", 0));

  Messages.clear();
  EXPECT_EQ(vorn_connect(c, "irq", b, "IrqIface"), -1);
  EXPECT_EQ(vorn_getValue(b, "irq", 0).IfaceRef.Obj, a);
  std::vector<std::string> errors = texts(voLL_Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "property 'irq' is full, cannot add more connections");
  vorn_objsysClear();
}

} // namespace
} // namespace plugin_manager_test
