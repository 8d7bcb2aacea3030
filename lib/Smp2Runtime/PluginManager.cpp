//===- PluginManager.cpp - SMP2 model libraries of one simulation ---------===//

#include "Smp2Runtime/PluginManager.h"

#include "Smp2Runtime/ModelLibraryFlags.h"

#include "vorn/Assert.h"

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
  // Deep binding where the build allows it (ModelLibraryFlags.h).
  handle = dlopen(this->path.c_str(), ModelLibraryFlags);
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
