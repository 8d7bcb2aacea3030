//===- Smp2Sim.cpp - The root object of one SMP2 simulation ---------------===//
//
// Command bodies report failures with vorn_raiseCmdError; the standard's
// exceptions from the loaders become the command's message. The bodies of
// the inspection, loading and sampling commands are in Smp2Commands.cpp
// and FieldSampler.cpp.
//
//===----------------------------------------------------------------------===//

#include "Smp2Runtime/Smp2Sim.h"

#include "Smp2Runtime/SMPObject.h"
#include "Smp2Runtime/Smp2Commands.h"
#include "Smp2Runtime/Services/Resolver.h"

#include "Smp/Management/IManagedModel.h"
#include "Smp/Services/ILogger.h"
#include "vorn/Commands.h"
#include "vorn/Event.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"

#include <cstring>
#include <stdexcept>

namespace vorn {
namespace smp2 {

namespace {

vorn_Object *createSmp2Sim(const char *, int32_t argc,
                          const vorn_CreateArg *args) {
  vorn_Object *timeSource = nullptr;
  for (int32_t i = 0; i < argc && args; ++i) {
    if (!args[i].Key || std::strcmp(args[i].Key, "timesource") != 0)
      continue;
    if (args[i].Val.Typ == voTY_Obj)
      timeSource = args[i].Val.Obj;
    else if (args[i].Val.Typ == voTY_String && args[i].Val.String)
      timeSource = vorn_objectForName(args[i].Val.String);
  }
  if (!timeSource || !timeSource->IsTimeSource) {
    vorn_logConfigError(nullptr, "Smp2Sim needs a time source (\"timesource\")");
    return nullptr;
  }
  auto *object = static_cast<Smp2Sim *>(calloc(1, sizeof(Smp2Sim)));
  if (!object)
    return nullptr;
  auto *ts = reinterpret_cast<vorn_TimeSource *>(timeSource);
  object->header.TimeSource = ts;
  object->simulator = new Simulator(ts, &object->header);
  object->pluginManager = new PluginManager();
  object->sampleFreq = 1.0;
  object->sampleLabels = new std::vector<std::string>();
  object->sampleAccessors = new std::vector<vorn_PropAccessor *>();
  object->samplerEventId =
      vorn_eventPublish("vorn.smpSampler", object, samplerEvent);
  return &object->header;
}

void disposeSmp2Sim(void *pointer) {
  auto *object = static_cast<Smp2Sim *>(pointer);
  // Disposal has usually erased the object's events already.
  if (vorn_eventPtrNS(object->samplerEventId)) {
    stopSampling(&object->header);
    vorn_eventDepublish(object->samplerEventId);
  }
  detachSMPObjects(object->simulator->getTypeRegistry());
  delete object->simulator;
  object->simulator = nullptr;
  delete object->pluginManager;
  object->pluginManager = nullptr;
  delete object->sampleCsv;
  for (vorn_PropAccessor *accessor : *object->sampleAccessors)
    delete accessor;
  delete object->sampleAccessors;
  delete object->sampleLabels;
  free(object);
}

// --- Forwarding commands ----------------------------------------------------

int logCmd(vorn_Object *obj, void *, int argc, const vorn_CmdArg *argv) {
  Simulator *simulator = asSmp2Sim(obj)->simulator;
  const vorn_CmdArg *level = vorn_classCmdGetOption(argc, argv, "level");
  simulator->GetLogger()->Log(
      simulator, const_cast<char *>(stringArg(argc, argv, "message")),
      level ? Smp::Services::LogMessageKind(level->Integer) : 0);
  return 0;
}

void printComposite(vorn::OutStream &os, Smp::IComposite *composite,
                    int indent) {
  os << std::string(size_t(indent), ' ') << composite->GetName() << "\n";
  const Smp::ContainerCollection *containers = composite->GetContainers();
  if (!containers)
    return;
  for (Smp::IContainer *container : *containers) {
    os << std::string(size_t(indent + 2), ' ') << "[" << container->GetName()
       << "] \n";
    const Smp::ComponentCollection *components = container->GetComponents();
    if (!components)
      continue;
    for (Smp::IComponent *component : *components) {
      if (auto *inner = dynamic_cast<Smp::IComposite *>(component))
        printComposite(os, inner, indent + 4);
      else
        os << std::string(size_t(indent + 4), ' ') << component->GetName()
           << "\n";
    }
  }
}

int printTreeCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  printComposite(vorn::outs(), asSmp2Sim(obj)->simulator, 0);
  return 0;
}

int importCmd(vorn_Object *obj, void *interp, int argc,
              const vorn_CmdArg *argv) {
  Smp2Sim *object = asSmp2Sim(obj);
  VORN_ASSERT(object->simulator->getTypeRegistry(), "no type registry");
  try {
    object->pluginManager->loadPlugin(stringArg(argc, argv, "path"),
                                      object->simulator,
                                      object->simulator->getTypeRegistry());
  } catch (const std::runtime_error &e) {
    return vorn_raiseCmdError(interp, "%s", e.what());
  }
  return 0;
}

void walk(Simulator *simulator, Smp::IComponent *component, ModelPhase phase) {
  static const Smp::ModelStateKind entry[] = {
      Smp::MSK_Created, Smp::MSK_Publishing, Smp::MSK_Configured};
  auto *model = dynamic_cast<Smp::IModel *>(component);
  if (model && model->GetState() == entry[int(phase)]) {
    switch (phase) {
    case ModelPhase::Publish:
      if (PublishedModel *receiver = simulator->getModelPublisher(model))
        model->Publish(receiver);
      else
        vorn::outs() << "Can not publish model " << model->GetName() << "\n";
      break;
    case ModelPhase::Configure:
      model->Configure(simulator->GetLogger());
      break;
    case ModelPhase::Connect:
      model->Connect(simulator);
      break;
    }
  }
  auto *composite = dynamic_cast<Smp::IComposite *>(component);
  if (!composite || !composite->GetContainers())
    return;
  for (Smp::IContainer *container : *composite->GetContainers())
    if (const Smp::ComponentCollection *components =
            container->GetComponents())
      for (size_t i = 0; i < components->size(); ++i)
        walk(simulator, (*components)[i], phase);
}

int walkSimulatorModels(vorn_Object *obj, ModelPhase phase) {
  Simulator *simulator = asSmp2Sim(obj)->simulator;
  const Smp::ModelCollection &models = *simulator->GetModels();
  for (size_t i = 0; i < models.size(); ++i)
    walk(simulator, models[i], phase);
  return 0;
}

int publishCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  return walkSimulatorModels(obj, ModelPhase::Publish);
}

int configureCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  return walkSimulatorModels(obj, ModelPhase::Configure);
}

int connectCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  return walkSimulatorModels(obj, ModelPhase::Connect);
}

int initCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  asSmp2Sim(obj)->simulator->Initialise();
  return 0;
}

int traceFieldLinkCmd(vorn_Object *obj, void *interp, int argc,
                      const vorn_CmdArg *argv) {
  const char *id = stringArg(argc, argv, "link-id");
  helper::FieldLink *link = asSmp2Sim(obj)->simulator->getFieldLink(id);
  if (!link)
    return vorn_raiseCmdError(interp, "Invalid link id '%s'", id);
  link->trace = true;
  return 0;
}

struct Param {
  const char *name;
  vorn_CmdOptionKind kind;
  const char *description;
};

struct Command {
  const char *name;
  const char *description;
  vorn_ClassCommandFunc body;
  std::vector<Param> params;
};

} // namespace

Smp::IModel *findModel(Smp2Sim *object, const char *text) {
  Simulator *simulator = object->simulator;
  if (!text)
    return nullptr;
  if (text[0] == '/')
    return dynamic_cast<Smp::IModel *>(
        simulator->GetResolver()->ResolveAbsolute(const_cast<char *>(text)));
  if (Smp::IModel *model = simulator->GetModel(const_cast<char *>(text)))
    return model;
  return simulator->GetFirstModel(text);
}

