//===- SnapshotModelData.cpp - Named values that models keep in snapshots -===//
//
// Inside their serialise and deserialise operations models store state that
// no property holds (pending events, mapping tables, side-file names) under
// names of their own, as typed nodes of the same form as property nodes.
//
// These are plain functions called from model code, which may be C: no
// exception leaves them. A failure (a name that was never saved, an index
// beyond the saved values, a damaged node) gives 0 or the invalid value and
// is recorded on the running snapshot operation, which fails with the
// library's message once the model's operation returns.
//
// Every kind that can be saved can be read back. The 64-bit and
// pointer-sized kinds count one value per pair of numbers; an unconnected
// element of an interface-reference array keeps its place and reads back as
// a reference with both members null.
//
//===----------------------------------------------------------------------===//

#include "SnapshotInternal.h"

#include "vorn/Snapshot.h"

#include "vorn/Compiler.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::snapshot;

namespace {

bool countsPairs(vorn_Type Kind) {
  return Kind == voTY_Intptr || Kind == voTY_Uintptr || Kind == voTY_U64 ||
         Kind == voTY_I64;
}

std::string context(const char *Verb, const char *Name) {
  return std::string("snapshot ") + Verb + ": model data '" +
         (Name ? Name : "<nullptr>") + "': ";
}

void report(const std::exception &E, const char *Verb, const char *Name) {
  if (dynamic_cast<const json::exception *>(&E))
    reportFailure(describe(E));
  else
    reportFailure(context(Verb, Name) + E.what());
}

/// The node saved under \p Name and its kind.
const json &savedNode(void *Extra, const char *Name, vorn_Type &Kind) {
  if (!Extra || !Name)
    throw SnapshotError("no model data handle or name");
  const json &Node = static_cast<const json *>(Extra)->at(Name);
  (void)Node.at("data");
  Kind = stringToTypeId(asString(Node.at("type")));
  return Node;
}

void saveModelData(void *Extra, const char *Name, vorn_Type Kind, int Count,
                   void *Values) {
  json Data = json::array();
  if (Kind == voTY_IfaceRefArray) {
    const auto *Arr = static_cast<const vorn_IfaceRefArray *>(Values);
    if (Arr->Ifaces)
      for (uint32_t I = 0; I < Arr->Size; ++I) {
        json Node = ifaceRefNode(Arr->Ifaces[I]);
        if (!Node.is_null())
          Data.push_back(std::move(Node));
      }
  } else {
    const auto *Base = static_cast<const unsigned char *>(Values);
    size_t Step = elementSizes[Kind];
    bool Connected = false;
    for (int I = 0; I < Count; ++I) {
      vorn_Propval Val = memoryValue(Kind, Base + size_t(I) * Step);
      if (Kind == voTY_IfaceRef) {
        // As in property nodes: unconnected references keep their place.
        json Node = ifaceRefNode(Val.IfaceRef);
        Connected |= !Node.is_null();
        Data.push_back(std::move(Node));
        continue;
      }
      appendElement(Data, Kind, Val, Place::Property, 0);
    }
    if (Kind == voTY_IfaceRef && !Connected)
      Data = json::array();
  }
  (*static_cast<json *>(Extra))[Name] = elementsNode(Kind, std::move(Data));
}

vorn_Propval readValue(void *Extra, const char *Name, int Idx) {
  vorn_Type Kind;
  const json &Node = savedNode(Extra, Name, Kind);
  const json &Data = Node.at("data");
  // A negative index is as far out of range as any other.
  size_t At = Idx < 0 ? size_t(-1) / 4 : size_t(Idx);
  vorn_Propval Val = invalidValue();
  Val.Typ = Kind;
  if (countsPairs(Kind)) {
    Val.u64 = readPair(Data, 2 * At);
    return Val;
  }
  const json &El = Data.at(At);
  switch (Kind) {
  case voTY_Float:
  case voTY_Double:
    return vorn_floatingPointPropval(Kind, asReal(El));
  case voTY_U8:
  case voTY_U16:
  case voTY_U32:
    return vorn_unsignedPropval(Kind, asUnsigned(El));
  case voTY_I8:
  case voTY_I16:
  case voTY_I32:
    return vorn_signedPropval(Kind, asSigned(El));
  case voTY_Obj:
    Val.Obj = objectFromNode(El);
    return Val;
  case voTY_IfaceRef:
  case voTY_IfaceRefArray:
    Val.Typ = voTY_IfaceRef;
    if (!El.is_null())
      Val.IfaceRef = ifaceRefFromNode(El);
    return Val;
  case voTY_String: {
    char *Copy = strdup(asString(El).c_str());
    if (!Copy)
      throw std::bad_alloc();
    Val.String = Copy;
    return Val;
  }
  case voTY_Buffer:
    Val.Buffer = bufferFromBytes(El);
    return Val;
  case voTY_Dict:
    Val.Dict = dictFromMembers(El, 1);
    return Val;
  case voTY_Vector:
    return getPropvalVector(El, 1);
  case voTY_List:
    return getPropvalList(El, 1);
  default:
    throw SnapshotError("unknown type '" + asString(Node.at("type")) + "'");
  }
}

} // namespace

