//===- YAMLComponent.cpp - The Component class built from a YAML file -----===//
//
// Creating a "Component" with "file" reads the component file once and, in
// this order, loads its plug-ins, creates its objects (named after the
// component, "-" and the object key), writes their configuration, makes the
// connections and maps interfaces into memory spaces. Loading is not
// transactional: what the sections before a failure made stays, the rest is
// not done, and the failure is logged as "Could not load '<file>'" after a
// line that says what went wrong. Problems with single entries go to
// standard error. A plug-in given by path is loaded only from inside the
// plug-in path, unless the setting "components/any-plugin-path" is true.
//
//===----------------------------------------------------------------------===//

#include "ComponentFile.h"
#include "ComponentInheritance.h"

#include "vorn/Commands.h"
#include "vorn/Configuration.h"
#include "vorn/Component.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/Support/PluginManager.h"

#include <yaml-cpp/yaml.h>

#include <cstring>
#include <iostream>
#include <string>

using namespace vorn::component;

namespace {

const char *const AnyPluginPathKey = "components/any-plugin-path";

/// A failure already explained on standard error.
struct MissingObject {};

// Carries one component file through its sections. Comp is borrowed: create() makes it and
// disposes of it when load() returns false. Section names the step in progress, so that a YAML
// error caught in load() can be placed.
struct Loader {
  vorn_Component *Comp;
  std::string File;
  std::string Name;
  const char *Section = "";

  // Looks a key up among the component's objects and throws instead of returning null, so callers
  // use the result unchecked. Since a failed creation in objects() does not stop the load, this is
  // where a later section that needs the object ends it.
  vorn_Object *object(const std::string &key) {
    vorn_Object *obj = vorn_componentGetObject(Comp, key.c_str());
    if (!obj) {
      std::cerr << key << " does not exist\n";
      throw MissingObject();
    }
    return obj;
  }

  /// An element of "objects" or "configuration": a map of object keys.
  static const YAML::Node &entries(const YAML::Node &element,
                                   const char *section) {
    if (!element.IsMap())
      throw YAML::Exception(element.Mark(), std::string("each element of \"") +
                                                section +
                                                "\" must map object keys");
    // Handing back the caller's own reference lets the range-for loops iterate over the result
    // directly; the element outlives the loop.
    return element;
  }

  void plugins(const YAML::Node &list) {
    if (!list || list.IsScalar() || list.IsNull())
      return;
    if (!list.IsSequence())
      throw YAML::Exception(list.Mark(), "\"plugins\" must be a list");
    for (const YAML::Node &element : list) {
      // A bare name such as "Memory" holds no slash and goes straight to vorn_loadPlugin(); the
      // path test and the setting matter only for names with one.
      std::string plugin = element.as<std::string>();
      // A file may name any library: outside the plug-in path only when
      // the user's settings allow it.
      if (plugin.find('/') != std::string::npos &&
          !vorn::objsys::isInPluginSearchPath(plugin) &&
          !vorn_configGetBool(AnyPluginPathKey, false)) {
        std::cerr << "plugin " << plugin << " of component " << Name
                  << " is not in the plugin path; not loaded\n";
        // Only this plug-in is skipped. The remaining ones are still loaded and the later sections
        // still run.
        continue;
      }
      int result = vorn_loadPlugin(plugin.c_str());
      // Both 0 and 1 are accepted; another result is reported but does not stop the load.
      if (result != 0 && result != 1)
        std::cerr << "plugin " << plugin
                  << " could not be loaded for component " << Name << "\n";
    }
  }

  void objects(const YAML::Node &list) {
    if (!list || !list.IsSequence())
      return;
    // The null key ends the argument list, so objects are created without arguments and get their
    // settings afterwards from "configuration".
    vorn_CreateArg none[] = {{nullptr, {}}};
    for (const YAML::Node &element : list)
      for (const auto &entry : entries(element, "objects")) {
        std::string key = entry.first.as<std::string>();
        std::string cls = entry.second.as<std::string>();
        // The key goes through "%s" because this parameter is a format: a percent sign in a key
        // must not be read as a directive.
        if (!vorn_createComponentObject(Comp, cls.c_str(), none, "%s",
                                        key.c_str()))
          std::cerr << "object " << key << " of class " << cls
                    << " could not be created for component " << Name << "\n";
      }
  }

