//===- LanguageCommands.h - Script files, properties from text --*- C++ -*-===//
//
// The commands of the language itself (var-set, var-print, var-print-all,
// var-delete, var-init-from-environment, exec-path-append,
// exec-path-prepend, exec-path-list and alias) are registered when the
// support library is loaded and have no interface beyond the registry.
// Programs reach two further services of the same source here.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_COMMANDLINE_LANGUAGECOMMANDS_H
#define VORN_SUPPORT_COMMANDLINE_LANGUAGECOMMANDS_H

#include "vorn/Compiler.h"

#include <string>

namespace vorn {
namespace cl {

/// Runs the script file, found on the script search path, line by line in
/// an interpreter of its own, to its end. -1 when the file is not found,
/// otherwise 0 whatever its commands returned.
VORN_API int RunFile(const char *path);

/// Sets a property from text. \p target is one leading character (not
/// examined), an object name, ".", a property name and optionally "[index]";
/// \p value is read as a number for the number types and as an object name
/// for object properties. 0 when written; -1 for a target without "." or an
/// object value that names no object; 1 for any other property type (an
/// unknown object or property included), which writes nothing.
VORN_API int propSet(const std::string &target, const std::string &value);

} // namespace cl
} // namespace vorn

#endif
