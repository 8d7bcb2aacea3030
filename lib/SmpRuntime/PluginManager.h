//===- PluginManager.h - Model libraries of one simulator -------*- C++ -*-===//
//
// A model library exports Initialise(simulator, typeRegistry), which
// reports success, and Finalise(simulator). Loading opens the library with
// RTLD_NOW (its symbols stay its own) and, outside sanitized builds,
// RTLD_DEEPBIND (its references bind to its own dependencies, this
// runtime, before any library loaded with global symbols;
// Smp2Runtime/ModelLibraryFlags.h), looks both up and initialises;
// every failure is a std::runtime_error and leaves nothing in the list.
// The manager finalises its libraries last loaded first when it goes.
// Libraries are never closed: model code may still be referenced by what
// the simulation keeps.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMPRUNTIME_PLUGINMANAGER_H
#define VORN_SMPRUNTIME_PLUGINMANAGER_H

#include "Smp/Export.h"
#include <memory>
#include <string>
#include <vector>

namespace Smp {
class ISimulator;
namespace Publication {
class ITypeRegistry;
} // namespace Publication
} // namespace Smp

namespace vorn {
namespace smp {

class SMP_EXPORT Plugin {
public:
  using InitialiseFunc = bool (*)(Smp::ISimulator *,
                                  Smp::Publication::ITypeRegistry *);
  using FinaliseFunc = bool (*)(Smp::ISimulator *);

  Plugin(const std::string &path, Smp::ISimulator *simulator,
         Smp::Publication::ITypeRegistry *typeRegistry);
  /// Calls Finalise; what it throws is logged.
  ~Plugin();
  Plugin(const Plugin &) = delete;
  Plugin &operator=(const Plugin &) = delete;

  std::string path;
  void *handle = nullptr;
  Smp::ISimulator *simulator;
  InitialiseFunc initialise = nullptr;
  FinaliseFunc finalise = nullptr;
};

class SMP_EXPORT PluginManager {
public:
  PluginManager() = default;
  ~PluginManager();
  PluginManager(const PluginManager &) = delete;
  PluginManager &operator=(const PluginManager &) = delete;

  void loadPlugin(const std::string &path, Smp::ISimulator *simulator,
                  Smp::Publication::ITypeRegistry *typeRegistry);

  std::vector<std::unique_ptr<Plugin>> plugins;
};

} // namespace smp
} // namespace vorn

#endif
