//===- ClassCommandHelp.h - Help on class commands -------------*- C++ -*-===//
//
// The commands of a class as help shows them: an object's class commands
// together with those of its class object (such as "new"), found by the
// name of an object or of a class.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_COMMANDLINE_CLASSCOMMANDHELP_H
#define VORN_SUPPORT_COMMANDLINE_CLASSCOMMANDHELP_H

#include "vorn/Compiler.h"

#include <string>
#include <vector>

namespace vorn {
class CommandMethod;
class NativeClass;

namespace cl {

/// The commands of \p cls and of its meta class, in name order.
VORN_API std::vector<const CommandMethod *>
commandsOfClass(const NativeClass &cls);

/// The command \p name of the object, or else of the class, named
/// \p owner; null when there is none.
VORN_API const CommandMethod *findClassCommand(const std::string &owner,
                                               const std::string &name);

/// Prints the help of a class command under the heading \p title
/// ("object.command"), with its parameters as option lines.
VORN_API void printClassCommandHelp(const std::string &title,
                                    const CommandMethod &command);

} // namespace cl
} // namespace vorn

#endif
