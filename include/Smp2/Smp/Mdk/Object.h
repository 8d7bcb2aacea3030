//===- Object.h - Named object base of the model kit --------------*- C++ -*-===//

#ifndef SMP2_SMP_MDK_OBJECT_H
#define SMP2_SMP_MDK_OBJECT_H

#include "Smp/IObject.h"

#include <string>

namespace Smp {
namespace Mdk {

/// Keeps copies of the name and description it is given.
class SMP2_API Object : public virtual IObject {
public:
  Object(const char *name = "", const char *description = "");
  ~Object() override;
  String8 GetName() const override;
  String8 GetDescription() const override;

protected:
  void setName(const char *name);
  void setDescription(const char *description);

private:
  std::string name;
  std::string description;
};

} // namespace Mdk
} // namespace Smp

#endif
