//===- Smp2Sim.h - The root object of one SMP2 simulation -------*- C++ -*-===//
//
// An Smp2Sim object owns one SMP2 simulator on the time source given at
// creation, the model libraries imported into it and a field sampler; its
// commands drive the simulation. Disposal destroys the simulator first,
// then finalises the libraries, last loaded first.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMP2RUNTIME_SMP2SIM_H
#define VORN_SMP2RUNTIME_SMP2SIM_H

#include "Smp2Runtime/PluginManager.h"
#include "Smp2Runtime/Simulator.h"

#include "vorn/Object.h"
#include "vorn/Properties.h"
#include "vorn/Support/OutStream.h"

#include <string>
#include <vector>

namespace vorn {
namespace smp2 {

struct Smp2Sim {
  vorn_Object header;
  Simulator *simulator;
  PluginManager *pluginManager;
  int64_t samplerEventId;
  double sampleFreq;
  std::vector<std::string> *sampleLabels;
  std::vector<vorn_PropAccessor *> *sampleAccessors;
  vorn::FStream *sampleCsv;
};

/// The Smp2Sim that \p object is.
inline Smp2Sim *asSmp2Sim(vorn_Object *object) {
  return reinterpret_cast<Smp2Sim *>(object);
}

/// Registers the class "Smp2Sim", its creation parameter and commands.
SMP2_API void registerSmp2Sim();

/// The model that \p text names: an absolute path through the resolver,
/// else a top-level model of that name, else the first of that name found
/// depth first; null when none.
Smp::IModel *findModel(Smp2Sim *object, const char *text);

} // namespace smp2
} // namespace vorn

#endif
