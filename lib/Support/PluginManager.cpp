//===- PluginManager.cpp - The process-wide plug-in loader ----------------===//
//
// Load names are resolved against the plug-in path and handed to the
// platform's dynamic loader with immediate binding, so that a plug-in with
// an unresolved symbol fails at load time with the loader's message rather
// than later in the middle of a simulation. Only the candidate that is
// found is traced: a search over a long path would otherwise flood the log.
//
// The plain functions of the plug-in interface are C entry points; nothing
// thrown below them (an allocation failure, or a plug-in's initialisation
// throwing) may cross them.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/PluginManager.h"

#include "vorn/Configuration.h"
#include "vorn/Logging.h"
#include "vorn/Plugin.h"
#include "vorn/Support/CommandLine/SupportOptions.h"
#include "vorn/Support/FileSystem.h"
#include "vorn/Support/ManagedStatic.h"
#include "vorn/Support/OutStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <exception>

namespace vorn {
namespace objsys {

const char *const libExts[3] = {".so", ".dylib", ".bundle"};

namespace {

ManagedStatic<PluginManager> Loader;

/// Evaluated per search so that the switch can be flipped while running.
bool debugEnabled() {
  return vorn_configGetBool("plugins/loader/debug", false) ||
         std::getenv("VORN_DEBUG_PLUGIN_LOADER") != nullptr;
}

/// The loader's pending error text; never null.
const char *loaderError() {
  const char *text = dlerror();
  return text ? text : "unknown dynamic loader error";
}

typedef void (*PluginInitFunc)();

} // namespace

PluginManager::PluginManager() {
  // Logging from here is safe although this runs under the singleton
  // creation lock: the lock is recursive, and the logging engine may be
  // made inside it.
  for (const std::string &dir : PluginPathsOpt)
    appendPath(dir.c_str());
  searchPath.push_back(".");
}

void PluginManager::addInstallationDir(const std::string &dir) {
  auto dot = std::find(searchPath.begin(), searchPath.end(), ".");
  searchPath.insert(dot, dir);
}

bool PluginManager::isInSearchPath(const std::string &file) const {
  auto real = [](const std::string &path) {
    char *resolved = ::realpath(path.empty() ? "." : path.c_str(), nullptr);
    std::string text = resolved ? resolved : "";
    std::free(resolved);
    return text;
  };
  std::string target = real(file);
  if (target.empty())
    return false;
  for (const std::string &dir : searchPath) {
    std::string base = real(dir);
    if (base.empty())
      continue;
    if (base.back() != '/')
      base += '/';
    if (target.compare(0, base.size(), base) == 0)
      return true;
  }
  return false;
}

int PluginManager::loadPlugin(const char *name, bool global) {
  bool debug = debugEnabled();
  if (!name)
    return -1;

  std::string plain(name);
  if (plain.find('/') != std::string::npos) {
    if (debug)
      vorn_logTrace(nullptr, "full or relative load: '%s'", name);
    return doLoad(name, global);
  }

  // The load name of whichever candidate this call loads.
  std::string before = pendingLoadName;
  pendingLoadName = plain;
  int result = loadByName(plain, global, debug);
  pendingLoadName = before;
  return result;
}

int PluginManager::loadByName(const std::string &plain, bool global,
                              bool debug) {
  const char *name = plain.c_str();
  bool hasDot = plain.find('.') != std::string::npos;
  // doLoad runs the plug-in's initialisation, which may change the path;
  // the loop ends with the first call, so no iterator is used after it.
  for (const std::string &dir : searchPath) {
    if (hasDot) {
      std::string candidate = dir + "/" + plain;
      if (fs::isFile(candidate)) {
        if (debug)
          vorn_logTrace(nullptr, "full name specified: '%s'",
                        candidate.c_str());
        return doLoad(candidate.c_str(), global);
      }
    }
    for (const char *ext : libExts) {
      std::string candidate = dir + "/lib" + plain + ext;
      if (fs::isFile(candidate)) {
        if (debug)
          vorn_logTrace(nullptr, "lib prefix attempt: '%s'", candidate.c_str());
        return doLoad(candidate.c_str(), global);
      }
    }
    for (const char *ext : libExts) {
      std::string candidate = dir + "/libVORN" + plain + ext;
      if (fs::isFile(candidate)) {
        if (debug)
          vorn_logTrace(nullptr, "libVORN prefix attempt: '%s'",
                        candidate.c_str());
        return doLoad(candidate.c_str(), global);
      }
    }
  }

  // No directory holds it: the dynamic loader's own search (which includes
  // the run path of this library, the installation's lib directory) decides.
  if (hasDot) {
    if (debug)
      vorn_logTrace(nullptr, "attempt system path: '%s'", name);
    return doLoad(name, global);
  }
  int result = 2;
  for (const char *ext : libExts) {
    std::string candidate = "libVORN" + plain + ext;
    if (debug)
      vorn_logTrace(nullptr, "attempt system path: '%s'", candidate.c_str());
    result = doLoad(candidate.c_str(), global);
    if (result == 0 || result == 1)
      break;
  }
  return result;
}

int PluginManager::doLoad(const char *file, bool global) {
  if (!file)
    return -1;
  if (loadedPlugins.count(file)) {
    if (!quiet)
      vorn_logWarning(nullptr, "plugin '%s' already loaded", file);
    return 1;
  }

  dlerror();
  void *handle = dlopen(file, RTLD_NOW | (global ? RTLD_GLOBAL : RTLD_LOCAL));
  if (!handle) {
    const char *why = loaderError();
    if (!quiet)
      vorn_logError(nullptr, "'%s'", why);
    return 2;
  }
  // The same library under another name: the dynamic loader hands back the
  // handle it already has. The extra reference is never dropped, like all
  // others.
  if (libraryHandles.count(handle)) {
    if (!quiet)
      vorn_logWarning(nullptr, "plugin '%s' already loaded", file);
    return 1;
  }

  dlerror();
  void *symbol = dlsym(handle, "vorn_pluginInit");
  if (!symbol) {
    const char *why = loaderError();
    if (!quiet)
      vorn_logError(nullptr, "'%s'", why);
    dlclose(handle);
    return 3;
  }

  // Recorded before the entry point runs: a plug-in that loads other
  // plug-ins from its initialisation may reach itself again through them,
  // and must then be refused rather than initialised without end. A plug-in
  // counts as loaded once its initialisation has started, whatever it does.
  loadedPlugins.insert(file);
  libraryHandles.insert(handle);
  if (!pendingLoadName.empty())
    loadNames[file] = pendingLoadName;
  // Plug-ins that the initialisation loads find their own names.
  pendingLoadName.clear();
  PluginInitFunc init = reinterpret_cast<PluginInitFunc>(symbol);
  init();
  return 0;
}

void PluginManager::appendPath(const char *paths) {
  if (!paths) {
    vorn_logError(nullptr, "no plugin path given");
    return;
  }
  std::string text(paths);
  size_t start = 0;
  for (;;) {
    size_t colon = text.find(':', start);
    std::string piece = text.substr(
        start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!fs::isDir(piece))
      vorn_logWarning(nullptr,
                      "Adding non-existant directory '%s' to plugin-path",
                      piece.c_str());
    searchPath.push_back(std::move(piece));
    if (colon == std::string::npos)
      break;
    start = colon + 1;
    // A trailing colon adds nothing.
    if (start >= text.size())
      break;
  }
}

void PluginManager::removePath(const char *path) {
  if (!path) {
    vorn_logError(nullptr, "no plugin path given");
    return;
  }
  std::vector<std::string> kept;
  kept.reserve(searchPath.size());
  for (std::string &entry : searchPath)
    if (entry != path)
      kept.push_back(std::move(entry));
  searchPath.swap(kept);
}

void PluginManager::printPath() {
  OutStream &os = outs();
  for (const std::string &entry : searchPath)
    os << "  " << entry << "\n";
}

int PluginManager::unloadPlugin(const char *) {
  vorn_logError(nullptr, "plugin unload not implemented");
  return -1;
}

void PluginManager::clear() {
  // The libraries stay open: the dynamic loader hands the same one back
  // when the plug-in is loaded again.
  loadedPlugins.clear();
  libraryHandles.clear();
  loadNames.clear();
}

const std::set<std::string> &getLoadedPlugins() {
  return Loader->loadedPlugins;
}

std::string getPluginLoadName(const std::string &file) {
  if (!Loader.isConstructed())
    return std::string();
  auto found = Loader->loadNames.find(file);
  return found == Loader->loadNames.end() ? std::string() : found->second;
}

void addInstallationPluginDir(const std::string &dir) {
  Loader->addInstallationDir(dir);
}

bool isInPluginSearchPath(const std::string &file) {
  return Loader->isInSearchPath(file);
}

void clearLoadedPlugins() {
  // Clearing the object system at exit must not make the loader (and read
  // the options) just to empty it.
  if (Loader.isConstructed())
    Loader->clear();
}

} // namespace objsys
} // namespace vorn

