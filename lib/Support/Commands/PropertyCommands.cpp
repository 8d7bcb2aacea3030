//===- PropertyCommands.cpp - Reading and writing one property ------------===//
//
// "object-prop-write" and "object-prop-read" go through the property's
// writer and reader, so the model sees the access (a device register acts
// on it). The value's form is chosen by the option: "val" an integer,
// "fval" a real, "value" a text read by the property's type; a text wins
// over the others once their check has passed.
//
// A property option may name an element, "regs[3]": the name is looked up
// without the brackets and the bracketed number is the element, unless
// the "index" option names one.
//
//===----------------------------------------------------------------------===//

#include "ObjectCommandSupport.h"

#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/OutStream.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace vorn;
using namespace vorn::objcmd;

namespace {

/// A property text split into the name to look up and the element its
/// brackets give: the last "[" and the first "]" after it, the number
/// between read as std::stoi reads it. An empty number, or no brackets,
/// gives -1. False for a number that does not read or exceeds int.
struct IndexedName {
  std::string Name;
  int Index = -1;
};

bool splitIndexedName(const char *text, IndexedName &out) {
  out.Name = text ? text : "";
  out.Index = -1;
  size_t open = out.Name.rfind('[');
  if (open == std::string::npos)
    return true;
  size_t close = out.Name.find(']', open);
  if (close == std::string::npos)
    return true;
  std::string digits = out.Name.substr(open + 1, close - open - 1);
  out.Name.erase(open);
  if (digits.empty())
    return true;
  try {
    out.Index = std::stoi(digits);
  } catch (const std::exception &) {
    return false;
  }
  return true;
}

/// An integer cut to the width of \p t.
vorn_Propval integerValue(vorn_Type t, uint64_t bits) {
  vorn_Propval value;
  std::memset(&value, 0, sizeof value);
  value.Typ = t;
  switch (t) {
  case voTY_U8:
  case voTY_I8:
    value.u8 = uint8_t(bits);
    break;
  case voTY_U16:
  case voTY_I16:
    value.u16 = uint16_t(bits);
    break;
  case voTY_U32:
  case voTY_I32:
    value.u32 = uint32_t(bits);
    break;
  default:
    value.u64 = bits;
    break;
  }
  return value;
}

vorn_Propval realValue(vorn_Type t, double real) {
  vorn_Propval value;
  std::memset(&value, 0, sizeof value);
  value.Typ = t;
  if (t == voTY_Float)
    value.f = float(real);
  else
    value.d = real;
  return value;
}

/// The value that \p text gives a property of type \p t; false, with the
/// refusal written, when it gives none.
bool valueFromText(vorn_Type t, const char *text, vorn_Propval &value) {
  std::memset(&value, 0, sizeof value);
  if (isIntegerType(t)) {
    const char *start = text ? text : "";
    char *end = nullptr;
    errno = 0;
    // Unsigned types read the whole unsigned range; a sign still wraps.
    uint64_t bits = isUnsignedType(t)
                        ? uint64_t(std::strtoull(start, &end, 0))
                        : uint64_t(std::strtoll(start, &end, 0));
    if (end == start) {
      errs() << "value '" << start << "' is not an integer\n";
      return false;
    }
    value = integerValue(t, bits);
    return true;
  }
  if (isRealType(t)) {
    const char *start = text ? text : "";
    char *end = nullptr;
    double real = std::strtod(start, &end);
    if (end == start) {
      errs() << "value '" << start << "' is not real\n";
      return false;
    }
    value = realValue(t, real);
    return true;
  }
  if (t == voTY_Obj) {
    value.Typ = voTY_Obj;
    value.Obj = vorn_objectForName(text);
    return true;
  }
  if (t == voTY_String) {
    if (!text) {
      errs() << "value is not a valid string\n";
      return false;
    }
    value.Typ = voTY_String;
    value.String = text;
    return true;
  }
  errs() << "cannot write to interfaces\n";
  return false;
}

int writeProperty(const Named &named) {
  const vorn_CmdArg *prop = findArg(named, "prop");
  vorn_Object *obj = prop && prop->Type == voCOK_Prop ? prop->Prop.Obj
                                                       : nullptr;
  IndexedName target;
  bool indexOk = splitIndexedName(prop ? prop->Prop.Name : nullptr, target);
  vorn_Type t = obj ? vorn_getPropType(obj, target.Name.c_str())
                    : voTY_Invalid;

  const vorn_CmdArg *val = findArg(named, "val");
  const vorn_CmdArg *fval = findArg(named, "fval");
  const vorn_CmdArg *text = findArg(named, "value");
  vorn_Propval value;
  if (val) {
    if (!isIntegerType(t)) {
      errs() << "val set but property is not an integer\n";
      return -1;
    }
    value = integerValue(t, uint64_t(val->Integer));
  } else if (fval) {
    if (!isRealType(t)) {
      errs() << "fval set but property not a valid float\n";
      return -1;
    }
    value = realValue(t, fval->Real);
  } else if (!text) {
    errs() << "missing 'val', 'fval', or 'value' argument to "
              "object-prop-write\n";
    return -1;
  }

  const vorn_CmdArg *indexArg = findArg(named, "index");
  int index = -1;
  if (indexArg && indexArg->Integer != -1) {
    index = int(indexArg->Integer);
  } else if (!indexOk) {
    errs() << "invalid index";
    return -1;
  } else {
    index = target.Index;
  }

  if (text && !valueFromText(t, text->String, value))
    return -1;
  if (!obj)
    return 0;
  vorn_writeValue(obj, target.Name.c_str(), value, index);
  return 0;
}

void printReference(OutStream &out, const vorn_IfaceRef &ref) {
  const char *objName = ref.Obj ? vorn_nameForObject(ref.Obj) : nullptr;
  const char *ifaceName =
      ref.Obj && ref.Iface ? vorn_nameForInterface(ref.Obj, ref.Iface)
                           : nullptr;
  out << (objName ? objName : "") << ":" << (ifaceName ? ifaceName : "");
}

void printPropval(const vorn_Propval &value) {
  OutStream &out = outs();
  switch (value.Typ) {
  case voTY_Intptr:
  case voTY_I8:
  case voTY_I16:
  case voTY_I32:
  case voTY_I64:
    out << static_cast<long long>(vorn_asInteger(value)) << "\n";
    return;
  case voTY_Uintptr:
  case voTY_U8:
  case voTY_U16:
  case voTY_U32:
  case voTY_U64:
    out << static_cast<unsigned long long>(vorn_asUnsigned(value)) << "\n";
    return;
  case voTY_Float:
    out << double(value.f) << "\n";
    return;
  case voTY_Double:
    out << value.d << "\n";
    return;
  case voTY_Obj: {
    const char *name = value.Obj ? vorn_nameForObject(value.Obj) : nullptr;
    out << (name ? name : "") << "\n";
    return;
  }
  case voTY_IfaceRef:
    printReference(out, value.IfaceRef);
    out << "\n";
    return;
  case voTY_String:
    out << (value.String ? value.String : "") << "\n";
    return;
  case voTY_IfaceRefArray: {
    out << "[";
    for (uint32_t i = 0; value.IfaceRefArray.Ifaces &&
                         i < value.IfaceRefArray.Size;
         ++i) {
      if (i)
        out << ", ";
      printReference(out, value.IfaceRefArray.Ifaces[i]);
    }
    out << "]\n";
    return;
  }
  default:
    return;
  }
}

int readProperty(const Named &named) {
  const vorn_CmdArg *prop = findArg(named, "prop");
  vorn_Object *obj = prop && prop->Type == voCOK_Prop ? prop->Prop.Obj
                                                       : nullptr;
  IndexedName target;
  const char *name = prop ? prop->Prop.Name : nullptr;
  const vorn_CmdArg *indexArg = findArg(named, "index");
  int index = indexArg ? int(indexArg->Integer) : -1;
  // A bracketed element is read when no index option names another one.
  if (splitIndexedName(name, target) && target.Name != (name ? name : "")) {
    name = target.Name.c_str();
    if (index == -1)
      index = target.Index;
  }
  printPropval(vorn_readValue(obj, name, index));
  return 0;
}

cl::Command ObjectPropWriteCommand(
    "object-prop-write",
    {opt("prop", voCOK_Prop, true), opt("val", voCOK_Int, false),
     opt("value", voCOK_String, false), opt("fval", voCOK_Double, false),
     opt("index", voCOK_Int, false)},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      return writeProperty(named);
    },
    "write property value (with side-effects)", {"write-prop"}, {});

cl::Command ObjectPropReadCommand(
    "object-prop-read",
    {opt("prop", voCOK_Prop, true), opt("index", voCOK_Int, false)},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      return readProperty(named);
    },
    "read property value (with side-effects from getter)", {"read-prop"},
    {});

} // namespace
