//===- ComponentCommands.cpp - The component-forest command ---------------===//
//
// Shows how components nest: each root component with its members below
// it, and the tree of every member that is itself a component right under
// that member's own line, so the nesting reads off the indentation.
//
//===----------------------------------------------------------------------===//

#include "vorn/Component.h"
#include "vorn/Objsys.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/NewObjectSystem.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Vector.h"

#include <map>
#include <string>
#include <vector>

namespace vorn {

using NamedArgs = std::map<std::string, vorn_CmdArg>;
using PositionalArgs = std::vector<vorn_CmdArg>;

static void printIndented(OutStream &out, unsigned indent,
                          const vorn_Object *obj) {
  out << std::string(indent, ' ') << (obj->Name ? obj->Name : "") << "\n";
}

static void printTree(OutStream &out, vorn_Component *comp, unsigned indent) {
  printIndented(out, indent, &comp->Super);
  vorn_Object **members =
      static_cast<vorn_Object **>(vorn_vecGetData(&comp->Objects));
  uint32_t count = vorn_vecGetSize(&comp->Objects);
  for (uint32_t i = 0; i < count; ++i) {
    printIndented(out, indent + 2, members[i]);
    if (vorn_isComponent(members[i]))
      printTree(out, reinterpret_cast<vorn_Component *>(members[i]),
                indent + 2);
  }
}

static cl::Command ComponentForest("component-forest", {},
                                   [](cl::Interpreter *, const NamedArgs &,
                                      const PositionalArgs &) {
                                     OutStream &out = outs();
                                     for (vorn_Component *comp :
                                          getAllComponents())
                                       if (!comp->Super.Component)
                                         printTree(out, comp, 0);
                                     return 0;
                                   },
                                   "Print component forrest", {}, {});

} // namespace vorn
