//===- ClassCommands.cpp - Class commands, "new" and "delete" ------------===//
//
// A class command is looked up on the object's class, so a meta class's
// commands run on the class object: "new" is a command of every meta class
// and creates an object of the class object's class; "delete" is a command
// of every class. Before any handler runs, its named arguments are checked
// against the command's parameters.
//
//===----------------------------------------------------------------------===//

#include "vorn/CmdError.h"
#include "vorn/MemoryMappedRegisters.h"
#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/NewObjectSystem.h"
#include "vorn/Support/ObjectUse.h"
#include "vorn/Support/OutStream.h"

#include <cstring>
#include <exception>
#include <set>

namespace vorn {

CmdArg::CmdArg(const char *name, vorn_CmdOptionKind kind, bool required,
               const char *doc)
    : Name(name ? name : ""), Doc(doc ? doc : ""), Kind(kind),
      Required(required) {}

CommandMethod::CommandMethod(const char *name, const char *doc,
                             vorn_ClassCommandFunc handler)
    : Name(name ? name : ""), Doc(doc ? doc : ""), Handler(handler) {}

bool CommandMethod::addArg(const char *name, vorn_CmdOptionKind kind,
                           bool required, const char *doc) {
  if (!name || Args.count(name))
    return false;
  Args.emplace(name, CmdArg(name, kind, required, doc));
  return true;
}

int CommandMethod::invokeCommand(vorn_Object *obj, cl::Interpreter *interp,
                                 const std::vector<vorn_CmdArg> &args) const {
  std::set<std::string, std::less<>> given;
  for (const vorn_CmdArg &arg : args) {
    if (!arg.Name)
      continue;
    auto param = Args.find(arg.Name);
    if (param == Args.end())
      return vorn_raiseCmdError(interp,
                                "Could not find object command argument %s",
                                arg.Name);
    if (param->second.Kind != arg.Type)
      return vorn_raiseCmdError(interp,
                                "Argument %s is not of the expected type.",
                                arg.Name);
    given.insert(arg.Name);
  }
  for (const auto &param : Args)
    if (param.second.Required && !given.count(param.first))
      return vorn_raiseCmdError(interp, "Required option %s is not set.",
                                param.first.c_str());
  if (!Handler)
    return vorn_raiseCmdError(interp, "command %s has no body", Name.c_str());
  return Handler(obj, interp, static_cast<int>(args.size()),
                 args.empty() ? nullptr : args.data());
}

CommandMethod *NativeClass::addCommand(const char *name, const char *doc,
                                       vorn_ClassCommandFunc fn) {
  if (!name)
    return nullptr;
  if (hasProperty(name)) {
    errs() << "registering command '" << name << "' but class '" << getName()
           << "' already has a property with that name\n";
    return nullptr;
  }
  auto existing = Cmds.find(name);
  if (existing != Cmds.end())
    return &existing->second;
  return &Cmds.emplace(name, CommandMethod(name, doc, fn)).first->second;
}

NativeClass::CommandMap::iterator NativeClass::cmd_find(const char *name) {
  return name ? Cmds.find(name) : Cmds.end();
}

NativeClass::CommandMap::const_iterator
NativeClass::cmd_find(const char *name) const {
  return name ? Cmds.find(name) : Cmds.end();
}

bool NativeClass::hasCommand(const char *name) const {
  return cmd_find(name) != Cmds.end();
}

/// The create argument of a command argument; false for the kinds that are
/// not passed on (properties, interfaces, registers, fields) and for
/// arguments without a name, which a create function could not tell apart.
static bool toCreateArg(const vorn_CmdArg &arg, vorn_CreateArg &out) {
  std::memset(&out, 0, sizeof(out));
  if (!arg.Name)
    return false;
  out.Key = arg.Name;
  switch (arg.Type) {
  case voCOK_String:
  case voCOK_Path:
    out.Val.Typ = voTY_String;
    out.Val.String = arg.String;
    return true;
  case voCOK_Obj:
    out.Val.Typ = voTY_Obj;
    out.Val.Obj = arg.Obj;
    return true;
  case voCOK_Int:
    out.Val.Typ = voTY_I64;
    out.Val.i64 = arg.Integer;
    return true;
  case voCOK_Double:
    out.Val.Typ = voTY_Double;
    out.Val.d = arg.Real;
    return true;
  case voCOK_Class:
    out.Val.Typ = voTY_String;
    out.Val.String = arg.Class ? arg.Class->Super.Name : nullptr;
    return true;
  default:
    return false;
  }
}

int classNewCommand(vorn_Object *classObject, void *context, int argc,
                    const vorn_CmdArg *argv) {
  if (!classObject || !classObject->IsClassObject ||
      !reinterpret_cast<vorn_Class *>(classObject)->Impl)
    return vorn_raiseCmdError(context, "'%s' is not a class object",
                              classObject && classObject->Name
                                  ? classObject->Name
                                  : "");
  NativeClass *cls = NativeClass::of(reinterpret_cast<vorn_Class *>(classObject));
  const char *className = cls->getName().c_str();
  try {
    const char *objName = nullptr;
    std::vector<vorn_CreateArg> createArgs;
    for (int i = 0; i < argc && argv; ++i) {
      const vorn_CmdArg &arg = argv[i];
      if (arg.Name && std::strcmp(arg.Name, "name") == 0) {
        if (arg.Type == voCOK_String || arg.Type == voCOK_Path)
          objName = arg.String;
        continue;
      }
      vorn_CreateArg createArg;
      if (toCreateArg(arg, createArg))
        createArgs.push_back(createArg);
    }
    if (!objName)
      return vorn_raiseCmdError(context, "Required option %s is not set.",
                                "name");

    ObjectSystem &objects = getObjSys();
    if (objects.createObject(cls, objName, createArgs))
      return 0;
    if (objects.getObjectForName(objName))
      return vorn_raiseCmdError(context,
                                "Could not create object '%s' of class '%s', "
                                "object '%s' already exist.",
                                objName, className, objName);
    return vorn_raiseCmdError(context,
                              "Could not create object '%s' of class '%s', "
                              "object constructor failed.",
                              objName, className);
  } catch (const std::exception &e) {
    return vorn_raiseCmdError(context, "new %s: %s", className, e.what());
  }
}

int objectDisposeCommand(vorn_Object *obj, void *context, int, const vorn_CmdArg *) {
  if (!obj)
    return vorn_raiseCmdError(context, "no object to delete");
  if (obj->IsClassObject) {
    errs() << "cannot delete class object, it is owned by the plugin\n";
    return -1;
  }
  if (isObjectInUse(obj))
    return vorn_raiseCmdError(context,
                              "cannot delete object '%s' while it is in use",
                              obj->Name ? obj->Name : "");
  try {
    if (!getObjSys().disposeObject(obj)) {
      const vorn_Object *owner =
          reinterpret_cast<const vorn_Object *>(obj->Component);
      return vorn_raiseCmdError(
          context, "cannot delete object '%s', it is owned by component '%s'",
          obj->Name ? obj->Name : "",
          owner && owner->Name ? owner->Name : "");
    }
    purgeRegisterCache();
  } catch (const std::exception &e) {
    return vorn_raiseCmdError(context, "delete: %s", e.what());
  }
  return 0;
}

} // namespace vorn
