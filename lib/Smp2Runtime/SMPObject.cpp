//===- SMPObject.cpp - A published SMP2 model as a core object ------------===//

#include "Smp2Runtime/SMPObject.h"

#include "Smp2Runtime/Request.h"
#include "Smp2Runtime/Smp2Sim.h"
#include "Smp2Runtime/Support/Conversions.h"

#include "Smp/Management/IEntryPointPublisher.h"
#include "Smp/Management/IManagedModel.h"
#include "vorn/Commands.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Support/OutStream.h"

#include <cstring>

namespace vorn {
namespace smp2 {

namespace {

// Valid only for instances of class SMPObject: header is the first member, so both pointers name
// the same address.
SMPObject *asSmpObject(vorn_Object *object) {
  return reinterpret_cast<SMPObject *>(object);
}

const ::vorn::Type *parameterType(TypeRegistry *registry,
                                  const Smp::Uuid &uuid) {
  Smp::Publication::IType *type = registry ? registry->GetType(uuid) : nullptr;
  return type ? getNativeBaseType(type) : nullptr;
}

vorn_Propval invalidValue() {
  vorn_Propval value{};
  value.Typ = voTY_Invalid;
  return value;
}

// A cross-cast from one interface of the model to another. Entry points are thus reachable only
// through a model that also offers dynamic invocation; otherwise the result is null.
Smp::Management::IEntryPointPublisher *entryPoints(SMPObject *object) {
  return object->invocation ? dynamic_cast<Smp::Management::IEntryPointPublisher *>(
                                  object->invocation)
                            : nullptr;
}

// The initialisers are positional and must follow the member order of DynCallIface. Registration
// passes this object's address, so it needs static storage.
const DynCallIface dynCallIface = {invokeCommand, findCommand, getArgs};

} // namespace

// calloc leaves every pointer null, which is the state of an object without a model that the
// commands test for. No constructor runs, so the name is a separately allocated string rather than
// a member.
vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  auto *object = static_cast<SMPObject *>(calloc(1, sizeof(SMPObject)));
  if (!object)
    return nullptr;
  object->modelName = new std::string();
  return &object->header;
}

void dispose(void *pointer) {
  auto *object = static_cast<SMPObject *>(pointer);
  // Only the name belongs to the object; the model, invocation and registry pointers are simply
  // dropped. Memory from calloc has to go back through free.
  delete object->modelName;
  free(object);
}

int registerSMPObject() {
  vorn_Class *cls = vorn_registerClass("SMPObject", create, dispose);
  if (!cls)
    return -1;
  vorn_addInterface(cls, VORN_DYNCALL_IFACE_NAME, "DynCallIface",
                    const_cast<DynCallIface *>(&dynCallIface), 0,
                    "Iface for dynamic invocation calls");
  return 0;
}

// Published operations are asked before entry points, the same order as in invokeCommand, so an
// operation hides an entry point of the same name.
int findCommand(vorn_Object *obj, const char *name) {
  if (!obj || !name)
    return 0;
  SMPObject *object = asSmpObject(obj);
  if (object->publishedModel && object->publishedModel->findOperation(name))
    return 1;
  if (Smp::Management::IEntryPointPublisher *publisher = entryPoints(object))
    return publisher->GetEntryPoint(const_cast<char *>(name)) ? 1 : 0;
  return 0;
}

vorn_Type getArgs(vorn_Object *obj, const char *name, const char *parameter) {
  // The registry doubles as the sign that a model is attached: exportCommand sets it and
  // detachSMPObjects clears it.
  if (!obj || !asSmpObject(obj)->typeRegistry) {
    vorn_logError(obj, "Smp object is not fully configured");
    return voTY_Invalid;
  }
  SMPObject *object = asSmpObject(obj);
  PublishedOperation *operation =
      object->publishedModel ? object->publishedModel->findOperation(name)
                             : nullptr;
  if (!operation)
    return voTY_Invalid;
  PublishedOperation::ParameterList parameters =
      operation->getOperationParameters();
  if (parameters.empty()) {
    vorn_logError(obj, "Command doesn't have parameters");
    return voTY_Invalid;
  }
  for (const auto &entry : parameters) {
    // With no parameter name given nothing matches, and the loop ends in voTY_Invalid just as for
    // an unknown name.
    if (!parameter || entry.first != parameter)
      continue;
    const ::vorn::Type *type = parameterType(object->typeRegistry, entry.second);
    // A parameter without a known run-time type is still offered, as text, so that the caller can
    // pass something for it.
    if (!type)
      return voTY_String;
    switch (type->getKind()) {
    case ::vorn::Type::TypeKind::Integer:
    case ::vorn::Type::TypeKind::Enum:
      return voTY_I64;
    case ::vorn::Type::TypeKind::Real:
      return voTY_Double;
    default:
      return voTY_String;
    }
  }
  return voTY_Invalid;
}

// The argument as a value for a parameter of run-time type \p type; owns a
// copy of a text when \p copyText.
static Smp::AnySimple convertArgument(const vorn_CmdArg &argument,
                                      const ::vorn::Type *type,
                                      bool copyText) {
  Smp::AnySimple value;
  switch (argument.Type) {
  case voCOK_String:
  case voCOK_Path:
    // A copy is needed when the value goes into a request; a reference is enough only while the
    // argument's own text stays alive.
    if (copyText)
      value.setString(argument.String);
    else
      value.referString(argument.String);
    break;
  case voCOK_Int:
    // Integers travel as 64 bits whatever the parameter's type, which is not looked at here.
    value.type = Smp::ST_Int64;
    value.value.int64Value = argument.Integer;
    break;
  case voCOK_Double: {
    // A real argument takes its width from the parameter: 32 bits narrows it to float, any other
    // real type keeps double. For a type that is not real, or is unknown, an error is logged and
    // the value is left as constructed.
    auto *real = dynamic_cast<const ::vorn::RealType *>(type);
    if (real && real->m_Bits == 32) {
      value.type = Smp::ST_Float32;
      value.value.float32Value = float(argument.Real);
    } else if (real) {
      value.type = Smp::ST_Float64;
      value.value.float64Value = argument.Real;
    } else {
      vorn_logError(nullptr,
                    "Received value has a wrong type! '%s' is expected.",
                    type ? type->getName().c_str() : "");
    }
    break;
  }
  default:
    break;
  }
  return value;
}

Smp::AnySimple fillSimpleValue(vorn_CmdArg argument, Smp::Uuid type,
                               TypeRegistry *registry) {
  // The text is not copied, so the result must not be used after the string behind the argument is
  // gone.
  return convertArgument(argument, parameterType(registry, type), false);
}

// Runs a published operation through a request, or failing that an entry point of the same name.
// Errors are logged and give voTY_Invalid, which is also the result of an entry point or of an
// operation without a return value.
vorn_Propval invokeCommand(vorn_Object *obj, const char *name, int argc,
                           vorn_CmdArg *argv) {
  vorn_Propval result = invalidValue();
  if (!obj || !name)
    return result;
  SMPObject *object = asSmpObject(obj);
  PublishedOperation *operation =
      object->publishedModel ? object->publishedModel->findOperation(name)
                             : nullptr;
  if (!operation) {
    Smp::Management::IEntryPointPublisher *publisher = entryPoints(object);
    if (!publisher) {
      vorn_logError(obj, "Operation is not found ");
      return result;
    }
    Smp::IEntryPoint *entryPoint =
        publisher->GetEntryPoint(const_cast<char *>(name));
    // An entry point takes no arguments, so a call that passes some is reported as not found
    // instead of dropping them.
    if (entryPoint && argc == 0)
      entryPoint->Execute();
    else
      vorn_logError(obj, "Operation is not found");
    return result;
  }
  if (!object->invocation) {
    vorn_logError(obj, "Invocator is not set ");
    return result;
  }
  PublishedOperation::ParameterList parameters =
      operation->getOperationParameters();
  // Stays ST_None when the registry does not know the return type; the request then counts as void
  // and its result is not read below.
  Smp::SimpleTypeKind returnKind = Smp::ST_None;
  if (Smp::Publication::IType *returnType =
          object->typeRegistry->GetType(operation->getReturnType()))
    returnKind = helper::convertVornTypeToSimpleType(getNativeBaseType(returnType));
  Smp::IRequest *request =
      object->publishedModel->CreateRequest(name, returnKind);
  if (!request) {
    vorn_logError(obj, "Request is NULL");
    return result;
  }
  // From here on each early return has to delete the request first, as it already exists.
  if (int(parameters.size()) != argc) {
    vorn_logError(obj,
                  "Wrong number of parameters: '%d' expected, '%d' received",
                  int(parameters.size()), argc);
    object->publishedModel->DeleteRequest(request);
    return result;
  }
  // AddParameter is not part of IRequest, so the cast relies on CreateRequest handing out
  // Smp::Request objects.
  auto *built = static_cast<Smp::Request *>(request);
  for (size_t i = 0; i < parameters.size(); ++i) {
    // Arguments are matched by name, so their order is free. Equal counts do not prove a full
    // match: for parameters a and b, the arguments a and a pass the count but fail here on b.
    const vorn_CmdArg *argument = nullptr;
    for (int a = 0; a < argc && !argument; ++a)
      if (argv[a].Name && parameters[i].first == argv[a].Name)
        argument = &argv[a];
    if (!argument) {
      vorn_logError(obj, "Parameter '%s' value was not found",
                    parameters[i].first.c_str());
      object->publishedModel->DeleteRequest(request);
      return result;
    }
    Smp::AnySimple value = convertArgument(
        *argument, parameterType(object->typeRegistry, parameters[i].second),
        true);
    // The parameter takes its kind from the converted value. One is appended per round, in
    // declaration order, so its index is i and the next line addresses the one just added.
    built->AddParameter(parameters[i].first.c_str(), value.type);
    built->SetParameterValue(Smp::Int32(i), value);
  }
  object->invocation->Invoke(request);
  // GetReturnValue throws for a void request, so it is asked only when a return kind was set.
  if (returnKind != Smp::ST_None) {
    Smp::AnySimple returned = request->GetReturnValue();
    result = helper::convertAnySimpleToPropval(returned);
    if (result.Typ != voTY_Invalid)
      vorn::outs() << "res = " << helper::convertPropvalToString(result)
                   << "\n";
    // A text result refers into the request, which goes next.
    if (result.Typ == voTY_String)
      result = invalidValue();
  }
  // Deleted only after the result has been converted and printed, since both read from the
  // request.
  object->publishedModel->DeleteRequest(request);
  return result;
}

void detachSMPObjects(TypeRegistry *registry) {
  vorn_foreachObject(
      [](vorn_Object *object, void *arg) {
        // The class test comes before the cast, because other objects and the class object do not
        // have the SMPObject layout.
        if (object->IsClassObject ||
            std::strcmp(vorn_nameForClass(vorn_classForObject(object)),
                        "SMPObject") != 0)
          return;
        SMPObject *record = asSmpObject(object);
        // The registry pointer serves as the simulator's identity, so objects exported from
        // another simulator keep their model.
        if (record->typeRegistry != arg)
          return;
        // With all three cleared, findCommand answers 0, getArgs reports an object that is not
        // configured and invokeCommand finds no operation. The name stays until dispose.
        record->publishedModel = nullptr;
        record->invocation = nullptr;
        record->typeRegistry = nullptr;
      },
      registry);
}

// Looks up the model by path, creates an SMPObject under the given name and links the two. All
// checks come before the creation, so a refused export leaves no half-filled object behind.
int exportCommand(vorn_Object *obj, void *interp, int argc,
                  const vorn_CmdArg *argv) {
  auto *sim = reinterpret_cast<Smp2Sim *>(obj);
  const vorn_CmdArg *pathArg = vorn_classCmdGetOption(argc, argv, "path");
  const vorn_CmdArg *nameArg = vorn_classCmdGetOption(argc, argv, "name");
  const char *path = pathArg && pathArg->String ? pathArg->String : "";
  const char *name = nameArg && nameArg->String ? nameArg->String : "";
  auto *model =
      dynamic_cast<Smp::Management::IManagedModel *>(findModel(sim, path));
  // Also reached when a model exists at the path but is not a managed one, since the cast then
  // gives null.
  if (!model)
    return vorn_raiseCmdError(interp, "Model not found");
  if (model->GetState() == Smp::MSK_Created)
    return vorn_raiseCmdError(interp, "Publish the model first!");
  PublishedModel *receiver = sim->simulator->getModelPublisher(model);
  if (!receiver)
    return vorn_raiseCmdError(interp, "PublishedModel is not set");
  if (vorn_objectForName(name))
    return vorn_raiseCmdError(interp, "the name '%s' is taken already", name);
  vorn_Object *created = vorn_createObject("SMPObject", name, nullptr);
  if (!created)
    return vorn_raiseCmdError(interp, "could not create the object '%s'",
                              name);
  SMPObject *object = asSmpObject(created);
  object->publishedModel = receiver;
  // This is the pointer that detachSMPObjects compares later, so it must come from the simulator
  // that owns the model.
  object->typeRegistry = sim->simulator->getTypeRegistry();
  *object->modelName = model->GetName();
  // Null for a model without dynamic invocation: its operations are still found, but invokeCommand
  // refuses to run them.
  object->invocation = dynamic_cast<Smp::IDynamicInvocation *>(model);
  return 0;
}

} // namespace smp2
} // namespace vorn
