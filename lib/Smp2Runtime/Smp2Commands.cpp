//===- Smp2Commands.cpp - Inspection commands of Smp2Sim ------------------===//
//
// Failures end with vorn_raiseCmdError; the reasons that the Part of a
// command prints instead go to vorn::outs() or vorn::errs().
//
//===----------------------------------------------------------------------===//

#include "Smp2Runtime/Smp2Commands.h"

#include "Smp2Runtime/AssemblyLoader.h"
#include "Smp2Runtime/FieldPath.h"
#include "Smp2Runtime/ScheduleLoader.h"
#include "Smp2Runtime/Services/Scheduler.h"
#include "Smp2Runtime/Smp2Sim.h"
#include "Smp2Runtime/Support/Conversions.h"
#include "Smp2Runtime/Task.h"

#include "Smp/IFactory.h"
#include "Smp/Management/IEntryPointPublisher.h"
#include "Smp/Management/IManagedModel.h"
#include "vorn/Commands.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Support/TypeSystem.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace vorn {
namespace smp2 {

namespace {

// Shared by showFieldValueCmd, which raises it as the command error, and setFieldValueCmd, which
// prints it. Both choose it when the model is still in MSK_Created.
const char *const notPublished =
    "Model was not yet published or wrong path structure (use: "
    "<model_name>.<field_name>)";

// Four spaces a step, so indent(2) gives eight. A negative number counts as zero, as it would
// otherwise turn into a huge size_t.
std::string indent(int steps) {
  return std::string(size_t(steps > 0 ? steps : 0) * 4, ' ');
}

// Declared ahead because structures and arrays call each other for nested types.
void printStructure(OutStream &os, PublishedModel *receiver,
                    const std::string &field, const ::vorn::StructType *record,
                    size_t offset, int depth);
void printArray(OutStream &os, PublishedModel *receiver,
                const std::string &field, const ::vorn::ArrayType *array,
                size_t offset, int depth);

void printValueLine(OutStream &os, PublishedModel *receiver,
                    const std::string &field, const ::vorn::Type *type,
                    size_t offset) {
  // The receiver knows only the published field by name, so a value inside it is reached by its
  // offset from the field's start, with index 0. A result of type ST_None is treated as a failed
  // read.
  Smp::AnySimple value =
      receiver->getFieldValue(field.c_str(), 0, int64_t(offset), type);
  if (value.type != Smp::ST_None)
    os << " = " << helper::getStringFromAnySimple(value, "") << "\n";
  else
    vorn::errs() << " ERROR: wrong field type. Kind: "
                 << unsigned(type->getKind()) << "\n";
}

// Prints the members of one record. The field name stays the same at every level and only the
// offset moves: a member at 4 in a structure that starts at 16 is read at 20. The braces stand one
// step left of the members, hence depth - 1.
void printStructure(OutStream &os, PublishedModel *receiver,
                    const std::string &field, const ::vorn::StructType *record,
                    size_t offset, int depth) {
  os << "\n" << indent(depth - 1) << " { \n";
  for (const ::vorn::Field &member : record->m_Fields) {
    os << indent(depth) << member.m_Name << ":" << member.m_Ty->getName();
    size_t at = offset + size_t(member.m_Offset);
    switch (member.m_Ty->getKind()) {
    case ::vorn::Type::TypeKind::Integer:
    case ::vorn::Type::TypeKind::Real:
      printValueLine(os, receiver, field, member.m_Ty, at);
      break;
    case ::vorn::Type::TypeKind::Struct:
      os << " = ";
      printStructure(os, receiver, field,
                     static_cast<const ::vorn::StructType *>(member.m_Ty), at,
                     depth + 1);
      break;
    case ::vorn::Type::TypeKind::Array:
      os << " = ";
      printArray(os, receiver, field,
                 static_cast<const ::vorn::ArrayType *>(member.m_Ty), at,
                 depth);
      break;
    // Kinds that are neither simple numbers nor nested types are shown by their kind number alone,
    // and no value is read for them.
    default:
      os << unsigned(member.m_Ty->getKind()) << " \n";
      break;
    }
  }
  os << indent(depth - 1) << " } \n";
}

void printArray(OutStream &os, PublishedModel *receiver,
                const std::string &field, const ::vorn::ArrayType *array,
                size_t offset, int depth) {
  os << " [";
  const ::vorn::Type *element = array->m_ElemTy;
  size_t size = size_t(element->getSize());
  for (uint64_t i = 0; i < array->m_Count; ++i) {
    bool last = i + 1 == array->m_Count;
    // Position of element i for the nested cases: with elements of size 8 in an array that starts
    // at 16, element 2 lies at 16 + 2 * 8 = 32.
    size_t at = offset + size_t(i) * size;
    if (element->getKind() == ::vorn::Type::TypeKind::Struct) {
      printStructure(os, receiver, field,
                     static_cast<const ::vorn::StructType *>(element), at,
                     depth);
      os << (last ? " ]\n" : ", ");
    } else if (element->getKind() == ::vorn::Type::TypeKind::Array) {
      printArray(os, receiver, field,
                 static_cast<const ::vorn::ArrayType *>(element), at,
                 depth + 1);
      if (last)
        os << " ]\n";
    } else {
      // A simple element is asked for by its index together with the array's own start, not by the
      // offset already moved to the element as in the two branches above.
      Smp::AnySimple value = receiver->getFieldValue(field.c_str(), int64_t(i),
                                                     int64_t(offset), element);
      os << helper::getStringFromAnySimple(value, element->getName())
         << (last ? "] \n" : "; ");
    }
  }
}

// The label is what the user sees, while field is the published name given to the receiver. They
// can differ when showFieldValueCmd shows a member: field is then the outer field, and offset
// leads to the member inside it. Depth starts at 1, which puts the outermost braces at the margin.
void printField(OutStream &os, const std::string &label,
                const std::string &field, PublishedModel *receiver,
                const ::vorn::Type *type, size_t offset) {
  os << label << ":" << type->getName();
  if (type->getKind() == ::vorn::Type::TypeKind::Struct) {
    os << " = ";
    printStructure(os, receiver, field,
                   static_cast<const ::vorn::StructType *>(type), offset, 1);
  } else if (type->getKind() == ::vorn::Type::TypeKind::Array) {
    os << " = ";
    printArray(os, receiver, field,
               static_cast<const ::vorn::ArrayType *>(type), offset, 1);
  } else {
    printValueLine(os, receiver, field, type, offset);
  }
}

// The text is compared with bare model names at every level, and the first match in findModel's
// order counts. Null means that there is no such model or that it is not an IManagedModel; the
// callers report both as "model not found".
Smp::Management::IManagedModel *findManaged(vorn_Object *obj,
                                            const std::string &text) {
  return dynamic_cast<Smp::Management::IManagedModel *>(
      findModel(asSmp2Sim(obj), text.c_str()));
}

// Splits "model.field" at the first dot; false without a dot.
bool splitPath(const std::string &path, std::string &model,
               std::string &field) {
  // "sat.pos.x" becomes "sat" and "pos.x", as later dots belong to the field expression. ".x"
  // gives an empty model name, which the callers test for themselves. Without a dot both outputs
  // are left untouched.
  size_t dot = path.find('.');
  if (dot == std::string::npos)
    return false;
  model = path.substr(0, dot);
  field = path.substr(dot + 1);
  return true;
}

} // namespace

int printTypesCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  // Copied into a vector so that the list can be sorted by type name; types with equal names come
  // out in no fixed order.
  std::vector<std::pair<Smp::Uuid, std::string>> types;
  for (const auto &entry :
       asSmp2Sim(obj)->simulator->getTypeRegistry()->getTypesByUuid())
    types.emplace_back(entry.first, entry.second->GetName());
  std::sort(types.begin(), types.end(),
            [](const auto &a, const auto &b) { return a.second < b.second; });
  for (const auto &type : types)
    vorn::outs() << type.first << ": " << type.second << "\n";
  return 0;
}

int printFactoriesCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  // The table is an unordered map, so the lines have no fixed order and it may change when
  // factories are added.
  for (const auto &entry :
       asSmp2Sim(obj)->simulator->getFactoriesByImplementation())
    vorn::outs() << entry.first << ": " << entry.second->GetName() << "\n";
  return 0;
}

int printModelsCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  // Lists the top level only; models nested in other models do not appear.
  for (Smp::IModel *model : *asSmp2Sim(obj)->simulator->GetModels())
    vorn::outs() << model->GetName() << "\n";
  return 0;
}

// Goes from uuid to factory to instance, with an error of its own for each step. The factory is
// fetched here, although CreateInstance looks it up again, to tell an unknown uuid from a failed
// creation and to have a name for the second message.
int instantiateComponentCmd(vorn_Object *obj, void *interp, int argc,
                            const vorn_CmdArg *argv) {
  Simulator *simulator = asSmp2Sim(obj)->simulator;
  try {
    std::optional<Smp::Uuid> uuid = parseUuid(stringArg(argc, argv, "uuid"));
    if (!uuid)
      return vorn_raiseCmdError(interp, "bad uuid");
    Smp::IFactory *factory = simulator->GetFactory(*uuid);
    if (!factory)
      return vorn_raiseCmdError(interp, "factory not found");
    Smp::IComponent *instance = simulator->CreateInstance(*uuid);
    if (!instance)
      return vorn_raiseCmdError(interp, "instantiation of '%s' failed",
                                factory->GetName());
    if (auto *model =
            dynamic_cast<Smp::Management::IManagedModel *>(instance)) {
      std::string name = stringArg(argc, argv, "name");
      // The name has to be set before AddModel, which compares it with the names already taken at
      // the top level.
      model->SetName(const_cast<char *>(name.c_str()));
      model->SetParent(simulator);
      // Refused (a name already taken): nothing else holds the instance.
      std::unique_ptr<Smp::IComponent> unowned(instance);
      simulator->AddModel(model);
      // The model is now among the simulator's owned objects. Without the release it would be
      // deleted here and once more with the simulator.
      unowned.release();
    }
  } catch (const std::runtime_error &e) {
    return vorn_raiseCmdError(interp, "%s", e.what());
  }
  return 0;
}

