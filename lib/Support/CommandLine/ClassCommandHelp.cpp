//===- ClassCommandHelp.cpp - Help on class commands ----------------------===//
//
// A class's own commands ("delete" and those its plug-in adds) live in its
// class, "new" in its meta class "@name"; a user asks for both by the
// class's name or by an object's.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/CommandLine/ClassCommandHelp.h"

#include "vorn/Objsys.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/NewObjectSystem.h"
#include "vorn/Support/TypeSystem.h"

#include <algorithm>

namespace vorn {
namespace cl {

namespace {

const NativeClass *metaClassOf(const NativeClass &cls) {
  NativeClass *const *meta =
      getAllClasses().getClassMap().findByKey("@" + cls.getName());
  return meta && *meta != &cls ? *meta : nullptr;
}

const CommandMethod *findIn(const NativeClass *cls, const std::string &name) {
  if (!cls)
    return nullptr;
  auto found = cls->cmd_find(name.c_str());
  return found == cls->Cmds.end() ? nullptr : &found->second;
}

} // namespace

std::vector<const CommandMethod *> commandsOfClass(const NativeClass &cls) {
  std::vector<const CommandMethod *> commands;
  for (const auto &entry : cls.Cmds)
    commands.push_back(&entry.second);
  if (const NativeClass *meta = metaClassOf(cls))
    for (const auto &entry : meta->Cmds)
      if (!findIn(&cls, entry.first))
        commands.push_back(&entry.second);
  std::sort(commands.begin(), commands.end(),
            [](const CommandMethod *a, const CommandMethod *b) {
              return a->Name < b->Name;
            });
  return commands;
}

const CommandMethod *findClassCommand(const std::string &owner,
                                      const std::string &name) {
  if (vorn_Object *obj = vorn_objectForName(owner.c_str()))
    if (obj->Class && obj->Class->Impl)
      if (const CommandMethod *command = findIn(NativeClass::of(obj), name))
        return command;
  NativeClass *const *cls = getAllClasses().getClassMap().findByKey(owner);
  if (!cls || !*cls)
    return nullptr;
  if (const CommandMethod *command = findIn(*cls, name))
    return command;
  return findIn(metaClassOf(**cls), name);
}

void printClassCommandHelp(const std::string &title,
                           const CommandMethod &command) {
  std::vector<Option> options;
  for (const auto &entry : command.Args)
    options.emplace_back(entry.second.Name, entry.second.Kind,
                         entry.second.Required, entry.second.Doc, "", false);
  printCommandHelp(title, command.Doc, options);
}

} // namespace cl
} // namespace vorn
