//===- Plugin.h - Loading plug-ins and the plug-in search path ---*- C -*-===//
//
// Every model lives in a plug-in: a shared library that exports one entry
// point, vorn_pluginInit, which registers the plug-in's classes. A load name
// such as "Leon3" is turned into a library file by searching the plug-in
// path, a list of directories that starts with "." (the working directory
// at the time of each search), then the --lib-path values, the
// installation's lib directory and whatever the path functions add.
//
// In each directory the loader tries, in order: the name itself when it
// holds a dot, then "lib" + name and then "libVORN" + name, each with
// ".so", ".dylib" and ".bundle". When no directory holds a candidate the
// system's library search is asked for the name itself (a name with a dot)
// or for "libVORN" + name with each suffix. A name with a slash is opened
// directly. Plug-ins are never unloaded.
//
// The loader takes no lock: load plug-ins and change the path from one
// thread at a time.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_PLUGIN_H
#define VORN_PLUGIN_H

#include "vorn/Compiler.h"

VORN_EXTERN_C_BEGIN

/// The entry point every plug-in defines; this declaration gives it C
/// linkage and keeps it visible. It runs once each time the plug-in is
/// loaded; whatever it does, the plug-in counts as loaded.
VORN_API void vorn_pluginInit(void);

/// Finds and loads a plug-in. Results: 0 opened and initialised, 1 loaded
/// before (under this name, or the same library under another name), 2 the
/// dynamic loader could not open the file, 3 the library has no
/// vorn_pluginInit (it was closed again), -1 a null name or a failure
/// inside the loader. Failures are logged without an object.
/// The plug-in's symbols stay local to it.
VORN_API int vorn_loadPlugin(const char *name);
/// As vorn_loadPlugin, but the plug-in's symbols become visible to the
/// libraries opened after it.
VORN_API int vorn_loadPluginGlobal(const char *name);
/// Not supported: logs "plugin unload not implemented" and returns -1.
VORN_API int vorn_unloadPlugin(const char *name);

/// Appends one or more directories separated by ':' (empty pieces
/// included) to the plug-in path. A piece that is not a directory draws a
/// warning and is added all the same.
VORN_API void vorn_pluginPathAppend(const char *paths);
/// Removes every entry equal to the whole text (no splitting at ':').
VORN_API void vorn_pluginPathRemove(const char *path);
/// Writes each entry of the plug-in path on standard output, indented by
/// two blanks, one per line.
VORN_API void vorn_pluginPathPrint(void);

VORN_EXTERN_C_END

#endif