// Serves showSimModelCmd and also showFieldValueCmd when its path has no dot. Only an empty path
// and an unknown model are command errors; a model in MSK_Created or without a receiver gets a
// short print and the result 0.
static int showModel(vorn_Object *obj, void *interp, const std::string &path) {
  if (path.empty())
    return vorn_raiseCmdError(interp, "Check simulation tree path");
  Smp::Management::IManagedModel *model = findManaged(obj, path);
  if (!model)
    return vorn_raiseCmdError(interp, "model not found");
  OutStream &os = vorn::outs();
  if (Smp::IComposite *parent = model->GetParent())
    os << parent->GetName() << "/" << model->GetName() << "\n";
  os << "Model state: "
     << helper::getStringFromModelStateKindEnum(model->GetState()) << "\n";
  if (model->GetState() == Smp::MSK_Created)
    return 0;
  PublishedModel *receiver =
      asSmp2Sim(obj)->simulator->getModelPublisher(model);
  if (!receiver) {
    os << "PublishedModel is not set \n";
    return 0;
  }
  os << " \n ------- Published fields ------- \n";
  // Types are keyed by field address while the fields carry names, so the loop below joins the two
  // by address. Two names published for one address are both printed, and a field without a known
  // type is left out.
  std::map<void *, const ::vorn::Type *> types =
      receiver->getPublishedFieldsType();
  std::vector<std::pair<std::string, void *>> fields;
  for (const auto &entry : receiver->getPublishedFields())
    fields.emplace_back(entry.first, entry.second);
  // Sorts by name first and by address only between equal names, so the listing does not depend on
  // the order in which the receiver keeps its fields.
  std::sort(fields.begin(), fields.end());
  for (const auto &field : fields) {
    auto type = types.find(field.second);
    if (type != types.end() && type->second)
      printField(os, field.first, field.first, receiver, type->second, 0);
  }
  PublishedModel::OperationMap operations = receiver->getPublishedOperations();
  if (!operations.empty()) {
    os << " \n ------- Published operations ------- \n";
    for (const auto &operation : operations)
      os << operation.second->getOperationInfo() << "\n";
  }
  PublishedModel::PropertyMap properties = receiver->getPublishedProperties();
  if (!properties.empty()) {
    os << " \n ------- Published properties ------- \n";
    for (const auto &property : properties)
      os << property.second->getPropertyInfo() << "\n";
  }
  return 0;
}

int showSimModelCmd(vorn_Object *obj, void *interp, int argc,
                    const vorn_CmdArg *argv) {
  return showModel(obj, interp, stringArg(argc, argv, "path"));
}