VORN_EXTERN_C_BEGIN

VORN_API void vorn_serialiseProp(void *Extra, const char *Name, vorn_Type Kind,
                                 int Count, void *Values) {
  if (!Extra || !Name || !Values)
    return;
  if (Kind < voTY_Intptr || Kind > voTY_List || Kind == voTY_InternalPtr)
    return;
  try {
    saveModelData(Extra, Name, Kind, Count, Values);
  } catch (const std::exception &E) {
    report(E, "serialize", Name);
  } catch (...) {
    reportFailure("serialisation failed");
  }
}

VORN_API int vorn_checkpointGetLength(void *Extra, const char *Name) {
  try {
    vorn_Type Kind;
    const json &Data = savedNode(Extra, Name, Kind).at("data");
    size_t Count = Data.size();
    if (countsPairs(Kind))
      Count /= 2;
    return Count > size_t(INT32_MAX) ? INT32_MAX : int(Count);
  } catch (const std::exception &E) {
    report(E, "deserialize", Name);
  } catch (...) {
    reportFailure(context("deserialize", Name) + "unknown failure");
  }
  return 0;
}

VORN_API vorn_Propval vorn_checkpointGetValue(void *Extra, const char *Name,
                                              int Idx) {
  try {
    return readValue(Extra, Name, Idx);
  } catch (const std::exception &E) {
    report(E, "deserialize", Name);
  } catch (...) {
    reportFailure(context("deserialize", Name) + "unknown failure");
  }
  return invalidValue();
}

VORN_API int vorn_snapshotHasValue(void *Extra, const char *Name) {
  const auto *Node = static_cast<const json *>(Extra);
  return Node && Name && Node->is_object() && Node->contains(Name) ? 1 : 0;
}

VORN_API int vorn_snapshotRestoreWords(void *Extra, const char *Name,
                                       int Count, uint32_t *Values) {
  if (!vorn_snapshotHasValue(Extra, Name))
    return 0;
  std::string refusal = std::string(Name) + ": not " + std::to_string(Count) +
                        " 32-bit words";
  if (vorn_checkpointGetLength(Extra, Name) != Count) {
    vorn_snapshotRefuse(refusal.c_str());
    return -1;
  }
  // All are checked before any is written.
  std::vector<uint32_t> words;
  for (int i = 0; i < Count; ++i) {
    vorn_Propval v = vorn_checkpointGetValue(Extra, Name, i);
    if (v.Typ != voTY_U32) {
      vorn_snapshotRefuse(refusal.c_str());
      return -1;
    }
    words.push_back(v.u32);
  }
  std::copy(words.begin(), words.end(), Values);
  return 1;
}

VORN_API int vorn_snapshotGetLength(void *Extra, const char *Name) {
  return vorn_checkpointGetLength(Extra, Name);
}

VORN_API vorn_Propval vorn_snapshotGetValue(void *Extra, const char *Name,
                                            int Idx) {
  return vorn_checkpointGetValue(Extra, Name, Idx);
}

VORN_EXTERN_C_END