void registerSmp2Sim() {
  vorn_Class *cls = vorn_registerClass("Smp2Sim", createSmp2Sim, disposeSmp2Sim);
  if (!cls)
    return;
  registerSMPObject();
  void *newCmd = vorn_classGetCmd(cls, "new");
  if (!newCmd)
    newCmd = vorn_classGetCmd(cls->Super.Class, "new");
  vorn_classCmdAddParam(newCmd, "timesource", voCOK_Obj, 1,
                        "Timesource object for scheduler");

  const char *modelPath = "Model name or simulation path to the model";
  const std::vector<Command> commands = {
      {"log", "Log a message through the SMP2 logger", logCmd,
       {{"message", voCOK_String, "Message to log"},
        {"level", voCOK_Int, "Log level"}}},
      {"print-tree", "Print simulation tree", printTreeCmd, {}},
      {"print-types", "Print registered types", printTypesCmd, {}},
      {"print-factories", "Print factories", printFactoriesCmd, {}},
      {"print-models", "Print mpdels", printModelsCmd, {}},
      {"instantiate-component", "Instantiate component", instantiateComponentCmd,
       {{"uuid", voCOK_String, "UUID of component factory"},
        {"name", voCOK_String, "Name of object"}}},
      {"show-sim-model", "Show simulation model information", showSimModelCmd,
       {{"path", voCOK_String, modelPath}}},
      {"show-field-value", "Show field info from fiven simulation model",
       showFieldValueCmd,
       {{"path", voCOK_String,
         "Field name with path inside the model structure"}}},
      {"set-field-value", "Set the value of a model field", setFieldValueCmd,
       {{"path", voCOK_String, "Field path in model tree"},
        {"value", voCOK_String, "New field value"}}},
      {"publish-sim-model", "Publish simulation model", publishSimModelCmd,
       {{"path", voCOK_String, modelPath}}},
      {"export", "Export published simulation model", exportCommand,
       {{"path", voCOK_String, modelPath},
        {"name", voCOK_String, "Name of newly created object"}}},
      {"configure-sim-model", "Configure simulation model", configureSimModelCmd,
       {{"path", voCOK_String, modelPath}}},
      {"connect-sim-model", "Connect simulation model", connectSimModelCmd,
       {{"path", voCOK_String, modelPath}}},
      {"import", "Import SMP2 plugin", importCmd,
       {{"path", voCOK_Path, "Plugin to load"}}},
      {"publish", "Publish simulation tree", publishCmd, {}},
      {"configure", "Configure simulation tree", configureCmd, {}},
      {"connect", "Connect simulation tree", connectCmd, {}},
      {"init", "Init simulation tree", initCmd, {}},
      {"trace-field-link", "Trace transfers through field link",
       traceFieldLinkCmd, {{"link-id", voCOK_String, "LinkID to trace"}}},
      {"load-assembly", "Load assembly file", loadAssemblyCmd,
       {{"path", voCOK_String, "Assembly to load"}}},
      {"load-schedule", "Load schedule file", loadScheduleCmd,
       {{"path", voCOK_String, "Schedule-file to load"}}},
      {"invoke-entry-point", "Invoke Entry point for the model",
       invokeEntryPointCmd,
       {{"model", voCOK_String, "Model name of the ep owner"},
        {"name", voCOK_String, "Name of the ep to invoke"}}},
      {"sample-value", "Sample value ", sampleValueCmd,
       {{"path", voCOK_String, "SMP path of field to sample"},
        {"label", voCOK_String, "Label of sampled value (in CSV file)"}}},
      {"open-sample-csv", "Open CSV for samples (and start writing to it)",
       openSampleCsvCmd, {{"file", voCOK_Path, "CSV file to write to"}}},
      {"close-sample-csv", "Close sample CSV file", closeSampleCsvCmd, {}},
      {"print-task", "Print task program", printTaskCmd,
       {{"name", voCOK_String, "Task name"}}},
      {"print-events", "Print SMP2 events", printEventsCmd, {}},
  };
  for (const Command &command : commands) {
    void *cmd =
        vorn_createClassCmd(cls, command.name, command.description,
                            command.body);
    for (const Param &param : command.params)
      vorn_classCmdAddParam(cmd, param.name, param.kind, 1, param.description);
    if (std::strcmp(command.name, "close-sample-csv") == 0)
      vorn_addProperty(cls, "sampleFreq", VORN_OFFSETOF(Smp2Sim, sampleFreq),
                       voTY_Double, 1, nullptr, nullptr,
                       "Frequency of sampler");
  }
}

} // namespace smp2
} // namespace vorn