int showFieldValueCmd(vorn_Object *obj, void *interp, int argc,
                      const vorn_CmdArg *argv) {
  std::string path = stringArg(argc, argv, "path");
  std::string modelText, fieldText;
  if (!splitPath(path, modelText, fieldText))
    return showModel(obj, interp, path);
  // The expression is parsed before the model is looked up, so a malformed field text gives "Wrong
  // path" even when the model does not exist either.
  helper::FieldPathTree expression = helper::parseFieldPath(fieldText);
  if (!expression)
    return vorn_raiseCmdError(interp, "Wrong path");
  if (modelText.empty())
    return vorn_raiseCmdError(interp, "Check simulation tree path");
  // Uses findModel directly, so a field can be shown for a model that is not an IManagedModel,
  // which showModel would not find.
  Smp::IModel *model = findModel(asSmp2Sim(obj), modelText.c_str());
  if (!model)
    return vorn_raiseCmdError(interp, "Can't find a model with name '%s'",
                              modelText.c_str());
  if (model->GetState() == Smp::MSK_Created)
    return vorn_raiseCmdError(interp, "%s", notPublished);
  PublishedModel *receiver =
      asSmp2Sim(obj)->simulator->getModelPublisher(model);
  if (!receiver)
    return vorn_raiseCmdError(interp, "Model publisher is empty");
  std::string fieldName, memberName;
  size_t offset = 0;
  // Besides the type this fills in the name of the published field, the label to print and the
  // offset within the field, which printField needs to read a nested member.
  const ::vorn::Type *type =
      helper::findFieldParameters(receiver, expression.get(), fieldText.c_str(),
                                  fieldName, memberName, offset);
  // An unknown field is reported on errs and the command still returns 0, whereas setFieldValueCmd
  // ends with a command error in the same case.
  if (!type) {
    vorn::errs() << "Can not find field with the name " << fieldText << "\n";
    return 0;
  }
  printField(vorn::outs(), memberName, fieldName, receiver, type, offset);
  return 0;
}

/// The type of the field the path names in the model's publication, or
/// null when there is none.
const ::vorn::Type *fieldType(PublishedModel *receiver, cl::ExprNode *path,
                              const std::string &fieldText) {
  // The lookup needs these outputs, but they are dropped: setFieldValueCmd only asks whether the
  // field exists, so that it can print a reason before trying to write.
  std::string fieldName, memberName;
  size_t offset = 0;
  return helper::findFieldParameters(receiver, path, fieldText.c_str(),
                                     fieldName, memberName, offset);
}

// Apart from a path without a dot, all failures meet at the last line: written stays false and one
// general error is raised, after the particular reason has been printed where there is one. An
// empty model name, as in ".x", prints none.
int setFieldValueCmd(vorn_Object *obj, void *interp, int argc,
                     const vorn_CmdArg *argv) {
  std::string path = stringArg(argc, argv, "path");
  std::string modelText, fieldText;
  if (!splitPath(path, modelText, fieldText))
    return vorn_raiseCmdError(interp, "Can set only simple type values");
  helper::FieldPathTree expression = helper::parseFieldPath(fieldText);
  bool written = false;
  if (!expression) {
    vorn::outs() << "Wrong path \n";
  } else if (!modelText.empty()) {
    Smp::IModel *model = findModel(asSmp2Sim(obj), modelText.c_str());
    PublishedModel *receiver =
        model ? asSmp2Sim(obj)->simulator->getModelPublisher(model) : nullptr;
    // The order of these tests matters: GetState is called only once the model is known to exist,
    // and the receiver, which is also null for a missing model, is tested before fieldType is
    // given it.
    if (!model)
      vorn::outs() << "Can't find a model with name " << modelText << "\n";
    else if (model->GetState() == Smp::MSK_Created)
      vorn::outs() << notPublished << " \n";
    else if (!receiver)
      vorn::outs() << "Model publisher is empty \n";
    else if (!fieldType(receiver, expression.get(), fieldText))
      vorn::outs() << "Can not find field with the name " << fieldText << "\n";
    else
      written =
          helper::setFieldValue(receiver, model, expression.get(),
                                stringArg(argc, argv, "value"), fieldText);
  }
  return written ? 0 : vorn_raiseCmdError(interp, "Can't set the value");
}

// Publishes this one model and not its children, and leaves the simulator's state alone. The
// model's own state decides what is allowed: Created here, Publishing for configureSimModelCmd and
// Configured for connectSimModelCmd, so the three commands have to be run in that order for each
// model.
int publishSimModelCmd(vorn_Object *obj, void *interp, int argc,
                       const vorn_CmdArg *argv) {
  Smp::Management::IManagedModel *model =
      findManaged(obj, stringArg(argc, argv, "path"));
  if (!model)
    return vorn_raiseCmdError(interp, "model not found");
  if (model->GetState() != Smp::MSK_Created)
    return vorn_raiseCmdError(
        interp, "Can't publish a model that is not in MSK_Created state");
  PublishedModel *receiver =
      asSmp2Sim(obj)->simulator->getModelPublisher(model);
  if (!receiver)
    return vorn_raiseCmdError(interp, "PublishedModel is not set");
  model->Publish(receiver);
  return 0;
}

