//===- FieldSampler.cpp - Fields of models sampled into a CSV file --------===//
//
// A sampled field is a property accessor bound to the field's address; the
// sampler event writes the simulated time and every accessor's value as
// one row, then posts itself again one period ahead.
//
//===----------------------------------------------------------------------===//

#include "Smp2Runtime/Smp2Commands.h"

#include "Smp2Runtime/FieldPath.h"
#include "Smp2Runtime/Services/Resolver.h"
#include "Smp2Runtime/Services/TimeKeeper.h"
#include "Smp2Runtime/Smp2Sim.h"

#include "vorn/Commands.h"
#include "vorn/Logging.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Support/TypeSystem.h"
#include "vorn/Time.h"

#include <cstring>

namespace vorn {
namespace smp2 {

namespace {

size_t widthOf(vorn_Type type) {
  switch (type) {
  case voTY_U8:
  case voTY_I8:
    return 1;
  case voTY_U16:
  case voTY_I16:
    return 2;
  case voTY_U32:
  case voTY_I32:
  case voTY_Float:
    return 4;
  default:
    return 8;
  }
}

char *elementOf(const vorn_PropAccessor *accessor) {
  return static_cast<char *>(accessor->Data) +
         size_t(accessor->Index) * widthOf(accessor->Typ);
}

vorn_Propval smpFieldAccessorGet(const vorn_PropAccessor *accessor) {
  vorn_Propval value{};
  value.Typ = accessor->Typ;
  std::memcpy(&value.u64, elementOf(accessor), widthOf(accessor->Typ));
  return value;
}

void smpFieldAccessorSet(const vorn_PropAccessor *accessor,
                         vorn_Propval value) {
  char *element = elementOf(accessor);
  switch (accessor->Typ) {
  case voTY_Float: {
    float f = float(vorn_asDouble(value));
    std::memcpy(element, &f, sizeof f);
    return;
  }
  case voTY_Double: {
    double d = vorn_asDouble(value);
    std::memcpy(element, &d, sizeof d);
    return;
  }
  case voTY_U8:
  case voTY_U16:
  case voTY_U32:
  case voTY_U64: {
    uint64_t u = vorn_asUnsigned(value);
    std::memcpy(element, &u, widthOf(accessor->Typ));
    return;
  }
  default: {
    int64_t i = vorn_asInteger(value);
    std::memcpy(element, &i, widthOf(accessor->Typ));
    return;
  }
  }
}

vorn_Propval smpFieldAccessorRead(const vorn_PropAccessor *accessor) {
  return smpFieldAccessorGet(accessor);
}

void smpFieldAccessorWrite(const vorn_PropAccessor *accessor,
                           vorn_Propval value) {
  smpFieldAccessorSet(accessor, value);
}

// The accessor type of a field's run-time type; Invalid when it cannot be
// sampled.
vorn_Type accessorType(const ::vorn::Type *type) {
  if (!type)
    return voTY_Invalid;
  if (type->isBool())
    return voTY_U8;
  if (auto *real = dynamic_cast<const ::vorn::RealType *>(type))
    return real->m_Bits == 32   ? voTY_Float
           : real->m_Bits == 64 ? voTY_Double
                                : voTY_Invalid;
  if (type->getKind() != ::vorn::Type::TypeKind::Integer)
    return voTY_Invalid;
  auto *integer = dynamic_cast<const ::vorn::IntegerType *>(type);
  if (!integer)
    return voTY_Invalid;
  switch (integer->m_Bits) {
  case 8:
    return integer->m_Signed ? voTY_I8 : voTY_U8;
  case 16:
    return integer->m_Signed ? voTY_I16 : voTY_U16;
  case 32:
    return integer->m_Signed ? voTY_I32 : voTY_U32;
  case 64:
    return integer->m_Signed ? voTY_I64 : voTY_U64;
  default:
    return voTY_Invalid;
  }
}

// The accessor of "model.field"; its type stays Invalid after a printed
// reason.
vorn_PropAccessor getFieldAccessor(vorn_Object *obj,
                                   const std::string &modelText,
                                   const std::string &fieldText) {
  vorn_PropAccessor accessor{};
  accessor.Typ = voTY_Invalid;
  Simulator *simulator = asSmp2Sim(obj)->simulator;
  helper::FieldPathTree path = helper::parseFieldPath(fieldText);
  if (!path) {
    vorn::outs() << "Wrong path \n";
    return accessor;
  }
  if (modelText.empty())
    return accessor;
  Smp::IModel *model = findModel(asSmp2Sim(obj), modelText.c_str());
  if (!model) {
    vorn::outs() << "Can't find a model with name " << modelText << "\n";
    return accessor;
  }
  if (model->GetState() == Smp::MSK_Created) {
    vorn::outs() << "Model was not yet published or wrong path structure "
                    "(use: <model_name>.<field_name>) \n";
    return accessor;
  }
  PublishedModel *receiver = simulator->getModelPublisher(model);
  if (!receiver) {
    vorn::outs() << "Model publisher is empty \n";
    return accessor;
  }
  size_t size = 0;
  void *address =
      helper::getFieldPtr(receiver, model, path.get(), fieldText, size);
  if (!address)
    return accessor;

  helper::FieldPathTree again = helper::parseFieldPath(fieldText);
  if (!again) {
    vorn::outs() << "Wrong path \n";
    return accessor;
  }
  auto *resolved =
      dynamic_cast<Smp::IModel *>(simulator->GetResolver()->ResolveAbsolute(
          const_cast<char *>(modelText.c_str())));
  if (!resolved)
    return accessor;
  PublishedModel *resolvedReceiver = simulator->getModelPublisher(resolved);
  std::string fieldName, memberName;
  size_t offset = 0;
  const ::vorn::Type *type =
      resolvedReceiver
          ? helper::findFieldParameters(resolvedReceiver, again.get(),
                                        fieldText.c_str(), fieldName,
                                        memberName, offset)
          : nullptr;
  accessor.Typ = accessorType(type);
  if (accessor.Typ == voTY_Invalid)
    return accessor;
  accessor.Obj = obj;
  accessor.Index = 0;
  accessor.Data = address;
  accessor.ReadFn = smpFieldAccessorRead;
  accessor.WriteFn = smpFieldAccessorWrite;
  accessor.GetFn = smpFieldAccessorGet;
  accessor.SetFn = smpFieldAccessorSet;
  return accessor;
}

// The object's time source; the object system clears the header's after
// creation, so the one the simulator was built on stands in for it.
vorn_TimeSource *timeSourceOf(Smp2Sim *object) {
  if (object->header.TimeSource)
    return object->header.TimeSource;
  TimeKeeper *keeper = object->simulator->getTimeKeeper();
  return keeper ? keeper->getTimeSource() : nullptr;
}

// The period; a frequency that gives no positive period samples once a
// second.
double period(const Smp2Sim *object) {
  return object->sampleFreq > 0 ? 1.0 / object->sampleFreq : 1.0;
}

} // namespace

int sampleValueCmd(vorn_Object *obj, void *interp, int argc,
                   const vorn_CmdArg *argv) {
  const vorn_CmdArg *pathArg = vorn_classCmdGetOption(argc, argv, "path");
  const vorn_CmdArg *labelArg = vorn_classCmdGetOption(argc, argv, "label");
  std::string path = pathArg && pathArg->String ? pathArg->String : "";
  std::string label = labelArg && labelArg->String ? labelArg->String : "";
  size_t dot = path.find('.');
  if (dot == std::string::npos)
    return vorn_raiseCmdError(interp, "Can only sample simple values");
  vorn_PropAccessor accessor =
      getFieldAccessor(obj, path.substr(0, dot), path.substr(dot + 1));
  if (accessor.Typ == voTY_Invalid)
    return vorn_raiseCmdError(interp, "Could not create accessor for sampling");
  vorn_logInfo(obj, "Sampler added %s : %s", label.c_str(),
               vorn_typeToName(accessor.Typ));
  Smp2Sim *object = asSmp2Sim(obj);
  object->sampleLabels->push_back(label);
  object->sampleAccessors->push_back(new vorn_PropAccessor(accessor));
  return 0;
}

int openSampleCsvCmd(vorn_Object *obj, void *interp, int argc,
                     const vorn_CmdArg *argv) {
  Smp2Sim *object = asSmp2Sim(obj);
  if (object->sampleCsv)
    return vorn_raiseCmdError(interp,
                              "CSV file is already open, close it first.");
  const vorn_CmdArg *fileArg = vorn_classCmdGetOption(argc, argv, "file");
  object->sampleCsv =
      new vorn::FStream(fileArg && fileArg->String ? fileArg->String : "");
  if (!object->sampleCsv->isOpen())
    return vorn_raiseCmdError(interp, "Could not open CSV file for writing.");
  vorn_TimeSource *timeSource = timeSourceOf(object);
  if (!timeSource)
    return vorn_raiseCmdError(
        interp, "Time source need to be explicitly set on Smp2Sim model.");
  vorn::FStream &csv = *object->sampleCsv;
  csv.precision = 8;
  csv << "SRT";
  for (const std::string &label : *object->sampleLabels)
    csv << "," << label;
  csv << "\n";
  vorn_eventPostSecs(timeSource, object->samplerEventId, period(object),
                     voSE_Cpu);
  return 0;
}

void stopSampling(vorn_Object *obj) {
  Smp2Sim *object = asSmp2Sim(obj);
  delete object->sampleCsv;
  object->sampleCsv = nullptr;
  if (vorn_eventIsScheduled(object->samplerEventId))
    vorn_eventDeschedule(object->samplerEventId);
}

int closeSampleCsvCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  stopSampling(obj);
  return 0;
}

void samplerEvent(vorn_Event *event) {
  Smp2Sim *object = asSmp2Sim(event->Obj);
  if (!object->sampleCsv)
    return;
  vorn_TimeSource *timeSource = timeSourceOf(object);
  vorn::FStream &csv = *object->sampleCsv;
  csv << vorn_cyclesToSecs(uint64_t(event->Cycles),
                           uint64_t(vorn_eventQueueGetFreq(timeSource)));
  for (const vorn_PropAccessor *accessor : *object->sampleAccessors)
    csv << "," << accessor->GetFn(accessor);
  csv << "\n";
  vorn_eventPostSecs(timeSource, object->samplerEventId, period(object),
                     voSE_Cpu);
}

} // namespace smp2
} // namespace vorn