  void configure(vorn_Object *obj, const std::string &key,
                 const std::string &property, const YAML::Node &value) {
    const char *prop = property.c_str();
    // The property's type, not the look of the YAML text, picks the conversion: 1 is written as
    // 1.0 to a voTY_Double. Text that does not convert throws and ends the load, while an unknown
    // property is only reported and the next setting follows.
    switch (vorn_getPropType(obj, prop)) {
    case voTY_Intptr:
    case voTY_I8:
    case voTY_I16:
    case voTY_I32:
    case voTY_I64:
      vorn_writeValueSigned(obj, prop, value.as<int64_t>(), 0);
      break;
    case voTY_Uintptr:
    case voTY_U8:
    case voTY_U16:
    case voTY_U32:
    case voTY_U64:
      vorn_writeValueUnsigned(obj, prop, value.as<uint64_t>(), 0);
      break;
    case voTY_Float:
    case voTY_Double:
      vorn_writeValueDouble(obj, prop, value.as<double>(), 0);
      break;
    case voTY_Invalid:
      std::cerr << key << " has no property " << property << "\n";
      break;
    default:
      break; // other kinds are not set from component files
    }
  }

  void configuration(const YAML::Node &list) {
    if (!list || !list.IsSequence())
      return;
    for (const YAML::Node &element : list)
      for (const auto &entry : entries(element, "configuration")) {
        std::string key = entry.first.as<std::string>();
        // The lookup comes before the null test, so even a key listed without properties must name
        // an existing object.
        vorn_Object *obj = object(key);
        if (entry.second.IsNull())
          continue;
        if (!entry.second.IsMap())
          throw YAML::Exception(entry.second.Mark(),
                                "the properties of " + key + " must be a map");
        for (const auto &setting : entry.second)
          configure(obj, key, setting.first.as<std::string>(), setting.second);
      }
  }

  // Cuts at the first separator only, which keeps dotted property names whole: "cpu0.config.freq"
  // gives "cpu0" and "config.freq". Without a separator both halves are the full text, so "cpu0"
  // names an object and a member of the same name.
  static std::pair<std::string, std::string> split(const std::string &text,
                                                   char separator) {
    size_t at = text.find(separator);
    if (at == std::string::npos)
      return {text, text};
    return {text.substr(0, at), text.substr(at + 1)};
  }

  void connect(const YAML::Node &list) {
    if (!list || list.IsScalar() || list.IsNull())
      return;
    if (!list.IsSequence())
      throw YAML::Exception(list.Mark(), "\"connect\" must be a list");
    for (const YAML::Node &element : list) {
      auto from = split(element["from"].as<std::string>(), '.');
      auto to = split(element["to"].as<std::string>(), ':');
      vorn_Object *source = object(from.first);
      vorn_Object *target = object(to.first);
      vorn_connect(source, from.second.c_str(), target, to.second.c_str());
    }
  }

  // Takes a number or a reference "key.property". 0x1000 converts and is returned as 4096; text
  // such as "ram.size" fails the conversion, and that failure is what selects the lookup in the
  // object.
  uint64_t length(const YAML::Node &value) {
    try {
      return value.as<uint64_t>();
    } catch (const YAML::BadConversion &) {
      auto ref = split(value.as<std::string>(), '.');
      vorn_Object *obj = object(ref.first);
      if (!vorn_isNumber(vorn_getValue(obj, ref.second.c_str(), 0)))
        throw YAML::Exception(value.Mark(), "length " + ref.second + " of " +
                                                ref.first + " is not a number");
      return vorn_readValueUnsigned(obj, ref.second.c_str(), 0);
    }
  }