// Makes the same call as the Configure walk, but for a single model whose state is tested first;
// its children need commands of their own.
int configureSimModelCmd(vorn_Object *obj, void *interp, int argc,
                         const vorn_CmdArg *argv) {
  Smp::Management::IManagedModel *model =
      findManaged(obj, stringArg(argc, argv, "path"));
  if (!model)
    return vorn_raiseCmdError(interp, "model not found");
  if (model->GetState() != Smp::MSK_Publishing)
    return vorn_raiseCmdError(
        interp, "Can't configure a model that is not in MSK_Publishing state");
  model->Configure(asSmp2Sim(obj)->simulator->GetLogger());
  return 0;
}

int connectSimModelCmd(vorn_Object *obj, void *interp, int argc,
                       const vorn_CmdArg *argv) {
  Smp::Management::IManagedModel *model =
      findManaged(obj, stringArg(argc, argv, "path"));
  if (!model)
    return vorn_raiseCmdError(interp, "model not found");
  if (model->GetState() != Smp::MSK_Configured)
    return vorn_raiseCmdError(
        interp, "Can't connect a model that is not in MSK_Configured state");
  // The model gets the simulator, as in the Connect walk, but the simulator's state is not moved
  // to Connecting. It may still be Building at this point, which AddInitEntryPoint and Initialise
  // both accept.
  model->Connect(asSmp2Sim(obj)->simulator);
  return 0;
}

// Executes the entry point directly, without going through the scheduler. The publication receiver
// is only tested for presence; the entry point itself is asked from the model by name.
int invokeEntryPointCmd(vorn_Object *obj, void *interp, int argc,
                        const vorn_CmdArg *argv) {
  Smp::Management::IManagedModel *model =
      findManaged(obj, stringArg(argc, argv, "model"));
  if (!model)
    return vorn_raiseCmdError(interp, "model not found");
  if (model->GetState() == Smp::MSK_Created)
    return vorn_raiseCmdError(interp, "model is not published");
  if (!asSmp2Sim(obj)->simulator->getModelPublisher(model))
    return vorn_raiseCmdError(interp, "Publisher for model '%s' was not found",
                              model->GetName());
  // A cast sideways to a separate interface: being an IManagedModel does not imply that the model
  // offers entry points by name.
  auto *publisher =
      dynamic_cast<Smp::Management::IEntryPointPublisher *>(model);
  // Nothing to run is a failure, not a silent success.
  if (!publisher)
    return vorn_raiseCmdError(interp, "model '%s' has no entry points",
                              model->GetName());
  std::string name = stringArg(argc, argv, "name");
  Smp::IEntryPoint *entryPoint =
      publisher->GetEntryPoint(const_cast<char *>(name.c_str()));
  if (!entryPoint)
    return vorn_raiseCmdError(interp, "Publisher does not have an EP: '%s'",
                              name.c_str());
  entryPoint->Execute();
  return 0;
}

int printTaskCmd(vorn_Object *obj, void *interp, int argc,
                 const vorn_CmdArg *argv) {
  std::string name = stringArg(argc, argv, "name");
  task::Task *found = asSmp2Sim(obj)->simulator->getTask(name);
  if (!found)
    return vorn_raiseCmdError(interp, "Invalid task name: '%s'", name.c_str());
  found->print();
  return 0;
}

int printEventsCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  // Pushes out text still held in the buffer, so that it appears before whatever printEvents
  // writes, even if that takes another way out.
  vorn::outs().flush();
  asSmp2Sim(obj)->simulator->getScheduler()->printEvents();
  return 0;
}

int loadAssemblyCmd(vorn_Object *obj, void *interp, int argc,
                    const vorn_CmdArg *argv) {
  try {
    // The constructor does the whole load and the loader is gone at the end of the block, so
    // nothing may keep a pointer to it. Exceptions derived from std::exception become command
    // errors and do not travel on into the interpreter.
    AssemblyLoader loader(asSmp2Sim(obj)->simulator,
                          stringArg(argc, argv, "path"));
  } catch (const std::exception &e) {
    return vorn_raiseCmdError(interp, "%s", e.what());
  }
  return 0;
}

int loadScheduleCmd(vorn_Object *obj, void *interp, int argc,
                    const vorn_CmdArg *argv) {
  try {
    // As in loadAssemblyCmd, constructing the loader is the load. The handler only reports the
    // error; it does not undo what was done before the exception.
    ScheduleLoader loader(asSmp2Sim(obj)->simulator,
                          stringArg(argc, argv, "path"));
  } catch (const std::exception &e) {
    return vorn_raiseCmdError(interp, "%s", e.what());
  }
  return 0;
}

} // namespace smp2
} // namespace vorn
