//===- ComponentInheritance.cpp - Merging a component file with its base --===//
//
// The removal set ("without") acts only on what comes from the base: base
// objects and their configuration by key, base connections whose source or
// target it names, base mappings of its interfaces, and whole base "maps"
// entries of memory spaces it names. The derived file's own entries are
// appended unfiltered. A base element that holds several entries keeps
// those whose keys are not removed.
//
//===----------------------------------------------------------------------===//

#include "ComponentInheritance.h"

#include <set>
#include <vector>

namespace vorn {
namespace component {

namespace {

using KeySet = std::set<std::string>;

// Collects the keys under "without"; the merge steps for objects, configuration, connections and
// maps test base entries against this one set. An absent, null or scalar "without" gives an empty
// set, so the whole base is inherited, while a map is refused with its position in the file.
KeySet removalSet(const YAML::Node &derived) {
  KeySet removed;
  const YAML::Node without = derived["without"];
  if (without && without.IsMap())
    throw YAML::Exception(without.Mark(),
                          "\"without\" must be a list of object keys");
  if (without && without.IsSequence())
    for (const YAML::Node &key : without)
      removed.insert(key.as<std::string>());
  return removed;
}

/// "objects" and "configuration": one map entry per object key.
YAML::Node mergeKeyed(const YAML::Node &base, const YAML::Node &derived,
                      const char *section, const KeySet &removed) {
  YAML::Node merged(YAML::NodeType::Sequence);
  const YAML::Node inherited = base[section];
  if (inherited && inherited.IsSequence())
    for (const YAML::Node &element : inherited) {
      // An element of the wrong shape is passed on untouched, so that the loader, which insists on
      // maps in these sections, is the one to report it.
      if (!element.IsMap()) {
        merged.push_back(element);
        continue;
      }
      YAML::Node kept(YAML::NodeType::Map);
      for (const auto &entry : element)
        if (!removed.count(entry.first.as<std::string>()))
          kept[entry.first] = entry.second;
      // An element left with no entry is dropped. With cpu0 removed, {cpu0: A, mem: B} becomes
      // {mem: B}, whereas an element that loses nothing is pushed as the original node instead of
      // the copy.
      if (kept.size() != 0)
        merged.push_back(kept.size() == element.size() ? element : kept);
    }
  const YAML::Node own = derived[section];
  if (own && own.IsSequence())
    for (const YAML::Node &element : own)
      merged.push_back(element);
  return merged;
}

YAML::Node mergeConnect(const YAML::Node &base, const YAML::Node &derived,
                        const KeySet &removed) {
  YAML::Node merged(YAML::NodeType::Sequence);
  const YAML::Node inherited = base["connect"];
  if (inherited && inherited.IsSequence())
    for (const YAML::Node &element : inherited) {
      // The source is written "key.property" and the target "key:interface", hence the two
      // separators. With irqMp removed, a connection to "irqMp:IrqIface" goes, whatever its source
      // is.
      std::string from = element["from"].as<std::string>();
      std::string to = element["to"].as<std::string>();
      if (!removed.count(keyOf(from, '.')) && !removed.count(keyOf(to, ':')))
        merged.push_back(element);
    }
  const YAML::Node own = derived["connect"];
  if (own && own.IsSequence())
    for (const YAML::Node &element : own)
      merged.push_back(element);
  return merged;
}

// A list has to be refused here: mergeMaps() returns a map in any case, so the loader's own shape
// check would not notice it. Null and scalar values pass and count as no mappings.
const YAML::Node mapsOf(const YAML::Node &document) {
  const YAML::Node maps = document["maps"];
  if (maps && maps.IsSequence())
    throw YAML::Exception(maps.Mark(), "\"maps\" must be a map");
  return maps;
}

YAML::Node mergeMaps(const YAML::Node &base, const YAML::Node &derived,
                     const KeySet &removed) {
  YAML::Node merged(YAML::NodeType::Map);
  std::set<std::string> spaces;
  const YAML::Node inherited = mapsOf(base);
  const YAML::Node own = mapsOf(derived);
  if (inherited && inherited.IsMap())
    for (const auto &entry : inherited) {
      std::string space = entry.first.as<std::string>();
      // Skipping also keeps the name out of spaces, so the second loop still takes the derived
      // file's entry for this space, which then stands in place of the base's list.
      if (removed.count(space))
        continue;
      // A fresh list is filled because YAML nodes are handles to shared data: appending to the
      // inherited node would alter the base document.
      YAML::Node list(YAML::NodeType::Sequence);
      if (entry.second.IsSequence())
        for (const YAML::Node &mapping : entry.second)
          if (!removed.count(keyOf(mapping["iface"].as<std::string>(), ':')))
            list.push_back(mapping);
      if (own && own.IsMap())
        if (const YAML::Node added = own[space])
          if (added.IsSequence())
            for (const YAML::Node &mapping : added)
              list.push_back(mapping);
      merged[space] = list;
      spaces.insert(space);
    }
  if (own && own.IsMap())
    for (const auto &entry : own) {
      std::string space = entry.first.as<std::string>();
      // A space already joined with its base list fails this insertion; assigning it again would
      // leave the derived mappings alone and lose the inherited ones.
      if (spaces.insert(space).second)
        merged[space] = entry.second;
    }
  return merged;
}

YAML::Node mergePlugins(const YAML::Node &base, const YAML::Node &derived) {
  YAML::Node merged(YAML::NodeType::Sequence);
  std::set<std::string> seen;
  // Base before derived fixes the load order, and a name keeps its first place: [Leon3, Memory]
  // and [Memory, Console] give [Leon3, Memory, Console].
  for (const YAML::Node *document : {&base, &derived}) {
    const YAML::Node plugins = (*document)["plugins"];
    if (plugins && plugins.IsSequence())
      for (const YAML::Node &plugin : plugins)
        if (seen.insert(plugin.as<std::string>()).second)
          merged.push_back(plugin);
  }
  return merged;
}

} // namespace

std::string keyOf(const std::string &reference, char separator) {
  return reference.substr(0, reference.find(separator));
}

YAML::Node applyFixesFromComp(const YAML::Node &base,
                              const YAML::Node &derived) {
  // An unreadable base arrives as a null document; it contributes nothing.
  const YAML::Node from = base.IsMap() ? base : YAML::Node(YAML::NodeType::Map);
  KeySet removed = removalSet(derived);
  // Only the six keys set below reach the result. "extends" and "without" stay behind, so a
  // removal acts once, at its own level, and is not repeated for a file that extends this one.
  YAML::Node merged(YAML::NodeType::Map);
  merged["name"] = derived["name"];
  merged["plugins"] = mergePlugins(from, derived);
  merged["objects"] = mergeKeyed(from, derived, "objects", removed);
  merged["configuration"] = mergeKeyed(from, derived, "configuration", removed);
  merged["connect"] = mergeConnect(from, derived, removed);
  merged["maps"] = mergeMaps(from, derived, removed);
  return merged;
}

} // namespace component
} // namespace vorn
