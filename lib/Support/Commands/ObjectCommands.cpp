//===- ObjectCommands.cpp - Creating, listing and inspecting objects ------===//
//
// "object-list", "object-create", "object-info", "object-set-timesource",
// "object-generate-graph", "object-print" and the two object-assembly
// markers. Creation arguments come as one text, "key:value,key:value",
// where a backslash makes the next character ordinary (and stays in the
// text) and the last unescaped colon of an element ends its key; values
// that read as integers or reals are passed as numbers, the rest as text.
//
//===----------------------------------------------------------------------===//

#include "ObjectCommandSupport.h"

#include "vorn/CmdError.h"
#include "vorn/Interfaces.h"
#include "vorn/Notifications.h"
#include "vorn/Object.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/NewObjectSystem.h"
#include "vorn/Support/ObjectName.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Support/TablePrinter.h"
#include "vorn/Support/ValueParsers.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace vorn;
using namespace vorn::objcmd;

namespace {

/// The key and value texts of the creation arguments, in text order.
std::vector<std::pair<std::string, std::string>>
splitCreateArgs(const char *text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::string element;
  // Position of the last unescaped colon of the element, or npos.
  size_t colon = std::string::npos;
  auto finish = [&] {
    if (colon != std::string::npos)
      pairs.emplace_back(element.substr(0, colon), element.substr(colon + 1));
    element.clear();
    colon = std::string::npos;
  };
  for (const char *c = text; *c; ++c) {
    if (*c == '\\') {
      element += *c;
      if (c[1])
        element += *++c;
      continue;
    }
    if (*c == ',') {
      finish();
      continue;
    }
    if (*c == ':')
      colon = element.size();
    element += *c;
  }
  finish();
  return pairs;
}

vorn_Propval createValue(const std::string &text) {
  vorn_Propval value;
  std::memset(&value, 0, sizeof value);
  long integer = 0;
  double real = 0;
  if (parseInt(text, integer)) {
    value.Typ = voTY_I64;
    value.i64 = integer;
  } else if (parseDouble(text, real)) {
    value.Typ = voTY_Double;
    value.d = real;
  } else {
    value.Typ = voTY_String;
    value.String = text.c_str();
  }
  return value;
}

int createObject(const Named &named) {
  vorn_Class *cls = classOption(named, "class");
  const char *name = textArg(named, "name");
  const char *className = cls ? vorn_nameForClass(cls) : nullptr;
  if (!className)
    className = "";
  const char *argsText = textArg(named, "args");
  // The texts must outlive the call, which reads String from them.
  std::vector<std::pair<std::string, std::string>> pairs =
      argsText ? splitCreateArgs(argsText)
               : std::vector<std::pair<std::string, std::string>>();
  std::vector<vorn_CreateArg> args;
  for (const auto &pair : pairs)
    args.push_back({pair.first.c_str(), createValue(pair.second)});
  vorn_CreateArg end;
  std::memset(&end, 0, sizeof end);
  args.push_back(end);
  if (!cls || !name || !vorn_createObject(className, name, args.data())) {
    errs() << "could not create object of class '" << className << "'\n";
    return 1;
  }
  return 0;
}

bool radixFor(const char *text, int32_t &radix) {
  static const struct {
    const char *Name;
    int32_t Radix;
  } bases[] = {
      {"hex", utils::TablePrinter::Hexadecimal},
      {"16", utils::TablePrinter::Hexadecimal},
      {"dec", utils::TablePrinter::Decimal},
      {"10", utils::TablePrinter::Decimal},
      {"oct", utils::TablePrinter::Octal},
      {"8", utils::TablePrinter::Octal},
      {"bin", utils::TablePrinter::Binary},
      {"2", utils::TablePrinter::Binary},
  };
  if (!text) {
    radix = utils::TablePrinter::Hexadecimal;
    return true;
  }
  for (const auto &base : bases)
    if (std::strcmp(text, base.Name) == 0) {
      radix = base.Radix;
      return true;
    }
  return false;
}

std::string propvalText(const vorn_Propval &value) {
  SStream text;
  text << value;
  text.flush();
  return text.str();
}

void addPropertyRow(utils::TablePrinter &table, vorn_Object *obj,
                    const Property &prop, int32_t radix) {
  const char *name = prop.Name.c_str();
  std::string typeName = vorn_typeToName(getIDForType(prop.Type));
  table << prop.Name;
  if (prop.isArray()) {
    uint64_t length = prop.getDynLength(obj);
    table << ("[" + typeName + ", " + std::to_string(length) + "]");
    std::string cell = "[";
    for (uint64_t i = 0; i < length; ++i) {
      if (i)
        cell += ", ";
      cell += propvalText(vorn_getValue(obj, name, int(i)));
    }
    table << (cell + "]");
    return;
  }
  vorn_Propval value = vorn_getValue(obj, name, 0);
  table << typeName;
  if (vorn_isDiscrete(value)) {
    table.cellBase = radix;
    if (vorn_isUnsigned(value))
      table << static_cast<unsigned long long>(vorn_asUnsigned(value));
    else
      table << static_cast<long long>(vorn_asInteger(value));
  } else if (vorn_isReal(value)) {
    table << vorn_asDouble(value);
  } else {
    table << value;
  }
}

int objectInfo(const Named &named) {
  vorn_Object *obj = objectArg(named, "obj");
  if (!obj || !obj->Class || !obj->Class->Impl)
    return 1;
  const char *baseText = textArg(named, "base");
  int32_t radix = 0;
  if (!radixFor(baseText, radix)) {
    errs() << "invalid base '" << baseText << "'\n";
    return 1;
  }
  const NativeClass *cls = NativeClass::of(obj);
  outs() << objectNameOrEmpty(obj) << " : ";
  cls->printTypeName();
  outs() << "\n";

  utils::TablePrinter table(3, "   ", " : ", '-');
  table.headerAlignments[0] = utils::TablePrinter::Right;
  table.alignments[0] = utils::TablePrinter::Right;
  table.alignments[1] = utils::TablePrinter::Left;
  table.alignments[2] = utils::TablePrinter::Left;
  table << "Property" << "Type" << "Value";
  for (const auto &entry : cls->Props)
    addPropertyRow(table, obj, entry.second, radix);
  std::string text;
  table >> text;
  outs() << text;
  return 0;
}

const char *const AssemblyComplete = "vorn.object-assembly-complete";

cl::Command ObjectListCommand(
    "object-list", {},
    [](cl::Interpreter *, const Named &, const Positional &) {
      outs().changeStyle(OutStream::Bold) << "Objects";
      outs().changeStyle(OutStream::Reset) << "\n=======\n";
      for (const auto &entry : getObjSys().getNameMap()) {
        vorn_Object *obj = entry.second;
        outs() << "  " << entry.first << " : ";
        if (obj && obj->Class && obj->Class->Impl)
          NativeClass::of(obj)->printTypeName();
        else
          outs() << "\n";
      }
      return 0;
    },
    "List all objects", {}, {});

cl::Command ObjectCreateCommand(
    "object-create",
    {opt("class", voCOK_Class, true), opt("name", voCOK_String, true),
     opt("args", voCOK_String, false)},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      return createObject(named);
    },
    "Create new object", {}, {});

