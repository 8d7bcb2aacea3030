//===- NamedArgs.h - Looking up the named arguments of commands -*- C++ -*-===//
//
// A command body receives its named arguments as a map from option name to
// record; an option that was not given has no entry. The plain look-ups
// take the record as it is; the typed ones read an argument of another
// kind as absent, so that a record the interpreter did not fill for that
// kind is never read as a value.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_COMMANDLINE_NAMEDARGS_H
#define VORN_SUPPORT_COMMANDLINE_NAMEDARGS_H

#include "vorn/CmdArg.h"

#include <cstdint>
#include <map>
#include <string>

namespace vorn {
namespace cl {

/// The record of option \p name, or null when it was not given.
inline const vorn_CmdArg *
findArg(const std::map<std::string, vorn_CmdArg> &named, const char *name) {
  auto found = named.find(name);
  return found == named.end() ? nullptr : &found->second;
}

/// The record of option \p name, or null when it was not given as \p kind.
inline const vorn_CmdArg *
findArg(const std::map<std::string, vorn_CmdArg> &named, const char *name,
        vorn_CmdOptionKind kind) {
  const vorn_CmdArg *arg = findArg(named, name);
  return arg && arg->Type == kind ? arg : nullptr;
}

/// The integer of option \p name as it is, or \p fallback when it was not
/// given.
inline int64_t integerOr(const std::map<std::string, vorn_CmdArg> &named,
                         const char *name, int64_t fallback) {
  const vorn_CmdArg *arg = findArg(named, name);
  return arg ? arg->Integer : fallback;
}

/// Sets \p value to the integer option \p name; false, leaving \p value as
/// it is, when no integer was given.
inline bool intArg(const std::map<std::string, vorn_CmdArg> &named,
                   const char *name, int64_t &value) {
  const vorn_CmdArg *arg = findArg(named, name, voCOK_Int);
  if (!arg)
    return false;
  value = arg->Integer;
  return true;
}

/// The object option \p name, or null when no object was given.
inline vorn_Object *objectArg(const std::map<std::string, vorn_CmdArg> &named,
                              const char *name) {
  const vorn_CmdArg *arg = findArg(named, name, voCOK_Obj);
  return arg ? arg->Obj : nullptr;
}

/// Whether the argument carries a text: a string or a path.
inline bool isText(const vorn_CmdArg &arg) {
  return arg.Type == voCOK_String || arg.Type == voCOK_Path;
}

/// The text of the string or path option \p name, or null when no text was
/// given.
inline const char *textArg(const std::map<std::string, vorn_CmdArg> &named,
                           const char *name) {
  const vorn_CmdArg *arg = findArg(named, name);
  return arg && isText(*arg) ? arg->String : nullptr;
}

} // namespace cl
} // namespace vorn

#endif
