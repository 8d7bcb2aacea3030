//===- PluginManager.h - SMP2 model libraries of one simulation -*- C++ -*-===//
//
// A model library is a shared object that exports Initialise (given the
// simulator and its type registry, true for success) and Finalise. Loading
// opens it, finds both and runs Initialise; destroying a plug-in runs its
// Finalise, and the manager destroys its plug-ins last loaded first.
// Libraries are never closed. Every failure is a std::runtime_error, and a
// failed load leaves no plug-in behind.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMP2RUNTIME_PLUGINMANAGER_H
#define VORN_SMP2RUNTIME_PLUGINMANAGER_H

#include "Smp/IDynamicSimulator.h"
#include "Smp/Publication/ITypeRegistry.h"

#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace smp2 {

class Plugin {
public:
  Plugin(const char *path, Smp::IDynamicSimulator *simulator,
         Smp::Publication::ITypeRegistry *typeRegistry);
  ~Plugin();
  Plugin(const Plugin &) = delete;
  Plugin &operator=(const Plugin &) = delete;
  const std::string &getPath() const { return path; }

private:
  using InitialiseFn = bool (*)(Smp::IDynamicSimulator *,
                                Smp::Publication::ITypeRegistry *);
  using FinaliseFn = void (*)();

  std::string path;
  void *handle = nullptr;
  Smp::IDynamicSimulator *simulator;
  InitialiseFn initialise = nullptr;
  FinaliseFn finalise = nullptr;
};

class PluginManager {
public:
  PluginManager() = default;
  ~PluginManager();
  void loadPlugin(const char *path, Smp::IDynamicSimulator *simulator,
                  Smp::Publication::ITypeRegistry *typeRegistry);
  size_t size() const { return plugins.size(); }

private:
  std::vector<std::unique_ptr<Plugin>> plugins;
};

} // namespace smp2
} // namespace vorn

#endif
