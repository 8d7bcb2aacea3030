//===- SnapshotInternal.h - Typed JSON nodes of snapshots ------*- C++ -*-===//
//
// What the whole-system snapshot operations (ObjsysCheckpointing.cpp) and
// the model data functions (SnapshotModelData.cpp) share: the type names,
// the conversion of values to and from typed nodes, the structural check
// that a restore runs over the whole document before it touches an object,
// and the record of the operation in progress, through which the plain
// functions that models call report a failure without throwing across
// their C boundary.
//
// The JSON library stays behind this private header so that no public
// header, and no plug-in, depends on it.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_LIB_SUPPORT_SNAPSHOTINTERNAL_H
#define VORN_LIB_SUPPORT_SNAPSHOTINTERNAL_H

#include "vorn/Object.h"
#include "vorn/Propval.h"
#include "vorn/Snapshot.h"
#include "vorn/Support/NewObjectSystem.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>

namespace vorn {
namespace snapshot {

using json = nlohmann::json;

/// A value or document that cannot be saved or restored for a reason that
/// the JSON library does not check itself.
class SnapshotError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// The object name that stands for no object.
extern const char *const NullObjectName;
/// The text that stands for a null text pointer.
extern const char *const NullStringText;

/// Containers inside containers deeper than this are refused, so that a
/// dictionary that holds itself or a hostile file cannot exhaust the stack.
constexpr int MaxNesting = 64;

/// The snapshot name of a kind; null for the kinds that have none.
const char *typeIdToString(vorn_Type Kind);
/// The kind of a snapshot name; voTY_Invalid for any other text.
vorn_Type stringToTypeId(const std::string &Name);

/// Where an element stands; the number forms differ between them.
enum class Place {
  Property, ///< a property node or a node of model data
  Single,   ///< the value of a dictionary member
  Vector,   ///< an element of a vector node
  List      ///< an element of a list node
};

//===--------------------------------------------------------------------===//
// Writing
//===--------------------------------------------------------------------===//

/// The value stored at \p Memory for one element of \p Kind (the layout of
/// model records and vector storage).
vorn_Propval memoryValue(vorn_Type Kind, const void *Memory);

/// Appends the element form of \p Val (of \p Kind) at \p PlaceOf to the
/// array \p Data. Interface references of property nodes are not handled
/// here: their callers keep the positions (see ifaceRefNode).
void appendElement(json &Data, vorn_Type Kind, const vorn_Propval &Val,
                   Place PlaceOf, int Depth);

/// {"obj", "iface", "idx"} for a connected reference; null for one that is
/// unconnected or names a record its object's class did not publish.
json ifaceRefNode(const vorn_IfaceRef &Ref);

/// The node of a single value; containers give their container node.
json getTypedScalarNode(const vorn_Propval &Val, int Depth = 0);
json getTypedBuffNode(const vorn_Propval &Val);
json getTypedDictNode(const vorn_Propval &Val, int Depth = 0);
json getTypedVectorNode(const vorn_Propval &Val, int Depth = 0);
json getTypedListNode(const vorn_Propval &Val, int Depth = 0);

/// {"data": the elements or null when there are none, "type": the name}.
json elementsNode(vorn_Type Kind, json &&Data);

//===--------------------------------------------------------------------===//
// Reading (the library's errors pass out; values made are the caller's)
//===--------------------------------------------------------------------===//

/// The text of a string value; the library's type error otherwise.
const std::string &asString(const json &J);
/// Numbers read as the kind's bits: integers, reals (truncated toward zero
/// and wrapped to 64 bits) and booleans.
uint64_t asUnsigned(const json &J);
int64_t asSigned(const json &J);
/// A real; the texts "nan", "inf" and "-inf" stand for the values JSON has
/// no numbers for.
double asReal(const json &J);
/// Numbers \p First and \p First + 1 of \p Data rebuilt as one 64-bit value;
/// a half with bits beyond its 32 throws a SnapshotError.
uint64_t readPair(const json &Data, size_t First);
/// Throws the library's type error unless \p J is null or an array.
void requireArrayOrNull(const json &J);
/// Throws the library's type error unless \p J is null or an object.
void requireObjectOrNull(const json &J);

vorn_Object *objectFromNode(const json &J);
/// Both members null when the object, interface or element is gone.
vorn_IfaceRef ifaceRefFromNode(const json &J);
/// A new buffer with one byte per number of \p Bytes (null: no bytes).
vorn_Buff bufferFromBytes(const json &Bytes);
/// Frees a value read from a file with everything it holds: texts, buffers,
/// and the members of dictionaries, vectors and lists.
void disposeReadValue(vorn_Propval &Val);
/// A new dictionary with the single-value nodes of \p Members (null: none).
vorn_Dict *dictFromMembers(const json &Members, int Depth);

vorn_Propval getPropval(const json &Node, int Depth = 0);
vorn_Propval getPropvalBuff(const json &Node);
vorn_Propval getPropvalDict(const json &Node, int Depth = 0);
vorn_Propval getPropvalVector(const json &Node, int Depth = 0);
vorn_Propval getPropvalList(const json &Node, int Depth = 0);

//===--------------------------------------------------------------------===//
// Checking a document before it is applied
//===--------------------------------------------------------------------===//

/// Checks a property node the way restoring it will read it; returns its
/// kind. Throws the library's error or a SnapshotError.
vorn_Type checkPropertyNode(const json &Node);

/// The objects there will be once a restore of the document's "objects"
/// is through, as far as the first pass can know them.
class RestoreTargets {
public:
  RestoreTargets(const json &Objects, bool InPlace);

