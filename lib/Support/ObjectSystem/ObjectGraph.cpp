//===- ObjectGraph.cpp - The objects and their connections as a digraph ---===//
//
// The graph is built as text first, so that it can go to standard output, a
// file or a temporary file handed to Graphviz. Node identifiers are object
// names with "-" and "@" made "_", which dot would otherwise reject; edges
// come from memory-map entries and interface references.
//
// The outside programs are started without a shell, the file name passed as
// one argument, and a program that cannot be started is reported.
//
//===----------------------------------------------------------------------===//

#include "vorn/Interfaces.h"
#include "vorn/Memory/MemorySpace.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Support/FileSystem.h"
#include "vorn/Support/NewObjectSystem.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Support/Process.h"
#include "vorn/Vector.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vorn;

namespace {

std::string nodeId(const char *name) {
  std::string id = name ? name : "";
  for (char &c : id)
    if (c == '-' || c == '@')
      c = '_';
  return id;
}

void edge(std::string &text, const std::string &from, const vorn_Object *to,
          const std::string &label) {
  text += "\t" + from + " -> " + nodeId(to->Name) + " [label=\"" + label +
          "\"];\n";
}

void memoryMapEdges(std::string &text, vorn_Object *obj,
                    const std::string &id) {
  auto *iface = static_cast<MemMapEntryIface *>(
      vorn_getInterface(obj, "MemMapEntryIface", 0));
  if (!iface || !iface->getMemoryMapEntries)
    return;
  uint32_t count = 0;
  vorn_MemSpaceMapEntry *entries = nullptr;
  iface->getMemoryMapEntries(obj, &count, &entries);
  for (uint32_t i = 0; entries && i < count; ++i) {
    if (!entries[i].Object)
      continue;
    char address[24];
    std::snprintf(address, sizeof address, "@%" PRIx64, entries[i].Base);
    edge(text, id, entries[i].Object, address);
  }
}

void referenceEdges(std::string &text, vorn_Object *obj,
                    const std::string &id) {
  const NativeClass *cls = NativeClass::of(obj);
  for (const auto &entry : cls->Props) {
    const Property &prop = entry.second;
    const char *name = prop.Name.c_str();
    if (prop.getKind() == voTY_IfaceRef) {
      uint64_t count = prop.getLength();
      for (uint64_t j = 0; j < count; ++j) {
        vorn_Propval ref = cls->getProp(obj, name, int(j));
        if (ref.Typ != voTY_IfaceRef || !ref.IfaceRef.Obj)
          continue;
        std::string label = prop.Name;
        if (count >= 2)
          label += "[" + std::to_string(j) + "]";
        edge(text, id, ref.IfaceRef.Obj, label);
      }
    } else if (prop.getKind() == voTY_Vector) {
      int length = vorn_getPropDynLength(obj, name);
      for (int i = 0; i < length; ++i) {
        vorn_Propval vec = cls->getProp(obj, name, i);
        if (vec.Typ != voTY_Vector || vec.Vector.Typ != voTY_IfaceRef)
          continue;
        auto *refs =
            static_cast<const vorn_IfaceRef *>(vorn_vecGetData(&vec.Vector));
        uint32_t size = vorn_vecGetSize(&vec.Vector);
        for (uint32_t j = 0; refs && j < size; ++j)
          if (refs[j].Obj)
            edge(text, id, refs[j].Obj,
                 prop.Name + "[" + std::to_string(i) + "," +
                     std::to_string(j) + "]");
      }
    }
  }
}

std::string graphText() {
  std::string text = "digraph Objsys {\n";
  for (const auto &entry : getObjSys().getNameMap()) {
    vorn_Object *obj = entry.second;
    if (!obj || obj->IsClassObject || !obj->Class)
      continue;
    std::string id = nodeId(obj->Name);
    const char *className = vorn_nameForClass(obj->Class);
    text += "\t" + id + "[label=\"" + (obj->Name ? obj->Name : "") + ":" +
            (className ? className : "") + "\"];\n";
    memoryMapEdges(text, obj, id);
    referenceEdges(text, obj, id);
  }
  text += "}\n";
  return text;
}

/// Runs the program and waits; says so on the error stream when it could
/// not be started.
void run(const char *program, std::vector<const char *> args) {
  args.insert(args.begin(), program);
  args.push_back(nullptr);
  int status = os::process::exec(program, args.data());
  if (os::process::notStarted(status))
    errs() << "could not run '" << program << "'; is it installed?\n";
}

} // namespace

VORN_API int vorn_generateObjectGraph(const char *File, int Display) {
  try {
    std::string text = graphText();
    if (File && !*File)
      File = nullptr;
    if (!File && !Display) {
      outs() << text;
      return 0;
    }
    std::string graphFile;
    if (File) {
      graphFile = File;
      int fd = fs::openForWriting(File, false);
      bool written = fd >= 0 && fs::writeAll(fd, text.data(), text.size());
      if (fd < 0 || ::close(fd) != 0 || !written) {
        errs() << "object graph: could not write '" << graphFile << "'\n";
        return 1;
      }
    } else {
      char name[] = "objsysOutDotXXXXXX";
      int fd = ::mkstemp(name);
      if (fd < 0)
        return 1;
      bool written = fs::writeAll(fd, text.data(), text.size());
      if (::close(fd) != 0 || !written)
        return 1;
      graphFile = name;
    }
    if (!Display)
      return 0;
    std::string picture = graphFile + ".svg";
    run("dot", {"-Tsvg", "-O", graphFile.c_str()});
    run("eog", {picture.c_str()});
    return 0;
  } catch (const std::exception &e) {
    errs() << "object graph: " << e.what() << "\n";
    return 1;
  }
}
