//===- Init.cpp - Start-up of the support library -------------------------===//
//
// vorn_initSupportLib makes the configuration directory as a single level:
// a program that skipped vorn_initConfigDirs (the standalone GDB server)
// must not create a home directory that is missing, and ends instead.
//
// The clearing of the object system is registered at run time, after the
// holders of the singletons were made at load time, so that it runs before
// any of them is destroyed and every dispose function still finds the
// registries, the logging engine and the streams.
//
//===----------------------------------------------------------------------===//

#include "vorn/Init.h"

#include "ObjectSystem/ObjsysGuard.h"

#include "vorn/Clock.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Support/BuiltinModels.h"
#include "vorn/Support/EventRegistry.h"
#include "vorn/Support/FileSystem.h"
#include "vorn/Support/Paths.h"

#include <cstdlib>
#include <string>

namespace {

void makeConfigDir() {
  std::string confDir = vorn::os::path::getConfDir();
  if (vorn::fs::exists(confDir))
    return;
  // A simulator started beside this one may make it first.
  if (!vorn::fs::mkdir(confDir.c_str(), false) && !vorn::fs::isDir(confDir)) {
    vorn_logError(nullptr, "could not create config dir '%s'", confDir.c_str());
    std::exit(1);
  }
}

/// The built-in model classes, in the order configurations rely on: the
/// scheduler last, as it gives up when its class name is taken.
void registerBuiltinModelClasses() {
  vorn::clockmodel::registerClock();
  vorn::clockmodel::registerRTClock();
  vorn::profilermodel::registerProfiler();
  vorn::samplermodel::registerSampler();
  vorn::pcaplogger::registerUartPcapLogger();
  vorn::matchermodel::registerMatcher();
  vorn::sequencermodel::registerSequencer();
  vorn::scheduler::init();
}

void clearObjectSystemAtExit() { vorn_objsysClear(); }

} // namespace

extern "C" VORN_API void vorn_initSupportLib(void) {
  vorn::objsys::guardedVoid(__func__, [] {
    makeConfigDir();
    vorn::event::init();
    registerBuiltinModelClasses();
    std::atexit(clearObjectSystemAtExit);
  });
}
