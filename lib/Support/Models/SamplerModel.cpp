//===- SamplerModel.cpp - The Sampler model -------------------------------===//
//
// Every period the sampler reads its bound properties (with get semantics)
// and appends them as one CSV row after the event's cycle time. The period
// costs one event; nothing is done per instruction.
//
//===----------------------------------------------------------------------===//

#include "CsvReportCommands.h"
#include "vorn/Assert.h"
#include "vorn/Commands.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"
#include "vorn/Support/BuiltinModels.h"
#include "vorn/Support/OutStream.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

struct Sampler {
  vorn_Object Super;
  double Freq;
  int64_t SamplerEvent;
  std::vector<std::string> Labels;
  std::vector<vorn_PropAccessor> Accessors;
  vorn::FStream *Csv;
};

Sampler *asSampler(void *obj) { return static_cast<Sampler *>(obj); }

void postNextSample(Sampler *sampler) {
  vorn_eventPostSecs(sampler->Super.TimeSource, sampler->SamplerEvent,
                     1.0 / sampler->Freq, voSE_Cpu);
}

void samplerEvent(vorn_Event *event) {
  Sampler *sampler = asSampler(event->Obj);
  if (vorn::FStream *csv = sampler->Csv) {
    *csv << int64_t(event->Cycles);
    for (const vorn_PropAccessor &acc : sampler->Accessors) {
      vorn_Propval value = acc.GetFn(&acc);
      *csv << "," << value;
    }
    *csv << "\n";
  }
  postNextSample(sampler);
}

void samplerTimeSourceSet(void *obj) {
  Sampler *sampler = asSampler(obj);
  if (sampler->Super.TimeSource)
    postNextSample(sampler);
}

vorn_ObjectIface SamplerObjectIface = {nullptr, nullptr, nullptr,
                                       samplerTimeSourceSet, nullptr};

int openSamplerCsv(vorn_Object *obj, void *interp, int argc,
                   const vorn_CmdArg *argv) {
  Sampler *sampler = asSampler(obj);
  if (!vorn::csvreport::open(sampler->Csv, interp, argc, argv))
    return -1;
  *sampler->Csv << "SRT";
  for (const std::string &label : sampler->Labels)
    *sampler->Csv << "," << label;
  *sampler->Csv << "\n";
  return 0;
}

int closeSamplerCsv(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  Sampler *sampler = asSampler(obj);
  vorn::csvreport::close(sampler->Csv);
  return 0;
}

int addPropertyCmd(vorn_Object *obj, void *interp, int argc,
                   const vorn_CmdArg *argv) {
  Sampler *sampler = asSampler(obj);
  const vorn_CmdArg *prop = vorn_classCmdGetOption(argc, argv, "prop");
  vorn_Object *target = prop ? prop->Prop.Obj : nullptr;
  const char *name = prop && prop->Prop.Name ? prop->Prop.Name : "";
  vorn_PropAccessor acc{};
  if (target)
    acc = vorn_getPropAccessor(target, name, 0);
  if (acc.Typ == voTY_Invalid || !acc.GetFn) {
    vorn_raiseCmdError(interp, "Could not create property accessor for: %s.%s",
                       target && target->Name ? target->Name : "", name);
    return -1;
  }
  sampler->Labels.push_back(std::string(target->Name ? target->Name : "") +
                            "." + name);
  sampler->Accessors.push_back(acc);
  return 0;
}

vorn_Object *createSampler(const char *, int32_t argc,
                           const vorn_CreateArg *args) {
  double freq;
  if (!vorn::csvreport::createFrequency(argc, args, "Sampler", "sampling",
                                        freq))
    return nullptr;
  auto *sampler = new (std::nothrow) Sampler{};
  if (!sampler)
    return nullptr;
  sampler->Freq = freq;
  sampler->SamplerEvent =
      vorn_eventPublish("vorn.samplerEvent", sampler, samplerEvent);
  return &sampler->Super;
}

void disposeSampler(void *obj) {
  Sampler *sampler = asSampler(obj);
  delete sampler->Csv;
  delete sampler;
}

} // namespace

void vorn::samplermodel::registerSampler() {
  vorn_Class *cls =
      vorn_registerClass("Sampler", createSampler, disposeSampler);
  if (!cls)
    return;
  vorn::csvreport::registerCommands(cls, openSamplerCsv, closeSamplerCsv);
  void *add =
      vorn_createClassCmd(cls, "add", "Add property to sample", addPropertyCmd);
  vorn_classCmdAddParam(add, "prop", voCOK_Prop, 1,
                        "Property to sample (with get-semantics)");
  vorn_addInterface(cls, "ObjectIface", "ObjectIface", &SamplerObjectIface, 0,
                    "Object interface to post events when timesource is set");
}
