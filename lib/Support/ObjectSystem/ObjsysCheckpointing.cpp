//===- ObjsysCheckpointing.cpp - Saving and restoring the object system ---===//
//
// The whole-system snapshot operations and the saving and restoring of one
// property. A save builds the complete document in memory, turns it into
// text and only then writes it, into a temporary file beside the target
// that is renamed over it once complete: a failed save leaves the old file
// as it was, its side files too (the models write theirs into a private
// directory beside it, moved into place once the document is whole), and
// a target that is not a regular file is refused.
//
// A restore reads and parses the whole file, loads the plug-ins it names
// (by load name only), and checks every entry before it disposes or writes
// anything: the class exists (in place: the object), every property node
// has the property's type and length, and the check each model class sets
// accepts its data (side files, tables of its own, values its writers
// would refuse). So a mistyped path, a damaged or an edited file leaves the
// running system as it was. Then come the objects (components before their
// members, so that a component can create them itself), the properties,
// and last the models' own data, when every object exists and holds its
// saved connections. What no check can foresee (a model that refuses its
// own data half way, an object that cannot be made) still changes nothing:
// the system is saved aside before it is changed and put back on any
// failure, in place or, in a full restore, as objects made anew.
//
// The "Class" and "Name" properties are not written back: they are the
// object's header, which the object system owns. A restore compares them
// with the object instead.
//
//===----------------------------------------------------------------------===//

#include "SnapshotInternal.h"

#include "vorn/Snapshot.h"

#include "vorn/Buffer.h"
#include "vorn/Vector.h"
#include "vorn/List.h"
#include "vorn/Dict.h"
#include "vorn/Configuration.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/Support/FileSystem.h"
#include "vorn/Support/NewObjectSystem.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Support/PluginManager.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace vorn;
using namespace vorn::snapshot;

