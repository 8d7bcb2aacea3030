//===- Init.cpp - The SmpSim class and the plug-in entry ------------------===//
//
// An SmpSim object is the root of one ECSS SMP simulation: its record owns
// a Simulator built on the time source given at creation. The class
// commands load model libraries and list, log and print what the
// simulation holds. No C++ exception leaves a create function or a command
// body: they become null objects and command errors.
//
//===----------------------------------------------------------------------===//

#include "SmpSim.h"

#include "Diagnostic.h"
#include "Simulator.h"
#include "Types.h"

#include "Smp/Services/ILogger.h"

#include "vorn/Commands.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Support/OutStream.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <sstream>
#include <stdexcept>
#include <string>

namespace vorn {
namespace smp {

namespace {

struct SmpSimObject {
  vorn_Object header;
  Simulator *simulator;
};

SmpSimObject *self(vorn_Object *obj) {
  return reinterpret_cast<SmpSimObject *>(obj);
}

vorn_TimeSource *timeSourceArgument(int32_t argc, const vorn_CreateArg *args) {
  const vorn_Propval *value = nullptr;
  for (int32_t i = 0; args && i < argc && args[i].Key; ++i)
    if (std::strcmp(args[i].Key, "timesource") == 0)
      value = &args[i].Val;
  if (!value && args && argc > 0 && args[0].Key)
    value = &args[0].Val;
  vorn_Object *obj = nullptr;
  if (value && value->Typ == voTY_Obj)
    obj = value->Obj;
  else if (value && value->Typ == voTY_String && value->String)
    obj = vorn_objectForName(value->String);
  if (!obj || !obj->IsTimeSource)
    return nullptr;
  return reinterpret_cast<vorn_TimeSource *>(obj);
}

vorn_Object *createSmpSim(const char *name, int32_t argc,
                          const vorn_CreateArg *args) {
  vorn_TimeSource *timeSource = timeSourceArgument(argc, args);
  if (!timeSource) {
    vorn_logConfigError(nullptr,
                        "SmpSim %s: \"timesource\" is not a time source",
                        name ? name : "");
    return nullptr;
  }
  auto *record =
      static_cast<SmpSimObject *>(std::calloc(1, sizeof(SmpSimObject)));
  if (!record)
    return nullptr;
  try {
    record->simulator = new Simulator(timeSource);
  } catch (const std::exception &e) {
    vorn_logConfigError(nullptr, "SmpSim %s: %s", name ? name : "", e.what());
    std::free(record);
    return nullptr;
  }
  record->header.TimeSource = timeSource;
  return &record->header;
}

void disposeSmpSim(void *obj) {
  if (!obj)
    return;
  auto *record = static_cast<SmpSimObject *>(obj);
  delete record->simulator;
  std::free(record);
}

const char *stringArgument(int argc, const vorn_CmdArg *argv,
                           const char *name) {
  const vorn_CmdArg *arg = vorn_classCmdGetOption(argc, argv, name);
  return arg && arg->String ? arg->String : "";
}

int loadCmd(vorn_Object *obj, void *interp, int argc, const vorn_CmdArg *argv) {
  const char *path = stringArgument(argc, argv, "path");
  try {
    self(obj)->simulator->LoadLibrary(path);
  } catch (const std::runtime_error &e) {
    return vorn_raiseCmdError(interp, "%s", e.what());
  } catch (const std::exception &e) {
    return vorn_raiseCmdError(interp, "%s", e.what());
  } catch (...) {
    return vorn_raiseCmdError(interp, "%s: unknown exception", path);
  }
  return 0;
}

int listPlugins(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  OutStream &os = outs();
  os << "SMP Plugins Loaded:\n";
  for (const auto &plugin : self(obj)->simulator->getPluginManager().plugins)
    os << "\t" << plugin->path << "\n";
  return 0;
}

int listTypes(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  auto *registry =
      static_cast<TypeRegistry *>(self(obj)->simulator->GetTypeRegistry());
  OutStream &os = outs();
  os << "Registered Types:\n";
  for (const auto &entry : registry->getTypes()) {
    const Smp::Publication::IType *type = entry.second.get();
    std::ostringstream uuid;
    uuid << type->GetUuid();
    os << "\t'" << uuid.str() << "': " << type->GetName();
    if (auto *e = dynamic_cast<const SmpEnumType *>(type)) {
      os << " : enum { ";
      for (const auto &literal : e->nativeType->m_Enumerators)
        os << literal.first << " = "
           << static_cast<unsigned long long>(literal.second) << ", ";
      os << "}";
    } else if (auto *i = dynamic_cast<const SmpIntegerType *>(type)) {
      os << " : " << (i->nativeType->m_Signed ? "i" : "u")
         << static_cast<unsigned long long>(i->nativeType->m_Bits);
    } else if (auto *f = dynamic_cast<const SmpFloatType *>(type)) {
      os << " : f" << static_cast<unsigned long long>(f->nativeType->m_Bits);
    } else if (dynamic_cast<const SmpStructType *>(type)) {
      os << " : struct ";
    } else if (dynamic_cast<const SmpClassType *>(type)) {
      os << " : class ";
    } else if (auto *a = dynamic_cast<const SmpArrayType *>(type)) {
      const Smp::Publication::IType *item = a->GetItemType();
      os << " : [" << (item ? item->GetName() : "") << "; "
         << static_cast<unsigned long long>(a->GetSize()) << "]";
    } else {
      diagnose("0 && \"invalid type\"");
    }
    const char *description = type->GetDescription();
    if (description && *description)
      os << " // " << description;
    os << "\n";
  }
  return 0;
}

int logMsg(vorn_Object *obj, void *, int argc, const vorn_CmdArg *argv) {
  int64_t level = vorn_classCmdGetOptionAsInteger(argc, argv, "level");
  const char *message = stringArgument(argc, argv, "message");
  Simulator *simulator = self(obj)->simulator;
  simulator->GetLogger()->Log(simulator, message,
                              static_cast<Smp::LogMessageKind>(level));
  return 0;
}

int printTree(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  try {
    printComposite(outs(), 0, self(obj)->simulator);
  } catch (const std::exception &e) {
    errs() << "print-tree: " << e.what() << "\n";
    return -1;
  }
  return 0;
}

} // namespace

void printComposite(OutStream &os, unsigned indent,
                    const Smp::IComposite *composite) {
  os << std::string(indent, ' ') << composite->GetName() << "\n";
  const Smp::ContainerCollection *containers = composite->GetContainers();
  if (!containers)
    return;
  for (auto it = containers->begin(); it != containers->end(); ++it) {
    const Smp::IContainer *container = containers->at(it.getIndex());
    os << std::string(indent + 2, ' ') << container->GetName() << "\n";
    const Smp::ComponentCollection *components = container->GetComponents();
    if (!components)
      continue;
    for (auto c = components->begin(); c != components->end(); ++c) {
      const Smp::IComponent *component = components->at(c.getIndex());
      if (auto *inner = dynamic_cast<const Smp::IComposite *>(component))
        printComposite(os, indent + 4, inner);
      else
        os << std::string(indent + 4, ' ') << component->GetName() << "\n";
    }
  }
}

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  return static_cast<vorn_Object *>(std::malloc(sizeof(vorn_Object)));
}

void dispose(void *obj) { std::free(obj); }

void registerSmpSim() {
  vorn_Class *cls = vorn_registerClass("SmpSim", createSmpSim, disposeSmpSim);
  if (!cls)
    return;
  void *newCmd = vorn_classGetCmd(cls->Super.Class, "new");
  if (!newCmd)
    newCmd = vorn_classGetCmd(cls, "new");
  if (newCmd)
    vorn_classCmdAddParam(newCmd, "timesource", voCOK_Obj, 1,
                          "Timesource object for scheduler");
  else
    vorn_logError(nullptr, "SmpSim: the class has no new command");

  void *cmd = vorn_createClassCmd(cls, "load", "Load SMP plugin", loadCmd);
  vorn_classCmdAddParam(cmd, "path", voCOK_Path, 1, "Path to plugin");
  vorn_createClassCmd(cls, "list-plugins", "List all loaded SMP plugin",
                      listPlugins);
  vorn_createClassCmd(cls, "list-types", "List all registered SMP types",
                      listTypes);
  cmd = vorn_createClassCmd(cls, "log", "Log a message through the SMP logger",
                            logMsg);
  vorn_classCmdAddParam(cmd, "message", voCOK_String, 1, "Message to log");
  vorn_classCmdAddParam(cmd, "level", voCOK_Int, 1, "Log level");
  vorn_createClassCmd(cls, "print-tree", "Print simulation tree", printTree);
}

} // namespace smp
} // namespace vorn

void vorn_pluginInit(void) { vorn::smp::registerSmpSim(); }
