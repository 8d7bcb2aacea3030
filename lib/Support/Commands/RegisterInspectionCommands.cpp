//===- RegisterInspectionCommands.cpp - Register banks of classes ---------===//
//
// Four experimental commands over the register banks a class declares:
// "experimental-print-registers" prints every register of an object with
// its fields, "experimental-print-class-registers" the register
// documentation of a class, and "experimental-register-set-field" and
// "experimental-register-write-field" change one field, the first quietly
// in the stored value, the second through the register's writer.
//
// The description records of the object system are per thread and
// refilled by the next call of the same function, so what is needed of
// them is copied before the next lookup.
//
//===----------------------------------------------------------------------===//

#include "vorn/Object.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"
#include "vorn/Registers.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/NamedArgs.h"
#include "vorn/Support/ObjectName.h"
#include "vorn/Support/OutStream.h"

#include <map>
#include <string>
#include <vector>

using namespace vorn;

namespace {

using Named = std::map<std::string, vorn_CmdArg>;
using Positional = std::vector<vorn_CmdArg>;

// Owns copies of the strings, so it stays valid after the object system refills the record it was
// built from.
struct FieldDesc {
  std::string Name;
  std::string Doc;
  // The number of bits set in the field's mask, for example 4 for mask 0xf0; used as the count of
  // binary digits to print.
  unsigned Width;
};

struct RegisterDesc {
  std::string Name;
  std::string Doc;
  // How many instances the register has; valid indexes run from 0 to Instances - 1.
  uint64_t Instances = 0;
  std::vector<FieldDesc> Fields;
};

struct BankDesc {
  std::string Name;
  std::vector<RegisterDesc> Registers;
};

/// Every bank of the class with its registers, in the object system's
/// order (ascending names).
std::vector<BankDesc> describeBanks(vorn_Class *cls) {
  std::vector<BankDesc> banks;
  if (!cls)
    return banks;
  const vorn_ModelRegisterBankInfo *model = vorn_getModelRegisterBankInfo(cls);
  // All bank names are copied before the loop that makes further lookups, so that loop does not
  // depend on the model record staying unchanged. A null record or name table leaves the list
  // empty.
  std::vector<std::string> bankNames;
  for (uint64_t b = 0; model && model->BankNames && b < model->NumBanks; ++b)
    bankNames.push_back(textOrEmpty(model->BankNames[b]));
  for (const std::string &bankName : bankNames) {
    BankDesc bank;
    bank.Name = bankName;
    // A bank whose record cannot be found is still returned, with its name and no registers.
    const vorn_RegisterBankInfo *info =
        vorn_getRegisterBankInfo(cls, bankName.c_str());
    std::vector<std::string> regNames;
    for (uint64_t r = 0; info && info->RegisterNames && r < info->NumRegisters;
         ++r)
      regNames.push_back(textOrEmpty(info->RegisterNames[r]));
    for (const std::string &regName : regNames) {
      // The lookup takes the class and the register name but not the bank, so it relies on
      // register names being unique within the class.
      const vorn_RegisterInfo *reg =
          vorn_getRegisterInfo(cls, regName.c_str());
      // A name without a register record is left out, and the rest of the bank is still described.
      if (!reg)
        continue;
      RegisterDesc desc;
      desc.Name = textOrEmpty(reg->Name);
      desc.Doc = textOrEmpty(reg->Doc);
      desc.Instances = reg->NumInstances;
      // Field strings are copied while reg is still current, since the next pass of the outer loop
      // calls vorn_getRegisterInfo again. The popcount turns a mask such as 0xf0 into width 4.
      for (uint64_t f = 0; reg->Fields && f < reg->NumFields; ++f)
        desc.Fields.push_back(
            {textOrEmpty(reg->Fields[f].Name), textOrEmpty(reg->Fields[f].Doc),
             static_cast<unsigned>(__builtin_popcountll(reg->Fields[f].Mask))});
      bank.Registers.push_back(std::move(desc));
    }
    banks.push_back(std::move(bank));
  }
  return banks;
}

/// The stored value of one register instance; 0 for a value that is no
/// number.
uint64_t registerValue(vorn_Object *obj, const std::string &name, int index) {
  // Registers are read here as properties of the object, by name and index. The type is checked
  // before the conversion, so a string or an object reference yields 0, which looks the same in
  // the output as a stored 0.
  vorn_Propval value = vorn_getValue(obj, name.c_str(), index);
  if (!vorn_isDiscrete(value) && !vorn_isReal(value))
    return 0;
  return vorn_asUnsigned(value);
}

cl::Command ObjectRegisters(
    "experimental-print-registers", {cl::Option("obj", voCOK_Obj, true, "", "",
                                                false)},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      vorn_Object *obj = cl::objectArg(named, "obj");
      // Without an object the command prints nothing and still reports success.
      if (!obj)
        return 0;
      OutStream &os = outs();
      // The layout comes from the object's class and the values from the object itself. The vector
      // is returned by value, and the range-for keeps it alive until the loop ends.
      for (const BankDesc &bank : describeBanks(vorn_classForObject(obj))) {
        os << "Bank: " << bank.Name << "\n";
        for (const RegisterDesc &reg : bank.Registers) {
          // Each instance gets its own line and field list. The lines repeat the register's name
          // without the index, so their order alone tells the instances apart.
          for (uint64_t k = 0; k < reg.Instances; ++k) {
            int index = static_cast<int>(k);
            os << "\t" << reg.Name << " = ";
            // The format is set anew for each number because the field loop below switches the
            // same stream to binary. The width is a fixed 8 digits, as RegisterDesc holds no
            // register size.
            os.base = OutStream::Hexadecimal;
            os.width = 8;
            os.fill = '0';
            os << static_cast<unsigned long long>(
                      registerValue(obj, reg.Name, index))
               << "\n";
            for (const FieldDesc &field : reg.Fields) {
              // The field is fetched by name through the object system and not cut out of the
              // value printed above, so FieldDesc needs no mask.
              uint64_t value =
                  vorn_getFieldValue(obj, reg.Name.c_str(),
                                     static_cast<unsigned>(k),
                                     field.Name.c_str());
              os << "\t\t" << field.Name << " = ";
              // One binary digit per bit of the field: a 4-bit field holding 5 is printed as 0101.
              os.base = OutStream::Binary;
              os.width = static_cast<int32_t>(field.Width);
              os.fill = '0';
              os << static_cast<unsigned long long>(value) << "\n";
            }
          }
        }
      }
      return 0;
    },
    "EXPERIMENTAL!!! Print registers", {"exp-pregs", "exp-pr"}, {});