namespace {

const char *const DebugVariable = "VORN_DEBUG_SNAPSHOTS";

const char *printableName(const vorn_Object *Obj) {
  return Obj && Obj->Name ? Obj->Name : "<nullptr>";
}

/// The text of a failure: the library's errors exactly as it words them,
/// others after a note of where they arose.
std::string failureText(const std::exception &E, const std::string &Where) {
  if (dynamic_cast<const json::exception *>(&E))
    return describe(E);
  return Where + E.what();
}

//===----------------------------------------------------------------------===//
// One property
//===----------------------------------------------------------------------===//

/// Whether a value read from a property can be written in its kind's form.
bool fitsType(vorn_Type Kind, const vorn_Propval &Val) {
  if (Kind >= voTY_Intptr && Kind <= voTY_I64)
    return vorn_isNumber(Val) != 0;
  if (Kind == voTY_IfaceRefArray)
    return Val.Typ == voTY_IfaceRef;
  return Val.Typ == Kind;
}

void saveProperty(json &Props, vorn_Object *Obj, const char *Name) {
  if (!Obj || !Name)
    return;
  if (DebugLogging) {
    errs() << "serializing property " << printableName(Obj) << "." << Name
           << "\n";
    if (Obj->Class && Obj->Class->Super.Name)
      errs() << "\tclass name: " << Obj->Class->Super.Name << "\n";
  }
  if (!Obj->Class || !Obj->Class->Impl)
    return;
  const Property *Prop = NativeClass::of(Obj)->findProperty(Name);
  if (!Prop)
    return;
  vorn_Type Kind = Prop->getKind();
  if (Kind < voTY_Intptr || Kind > voTY_List || Kind == voTY_InternalPtr)
    return;
  // A fixed array of growable reference arrays has no form in the file.
  if (Kind == voTY_IfaceRefArray && Prop->isArray())
    return;
  int Count = Kind == voTY_IfaceRefArray ? vorn_getPropDynLength(Obj, Name)
                                         : vorn_getPropLength(Obj, Name);
  json Data = json::array();
  bool Connected = false;
  for (int I = 0; I < Count; ++I) {
    vorn_Propval Val = vorn_getValue(Obj, Name, I);
    if (!fitsType(Kind, Val)) {
      // A pseudo-property without a getter cannot be read, nor restored;
      // a getter that answers in another kind is the model's fault.
      if (Val.Typ != voTY_Invalid)
        errs().warn() << "snapshot serialize: " << printableName(Obj) << "."
                      << Name
                      << " gives a value of another kind and is not saved\n";
      return;
    }
    if (Kind == voTY_IfaceRef) {
      // Unconnected elements of a fixed array stay in their place as null,
      // so that the others come back at their own positions.
      json Node = ifaceRefNode(Val.IfaceRef);
      Connected |= !Node.is_null();
      Data.push_back(std::move(Node));
      continue;
    }
    if (Kind == voTY_IfaceRefArray) {
      json Node = ifaceRefNode(Val.IfaceRef);
      if (!Node.is_null())
        Data.push_back(std::move(Node));
      continue;
    }
    appendElement(Data, Kind, Val, Place::Property, 0);
  }
  if (Kind == voTY_IfaceRef && !Connected)
    Data = json::array();
  Props[Name] = elementsNode(Kind, std::move(Data));
}

/// "Class" and "Name" are compared with the object, never written.
void checkHeaderProperty(vorn_Object *Obj, const std::string &Name,
                         const json &Data) {
  if (Data.is_null() || Data.empty())
    return;
  const json &First = Data.at(0);
  if (First.is_null())
    return;
  const std::string &Saved = asString(First);
  if (Name == "Name") {
    if (Saved != NullStringText && Saved != printableName(Obj))
      throw SnapshotError("the snapshot names the object '" + Saved + "'");
    return;
  }
  const char *Actual =
      Obj->Class && Obj->Class->Super.Name ? Obj->Class->Super.Name : "<null>";
  if (Saved != Actual)
    throw SnapshotError(std::string("the object is of class '") + Actual +
                        "', the snapshot has '" + Saved + "'");
}

void restoreDynArray(vorn_Object *Obj, const char *Name, const Property &Prop,
                     const json &Data) {
  if (Prop.IsPseudo || Prop.isArray())
    return;
  vorn_PropRef Ref = vorn_getPropref(Obj, Name);
  if (!Ref.Ptr)
    return;
  // Everything is read before the array is touched.
  std::vector<vorn_IfaceRef> Refs;
  if (!Data.is_null())
    for (size_t I = 0, E = Data.size(); I < E; ++I) {
      const json &El = Data.at(I);
      if (El.is_null())
        continue;
      vorn_IfaceRef R = ifaceRefFromNode(El);
      if (R.Obj)
        Refs.push_back(R);
    }
  auto *Arr = static_cast<vorn_IfaceRefArray *>(Ref.Ptr);
  if (Arr->Ifaces)
    for (uint32_t I = 0; I < Arr->Size; ++I)
      Arr->Ifaces[I] = vorn_IfaceRef{nullptr, nullptr};
  Arr->Size = 0;
  for (const vorn_IfaceRef &R : Refs)
    vorn_ifaceRefArrayPush(Arr, R.Obj, R.Iface);
}

/// Sets a dictionary, vector or list read from the file. Stored without
/// model code, the new container takes the old one's place in the record,
/// which owned it: the old one is released once replaced.
void replaceContainer(vorn_Object *Obj, const char *Name, const Property &Prop,
                      const vorn_Propval &Val, int Element) {
  bool Raw = !Prop.IsPseudo && !Prop.setterFn();
  vorn_Propval Old = Raw ? Prop.getRaw(Obj, Element) : vorn_Propval{};
  vorn_setValue(Obj, Name, Val, Element);
  if (!Raw)
    return;
  bool Replaced = (Val.Typ == voTY_Dict && Old.Dict != Val.Dict) ||
                  (Val.Typ == voTY_Vector &&
                   Old.Vector.VecData != Val.Vector.VecData) ||
                  (Val.Typ == voTY_List && Old.List.Head != Val.List.Head);
  if (Replaced)
    snapshot::disposeReadValue(Old);
}

vorn_Propval emptyValueOf(vorn_Type Kind) {
  vorn_Propval Val;
  std::memset(&Val, 0, sizeof(Val));
  Val.Typ = Kind;
  return Val;
}

void restoreProperty(const json &Props, vorn_Object *Obj, const char *Name) {
  if (DebugLogging) {
    if (Obj)
      errs() << "snapshot deserialize: " << printableName(Obj) << "." << Name
             << "\n";
    else
      errs() << "snapshot deserialize: <nullptr>." << Name << "\n";
  }
  const json &Node = Props.at(Name);
  vorn_Type Kind = checkPropertyNode(Node);
  const json &Data = Node.at("data");
  if (!Obj || !Obj->Class || !Obj->Class->Impl)
    return;
  // A property the class no longer has is passed over.
  const Property *Prop = NativeClass::of(Obj)->findProperty(Name);
  if (!Prop)
    return;
  if (Prop->getKind() != Kind)
    throw SnapshotError(std::string("the property is of type '") +
                        (typeIdToString(Prop->getKind())
                             ? typeIdToString(Prop->getKind())
                             : "invalid") +
                        "', the snapshot has '" + typeIdToString(Kind) + "'");
  std::string PropName = Name;
  if (PropName == "Class" || PropName == "Name")
    return checkHeaderProperty(Obj, PropName, Data);
  if (isKeptLive(Obj, PropName))
    return;
  if (Kind == voTY_IfaceRefArray)
    return restoreDynArray(Obj, Name, *Prop, Data);
  if (Data.is_null())
    return;

  // Elements beyond the property's length are passed over: a set would
  // otherwise land on the last element, or in a model function unchecked.
  int Length = vorn_getPropLength(Obj, Name);
  int Element = 0;
  for (size_t I = 0, E = Data.size(); I < E && Element < Length;
       ++I, ++Element) {
    const json &El = Data.at(I);
    switch (Kind) {
    case voTY_Intptr:
    case voTY_I64:
      vorn_setValue(Obj, Name,
                    vorn_signedPropval(Kind, int64_t(readPair(Data, I))),
                    Element);
      ++I;
      break;
    case voTY_Uintptr:
    case voTY_U64:
      vorn_setValue(Obj, Name, vorn_unsignedPropval(Kind, readPair(Data, I)),
                    Element);
      ++I;
      break;
    case voTY_Float:
    case voTY_Double:
      vorn_setValueDouble(Obj, Name, asReal(El), Element);
      break;
    case voTY_U8:
    case voTY_U16:
    case voTY_U32:
      vorn_setValue(Obj, Name, vorn_unsignedPropval(Kind, asUnsigned(El)),
                    Element);
      break;
    case voTY_I8:
    case voTY_I16:
    case voTY_I32:
      vorn_setValue(Obj, Name, vorn_signedPropval(Kind, asSigned(El)), Element);
      break;
    case voTY_Obj: {
      // Null stands for a pointer that was not an object: keep what is set.
      if (El.is_null())
        break;
      vorn_Propval Val = emptyValueOf(voTY_Obj);
      Val.Obj = objectFromNode(El);
      vorn_setValue(Obj, Name, Val, Element);
      break;
    }
    case voTY_IfaceRef: {
      if (El.is_null())
        break;
      vorn_Propval Val = emptyValueOf(voTY_IfaceRef);
      Val.IfaceRef = ifaceRefFromNode(El);
      vorn_setValue(Obj, Name, Val, Element);
      break;
    }
    case voTY_String: {
      const std::string &Text = asString(El);
      if (Text == NullStringText)
        break;
      vorn_Propval Val = emptyValueOf(voTY_String);
      Val.String = Text.c_str(); // the property keeps a copy of its own
      vorn_setValue(Obj, Name, Val, Element);
      break;
    }
    case voTY_Buffer: {
      vorn_Propval Val = emptyValueOf(voTY_Buffer);
      Val.Buffer = bufferFromBytes(El);
      // The property takes a reference of its own.
      vorn_setValue(Obj, Name, Val, Element);
      vorn_buffDispose(&Val.Buffer);
      break;
    }
    case voTY_Dict: {
      vorn_Propval Val = emptyValueOf(voTY_Dict);
      Val.Dict = dictFromMembers(El, 1);
      replaceContainer(Obj, Name, *Prop, Val, Element);
      break;
    }
    case voTY_Vector:
      replaceContainer(Obj, Name, *Prop, getPropvalVector(El, 1), Element);
      break;
    case voTY_List:
      replaceContainer(Obj, Name, *Prop, getPropvalList(El, 1), Element);
      break;
    default:
      throw SnapshotError("unknown type '" + asString(Node.at("type")) + "'");
    }
  }
}

/// Runs \p Body, adding the object and property to a SnapshotError.
template <class F>
void withContext(const char *Verb, const std::string &ObjName,
                 const std::string &PropName, F &&Body) {
  try {
    Body();
  } catch (const SnapshotError &E) {
    throw SnapshotError(std::string("snapshot ") + Verb + ": " + ObjName + "." +
                        PropName + ": " + E.what());
  }
}

/// Throws the failure that a call into the model of \p Name recorded, with
/// the object named unless the text names its operation already.
void checkModelCallOf(Operation &Op, const char *Verb,
                      const std::string &Name) {
  try {
    Op.checkModelCall();
  } catch (const SnapshotError &E) {
    std::string Text = E.what();
    if (Text.compare(0, 9, "snapshot ") == 0)
      throw;
    throw SnapshotError(std::string("snapshot ") + Verb + ": " + Name + ": " +
                        Text);
  }
}

//===----------------------------------------------------------------------===//
// Plug-ins
//===----------------------------------------------------------------------===//

/// The loader records the file it opened. A relative name ("./libVORNx.so")
/// was relative to the working directory of its load, which a restore need
/// not share, so it is saved as the absolute path of the library the
/// dynamic loader holds; names without a slash are load names and stay.
std::string pluginEntry(const std::string &Loaded) {
  if (Loaded.find('/') == std::string::npos)
    return Loaded;
  std::filesystem::path File(Loaded);
  if (File.is_relative()) {
    // The loader knows the library under this very name, whatever the
    // working directory is now, and kept its directory as it was then.
    if (void *Handle = ::dlopen(Loaded.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
      char Origin[PATH_MAX + 1] = {};
      if (::dlinfo(Handle, RTLD_DI_ORIGIN, Origin) == 0 && Origin[0] == '/')
        File = std::filesystem::path(Origin) / File.filename();
      ::dlclose(Handle);
    }
    std::error_code Error;
    File = std::filesystem::absolute(File, Error);
    if (Error)
      return Loaded;
  }
  return File.lexically_normal().string();
}

bool isPluginLoaded(const std::string &Entry) {
  const std::set<std::string> &Loaded = objsys::getLoadedPlugins();
  if (Loaded.count(Entry))
    return true;
  for (const std::string &Name : Loaded)
    if (objsys::getPluginLoadName(Name) == Entry)
      return true;
  std::string Wanted = pluginEntry(Entry);
  for (const std::string &Name : Loaded)
    if (pluginEntry(Name) == Wanted)
      return true;
  return false;
}

/// Loads the plug-ins a snapshot names, by load name through the search
/// path as "plugin-load" does. A path is taken only when that very library
/// is loaded already: a snapshot never makes the simulator open a library
/// of its choosing. Loading changes no object, so this runs before the
/// checks that need the plug-ins' classes.
void loadPlugins(const json &Plugins) {
  for (size_t I = 0, E = Plugins.size(); I < E; ++I) {
    std::string Entry = asString(Plugins.at(I));
    if (isPluginLoaded(Entry))
      continue;
    if (Entry.find('/') != std::string::npos)
      throw SnapshotError("snapshot deserialize: the plug-in '" + Entry +
                          "' is named by a path and is not loaded: load it "
                          "with plugin-load before restoring");
    // 1 means the same library was loaded under another name. A plug-in
    // that does not load fails the restore only through a class it lacks.
    int Result = vorn_loadPlugin(Entry.c_str());
    if (Result != 0 && Result != 1)
      vorn_logError(nullptr, "could not load plugin '%s'", Entry.c_str());
  }
}

//===----------------------------------------------------------------------===//
// Saving
//===----------------------------------------------------------------------===//

json buildDocument(const char *Path, Operation &Op) {
  // A plug-in found through the search path is saved by its load name, so
  // that a restore finds it the same way.
  std::set<std::string> PluginNames;
  for (const std::string &Loaded : objsys::getLoadedPlugins()) {
    std::string LoadName = objsys::getPluginLoadName(Loaded);
    PluginNames.insert(LoadName.empty() ? pluginEntry(Loaded) : LoadName);
  }
  json Plugins = json::array();
  for (const std::string &Name : PluginNames)
    Plugins.push_back(Name);

  // A copy, so that the walk does not depend on the models leaving the
  // registry alone while they save.
  std::vector<std::pair<std::string, vorn_Object *>> All(
      getObjSys().getNameMap().begin(), getObjSys().getNameMap().end());

  json Objects = json::object();
  for (const auto &Named : All) {
    const std::string &Name = Named.first;
    vorn_Object *Obj = Named.second;
    json Entry = json::object();
    Entry["className"] =
        Obj->Class && Obj->Class->Super.Name ? Obj->Class->Super.Name : "";
    json Props;
    if (Obj->Class && Obj->Class->Impl)
      for (const auto &Prop : NativeClass::of(Obj)->Props)
        withContext("serialize", Name, Prop.first,
                    [&] { saveProperty(Props, Obj, Prop.first.c_str()); });
    Entry["properties"] = std::move(Props);

    json Extra;
    auto *Iface = static_cast<const vorn_ObjectIface *>(
        vorn_getInterface(Obj, "ObjectIface", 0));
    if (Iface && Iface->serialise) {
      Iface->serialise(Obj, Path, &Extra);
      checkModelCallOf(Op, "serialize", Name);
    }
    Entry["extra"] = std::move(Extra);
    Objects[Name] = std::move(Entry);
  }

  json Doc = json::object();
  Doc["objects"] = std::move(Objects);
  Doc["plugins"] = std::move(Plugins);
  return Doc;
}

/// A directory of this process's own, removed with everything in it when
/// the record goes.
class PrivateDirectory {
public:
  PrivateDirectory() = default;
  PrivateDirectory(const PrivateDirectory &) = delete;
  PrivateDirectory &operator=(const PrivateDirectory &) = delete;
  ~PrivateDirectory() {
    if (Path.empty())
      return;
    std::error_code Ignored;
    std::filesystem::remove_all(Path, Ignored);
  }

  /// Makes it inside \p Parent; false (errno says why) when it cannot be.
  bool make(const std::string &Parent) {
    std::string Pattern = Parent + "/.vorn-snapshot-XXXXXX";
    if (!::mkdtemp(&Pattern[0]))
      return false;
    Path = Pattern;
    return true;
  }

  /// Empty until made.
  const std::string &path() const { return Path; }

private:
  std::string Path;
};

/// Side files written by the models while a save builds its document go
/// into a private directory beside the snapshot, under the names they will
/// have, and are moved into place only once the whole document is built:
/// a save that fails half way leaves the side files of the snapshot it
/// would have replaced as they were.
class StagedSideFiles {
public:
  explicit StagedSideFiles(const char *Path) : Target(Path) {
    std::filesystem::path File(Path);
    std::filesystem::path Parent = File.parent_path();
    if (Dir.make(Parent.empty() ? "." : Parent.string()))
      Staged = (std::filesystem::path(Dir.path()) / File.filename()).string();
  }

  /// The path the models save beside: the staged one, else the target.
  const char *path() const {
    return Staged.empty() ? Target : Staged.c_str();
  }

  /// Moves every staged side file beside the target; false, with \p Why
  /// set, when one cannot be moved.
  bool moveIntoPlace(std::string &Why) {
    if (Dir.path().empty())
      return true;
    std::filesystem::path Parent = std::filesystem::path(Target).parent_path();
    std::error_code Error;
    for (const auto &Entry :
         std::filesystem::directory_iterator(Dir.path(), Error)) {
      std::filesystem::path To = Parent / Entry.path().filename();
      if (::rename(Entry.path().c_str(), To.c_str()) != 0) {
        Why = "cannot move the side file into '" + To.string() +
              "': " + std::strerror(errno);
        return false;
      }
    }
    if (Error)
      Why = "cannot list the side files: " + Error.message();
    return !Error;
  }

private:
  const char *Target;
  PrivateDirectory Dir;
  std::string Staged;
};

int serialise(const char *Path) {
  if (std::getenv(DebugVariable))
    DebugLogging = true;
  std::string Text;
  std::unique_ptr<StagedSideFiles> Sides;
  {
    Operation Op;
    try {
      if (Path) {
        Sides = std::make_unique<StagedSideFiles>(Path);
        json Doc = buildDocument(Sides->path(), Op);
        Text = Doc.dump(2, ' ', false, json::error_handler_t::strict);
        Text.push_back('\n');
      }
    } catch (const json::exception &E) {
      errs().error() << describe(E) << "\n";
      return 1;
    } catch (const SnapshotError &E) {
      errs().error() << E.what() << "\n";
      return 1;
    } catch (...) {
      errs().error() << "serialisation failed\n";
      return 1;
    }
  }
  std::string Why;
  if (!Path || !Sides->moveIntoPlace(Why) ||
      !fs::replaceFile(Path, Text.data(), Text.size(), true, &Why)) {
    if (!Why.empty())
      errs().error() << "snapshot serialize: " << Why << "\n";
    if (DebugLogging)
      errs().error() << "snapshot serialize: cannot open '"
                     << (Path ? Path : "<nullptr>") << "' for writing\n";
    return -1;
  }
  return 0;
}

//===----------------------------------------------------------------------===//
// Restoring
//===----------------------------------------------------------------------===//

bool readWholeFile(const char *Path, std::string &Out) {
  FILE *File = std::fopen(Path, "rb");
  if (!File)
    return false;
  struct stat Info;
  if (::fstat(::fileno(File), &Info) == 0 && S_ISREG(Info.st_mode))
    Out.reserve(size_t(Info.st_size));
  char Buffer[65536];
  size_t Got;
  while ((Got = std::fread(Buffer, 1, sizeof Buffer, File)) > 0)
    Out.append(Buffer, Got);
  bool Failed = std::ferror(File) != 0;
  std::fclose(File);
  return !Failed;
}

/// The plug-in list is a list of texts.
void checkPluginList(const json &Doc) {
  const json &Plugins = Doc.at("plugins");
  if (!Plugins.is_array())
    (void)Plugins.get<std::vector<json>>();
  for (size_t I = 0, E = Plugins.size(); I < E; ++I)
    (void)asString(Plugins.at(I));
}

/// The number of elements of a property node's data (pairs of numbers
/// count once for the 64-bit kinds).
size_t elementCount(vorn_Type Kind, const json &Data) {
  if (Data.is_null())
    return 0;
  bool Pairs = Kind == voTY_Intptr || Kind == voTY_Uintptr || Kind == voTY_U64 ||
               Kind == voTY_I64;
  return Pairs ? (Data.size() + 1) / 2 : Data.size();
}

/// Runs the check that the entry's class set, if any.
void runModelCheck(const std::string &Name, const std::string &ClassName,
                   const char *Path, const json &Entry, Operation &Op) {
  vorn_SnapshotCheckFunc Check = checkOfClass(ClassName);
  if (!Check)
    return;
  json &Props = const_cast<json &>(Entry.at("properties"));
  json &Extra = const_cast<json &>(Entry.at("extra"));
  Check(Name.c_str(), Path, Props.is_object() ? &Props : nullptr,
        Extra.is_object() ? &Extra : nullptr);
  checkModelCallOf(Op, "deserialize", Name);
}

/// Everything a restore reads, checked before anything is changed.
void checkDocument(const json &Doc, bool InPlace, const char *Path,
                   Operation &Op) {
  const json &Objects = Doc.at("objects");
  if (!Objects.is_object())
    (void)Objects.get<std::map<std::string, json>>();
  RestoreTargets Targets(Objects, InPlace);
  for (auto It = Objects.begin(); It != Objects.end(); ++It) {
    const std::string &Name = It.key();
    const json &Entry = It.value();
    const std::string &ClassName = asString(Entry.at("className"));
    const json &Props = Entry.at("properties");
    const json &Extra = Entry.at("extra");
    requireObjectOrNull(Extra);
    requireObjectOrNull(Props);
    // Model data has the form of property nodes, whichever names it holds.
    if (Extra.is_object())
      for (auto X = Extra.begin(); X != Extra.end(); ++X)
        withContext("deserialize", Name, X.key(), [&] {
          (void)checkPropertyNode(X.value());
          checkReferences(X.value(), Targets);
        });
    const char *ActualClass = nullptr;
    const NativeClass *Cls = Targets.classOf(Name, &ActualClass);
    if (ClassName != "Simulator") {
      if (InPlace && !vorn_objectForName(Name.c_str()))
        throw SnapshotError("snapshot deserialize: there is no object '" +
                            Name + "' to restore");
      if (!Cls)
        throw SnapshotError("snapshot deserialize: " + Name +
                            ": there is no class '" + ClassName + "'");
      // An object of another class, a variant's with the same name, takes
      // none of this entry's state.
      if (InPlace && ActualClass && ClassName != ActualClass)
        throw SnapshotError("snapshot deserialize: " + Name +
                            ": the object is of class '" + ActualClass +
                            "', the snapshot has '" + ClassName + "'");
    }
    runModelCheck(Name, ActualClass ? ActualClass : ClassName, Path, Entry,
                  Op);
    try {
      checkEventQueue(Name, Entry, Targets);
    } catch (const SnapshotError &E) {
      throw SnapshotError("snapshot deserialize: " + Name + ": " + E.what());
    }
    if (Props.is_null())
      continue;
    for (auto P = Props.begin(); P != Props.end(); ++P)
      withContext("deserialize", Name, P.key(), [&] {
        vorn_Type Kind = checkPropertyNode(P.value());
        const Property *Prop =
            Cls ? Cls->findProperty(P.key().c_str()) : nullptr;
        if (!Prop)
          return;
        // "Class" names the class object: compared below, not written.
        if (P.key() != "Class")
          checkReferences(P.value(), Targets);
        if (Prop->getKind() != Kind) {
          const char *Has = typeIdToString(Prop->getKind());
          throw SnapshotError(std::string("the property is of type '") +
                              (Has ? Has : "invalid") +
                              "', the snapshot has '" + typeIdToString(Kind) +
                              "'");
        }
        const json &Data = P.value().at("data");
        size_t Count = elementCount(Kind, Data);
        // Only references leave elements out (those to no object); a
        // property of another kind with none saved would keep its live
        // value and restore only in part.
        bool MayBeEmpty = Kind == voTY_IfaceRef && Count == 0;
        if (Kind != voTY_IfaceRefArray && !MayBeEmpty &&
            Count != Prop->getLength())
          throw SnapshotError("the property has " +
                              std::to_string(Prop->getLength()) +
                              " elements, the snapshot has " +
                              std::to_string(Count));
        if ((P.key() != "Class" && P.key() != "Name") || Data.is_null() ||
            Data.empty() || Data.at(0).is_null())
          return;
        const std::string &Saved = asString(Data.at(0));
        if (P.key() == "Name" && Saved != NullStringText && Saved != Name)
          throw SnapshotError("the snapshot names the object '" + Saved + "'");
        if (P.key() == "Class" && ActualClass && Saved != ActualClass)
          throw SnapshotError(std::string("the object is of class '") +
                              ActualClass + "', the snapshot has '" + Saved +
                              "'");
      });
  }
  checkComponentMembers(Targets);
}

/// The component that an entry's "Component" property names, if any.
std::string savedComponent(const json &Entry) {
  const json &Props = Entry.at("properties");
  if (!Props.is_object())
    return std::string();
  auto It = Props.find("Component");
  if (It == Props.end() || !It->is_object())
    return std::string();
  auto Data = It->find("data");
  if (Data == It->end() || !Data->is_array() || Data->empty() ||
      !(*Data)[0].is_string())
    return std::string();
  std::string Name = (*Data)[0].get<std::string>();
  return Name == NullObjectName ? std::string() : Name;
}

/// The first pass: creates the objects that do not exist. Components come
/// before their members and before other objects of the same depth, so
/// that a component makes its members itself. Returns the entries that the
/// later passes skip.
std::set<std::string> createObjects(const json &Objects, bool &Incomplete) {
  std::map<std::string, std::string> Parent;
  for (auto It = Objects.begin(); It != Objects.end(); ++It) {
    std::string Comp = savedComponent(It.value());
    if (!Comp.empty())
      Parent.emplace(It.key(), Comp);
  }
  struct Pending {
    std::string Name;
    std::string ClassName;
    size_t Depth;
    bool Component;
  };
  std::vector<Pending> Order;
  for (auto It = Objects.begin(); It != Objects.end(); ++It) {
    Pending P{It.key(), asString(It.value().at("className")), 0, false};
    // The walk up is bounded, so a cycle in a damaged file cannot hang it.
    std::string Cur = P.Name;
    for (auto Up = Parent.find(Cur);
         Up != Parent.end() && P.Depth <= Parent.size();
         Up = Parent.find(Cur)) {
      Cur = Up->second;
      ++P.Depth;
    }
    vorn_Class *Cls = vorn_classForName(P.ClassName.c_str());
    P.Component =
        Cls && Cls->Impl && NativeClass::of(Cls)->Qualifier == QualComponent;
    Order.push_back(std::move(P));
  }
  std::stable_sort(Order.begin(), Order.end(),
                   [](const Pending &A, const Pending &B) {
                     if (A.Depth != B.Depth)
                       return A.Depth < B.Depth;
                     return A.Component && !B.Component;
                   });

  std::set<std::string> Skipped;
  for (const Pending &P : Order) {
    if (vorn_objectForName(P.Name.c_str())) {
      if (DebugLogging)
        errs() << "snapshot deserialize: " << P.Name
               << " exists and is ignored\n";
      continue;
    }
    if (P.ClassName == "Simulator") {
      Skipped.insert(P.Name);
      continue;
    }
    if (DebugLogging)
      errs() << "snapshot deserialize: creating object " << P.Name
             << " for class " << P.ClassName << "\n";
    vorn_Object *Made =
        vorn_createObject(P.ClassName.c_str(), P.Name.c_str(), nullptr);
    if (!Made || vorn_objectForName(P.Name.c_str()) != Made) {
      errs().error() << "snapshot deserialize: could not create object '"
                     << P.Name << "' of class '" << P.ClassName << "'\n";
      Skipped.insert(P.Name);
      Incomplete = true;
    }
  }
  return Skipped;
}

/// Applies a checked document: in a full restore the objects are made
/// first. Returns true when some entry could not be made or found; a
/// failure throws.
bool applyDocument(const json &Doc, const char *Path, bool InPlace,
                   Operation &Op) {
  const json &Objects = Doc.at("objects");
  bool Incomplete = false;
  std::set<std::string> Skipped;
  if (!InPlace) {
    vorn_objsysClearObjects();
    Skipped = createObjects(Objects, Incomplete);
  }

  for (auto It = Objects.begin(); It != Objects.end(); ++It) {
    const std::string &Name = It.key();
    if (Skipped.count(Name))
      continue;
    const json &Entry = It.value();
    vorn_Object *Obj = vorn_objectForName(Name.c_str());
    if (!Obj) {
      if (asString(Entry.at("className")) != "Simulator") {
        errs().error() << "snapshot deserialize: there is no object '" << Name
                       << "' to restore\n";
        Incomplete = true;
      }
      Skipped.insert(Name);
      continue;
    }
    if (DebugLogging)
      errs() << "snapshot deserialize: restoring properties for " << Name
             << "\n";
    const json &Props = Entry.at("properties");
    if (Props.is_null())
      continue;
    for (auto P = Props.begin(); P != Props.end(); ++P)
      withContext("deserialize", Name, P.key(),
                  [&] { restoreProperty(Props, Obj, P.key().c_str()); });
  }

  for (auto It = Objects.begin(); It != Objects.end(); ++It) {
    const std::string &Name = It.key();
    if (Skipped.count(Name))
      continue;
    if (DebugLogging)
      errs() << "snapshot deserialize: custom logic for " << Name << "\n";
    const json &Extra = It.value().at("extra");
    vorn_Object *Obj = vorn_objectForName(Name.c_str());
    auto *Iface = static_cast<const vorn_ObjectIface *>(
        vorn_getInterface(Obj, "ObjectIface", 0));
    if (Iface && Iface->deserialise) {
      Iface->deserialise(Obj, Path, const_cast<json *>(&Extra));
      Op.checkModelCall();
    }
  }
  return Incomplete;
}

/// The running system as it was before a restore changed it, saved in
/// memory with the side files in a private directory, so that a restore
/// that fails half way puts every object back: what the check before
/// cannot see (a model that refuses its own data, an object that cannot be
/// made) still leaves the system as it was.
class PriorState {
public:

  /// Saves the system; throws a SnapshotError saying why it cannot. The
  /// directory is made in the working directory, where the simulator
  /// writes, else in the host's temporary one.
  void capture() {
    std::error_code NoCwd;
    std::filesystem::path Cwd = std::filesystem::current_path(NoCwd);
    const char *Base = std::getenv("TMPDIR");
    if (!(!NoCwd && Dir.make(Cwd.string())) &&
        !Dir.make(Base && *Base ? Base : "/tmp"))
      throw SnapshotError(std::string("no private directory: ") +
                          std::strerror(errno));
    Operation Op;
    try {
      Doc = buildDocument(file().c_str(), Op);
    } catch (const json::exception &E) {
      throw SnapshotError(describe(E));
    }
    Held = true;
  }

  /// Puts the saved system back (in a full restore: objects made anew).
  void putBack(bool InPlace) {
    if (!Held)
      return;
    Held = false;
    Operation Op;
    try {
      if (!applyDocument(Doc, file().c_str(), InPlace, Op))
        return;
    } catch (const std::exception &E) {
      errs().error() << (dynamic_cast<const json::exception *>(&E)
                             ? describe(E)
                             : std::string(E.what()))
                     << "\n";
    }
    errs().error() << "snapshot deserialize: the system could not be put "
                      "back as it was before the restore\n";
  }

private:
  std::string file() const { return Dir.path() + "/prior.json"; }

  PrivateDirectory Dir;
  json Doc;
  bool Held = false;
};

int deserialise(const char *Path, bool InPlace) {
  if (vorn_configGetBool("snapshots/json/debug", false) ||
      std::getenv(DebugVariable))
    DebugLogging = true;
  std::string Text;
  if (!Path || !readWholeFile(Path, Text)) {
    if (DebugLogging)
      errs().error() << "snapshot deserialize: cannot open '"
                     << (Path ? Path : "<nullptr>") << "'\n";
    return -1;
  }

  PriorState Prior;
  {
    Operation Op;
    try {
      json Doc = json::parse(Text, nullptr, true, false);
      std::string().swap(Text);
      if (!InPlace) {
        checkPluginList(Doc);
        loadPlugins(Doc.at("plugins"));
      }
      checkDocument(Doc, InPlace, Path, Op);
      // Only now is anything changed.
      try {
        Prior.capture();
      } catch (const SnapshotError &E) {
        std::string Why = E.what();
        if (InPlace)
          throw SnapshotError("snapshot deserialize: the running system "
                              "cannot be kept to be put back on a failure, "
                              "so nothing is restored: " +
                              Why);
        // A full restore replaces the system all the same.
        errs().warn() << "snapshot deserialize: the running system cannot be "
                         "kept to be put back on a failure: "
                      << Why << "\n";
      }
      if (!applyDocument(Doc, Path, InPlace, Op))
        return 0;
      errs().error() << "snapshot deserialize: the restore is incomplete and "
                        "is undone\n";
    } catch (const json::exception &E) {
      errs().error() << describe(E) << "\n";
    } catch (const SnapshotError &E) {
      errs().error() << E.what() << "\n";
    } catch (...) {
      errs() << "could not load the file '" << Path << "'\n";
    }
  }
  Prior.putBack(InPlace);
  return 1;
}

} // namespace

//===----------------------------------------------------------------------===//
// Plain functions
//===----------------------------------------------------------------------===//

VORN_EXTERN_C_BEGIN

VORN_API int vorn_serialiseJSON(const char *Path) {
  try {
    return serialise(Path);
  } catch (...) {
    return 1;
  }
}

VORN_API int vorn_deserialiseJSON(const char *Path) {
  try {
    return deserialise(Path, false);
  } catch (...) {
    return 1;
  }
}

VORN_API int vorn_inlineDeserialiseJSON(const char *Path) {
  try {
    return deserialise(Path, true);
  } catch (...) {
    return 1;
  }
}

VORN_API void vorn_serialiseProp2(void *Properties, vorn_Object *Obj,
                                  const char *PropName) {
  if (!Properties || !PropName)
    return;
  try {
    saveProperty(*static_cast<json *>(Properties), Obj, PropName);
  } catch (const std::exception &E) {
    reportFailure(failureText(E, std::string("snapshot serialize: ") +
                                     printableName(Obj) + "." + PropName +
                                     ": "));
  } catch (...) {
    reportFailure("serialisation failed");
  }
}

VORN_API void vorn_deserialiseProp(void *Properties, vorn_Object *Obj,
                                   const char *PropName) {
  if (!Properties || !PropName)
    return;
  try {
    restoreProperty(*static_cast<const json *>(Properties), Obj, PropName);
  } catch (const std::exception &E) {
    reportFailure(failureText(E, std::string("snapshot deserialize: ") +
                                     printableName(Obj) + "." + PropName +
                                     ": "));
  } catch (...) {
    reportFailure("could not restore " + std::string(PropName));
  }
}

VORN_EXTERN_C_END
