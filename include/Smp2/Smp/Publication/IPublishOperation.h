//===- IPublishOperation.h - Receiver of an operation's parameters -*- C++ -*-===//

#ifndef SMP2_SMP_PUBLICATION_IPUBLISHOPERATION_H
#define SMP2_SMP_PUBLICATION_IPUBLISHOPERATION_H

#include "Smp/SimpleTypes.h"

namespace Smp {
namespace Publication {

class SMP2_API IPublishOperation {
public:
  virtual ~IPublishOperation() {}
  virtual void PublishParameter(String8 name, String8 description,
                                Uuid typeUuid) = 0;
};

} // namespace Publication
} // namespace Smp

#endif