  /// The class of the object \p Name after the restore: the live object's
  /// when it stays (every one in place, the class objects in a full
  /// restore), else that of the class its entry names; null when there will
  /// be no such object. \p ClassName, when given, gets the class's name.
  const NativeClass *classOf(const std::string &Name,
                             const char **ClassName = nullptr) const;
  /// Whether the object \p Name will be a time source.
  bool isTimeSource(const std::string &Name) const;

  const json &Objects;
  const bool InPlace;
};

/// Checks that the objects, interfaces and interface elements that the
/// property or model data node \p Node (already checked) names will
/// exist. Throws a SnapshotError.
void checkReferences(const json &Node, const RestoreTargets &Targets);

/// Checks that the components' member lists ("objects", "components",
/// "clocks") name each object once and only objects that the component
/// will own, and that every "Component" names a component: a restore never
/// lists another's object as a member, nor makes a plain object an owner.
/// Throws a SnapshotError.
void checkComponentMembers(const RestoreTargets &Targets);

/// Checks the pending events that the entry \p Name saved: the five arrays
/// agree, the entry is a time source, every owner will exist and has
/// published the event where that can be told, and no event is due before
/// the saved time. Throws a SnapshotError.
void checkEventQueue(const std::string &Name, const json &Entry,
                     const RestoreTargets &Targets);

//===--------------------------------------------------------------------===//
// The operation in progress
//===--------------------------------------------------------------------===//

/// The trace switch; once on it stays on for the process.
extern bool DebugLogging;

/// "<message> id = <n>" for the library's errors, else the message.
std::string describe(const std::exception &E);

/// Lives for one save or restore. The plain functions that models call
/// record their first failure here; the operation checks after each model
/// call.
class Operation {
public:
  Operation();
  ~Operation();
  Operation(const Operation &) = delete;
  Operation &operator=(const Operation &) = delete;

  /// The innermost running operation, or null.
  static Operation *current();

  /// Throws a SnapshotError with the first recorded failure, if any.
  void checkModelCall();

  bool Failed = false;
  std::string Error;

private:
  Operation *Outer;
};

/// A failure inside a plain function: recorded on the running operation, or
/// printed as an error line when none runs.
void reportFailure(const std::string &Message);

/// Whether restores leave the property of the object's class as it is
/// (vorn_snapshotKeepLive).
bool isKeptLive(const vorn_Object *Obj, const std::string &PropName);

/// The check a class set with vorn_setSnapshotCheck, or null.
vorn_SnapshotCheckFunc checkOfClass(const std::string &ClassName);

/// \p Name relative to the directory of the snapshot \p Path; throws a
/// SnapshotError for a name that is absolute or climbs out of it.
std::string sideFilePath(const std::string &Path, const std::string &Name);

/// The registered name of an object; null for a pointer the object system
/// does not know.
const std::string *registeredName(const vorn_Object *Obj);

} // namespace snapshot
} // namespace vorn

#endif
