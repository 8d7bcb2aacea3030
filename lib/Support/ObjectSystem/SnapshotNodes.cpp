//===- SnapshotNodes.cpp - Values as typed JSON nodes and back -----------===//
//
// Every value in a snapshot is a typed node {"data", "type"} (vectors and
// lists add "elemtype"). How an element is written depends on where it
// stands: the 64-bit kinds are split into two numbers, high word first, and
// the sign of the high word differs between property nodes, dictionary
// members, vectors and lists; the readers rebuild every form the same way.
//
// Restoring a file runs checkPropertyNode over every node before anything
// is changed, so the readers below meet well-formed nodes in practice; they
// still use the same checked access, so called on their own they raise the
// library's error rather than reading past what is there.
//
//===----------------------------------------------------------------------===//

#include "SnapshotInternal.h"

#include "vorn/Buffer.h"
#include "vorn/Dict.h"
#include "vorn/List.h"
#include "vorn/Objsys.h"
#include "vorn/Support/Interface.h"
#include "vorn/Support/NewObjectSystem.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Vector.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <vector>

namespace vorn {
namespace snapshot {

const char *const NullObjectName = "<null>";
const char *const NullStringText = "<<vorn-string-nullptr>>";

bool DebugLogging = false;

//===----------------------------------------------------------------------===//
// Type names
//===----------------------------------------------------------------------===//

namespace {

struct TypeName {
  vorn_Type Kind;
  const char *Name;
};

constexpr TypeName TypeNames[] = {
    {voTY_Intptr, "intptr_t"},
    {voTY_Uintptr, "uintptr_t"},
    {voTY_Float, "float"},
    {voTY_Double, "double"},
    {voTY_U8, "uint8_t"},
    {voTY_U16, "uint16_t"},
    {voTY_U32, "uint32_t"},
    {voTY_U64, "uint64_t"},
    {voTY_I8, "int8_t"},
    {voTY_I16, "int16_t"},
    {voTY_I32, "int32_t"},
    {voTY_I64, "int64_t"},
    {voTY_Obj, "object"},
    {voTY_IfaceRef, "iface"},
    {voTY_IfaceRefArray, "ifaceDynArr"},
    {voTY_String, "string"},
    {voTY_Buffer, "buffer"},
    {voTY_Dict, "dict"},
    {voTY_Vector, "vector"},
    {voTY_List, "list"},
};

// Both tables are made while the library is loaded, before any snapshot
// can be taken, and only read afterwards.
struct TypeTables {
  const char *ByKind[VORN_TYPE_COUNT] = {};
  std::map<std::string, vorn_Type, std::less<>> ByName;
  TypeTables() {
    for (const TypeName &entry : TypeNames) {
      ByKind[entry.Kind] = entry.Name;
      ByName.emplace(entry.Name, entry.Kind);
    }
  }
};

const TypeTables &typeTables() {
  static const TypeTables Tables;
  return Tables;
}

[[maybe_unused]] const TypeTables &LoadTimeTables = typeTables();

/// The 64-bit integer kinds, which are saved as two numbers.
bool isSplitKind(vorn_Type Kind) {
  return isIntegerType(Kind) && elementSizes[Kind] == 8;
}

/// The kinds whose value is a container with a typed node of its own
/// wherever it is not a property's element.
bool isContainerKind(vorn_Type Kind) {
  switch (kindGroup(Kind)) {
  case KindGroup::Bytes:
  case KindGroup::Dictionary:
  case KindGroup::Sequence:
  case KindGroup::Chain:
    return true;
  default:
    return false;
  }
}

vorn_Propval makeValue(vorn_Type Kind) {
  vorn_Propval Val;
  std::memset(&Val, 0, sizeof(Val));
  Val.Typ = Kind;
  return Val;
}

vorn_Propval splitValue(vorn_Type Kind, uint64_t Bits) {
  vorn_Propval Val = makeValue(Kind);
  Val.u64 = Bits;
  return Val;
}

/// The value of a number kind saved as one number.
vorn_Propval jsonNumberValue(vorn_Type Kind, const json &J) {
  if (isRealType(Kind))
    return vorn_floatingPointPropval(Kind, asReal(J));
  if (isSignedType(Kind))
    return vorn_signedPropval(Kind, asSigned(J));
  return vorn_unsignedPropval(Kind, asUnsigned(J));
}

void checkNesting(int Depth) {
  if (Depth > MaxNesting)
    throw SnapshotError("containers are nested more than " +
                        std::to_string(MaxNesting) + " levels deep");
}

const char *nameOrUnknown(vorn_Type Kind) {
  if (Kind == voTY_InternalPtr)
    return "internal pointer";
  const char *Name = typeIdToString(Kind);
  return Name ? Name : "invalid";
}

[[noreturn]] void noForm(vorn_Type Kind, const char *Where) {
  throw SnapshotError(std::string("a value of kind ") +
                      std::to_string(unsigned(Kind)) + " (" +
                      nameOrUnknown(Kind) + ") cannot be saved " + Where);
}

const char *placeName(Place P) {
  switch (P) {
  case Place::Property:
    return "in a property";
  case Place::Single:
    return "in a dictionary";
  case Place::Vector:
    return "in a vector";
  case Place::List:
    return "in a list";
  }
  return "here";
}

/// The refusal of elements of \p Kind that have no form at \p P.
SnapshotError elementRefused(vorn_Type Kind, Place P) {
  if (P == Place::Property)
    return SnapshotError(std::string("unknown type '") + nameOrUnknown(Kind) +
                         "'");
  return SnapshotError(std::string("elements of type '") +
                       nameOrUnknown(Kind) + "' cannot be restored " +
                       placeName(P));
}

/// The refusal of a dictionary member whose type is \p TypeText.
SnapshotError memberRefused(const std::string &TypeText) {
  return SnapshotError("a dictionary member of type '" + TypeText +
                       "' cannot be restored");
}

/// Kinds whose vectors have element storage.
bool vectorHolds(vorn_Type Kind) {
  return Kind != voTY_Invalid && Kind != voTY_IfaceRefArray &&
         Kind != voTY_List && Kind != voTY_InternalPtr &&
         unsigned(Kind) < VORN_TYPE_COUNT;
}
/// Kinds that a list node can carry.
bool listHolds(vorn_Type Kind) {
  return Kind != voTY_Invalid && Kind != voTY_IfaceRefArray &&
         Kind != voTY_InternalPtr && unsigned(Kind) < VORN_TYPE_COUNT;
}

} // namespace

const char *typeIdToString(vorn_Type Kind) {
  unsigned Code = unsigned(Kind);
  return Code < VORN_TYPE_COUNT ? typeTables().ByKind[Code] : nullptr;
}

vorn_Type stringToTypeId(const std::string &Name) {
  const auto &ByName = typeTables().ByName;
  auto It = ByName.find(Name);
  return It == ByName.end() ? voTY_Invalid : It->second;
}

//===----------------------------------------------------------------------===//
// Objects and references
//===----------------------------------------------------------------------===//

const std::string *registeredName(const vorn_Object *Obj) {
  if (!Obj)
    return nullptr;
  return getObjSys().getNameMap().findByValue(const_cast<vorn_Object *>(Obj));
}

namespace {

// A pointer that is not a registered object (an internal pointer, or a
// pointer to an object that is gone) is written as null, which a restore
// passes over: following it to read a name could touch freed memory.
json objectNode(const vorn_Object *Obj) {
  if (!Obj)
    return NullObjectName;
  const std::string *Name = registeredName(Obj);
  return Name ? json(*Name) : json();
}

} // namespace

json ifaceRefNode(const vorn_IfaceRef &Ref) {
  if (!Ref.Obj)
    return json();
  const std::string *Name = registeredName(Ref.Obj);
  if (!Name) {
    errs().warn() << "snapshot serialize: a reference to an object that no "
                     "longer exists is saved as unconnected\n";
    return json();
  }
  const NativeClass *Cls = NativeClass::of(Ref.Obj);
  const Interface *Iface = Cls->interfaceForImpl(Ref.Iface);
  if (!Iface) {
    errs().warn() << "snapshot serialize: a reference to '" << *Name
                  << "' names no interface of its class and is saved as "
                     "unconnected\n";
    return json();
  }
  int64_t Idx = 0;
  for (size_t I = 0; I < Iface->Impls.size(); ++I)
    if (Iface->Impls[I] == Ref.Iface) {
      Idx = int64_t(I);
      break;
    }
  json Node = json::object();
  Node["iface"] = Iface->Name;
  Node["idx"] = Idx;
  Node["obj"] = *Name;
  return Node;
}

vorn_Object *objectFromNode(const json &J) {
  if (J.is_null())
    return nullptr;
  return vorn_objectForName(asString(J).c_str());
}

vorn_IfaceRef ifaceRefFromNode(const json &J) {
  vorn_IfaceRef Ref = {nullptr, nullptr};
  const std::string &ObjName = asString(J.at("obj"));
  const std::string &IfaceName = asString(J.at("iface"));
  int64_t Idx = asSigned(J.at("idx"));
  vorn_Object *Obj = vorn_objectForName(ObjName.c_str());
  if (!Obj || !Obj->Class || !Obj->Class->Impl)
    return Ref;
  // The saved name is a plain interface name; looking it up exactly keeps
  // a bracket in a damaged file from being read as an index.
  const Interface *Iface =
      NativeClass::of(Obj)->findInterface(IfaceName.c_str());
  if (!Iface || Idx < 0 || uint64_t(Idx) >= Iface->size())
    return Ref;
  void *Impl = Iface->at(size_t(Idx));
  if (!Impl)
    return Ref;
  Ref.Obj = Obj;
  Ref.Iface = Impl;
  return Ref;
}

//===----------------------------------------------------------------------===//
// Numbers
//===----------------------------------------------------------------------===//

const std::string &asString(const json &J) {
  if (!J.is_string())
    (void)J.get<std::string>(); // raises the library's type error
  return J.get_ref<const std::string &>();
}

namespace {

uint64_t wrapReal(double D) {
  if (!std::isfinite(D))
    return 0;
  double T = std::trunc(D);
  if (T > -9.0e18 && T < 9.0e18)
    return uint64_t(int64_t(T));
  const double Two64 = 18446744073709551616.0;
  double M = std::fmod(T, Two64);
  if (M < 0)
    M += Two64;
  return M < Two64 ? uint64_t(M) : 0;
}

json realNode(double D) {
  // JSON has no numbers for these; the library would write null.
  if (std::isnan(D))
    return "nan";
  if (std::isinf(D))
    return D < 0 ? "-inf" : "inf";
  return D;
}

} // namespace

uint64_t asUnsigned(const json &J) {
  switch (J.type()) {
  case json::value_t::number_unsigned:
    return J.get<uint64_t>();
  case json::value_t::number_integer:
    return uint64_t(J.get<int64_t>());
  case json::value_t::number_float:
    return wrapReal(J.get<double>());
  case json::value_t::boolean:
    return J.get<bool>() ? 1 : 0;
  default:
    return J.get<uint64_t>(); // raises the library's type error
  }
}

int64_t asSigned(const json &J) { return int64_t(asUnsigned(J)); }

double asReal(const json &J) {
  if (J.is_string()) {
    const std::string &Text = J.get_ref<const std::string &>();
    if (Text == "nan")
      return std::nan("");
    if (Text == "inf")
      return HUGE_VAL;
    if (Text == "-inf")
      return -HUGE_VAL;
  }
  return J.get<double>();
}

uint64_t readPair(const json &Data, size_t First) {
  uint64_t High = asUnsigned(Data.at(First));
  uint64_t Low = asUnsigned(Data.at(First + 1));
  // A half with bits that the rebuilt value would drop is a damaged file,
  // not a value: each half holds 32 bits, unsigned or signed.
  auto Fits = [](uint64_t Half) {
    return Half <= 0xffffffffu || Half >= 0xffffffff80000000u;
  };
  if (!Fits(High) || !Fits(Low))
    throw SnapshotError("the 64-bit value " + Data.at(First).dump() + ", " +
                        Data.at(First + 1).dump() +
                        " has a half beyond 32 bits");
  return (High << 32) | (Low & 0xffffffffu);
}

void requireArrayOrNull(const json &J) {
  if (!J.is_null() && !J.is_array())
    (void)J.get<std::vector<json>>(); // raises the library's type error
}

void requireObjectOrNull(const json &J) {
  if (!J.is_null() && !J.is_object())
    (void)J.get<std::map<std::string, json>>();
}

namespace {

uint8_t asByte(const json &J) {
  if (J.is_number_float())
    return uint8_t(wrapReal(J.get<double>()) & 0xff);
  if (J.is_number() || J.is_boolean())
    return uint8_t(asUnsigned(J) & 0xff);
  return uint8_t(J.get<double>()); // raises "type must be number, but is ..."
}

void pushPair(json &Data, uint64_t High, uint64_t Low) {
  Data.push_back(High);
  Data.push_back(Low);
}

} // namespace

//===----------------------------------------------------------------------===//
// Writing
//===----------------------------------------------------------------------===//

vorn_Propval memoryValue(vorn_Type Kind, const void *Memory) {
  vorn_Propval Val = makeValue(Kind);
  std::memcpy(&Val.u64, Memory, elementSizes[Kind]);
  return Val;
}

json elementsNode(vorn_Type Kind, json &&Data) {
  json Node = json::object();
  Node["data"] = Data.empty() ? json() : std::move(Data);
  Node["type"] = typeIdToString(Kind);
  return Node;
}

void appendElement(json &Data, vorn_Type Kind, const vorn_Propval &Val, Place P,
                   int Depth) {
  switch (Kind) {
  case voTY_Intptr: {
    int64_t S = vorn_asInteger(Val);
    uint64_t Low = uint64_t(S) & 0xffffffffu;
    if (P == Place::List)
      return pushPair(Data, uint64_t(S) >> 32, Low);
    return pushPair(Data, uint64_t(S >> 32), Low);
  }
  case voTY_I64: {
    int64_t S = vorn_asInteger(Val);
    uint64_t Low = uint64_t(S) & 0xffffffffu;
    if (P == Place::Vector)
      return pushPair(Data, uint64_t(S >> 32), Low);
    return pushPair(Data, uint64_t(S) >> 32, Low);
  }
  case voTY_Uintptr:
  case voTY_U64: {
    uint64_t U = vorn_asUnsigned(Val);
    return pushPair(Data, U >> 32, U & 0xffffffffu);
  }
  case voTY_Float:
  case voTY_Double:
    Data.push_back(realNode(vorn_asDouble(Val)));
    return;
  case voTY_U8:
  case voTY_U16:
  case voTY_U32:
    Data.push_back(vorn_asUnsigned(Val));
    return;
  case voTY_I8:
  case voTY_I16:
  case voTY_I32:
    if (P == Place::Vector)
      Data.push_back(uint64_t(vorn_asInteger(Val)));
    else
      Data.push_back(vorn_asInteger(Val));
    return;
  case voTY_Obj:
    Data.push_back(objectNode(Val.Obj));
    return;
  case voTY_IfaceRef: {
    json Node = ifaceRefNode(Val.IfaceRef);
    if (!Node.is_null())
      Data.push_back(std::move(Node));
    return;
  }
  case voTY_String:
    Data.push_back(Val.String ? Val.String : NullStringText);
    return;
  case voTY_Buffer:
    if (P != Place::Property) {
      Data.push_back(getTypedBuffNode(Val));
      return;
    }
    {
      json Bytes = getTypedBuffNode(Val)["data"];
      Data.push_back(Bytes.empty() ? json() : std::move(Bytes));
    }
    return;
  case voTY_Dict:
    if (P != Place::Property) {
      Data.push_back(getTypedDictNode(Val, Depth + 1));
      return;
    }
    Data.push_back(std::move(getTypedDictNode(Val, Depth + 1)["data"]));
    return;
  case voTY_Vector:
    Data.push_back(getTypedVectorNode(Val, Depth + 1));
    return;
  case voTY_List:
    Data.push_back(getTypedListNode(Val, Depth + 1));
    return;
  default:
    noForm(Kind, placeName(P));
  }
}

json getTypedScalarNode(const vorn_Propval &Val, int Depth) {
  checkNesting(Depth);
  vorn_Type Kind = Val.Typ;
  json Node = json::object();
  switch (Kind) {
  case voTY_Intptr:
  case voTY_I64: {
    int64_t S = vorn_asInteger(Val);
    json Pair = json::array();
    Pair.push_back(S >> 32);
    Pair.push_back(int64_t(uint64_t(S) & 0xffffffffu));
    Node["data"] = std::move(Pair);
    break;
  }
  case voTY_Uintptr:
  case voTY_U64: {
    json Pair = json::array();
    appendElement(Pair, Kind, Val, Place::Single, Depth);
    Node["data"] = std::move(Pair);
    break;
  }
  case voTY_Float:
  case voTY_Double:
    Node["data"] = realNode(vorn_asDouble(Val));
    break;
  case voTY_U8:
  case voTY_U16:
  case voTY_U32:
    Node["data"] = vorn_asUnsigned(Val);
    break;
  case voTY_I8:
  case voTY_I16:
  case voTY_I32:
    Node["data"] = vorn_asInteger(Val);
    break;
  case voTY_Obj:
    Node["data"] = objectNode(Val.Obj);
    break;
  case voTY_IfaceRef:
    Node["data"] = ifaceRefNode(Val.IfaceRef);
    break;
  case voTY_String:
    Node["data"] = Val.String ? Val.String : NullStringText;
    break;
  case voTY_Buffer:
    return getTypedBuffNode(Val);
  case voTY_Dict:
    return getTypedDictNode(Val, Depth);
  case voTY_Vector:
    return getTypedVectorNode(Val, Depth);
  case voTY_List:
    return getTypedListNode(Val, Depth);
  default:
    noForm(Kind, "in a dictionary");
  }
  Node["type"] = typeIdToString(Kind);
  return Node;
}

json getTypedBuffNode(const vorn_Propval &Val) {
  json Bytes = json::array();
  const vorn_Buff &B = Val.Buffer;
  // A record that names no block is an empty buffer.
  if (B.data0) {
    uint32_t Len = vorn_buffLen(&B);
    const uint8_t *Data = vorn_buffReadableData(&B);
    json::array_t &Out = Bytes.get_ref<json::array_t &>();
    Out.reserve(Len);
    for (uint32_t I = 0; I < Len; ++I)
      Out.emplace_back(uint64_t(Data[I]));
  }
  json Node = json::object();
  Node["data"] = std::move(Bytes);
  Node["type"] = "buffer";
  return Node;
}

json getTypedDictNode(const vorn_Propval &Val, int Depth) {
  checkNesting(Depth);
  json Members = json::object();
  if (const vorn_Dict *D = Val.Dict)
    for (const char *Key = vorn_dictGetNextKey(D, nullptr); Key;
         Key = vorn_dictGetNextKey(D, Key))
      Members[Key] = getTypedScalarNode(vorn_dictGetValue(D, Key), Depth + 1);
  json Node = json::object();
  Node["data"] = Members.empty() ? json() : std::move(Members);
  Node["type"] = "dict";
  return Node;
}

json getTypedVectorNode(const vorn_Propval &Val, int Depth) {
  checkNesting(Depth);
  const vorn_Vector &V = Val.Vector;
  uint32_t Size = V.VecData ? vorn_vecGetSize(&V) : 0;
  const char *ElemName = typeIdToString(V.Typ);
  json Data = json::array();
  if (Size) {
    if (!ElemName || !vectorHolds(V.Typ))
      noForm(V.Typ, "as the element of a vector");
    const unsigned char *Base =
        static_cast<const unsigned char *>(vorn_vecGetData(&V));
    size_t Step = elementSizes[V.Typ];
    for (uint32_t I = 0; I < Size; ++I)
      appendElement(Data, V.Typ, memoryValue(V.Typ, Base + I * Step),
                    Place::Vector, Depth);
  }
  json Node = json::object();
  Node["data"] = Data.empty() ? json() : std::move(Data);
  // A vector that was never made has no element kind; it is written with a
  // null element type and comes back as such a record.
  Node["elemtype"] = ElemName ? json(ElemName) : json();
  Node["type"] = "vector";
  return Node;
}

json getTypedListNode(const vorn_Propval &Val, int Depth) {
  checkNesting(Depth);
  const vorn_List &L = Val.List;
  const char *ElemName = typeIdToString(L.Typ);
  json Data = json::array();
  const vorn_ListNode *N = vorn_listGetHead(&L);
  if (N && (!ElemName || !listHolds(L.Typ)))
    noForm(L.Typ, "as the element of a list");
  for (; N; N = vorn_listGetNext(N))
    appendElement(Data, L.Typ, vorn_listNodeGetVal(N), Place::List, Depth);
  json Node = json::object();
  Node["data"] = Data.empty() ? json() : std::move(Data);
  Node["elemtype"] = ElemName ? json(ElemName) : json();
  Node["type"] = "list";
  return Node;
}

//===----------------------------------------------------------------------===//
// Reading
//===----------------------------------------------------------------------===//

vorn_Buff bufferFromBytes(const json &Bytes) {
  requireArrayOrNull(Bytes);
  size_t Len = Bytes.is_null() ? 0 : Bytes.size();
  if (Len > UINT32_MAX)
    throw SnapshotError("a buffer of more than 4 GiB cannot be restored");
  // Read the bytes first, so that a bad one leaves no buffer behind.
  std::vector<uint8_t> Values(Len);
  for (size_t I = 0; I < Len; ++I)
    Values[I] = asByte(Bytes.at(I));
  vorn_Buff B = vorn_buffCreate(uint32_t(Len));
  if (Len)
    std::memcpy(vorn_buffWritableData(&B), Values.data(), Len);
  return B;
}

namespace {

/// The text of a container element; the null-text marker stands for a
/// null pointer there.
const char *copyText(const json &J, bool NullForMarker) {
  const std::string &Text = asString(J);
  if (NullForMarker && Text == NullStringText)
    return nullptr;
  char *Copy = strdup(Text.c_str());
  if (!Copy)
    throw std::bad_alloc();
  return Copy;
}


/// Reads the elements of a vector or list node one by one and hands each to
/// \p Add, which takes what the value owns.
template <class AddFn>
void readElements(const json &Data, vorn_Type Kind, Place P, int Depth,
                  AddFn &&Add) {
  requireArrayOrNull(Data);
  if (Data.is_null())
    return;
  size_t Count = Data.size();
  for (size_t I = 0; I < Count; ++I) {
    const json &El = Data.at(I);
    vorn_Propval Val = makeValue(Kind);
    if (isSplitKind(Kind)) {
      Val = splitValue(Kind, readPair(Data, I));
      ++I;
    } else if (isNumberType(Kind)) {
      Val = jsonNumberValue(Kind, El);
    } else {
      switch (Kind) {
      case voTY_Obj:
        Val.Obj = objectFromNode(El);
        break;
      case voTY_IfaceRef:
        // Unconnected references are not saved in containers; one whose
        // object or interface is gone is left out in the same way.
        if (El.is_null())
          continue;
        Val.IfaceRef = ifaceRefFromNode(El);
        if (!Val.IfaceRef.Obj)
          continue;
        break;
      case voTY_String:
        // A vector copies the text it is given; a list keeps the record.
        if (P == Place::Vector) {
          Val.String = asString(El).c_str();
          Add(Val);
          continue;
        }
        Val.String = copyText(El, true);
        break;
      case voTY_Buffer:
        Val = getPropvalBuff(El);
        break;
      case voTY_Dict:
        Val = getPropvalDict(El, Depth + 1);
        break;
      case voTY_Vector:
        Val = getPropvalVector(El, Depth + 1);
        break;
      case voTY_List:
        Val = getPropvalList(El, Depth + 1);
        break;
      default:
        throw elementRefused(Kind, P);
      }
    }
    Add(Val);
  }
}

/// The element kind of a vector or list node; voTY_Invalid for a null
/// "elemtype", a SnapshotError for a name that names no kind.
vorn_Type elementKind(const json &Node) {
  const json &ElemType = Node.at("elemtype");
  if (ElemType.is_null())
    return voTY_Invalid;
  const std::string &Name = asString(ElemType);
  vorn_Type Kind = stringToTypeId(Name);
  if (Kind == voTY_Invalid)
    throw SnapshotError("unknown element type '" + Name + "'");
  return Kind;
}

bool emptyData(const json &Data) {
  requireArrayOrNull(Data);
  return Data.is_null() || Data.empty();
}

} // namespace

void disposeReadValue(vorn_Propval &Val) {
  switch (Val.Typ) {
  case voTY_String:
    std::free(const_cast<char *>(Val.String));
    break;
  case voTY_Buffer:
    vorn_buffDispose(&Val.Buffer);
    break;
  case voTY_Dict:
    if (!Val.Dict)
      break;
    for (const char *Key = vorn_dictGetNextKey(Val.Dict, nullptr); Key;
         Key = vorn_dictGetNextKey(Val.Dict, Key)) {
      vorn_Propval Member = vorn_dictGetValue(Val.Dict, Key);
      disposeReadValue(Member);
    }
    vorn_dictDispose(Val.Dict);
    break;
  case voTY_Vector: {
    if (!Val.Vector.VecData)
      break;
    // The vector frees its buffers and dictionaries, not what they hold.
    void **Elements = static_cast<void **>(Val.Vector.VecData);
    if (Val.Vector.Typ == voTY_String)
      for (uint32_t I = 0; I < Val.Vector.Size; ++I)
        std::free(Elements[I]);
    if (Val.Vector.Typ == voTY_Dict)
      for (uint32_t I = 0; I < Val.Vector.Size; ++I) {
        vorn_Propval Member = makeValue(voTY_Dict);
        Member.Dict = static_cast<vorn_Dict *>(Elements[I]);
        disposeReadValue(Member);
        Elements[I] = nullptr;
      }
    vorn_vecDispose(&Val.Vector);
    break;
  }
  case voTY_List:
    for (vorn_ListNode *N = vorn_listGetHead(&Val.List); N;
         N = vorn_listGetNext(N)) {
      vorn_Propval Member = vorn_listNodeGetVal(N);
      if (Member.Typ == voTY_String || Member.Typ == voTY_Dict)
        disposeReadValue(Member);
    }
    vorn_listDispose(&Val.List);
    break;
  default:
    break;
  }
}

vorn_Dict *dictFromMembers(const json &Members, int Depth) {
  checkNesting(Depth);
  requireObjectOrNull(Members);
  vorn_Dict *D = vorn_dictCreate();
  if (Members.is_null())
    return D;
  try {
    for (auto It = Members.begin(); It != Members.end(); ++It) {
      vorn_Propval Val = getPropval(It.value(), Depth + 1);
      vorn_dictInsertValue(D, It.key().c_str(), Val);
    }
  } catch (...) {
    vorn_Propval Made = makeValue(voTY_Dict);
    Made.Dict = D;
    disposeReadValue(Made);
    throw;
  }
  return D;
}

vorn_Propval getPropval(const json &Node, int Depth) {
  checkNesting(Depth);
  const std::string &TypeText = asString(Node.at("type"));
  const json &Data = Node.at("data");
  vorn_Type Kind = stringToTypeId(TypeText);
  vorn_Propval Val = makeValue(Kind);
  if (isSplitKind(Kind))
    return splitValue(Kind, readPair(Data, 0));
  if (isNumberType(Kind))
    return jsonNumberValue(Kind, Data);
  switch (Kind) {
  case voTY_Obj:
    Val.Obj = objectFromNode(Data);
    return Val;
  case voTY_IfaceRef:
    // An unconnected reference is saved with null data.
    if (!Data.is_null())
      Val.IfaceRef = ifaceRefFromNode(Data);
    return Val;
  case voTY_String:
    Val.String = copyText(Data, true);
    return Val;
  case voTY_Buffer:
    return getPropvalBuff(Node);
  case voTY_Dict:
    return getPropvalDict(Node, Depth);
  case voTY_Vector:
    return getPropvalVector(Node, Depth);
  case voTY_List:
    return getPropvalList(Node, Depth);
  default:
    throw memberRefused(TypeText);
  }
}

vorn_Propval getPropvalBuff(const json &Node) {
  vorn_Propval Val = makeValue(voTY_Buffer);
  Val.Buffer = bufferFromBytes(Node.at("data"));
  return Val;
}

vorn_Propval getPropvalDict(const json &Node, int Depth) {
  const std::string &TypeText = asString(Node.at("type"));
  if (TypeText != "dict")
    throw SnapshotError("a dictionary node has the type '" + TypeText + "'");
  vorn_Propval Val = makeValue(voTY_Dict);
  Val.Dict = dictFromMembers(Node.at("data"), Depth);
  return Val;
}

vorn_Propval getPropvalVector(const json &Node, int Depth) {
  checkNesting(Depth);
  vorn_Type Kind = elementKind(Node);
  const json &Data = Node.at("data");
  vorn_Propval Val = makeValue(voTY_Vector);
  if (!vectorHolds(Kind)) {
    if (!emptyData(Data))
      throw SnapshotError(std::string("a vector of '") + nameOrUnknown(Kind) +
                          "' elements cannot be restored");
    // Such a vector never had storage: the record comes back as it was.
    Val.Vector.Typ = Kind;
    return Val;
  }
  Val.Vector = vorn_vecCreate(Kind);
  try {
    readElements(Data, Kind, Place::Vector, Depth,
                 [&](vorn_Propval &El) { vorn_vecPush(&Val.Vector, El); });
  } catch (...) {
    disposeReadValue(Val);
    throw;
  }
  return Val;
}

vorn_Propval getPropvalList(const json &Node, int Depth) {
  checkNesting(Depth);
  vorn_Type Kind = elementKind(Node);
  const json &Data = Node.at("data");
  vorn_Propval Val = makeValue(voTY_List);
  if (!listHolds(Kind) && !emptyData(Data))
    throw SnapshotError(std::string("a list of '") + nameOrUnknown(Kind) +
                        "' elements cannot be restored");
  Val.List = vorn_listCreate(Kind);
  try {
    readElements(Data, Kind, Place::List, Depth, [&](vorn_Propval &El) {
      try {
        vorn_listAppend(&Val.List, El);
      } catch (...) {
        disposeReadValue(El);
        throw;
      }
    });
  } catch (...) {
    disposeReadValue(Val);
    throw;
  }
  return Val;
}

//===----------------------------------------------------------------------===//
// Checking
//===----------------------------------------------------------------------===//

namespace {

/// Checks one number as the readers take it: a real, or an integer's bits.
void checkNumber(const json &J, vorn_Type Kind) {
  if (isRealType(Kind))
    (void)asReal(J);
  else
    (void)asUnsigned(J);
}

/// Checks the array \p Data of a number kind; false, having checked
/// nothing, when \p Kind is no number.
bool checkNumbers(const json &Data, vorn_Type Kind) {
  if (!isNumberType(Kind))
    return false;
  size_t Count = Data.size();
  for (size_t I = 0; I < Count; ++I)
    checkNumber(Data.at(I), Kind);
  // A split pair without its second number fails as reading it would.
  if (isSplitKind(Kind))
    for (size_t I = 0; I < Count; I += 2)
      (void)readPair(Data, I);
  return true;
}

void checkIfaceRefForm(const json &J) {
  (void)asString(J.at("obj"));
  (void)asString(J.at("iface"));
  (void)asUnsigned(J.at("idx"));
}

void checkBytes(const json &Bytes) {
  requireArrayOrNull(Bytes);
  if (Bytes.is_null())
    return;
  for (size_t I = 0, E = Bytes.size(); I < E; ++I)
    (void)asByte(Bytes.at(I));
}

void checkScalarNode(const json &Node, int Depth);
void checkVectorNode(const json &Node, int Depth, bool IsList);

void checkDictMembers(const json &Members, int Depth) {
  checkNesting(Depth);
  requireObjectOrNull(Members);
  if (Members.is_null())
    return;
  for (auto It = Members.begin(); It != Members.end(); ++It)
    checkScalarNode(It.value(), Depth + 1);
}

void checkDictNode(const json &Node, int Depth) {
  const std::string &TypeText = asString(Node.at("type"));
  if (TypeText != "dict")
    throw SnapshotError("a dictionary node has the type '" + TypeText + "'");
  checkDictMembers(Node.at("data"), Depth);
}

/// Checks one element of a kind that is no number, in the form it has at
/// \p P: a property holds buffers and dictionaries as their bare bytes and
/// members, every other place as typed nodes. \p Depth is the element's
/// own nesting depth. False when elements of \p Kind have no form there.
bool checkElement(const json &El, vorn_Type Kind, Place P, int Depth) {
  switch (kindGroup(Kind)) {
  case KindGroup::Object:
    if (!El.is_null())
      (void)asString(El);
    return true;
  case KindGroup::References:
    if (P != Place::Property)
      return false;
    [[fallthrough]];
  case KindGroup::Reference:
    if (!El.is_null())
      checkIfaceRefForm(El);
    return true;
  case KindGroup::Text:
    (void)asString(El);
    return true;
  case KindGroup::Bytes:
    checkBytes(P == Place::Property ? El : El.at("data"));
    return true;
  case KindGroup::Dictionary:
    if (P == Place::Property)
      checkDictMembers(El, Depth);
    else
      checkDictNode(El, Depth);
    return true;
  case KindGroup::Sequence:
    checkVectorNode(El, Depth, false);
    return true;
  case KindGroup::Chain:
    checkVectorNode(El, Depth, true);
    return true;
  default:
    return false;
  }
}

/// Checks the elements of \p Kind in the array \p Data at \p P, each at
/// nesting depth \p Depth.
void checkElements(const json &Data, vorn_Type Kind, Place P, int Depth) {
  if (checkNumbers(Data, Kind))
    return;
  for (size_t I = 0, E = Data.size(); I < E; ++I)
    if (!checkElement(Data.at(I), Kind, P, Depth))
      throw elementRefused(Kind, P);
}

void checkScalarNode(const json &Node, int Depth) {
  checkNesting(Depth);
  const std::string &TypeText = asString(Node.at("type"));
  const json &Data = Node.at("data");
  vorn_Type Kind = stringToTypeId(TypeText);
  if (isSplitKind(Kind)) {
    (void)readPair(Data, 0);
    return;
  }
  if (isNumberType(Kind)) {
    checkNumber(Data, Kind);
    return;
  }
  // A container member is its own typed node; any other member is the
  // node's data.
  if (!checkElement(isContainerKind(Kind) ? Node : Data, Kind, Place::Single,
                    Depth))
    throw memberRefused(TypeText);
}

void checkVectorNode(const json &Node, int Depth, bool IsList) {
  checkNesting(Depth);
  vorn_Type Kind = elementKind(Node);
  const json &Data = Node.at("data");
  if (emptyData(Data))
    return;
  if (IsList ? !listHolds(Kind) : !vectorHolds(Kind))
    throw SnapshotError(std::string("a ") + (IsList ? "list" : "vector") +
                        " of '" + nameOrUnknown(Kind) +
                        "' elements cannot be restored");
  checkElements(Data, Kind, IsList ? Place::List : Place::Vector, Depth + 1);
}

} // namespace

vorn_Type checkPropertyNode(const json &Node) {
  const std::string &TypeText = asString(Node.at("type"));
  const json &Data = Node.at("data");
  vorn_Type Kind = stringToTypeId(TypeText);
  if (Kind == voTY_Invalid)
    throw SnapshotError("unknown type '" + TypeText + "'");
  requireArrayOrNull(Data);
  if (!Data.is_null())
    checkElements(Data, Kind, Place::Property, 1);
  return Kind;
}

//===----------------------------------------------------------------------===//
// The operation in progress
//===----------------------------------------------------------------------===//

namespace {
thread_local Operation *InnermostOperation = nullptr;
} // namespace

Operation::Operation() : Outer(InnermostOperation) {
  InnermostOperation = this;
}
Operation::~Operation() { InnermostOperation = Outer; }
Operation *Operation::current() { return InnermostOperation; }

void Operation::checkModelCall() {
  if (Failed)
    throw SnapshotError(Error);
}

namespace {

/// The parser's message without the text of the token it stopped in, which
/// for a truncated file is the rest of the file, and with the byte offset.
std::string parseFailureText(const json::parse_error &E) {
  std::string Text = E.what();
  const std::string Read = "; last read: '";
  size_t From = Text.find(Read);
  if (From != std::string::npos) {
    size_t To = Text.rfind("'; expected ");
    To = To == std::string::npos || To < From + Read.size() - 1
             ? Text.size()
             : To + 1;
    Text.erase(From, To - From);
  }
  size_t Colon = Text.find(": ");
  if (Colon != std::string::npos && Text.find(" at byte ") > Colon)
    Text.insert(Colon, " (byte " + std::to_string(E.byte) + ")");
  for (char &C : Text)
    if (static_cast<unsigned char>(C) < 0x20)
      C = ' ';
  return Text;
}

} // namespace

std::string describe(const std::exception &E) {
  if (const auto *P = dynamic_cast<const json::parse_error *>(&E))
    return parseFailureText(*P) + " id = " + std::to_string(P->id);
  if (const auto *J = dynamic_cast<const json::exception *>(&E))
    return std::string(J->what()) + " id = " + std::to_string(J->id);
  return E.what();
}

void reportFailure(const std::string &Message) {
  if (Operation *Op = Operation::current()) {
    if (!Op->Failed) {
      Op->Failed = true;
      Op->Error = Message;
    }
    return;
  }
  errs().error() << Message << "\n";
}

} // namespace snapshot
} // namespace vorn