  void maps(const YAML::Node &spaces) {
    if (!spaces || spaces.IsScalar() || spaces.IsNull())
      return;
    if (!spaces.IsMap())
      throw YAML::Exception(spaces.Mark(), "\"maps\" must be a map");
    for (const auto &entry : spaces) {
      vorn_Object *space = object(entry.first.as<std::string>());
      // An existing object that is not a memory is passed over without a message; a key with no
      // object has already ended the load in object().
      if (!vorn_isMemory(space))
        continue;
      if (entry.second.IsNull() || entry.second.IsScalar())
        continue;
      if (!entry.second.IsSequence())
        throw YAML::Exception(entry.second.Mark(),
                              "the mappings of a memory space must be a list");
      for (const YAML::Node &mapping : entry.second) {
        // Each mapping takes effect at once, so those before a faulty entry are already in place
        // when it throws.
        uint64_t addr = mapping["addr"].as<uint64_t>();
        uint64_t len = length(mapping["length"]);
        auto iface = split(mapping["iface"].as<std::string>(), ':');
        vorn_Object *obj = object(iface.first);
        vorn_memoryMapNamedIface(space, addr, len, obj, iface.second.c_str(),
                                 0);
      }
    }
  }

  bool load() {
    std::string problem;
    YAML::Node document = loadYamlFile(File, std::string(), problem);
    // A null document stands for every failure to find, read or merge the file; problem then holds
    // the reason.
    if (!document.IsMap()) {
      vorn_logError(nullptr, "component file: %s", problem.c_str());
      return false;
    }
    try {
      Name = document["name"].as<std::string>();
      // The order of the steps matters: plug-ins can supply the classes that objects need, the
      // later sections look those objects up, and a mapping's length may read a property that
      // "configuration" has just set.
      Section = "plugins";
      plugins(document["plugins"]);
      Section = "objects";
      objects(document["objects"]);
      Section = "configuration";
      configuration(document["configuration"]);
      Section = "connect";
      connect(document["connect"]);
      Section = "maps";
      maps(document["maps"]);
    } catch (const MissingObject &) {
      // object() has already printed the missing key, so no second explanation is logged here.
      return false;
    } catch (const YAML::Exception &e) {
      vorn_logError(nullptr, "component file '%s', section '%s': %s",
                    File.c_str(), Section, e.what());
      return false;
    }
    return true;
  }
};

vorn_Object *create(const char *name, int32_t argc,
                    const vorn_CreateArg *args) {
  if (argc < 1)
    return reinterpret_cast<vorn_Object *>(vorn_componentCreate(name));
  const char *file = nullptr;
  // The scan ends at argc or at a null key, whichever comes first. The last string-valued "file"
  // wins; one of another type is ignored, which leaves an empty component, as with no arguments.
  for (int32_t i = 0; args && i < argc && args[i].Key; ++i)
    if (std::strcmp(args[i].Key, "file") == 0 && args[i].Val.Typ == voTY_String)
      file = args[i].Val.String;
  vorn_Component *comp = vorn_componentCreate(name);
  if (!comp)
    return nullptr;
  if (file) {
    Loader loader{comp, file, "", ""};
    // A file that does not load leaves no half-made component behind, and
    // the command that asked for it fails.
    if (!loader.load()) {
      vorn_logError(nullptr, "Could not load '%s'", file);
      vorn_componentDispose(comp);
      return nullptr;
    }
  }
  return reinterpret_cast<vorn_Object *>(comp);
}

} // namespace

extern "C" VORN_API void vorn_pluginInit(void) {
  vorn_logWarning(nullptr, "The VORN YAML component system is currently "
                           "experimental. Use at your own risk.");
  vorn_Class *cls = vorn_registerComponent("Component", create, nullptr);
  if (!cls)
    return;
  // The command is looked up on the class of cls first and on cls itself only when that finds
  // nothing.
  void *newCmd = vorn_classGetCmd(cls->Super.Class, "new");
  if (!newCmd)
    newCmd = vorn_classGetCmd(cls, "new");
  // The name must stay equal to the key that create() compares with.
  vorn_classCmdAddParam(newCmd, "file", voCOK_Path, 1,
                        "Name of YAML file with component definition.");
  vorn_qualifyAs(cls, 5);
}