cl::Command ObjectInfoCommand(
    "object-info",
    {opt("obj", voCOK_Obj, true),
     opt("base", voCOK_String, false, "hex(default), bin, dec or oct")},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      return objectInfo(named);
    },
    "Show object information", {"info", "i"}, {});

cl::Command ObjectSetTimeSource(
    "object-set-timesource",
    {opt("obj", voCOK_Obj, true), opt("ts", voCOK_Obj, true)},
    [](cl::Interpreter *interp, const Named &named, const Positional &) {
      vorn_Object *obj = objectArg(named, "obj");
      vorn_Object *ts = objectArg(named, "ts");
      if (!obj || !(vorn_isCpu(ts) || vorn_isMachine(ts) ||
                    vorn_isQualifiedAs(ts, QualClock)))
        return vorn_raiseCmdError(interp, "'%s' is not a valid time source",
                                  objectNameOrEmpty(ts));
      vorn_setTimeSource(obj, ts);
      return 0;
    },
    "Set time source for object",
    {"set-timesource", "set-ts", "connect-timesource"}, {});

cl::Command ObjectGenerateGraph(
    "object-generate-graph",
    {opt("file", voCOK_Path, false), opt("display", voCOK_Int, false)},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      const char *file = textArg(named, "file");
      const vorn_CmdArg *display = findArg(named, "display");
      return vorn_generateObjectGraph(file && *file ? file : nullptr,
                                      display ? int(display->Integer != 0)
                                              : 0);
    },
    "Generate the object graph as a dot file.\n"
    "If display is set to non-zero, the graph will be rendered and displayed\n"
    "using eog and a random file name will be generated in the current dir.\n"
    "NOTE: You need eog and graphviz installed to actually display the graph.",
    {"graph"}, {});

cl::Command NotifyAssemblyStarted(
    "object-assembly-started", {},
    [](cl::Interpreter *, const Named &, const Positional &) {
      vorn_publishNotification(AssemblyComplete, nullptr);
      return 0;
    },
    "Mark the start of object assembly in a script.\n"
    "This will ensure vorn.object-assembly-complete is published.",
    {}, {});

cl::Command NotifyAssemblyIsDone(
    "object-assembly-complete", {},
    [](cl::Interpreter *, const Named &, const Positional &) {
      vorn_notify(vorn_publishNotification(AssemblyComplete, nullptr),
                  nullptr);
      return 0;
    },
    "Mark the end of object assembly in a script.\n"
    "This will emit the vorn.object-assembly-complete notification.",
    {}, {});

cl::Command ObjectPrintCommand(
    "object-print", {opt("obj", voCOK_Obj, true)},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      vorn_Object *obj = objectArg(named, "obj");
      auto *iface = obj ? static_cast<vorn_ObjectIface *>(
                              vorn_getInterface(obj, "ObjectIface", 0))
                        : nullptr;
      if (!iface || !iface->printObject)
        return 1;
      iface->printObject(obj);
      return 0;
    },
    "Pretty print object", {"print", "pp"}, {});

} // namespace
