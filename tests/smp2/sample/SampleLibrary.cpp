//===- SampleLibrary.cpp - Entry points of the sample model library -------===//
//
// Initialise registers the sample's types and factories and builds the
// model tree: the board at the top level and the probe in the board's
// container. Built with SAMPLE_FACTORIES_ONLY (libVORNSmp2SampleModels)
// it builds no tree, for assemblies to build theirs. Each Initialise and Finalise writes a trace line with the
// number of loads still standing, so that tests see the order.
//
//===----------------------------------------------------------------------===//

#include "SampleModels.h"
#include "SampleTypes.h"

#include "Smp2Runtime/Simulator.h"

#include "Smp/Publication/ITypeRegistry.h"
#include "Smp/Publication/Uuids.h"
#include "vorn/Support/OutStream.h"

namespace sample {
namespace {

int loads = 0;

template <class T> class Factory : public Smp::Mdk::Object,
                                   public virtual Smp::IFactory {
public:
  Factory(const char *name, Smp::Uuid specification, Smp::Uuid implementation)
      : Smp::Mdk::Object(name, "sample factory"),
        specification(specification), implementation(implementation) {}
  Smp::Uuid GetSpecification() const override { return specification; }
  Smp::Uuid GetImplementation() const override { return implementation; }
  Smp::IComponent *CreateInstance() override { return new T(); }
  void DeleteInstance(Smp::IComponent *instance) override { delete instance; }

private:
  Smp::Uuid specification;
  Smp::Uuid implementation;
};

// The factories live as long as the library.
Factory<Board> boardFactory("BoardFactory", BoardTypeUuid,
                            BoardImplementationUuid);
Factory<Probe> probeFactory("ProbeFactory", ProbeTypeUuid,
                            ProbeImplementationUuid);
Factory<Monitor> monitorFactory("MonitorFactory", MonitorTypeUuid,
                                MonitorImplementationUuid);

char *text(const char *s) { return const_cast<char *>(s); }

void registerTypes(Smp::Publication::ITypeRegistry *registry) {
  using namespace Smp::Publication;
  IEnumerationType *modeType = registry->AddEnumerationType(
      text("ProbeMode"), text("How the probe answers"), ProbeModeUuid, 4);
  modeType->AddLiteral(text("Echo"), text(""), 0);
  modeType->AddLiteral(text("Silent"), text(""), 1);
  IStructureType *counters = registry->AddStructureType(
      text("ProbeCounters"), text("What the probe counts"), ProbeCountersUuid);
  counters->AddField(text("periods"), text(""), Uuid_Int32, 0);
  counters->AddField(text("interrupts"), text(""), Uuid_Int32, 4);
  registry->AddClassType(text("Board"), text("Sample board"), BoardTypeUuid,
                         Uuid_Void);
  registry->AddClassType(text("Probe"), text("Sample probe"), ProbeTypeUuid,
                         Uuid_Void);
  registry->AddClassType(text("Monitor"), text("Sample monitor"),
                         MonitorTypeUuid, Uuid_Void);
  registry->AddArrayType(text("MonitorHistory"), text("The last inputs"),
                         MonitorHistoryUuid, Uuid_UInt32, 4, 3);
}

} // namespace
} // namespace sample

extern "C" __attribute__((visibility("default"))) bool
Initialise(Smp::IDynamicSimulator *simulator,
           Smp::Publication::ITypeRegistry *typeRegistry) {
  using namespace sample;
  ++loads;
  vorn::outs() << "sample: Initialise " << loads << "\n";
  // A second load into the same simulator finds everything there already.
  if (!typeRegistry->GetType(ProbeModeUuid))
    registerTypes(typeRegistry);
  if (!simulator->GetFactory(BoardImplementationUuid)) {
    simulator->RegisterFactory(&boardFactory);
    simulator->RegisterFactory(&probeFactory);
#ifdef SAMPLE_FACTORIES_ONLY
    simulator->RegisterFactory(&monitorFactory);
#endif
  }
#ifdef SAMPLE_FACTORIES_ONLY
  // The models come from an assembly.
  return true;
#endif
  if (simulator->GetModel(text("board")))
    return true;
  auto *runtime = dynamic_cast<vorn::smp2::Simulator *>(simulator);
  auto *board =
      dynamic_cast<Board *>(simulator->CreateInstance(BoardImplementationUuid));
  auto *probe =
      dynamic_cast<Probe *>(simulator->CreateInstance(ProbeImplementationUuid));
  if (!runtime || !board || !probe)
    return false;
  runtime->AddModelIntoContainer(board, "Models");
  probe->SetParent(board);
  runtime->AddModelIntoContainer(probe, "Models");
  return true;
}

extern "C" __attribute__((visibility("default"))) void Finalise() {
  vorn::outs() << "sample: Finalise " << sample::loads << "\n";
  --sample::loads;
}
