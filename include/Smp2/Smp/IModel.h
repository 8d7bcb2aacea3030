//===- IModel.h - Model and its life-cycle states ----------------*- C++ -*-===//

#ifndef SMP2_SMP_IMODEL_H
#define SMP2_SMP_IMODEL_H

#include "Smp/IComponent.h"

namespace Smp {

// Takes a model through its life cycle: Publish, Configure and Connect each receive the
// environment object used in that step, and GetState reports the stage reached.
class IPublication;
class ISimulator;
namespace Services {
class ILogger;
}

// The values rise in life-cycle order, from created to connected.
enum ModelStateKind : int32_t {
  MSK_Created = 0,
  MSK_Publishing = 1,
  MSK_Configured = 2,
  MSK_Connected = 3
};

class SMP2_API IModel : public virtual IComponent {
public:
  virtual ModelStateKind GetState() const = 0;
  virtual void Publish(IPublication *receiver) = 0;
  virtual void Configure(Services::ILogger *logger) = 0;
  virtual void Connect(ISimulator *simulator) = 0;
};

typedef std::vector<IModel *> ModelCollection;

} // namespace Smp

#endif