//===----------------------------------------------------------------------===//
// Plain functions of the plug-in interface
//===----------------------------------------------------------------------===//

using vorn::objsys::Loader;

namespace {

/// Reports what escaped the loader; the caller returns its failure value.
void reportEscaped(const char *what) {
  try {
    vorn_logError(nullptr, "plugin loader failed: %s", what);
  } catch (...) {
  }
}

int loadQuietly(const char *name, bool global) {
  try {
    return Loader->loadPlugin(name, global);
  } catch (const std::exception &e) {
    reportEscaped(e.what());
  } catch (...) {
    reportEscaped("unknown exception");
  }
  return -1;
}

} // namespace

int vorn_loadPlugin(const char *name) { return loadQuietly(name, false); }

int vorn::objsys::loadOptionalPlugin(const char *name) {
  bool before = Loader->quiet;
  Loader->quiet = true;
  int result = loadQuietly(name, false);
  Loader->quiet = before;
  return result;
}

int vorn_loadPluginGlobal(const char *name) { return loadQuietly(name, true); }

int vorn_unloadPlugin(const char *name) {
  try {
    return Loader->unloadPlugin(name);
  } catch (...) {
    reportEscaped("unknown exception");
  }
  return -1;
}

void vorn_pluginPathAppend(const char *paths) {
  try {
    Loader->appendPath(paths);
  } catch (const std::exception &e) {
    reportEscaped(e.what());
  } catch (...) {
    reportEscaped("unknown exception");
  }
}

void vorn_pluginPathRemove(const char *path) {
  try {
    Loader->removePath(path);
  } catch (const std::exception &e) {
    reportEscaped(e.what());
  } catch (...) {
    reportEscaped("unknown exception");
  }
}

void vorn_pluginPathPrint(void) {
  try {
    Loader->printPath();
  } catch (const std::exception &e) {
    reportEscaped(e.what());
  } catch (...) {
    reportEscaped("unknown exception");
  }
}
