//===- SMPObject.h - A published SMP2 model as a core object ----*- C++ -*-===//
//
// An SMPObject stands for one published model, so that scripts call the
// model's published operations and entry points as commands of the object.
// It answers the command language's dynamic invocation interface. Its
// members belong to the simulator; an SMPObject made without a model (by
// its class's "new"), or whose simulator has gone, offers nothing and never
// touches a model.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMP2RUNTIME_SMPOBJECT_H
#define VORN_SMP2RUNTIME_SMPOBJECT_H

#include "Smp2Runtime/PublishedModel.h"
#include "Smp2Runtime/TypeRegistry.h"

#include "Smp/IDynamicInvocation.h"
#include "vorn/CmdArg.h"
#include "vorn/DynCallIface.h"
#include "vorn/Object.h"

#include <string>

namespace vorn {
namespace smp2 {

struct SMPObject {
  vorn_Object header;
  PublishedModel *publishedModel;
  Smp::IDynamicInvocation *invocation;
  TypeRegistry *typeRegistry;
  std::string *modelName;
};

vorn_Object *create(const char *name, int32_t argc,
                    const vorn_CreateArg *args);
void dispose(void *object);

/// Registers class "SMPObject" with its dynamic invocation interface; the
/// result of adding the interface (0).
SMP2_API int registerSMPObject();

/// The operations of the interface.
vorn_Propval invokeCommand(vorn_Object *object, const char *name, int argc,
                           vorn_CmdArg *argv);
int findCommand(vorn_Object *object, const char *name);
vorn_Type getArgs(vorn_Object *object, const char *name,
                  const char *parameter);

/// The conversion of one argument for a parameter of type \p type; a text
/// is referred to, not copied.
SMP2_API Smp::AnySimple fillSimpleValue(vorn_CmdArg argument, Smp::Uuid type,
                                        TypeRegistry *registry);

/// Detaches every SMPObject exported from \p registry's simulator, which is
/// going: they then offer nothing, as objects made without a model.
void detachSMPObjects(TypeRegistry *registry);

/// The class command "export" of Smp2Sim.
int exportCommand(vorn_Object *object, void *interp, int argc,
                  const vorn_CmdArg *argv);

} // namespace smp2
} // namespace vorn

#endif
