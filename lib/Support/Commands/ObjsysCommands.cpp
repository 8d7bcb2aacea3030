//===- ObjsysCommands.cpp - Commands over the object system and classes ---===//
//
// "objsys-check-sanity", the two clearing commands, "class-list",
// "class-info" and the generation of class references and register
// pictures. The commands keep no state; everything goes through the object
// system and the console streams.
//
//===----------------------------------------------------------------------===//

#include "ObjectCommandSupport.h"

#include "vorn/Object.h"
#include "vorn/Objsys.h"
#include "vorn/Propval.h"
#include "vorn/Support/CommandLine/ClassCommandHelp.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/NewObjectSystem.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Support/RegisterBank.h"

#include <string>

using namespace vorn;
using namespace vorn::objcmd;

namespace {

const NativeClass *classImpl(const Named &named) {
  vorn_Class *cls = classOption(named, "class");
  return cls ? static_cast<const NativeClass *>(cls->Impl) : nullptr;
}

void printClassInfo(const vorn_Class *record, const NativeClass &cls) {
  OutStream &out = outs();
  out << "Class '" << cls.getName() << "'\n";
  if (cls.Qualifier == QualCpu)
    out << "\tclass is CPU\n";
  else if (cls.Qualifier == QualMachine)
    out << "\tclass is machine\n";
  if (record->VTable)
    out << "\tclass has vtable\n";

  out << "Interfaces:\n";
  for (const auto &entry : cls.Ifaces)
    out << "\t" << entry.first << " : "
        << (entry.second.Type ? entry.second.Type->getName() : std::string())
        << " : " << entry.second.Doc << "\n";

  out << "Properties:\n";
  for (const auto &entry : cls.Props) {
    const Property &prop = entry.second;
    out << "\t" << prop.Name << " : "
        << vorn_typeToName(getIDForType(prop.Type));
    if (prop.isIfaceRef())
      out << "/"
          << (prop.IfaceType ? prop.IfaceType->getName()
                             : std::string("<unknown>"));
    out << " : " << prop.Doc << "\n";
  }

  out << "Register Banks:\n";
  if (const registers::BankMap *banks = registers::getRegisterBanks(&cls))
    for (const auto &bank : *banks) {
      out << "\tBank: " << bank.first << "\n";
      for (const auto &reg : bank.second.Registers)
        out << "\t\t" << reg.first << " : uint" << reg.second.getBits()
            << "_t : " << reg.second.Doc << "\n";
    }

  // Invoked as object.command (or Class.command for "new"); "help" with
  // that name shows a command's parameters.
  out << "Commands:\n";
  for (const CommandMethod *command : cl::commandsOfClass(cls))
    out << "\t" << command->Name << " : " << command->Doc << "\n";
}

cl::Command ObjsysCheckSanity(
    "objsys-check-sanity", {},
    [](cl::Interpreter *, const Named &, const Positional &) {
      vorn_checkSanity(2);
      return 0;
    },
    "Check sanity of object system", {}, {});

cl::Command ObjsysClear(
    "objsys-delete-all-objects-and-classes", {},
    [](cl::Interpreter *, const Named &, const Positional &) {
      vorn_objsysClear();
      return 0;
    },
    "Erase all objects and classes", {}, {});

cl::Command ObjsysClearObjects(
    "objsys-delete-all-objects", {},
    [](cl::Interpreter *, const Named &, const Positional &) {
      vorn_objsysClearObjects();
      return 0;
    },
    "Erase all objects", {}, {});

cl::Command ClassListCommand(
    "class-list", {},
    [](cl::Interpreter *, const Named &, const Positional &) {
      outs().changeStyle(OutStream::Bold) << "Classes";
      outs().changeStyle(OutStream::Reset) << "\n=======\n";
      for (const auto &entry : getAllClasses().getClassMap()) {
        if (!entry.second)
          continue;
        outs() << "  ";
        entry.second->printTypeName();
      }
      return 0;
    },
    "List all classes", {}, {});

cl::Command ClassGenerateDoc(
    "class-generate-doc",
    {opt("class", voCOK_Class, true), opt("file", voCOK_Path, true),
     opt("embed", voCOK_Int, false)},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      const NativeClass *cls = classImpl(named);
      const char *file = textArg(named, "file");
      if (!cls || !file)
        return 1;
      const vorn_CmdArg *embed = findArg(named, "embed");
      cls->generateDocs(file, !embed || embed->Integer != 0);
      return 0;
    },
    "Generate documentation for class", {}, {});

cl::Command ClassGenerateRegImages(
    "class-generate-reg-images",
    {opt("class", voCOK_Class, true), opt("dir", voCOK_Path, true)},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      const NativeClass *cls = classImpl(named);
      const char *dir = textArg(named, "dir");
      if (!cls || !dir)
        return 1;
      cls->generateRegImages(dir);
      return 0;
    },
    "Generate register packetdiag images for class", {}, {});

cl::Command ClassInfo(
    "class-info", {opt("class", voCOK_Class, true)},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      vorn_Class *record = classOption(named, "class");
      const NativeClass *cls = classImpl(named);
      if (!record || !cls)
        return 1;
      printClassInfo(record, *cls);
      return 0;
    },
    "Show info about class", {}, {});

} // namespace
