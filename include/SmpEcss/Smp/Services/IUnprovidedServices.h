//===- IUnprovidedServices.h - Services not provided ------------*- C++ -*-===//

#ifndef SMPECSS_SMP_SERVICES_IUNPROVIDEDSERVICES_H
#define SMPECSS_SMP_SERVICES_IUNPROVIDEDSERVICES_H

#include "Smp/Export.h"
#include "Smp/IService.h"

namespace Smp {
namespace Services {

// The simulator answers null for these; models only name them.
class SMP_EXPORT ITimeKeeper : public virtual IService {};
class SMP_EXPORT IEventManager : public virtual IService {};
class SMP_EXPORT ILinkRegistry : public virtual IService {};

} // namespace Services
} // namespace Smp

#endif
