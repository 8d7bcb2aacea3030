//===- IPublication.h - Receiver of what a model publishes -------*- C++ -*-===//

#ifndef SMP2_SMP_IPUBLICATION_H
#define SMP2_SMP_IPUBLICATION_H

#include "Smp/IRequest.h"

namespace Smp {

namespace Publication {
// Receives a model's fields, arrays, structures, operations and properties under names, then gives
// access to them by name. Publishing passes raw addresses, whereas later reads and writes pass
// AnySimple values, so a caller of those needs no knowledge of the C++ type.
class ITypeRegistry;
class IPublishOperation;
} // namespace Publication

class SMP2_API IPublication {
public:
  virtual ~IPublication() {}
  virtual Publication::ITypeRegistry *GetTypeRegistry() const = 0;

// Declares one overload per simple type, so the pointer type alone selects the field type. The
// listed types must be distinct C++ types, or two expansions would declare the same function
// twice. A pointer to another type fits only the void * overload below, where the Uuid has no
// default and so cannot be left out.
#define SMP2_PUBLISH_FIELD(T)                                                  \
  virtual void PublishField(String8 name, String8 description, T *address,    \
                            ViewKind view = VK_All, Bool state = true,        \
                            Bool input = false, Bool output = false) = 0;
  SMP2_PUBLISH_FIELD(Char8)
  SMP2_PUBLISH_FIELD(Bool)
  SMP2_PUBLISH_FIELD(Int8)
  SMP2_PUBLISH_FIELD(Int16)
  SMP2_PUBLISH_FIELD(Int32)
  SMP2_PUBLISH_FIELD(Int64)
  SMP2_PUBLISH_FIELD(UInt8)
  SMP2_PUBLISH_FIELD(UInt16)
  SMP2_PUBLISH_FIELD(UInt32)
  SMP2_PUBLISH_FIELD(UInt64)
  SMP2_PUBLISH_FIELD(Float32)
  SMP2_PUBLISH_FIELD(Float64)
#undef SMP2_PUBLISH_FIELD

  virtual void PublishField(String8 name, String8 description, void *address,
                            const Uuid typeUuid, ViewKind view = VK_All,
                            Bool state = true, Bool input = false,
                            Bool output = false) = 0;
  // The address is untyped, so the element type has to come from the type argument.
  virtual void PublishArray(String8 name, String8 description, Int64 count,
                            void *address, SimpleTypeKind type,
                            ViewKind view = VK_All, Bool state = true,
                            Bool input = false, Bool output = false) = 0;
  // Takes neither address nor element type; the elements are published on the IPublication it
  // returns. PublishStructure works alike for fields.
  virtual IPublication *PublishArray(String8 name, String8 description) = 0;
  virtual IPublication *PublishStructure(String8 name,
                                         String8 description) = 0;
  // Parameters are not given here but added through PublishParameter on the returned object.
  virtual Publication::IPublishOperation *
  PublishOperation(String8 name, String8 description,
                   const Uuid returnTypeUuid) = 0;
  virtual void PublishProperty(String8 name, String8 description,
                               const Uuid typeUuid, AccessKind accessKind) = 0;
  virtual AnySimple GetFieldValue(String8 fullName) = 0;
  virtual void SetFieldValue(String8 fullName, const AnySimple &value) = 0;
  // Fills an array supplied by the caller, which needs room for count values.
  virtual void GetArrayValue(String8 fullName, AnySimple *values,
                             Int32 count) = 0;
  virtual void SetArrayValue(String8 fullName, const AnySimple *values,
                             Int32 count) = 0;
  virtual IRequest *CreateRequest(String8 operationName) = 0;
  virtual void DeleteRequest(IRequest *request) = 0;
};

} // namespace Smp

#endif
