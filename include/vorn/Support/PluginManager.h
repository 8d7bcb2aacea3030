//===- PluginManager.h - The process-wide plug-in loader --------*- C++ -*-===//
//
// The loader behind the plain functions of vorn/Plugin.h. It remembers every
// plug-in it opened, by the name it handed to the dynamic loader and by the
// library handle, so that a second request for the same plug-in is refused
// instead of registering its classes twice. It never closes a library it
// initialised: a plug-in's code and the static tables it registered stay
// valid until the process ends. Clearing only forgets; loading the plug-in
// again afterwards runs its vorn_pluginInit again.
//
// The process-wide loader is a ManagedStatic made on first use; it reads
// --lib-path then, so the program options must be parsed before. Separate
// instances serve the tests.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_PLUGINMANAGER_H
#define VORN_SUPPORT_PLUGINMANAGER_H

#include "vorn/Compiler.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace objsys {

/// The library-file suffixes, tried in this order.
extern VORN_API const char *const libExts[3];

class VORN_API PluginManager {
public:
  /// The names under which plug-ins were opened, exactly as handed to the
  /// dynamic loader.
  std::set<std::string> loadedPlugins;
  /// The handles of the opened plug-ins.
  std::set<void *> libraryHandles;
  /// The load name (without a directory) of each file found by one through
  /// the search path.
  std::map<std::string, std::string> loadNames;
  /// The plug-in directories, searched first to last; stored as given.
  std::vector<std::string> searchPath;

  /// Every --lib-path value (through appendPath), then ".". The
  /// installation's directory goes before "." (addInstallationDir), so that
  /// a library in the working directory cannot replace an installed one.
  PluginManager();
  PluginManager(const PluginManager &) = delete;
  PluginManager &operator=(const PluginManager &) = delete;

  /// Resolves a load name and loads the first candidate found; see
  /// vorn_loadPlugin for the results.
  int loadPlugin(const char *name, bool global);
  /// Loads the first candidate of a load name through the search path.
  int loadByName(const std::string &plain, bool global, bool debug);
  /// Opens one candidate file with immediate binding (and global symbols
  /// when asked), runs its vorn_pluginInit and records it.
  int doLoad(const char *file, bool global);
  /// Appends the pieces of a ':'-separated text, empty pieces included.
  void appendPath(const char *paths);
  /// Puts \p dir before the first "." entry, or at the end without one.
  void addInstallationDir(const std::string &dir);
  /// True when \p file lies inside one of the directories of the path
  /// (links resolved on both sides); false for a file that does not exist.
  bool isInSearchPath(const std::string &file) const;
  /// Removes every entry equal to the whole text.
  void removePath(const char *path);
  /// Writes the entries on standard output, two blanks before each.
  void printPath();
  /// Not supported: logs an error and returns -1.
  int unloadPlugin(const char *name);
  /// Forgets every loaded plug-in without closing any; the path stays.
  void clear();
  /// While set, a candidate that fails to load is not logged, nor one
  /// loaded already: the caller of a plug-in that may be missing says
  /// itself what is missing.
  bool quiet = false;

private:
  /// The load name being resolved, recorded by doLoad for what it opens.
  std::string pendingLoadName;
};

/// The process-wide loader's loaded names, for reading.
VORN_API const std::set<std::string> &getLoadedPlugins();
/// The load name that found the loaded file \p file, or "" when it was
/// loaded by a path.
VORN_API std::string getPluginLoadName(const std::string &file);
/// The installation's plug-in directory on the process-wide loader's path
/// (PluginManager::addInstallationDir).
VORN_API void addInstallationPluginDir(const std::string &dir);
/// PluginManager::isInSearchPath on the process-wide loader.
VORN_API bool isInPluginSearchPath(const std::string &file);
/// As vorn_loadPlugin, for a plug-in that may be missing: the process-wide
/// loader logs nothing when it cannot load it.
VORN_API int loadOptionalPlugin(const char *name);
/// Clears the process-wide loader (as PluginManager::clear). The object
/// system calls it when it is cleared, after disposing everything, so that
/// the next load of a plug-in registers its classes anew. Does nothing when
/// the loader has not been made yet.
VORN_API void clearLoadedPlugins();

} // namespace objsys
} // namespace vorn

#endif
