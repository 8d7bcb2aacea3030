//===- PluginManager.cpp - Model libraries of one simulator ---------------===//

#include "PluginManager.h"

#include "Smp2Runtime/ModelLibraryFlags.h"
#include "vorn/Logging.h"

#include <dlfcn.h>
#include <exception>
#include <stdexcept>

namespace vorn {
namespace smp {

namespace {

std::string loaderError() {
  const char *text = dlerror();
  return text ? text : "unknown dynamic loader error";
}

void *lookUp(void *handle, const char *name) {
  dlerror();
  void *address = dlsym(handle, name);
  if (!address)
    throw std::runtime_error(loaderError());
  return address;
}

} // namespace

Plugin::Plugin(const std::string &path, Smp::ISimulator *simulator,
               Smp::Publication::ITypeRegistry *typeRegistry)
    : path(path), simulator(simulator) {
  // Deep binding where the build allows it (ModelLibraryFlags.h).
  handle = dlopen(path.c_str(), smp2::ModelLibraryFlags);
  if (!handle)
    throw std::runtime_error(loaderError());
  initialise = reinterpret_cast<InitialiseFunc>(lookUp(handle, "Initialise"));
  finalise = reinterpret_cast<FinaliseFunc>(lookUp(handle, "Finalise"));
  // A library that fails here is not finalised: it never came up.
  if (!initialise(simulator, typeRegistry))
    throw std::runtime_error("smp plugin init failed");
}

Plugin::~Plugin() {
  if (!finalise)
    return;
  try {
    finalise(simulator);
  } catch (const std::exception &e) {
    vorn_logError(nullptr, "Finalise of %s: %s", path.c_str(), e.what());
  } catch (...) {
    vorn_logError(nullptr, "Finalise of %s: unknown exception", path.c_str());
  }
}

PluginManager::~PluginManager() {
  while (!plugins.empty())
    plugins.pop_back();
}

void PluginManager::loadPlugin(const std::string &path,
                               Smp::ISimulator *simulator,
                               Smp::Publication::ITypeRegistry *typeRegistry) {
  auto plugin = std::make_unique<Plugin>(path, simulator, typeRegistry);
  plugins.push_back(std::move(plugin));
}

} // namespace smp
} // namespace vorn
