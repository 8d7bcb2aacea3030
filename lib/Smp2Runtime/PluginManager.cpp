//===- PluginManager.cpp - SMP2 model libraries of one simulation ---------===//

#include "Smp2Runtime/PluginManager.h"

#include "vorn/Support/Assert.h"

#include <dlfcn.h>
#include <stdexcept>

namespace vorn {
namespace smp2 {

static std::string loaderError() {
  const char *text = dlerror();
  return text ? text : "unknown dynamic loader error";
}

Plugin::Plugin(const char *path, Smp::IDynamicSimulator *simulator,
               Smp::Publication::ITypeRegistry *typeRegistry)
    : path(path ? path : ""), simulator(simulator) {
  VORN_ASSERT(simulator && "Plugin::Plugin simulator is null", "");
  VORN_ASSERT(typeRegistry && "Plugin::Plugin typeRegistry is null", "");
  dlerror();
  // The library's own definitions and its dependencies (this runtime and
  // its kit) come before any library loaded with global symbols, such as
  // the ECSS SMP runtime with its same-named Smp classes.
  handle = dlopen(this->path.c_str(), RTLD_NOW | RTLD_DEEPBIND);
  if (!handle)
    throw std::runtime_error(loaderError());
  void *init = dlsym(handle, "Initialise");
  if (!init)
    throw std::runtime_error(loaderError());
  void *fini = dlsym(handle, "Finalise");
  if (!fini)
    throw std::runtime_error(loaderError());
  initialise = reinterpret_cast<InitialiseFn>(init);
  finalise = reinterpret_cast<FinaliseFn>(fini);
  if (!initialise(simulator, typeRegistry))
    throw std::runtime_error("smp plugin init failed");
}

Plugin::~Plugin() {
  if (finalise)
    finalise();
}

PluginManager::~PluginManager() {
  while (!plugins.empty())
    plugins.pop_back();
}

void PluginManager::loadPlugin(const char *path,
                               Smp::IDynamicSimulator *simulator,
                               Smp::Publication::ITypeRegistry *typeRegistry) {
  VORN_ASSERT(simulator && "simulator is null", "");
  VORN_ASSERT(typeRegistry && "typeRegistry is null", "");
  plugins.push_back(std::make_unique<Plugin>(path, simulator, typeRegistry));
}

} // namespace smp2
} // namespace vorn