/// Runs one of the two field setters; 0 when the register was found.
int changeField(const Named &named, bool withIndex,
                int (*change)(vorn_Object *, const char *, unsigned,
                              const char *, uint64_t)) {
  const vorn_CmdArg *reg = cl::findArg(named, "reg", voCOK_Reg);
  const vorn_CmdArg *field = cl::findArg(named, "field", voCOK_String);
  const vorn_CmdArg *value = cl::findArg(named, "value", voCOK_Int);
  // Stays null when the command has no "regid" or the user left it out; both cases select instance
  // 0.
  const vorn_CmdArg *regid =
      withIndex ? cl::findArg(named, "regid", voCOK_Int) : nullptr;
  // Everything required is checked before the setter is called, so a missing argument returns 1
  // with nothing changed.
  if (!reg || !reg->Prop.Obj || !reg->Prop.Name || !field || !value)
    return 1;
  // Only the low 32 bits of the given index count, so -1 becomes 4294967295.
  unsigned index = regid ? static_cast<uint32_t>(regid->Integer) : 0;
  int found = change(reg->Prop.Obj, reg->Prop.Name, index,
                     field->String ? field->String : "",
                     static_cast<uint64_t>(value->Integer));
  // The setter's result is turned round: nonzero means found, whereas a command reports success
  // with 0.
  return found ? 0 : 1;
}

// Passes true so that "regid" is looked at: one instance of a register array can be chosen.
cl::Command ObjectSetField(
    "experimental-register-set-field",
    {cl::Option("reg", voCOK_Reg, true, "", "", false),
     cl::Option("regid", voCOK_Int, false, "", "", false),
     cl::Option("field", voCOK_String, true, "", "", false),
     cl::Option("value", voCOK_Int, true, "", "", false)},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      return changeField(named, true, vorn_setFieldValue);
    },
    "EXPERIMENTAL!!! Set register field", {"exp-set-field"}, {});

// Declares no "regid" and passes false to match, so the write goes to instance 0.
cl::Command ObjectWriteField(
    "experimental-register-write-field",
    {cl::Option("reg", voCOK_Reg, true, "", "", false),
     cl::Option("field", voCOK_String, true, "", "", false),
     cl::Option("value", voCOK_Int, true, "", "", false)},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      return changeField(named, false, vorn_writeFieldValue);
    },
    "EXPERIMENTAL!!! Write register field", {"exp-write-field"}, {});

cl::Command ClassRegisters(
    "experimental-print-class-registers",
    {cl::Option("class", voCOK_Class, true, "", "", false)},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      const vorn_CmdArg *arg = cl::findArg(named, "class", voCOK_Class);
      OutStream &os = outs();
      // Needs only the class, no object, and so prints documentation without values. A missing or
      // null class gives an empty description: nothing is printed and the command succeeds.
      for (const BankDesc &bank : describeBanks(arg ? arg->Class : nullptr)) {
        os << "Bank: " << bank.Name << "\n";
        for (const RegisterDesc &reg : bank.Registers) {
          // The bracketed number is the instance count, not an index: a register with 4 instances
          // appears once, as name[4] followed by its documentation.
          os << "\t" << reg.Name << "["
             << static_cast<unsigned long long>(reg.Instances) << "]"
             << " : " << reg.Doc << "\n";
          for (const FieldDesc &field : reg.Fields)
            os << "\t\t" << field.Name << " : " << field.Doc << "\n";
        }
      }
      return 0;
    },
    "EXPERIMENTAL!!! Print registers docs for class", {"exp-pcregs", "exp-pcr"},
    {});

} // namespace
