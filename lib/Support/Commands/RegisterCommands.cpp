//===- RegisterCommands.cpp - Listing and writing device registers --------===//
//
// The global commands over the registers that objects publish through their
// RegisterIface: "pbanks" lists the banks, "pregs" prints register values
// (with the fields when one register is asked for), "reg-write" (alias
// "wreg") writes one register and "reg-enable" enables one of a register's
// notifications. Register names are looked up in the register directory,
// so aliases work wherever a name is taken.
//
// A read that the model refuses is reported as an error rather than shown
// as a value, and a request that cannot take effect (an unknown register,
// bank or notification kind) fails instead of succeeding without doing
// anything.
//
//===----------------------------------------------------------------------===//

#include "../ObjectSystem/MemoryMappedRegistersInternal.h"

#include "vorn/CmdError.h"
#include "vorn/MemoryMappedRegisters.h"
#include "vorn/Object.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/NamedArgs.h"
#include "vorn/Support/ObjectName.h"
#include "vorn/Support/OutStream.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace vorn;

namespace {

using Named = std::map<std::string, vorn_CmdArg>;
using Positional = std::vector<vorn_CmdArg>;

// Gives null both when "obj" is absent and when its argument carries a null object, so a caller
// cannot tell the two apart.
vorn_Object *objectOption(const Named &named) {
  const vorn_CmdArg *arg = cl::findArg(named, "obj");
  return arg ? arg->Obj : nullptr;
}

/// The text of a string option, or null when it was not given.
const char *textOption(const Named &named, const char *name) {
  // An option whose argument holds a null string counts as not given. An empty string is not null
  // and does count: an empty "reg" sends pregs to printOneRegister, not to the full listing.
  const vorn_CmdArg *arg = cl::findArg(named, name);
  return arg ? arg->String : nullptr;
}

/// Name, ": " and the value in hexadecimal, padded to the register's size,
/// then for a real-valued register of 4 or 8 bytes the value as a number.
void printRegisterValue(const vorn_RegisterMetaData &desc, uint64_t value,
                        bool withReal) {
  OutStream &os = outs();
  os << textOrEmpty(desc.Name) << ": ";
  // The format is set only after the name is out, right before the number it is meant for. Two
  // digits stand for each byte, so a register of Size 4 holding 0x1f is printed with width 8, as
  // 0000001f. Size is widened to 64 bits before the doubling, and the cap is applied before the
  // result is narrowed to the stream's 32-bit width.
  os.base = OutStream::Hexadecimal;
  // At most 16 digits: a 64-bit value has no more, whatever the size says.
  os.width = static_cast<int32_t>(std::min<uint64_t>(2 * uint64_t(desc.Size),
                                                     16));
  os.fill = '0';
  os << static_cast<unsigned long long>(value);
  if (withReal && (desc.Flags & 0x100) && (desc.Size == 4 || desc.Size == 8)) {
    double real;
    if (desc.Size == 8) {
      // Copies the bit pattern instead of converting the number: 0x3ff0000000000000 becomes 1.0,
      // where a plain cast would give about 4.6e18.
      std::memcpy(&real, &value, sizeof(real));
    } else {
      // A 4-byte real sits in the low half of the value. Narrowing first makes the copy
      // independent of the host's byte order; copying straight from the 64-bit value would pick
      // the wrong half on a big-endian host. For example, 0x3f800000 gives 1.0, and widening that
      // to double is exact.
      uint32_t low = static_cast<uint32_t>(value);
      float single;
      std::memcpy(&single, &low, sizeof(single));
      real = single;
    }
    os << " (" << real << ")";
  }
  os << "\n";
}

// Prints one indented line per field, cut out of a value the caller has already read; the register
// itself is not read again. A register without a field table prints nothing.
void printFields(const vorn_RegisterMetaData &desc, uint64_t value) {
  if (!desc.Fields)
    return;
  for (int32_t i = 0; i < desc.NumFields; ++i) {
    const vorn_FieldInfo &field = desc.Fields[i];
    uint64_t mask = field.Mask;
    // Keeps the bits under the mask and moves the lowest of them to bit 0: value 0xa5 with mask
    // 0xf0 gives 0xa0, then 0xa. The zero test must stay, because __builtin_ctzll is undefined for
    // 0. Gaps in a mask are not squeezed out, so mask 0x5 on value 0x5 gives 5, not 3.
    uint64_t bits =
        mask ? (value & mask) >> static_cast<unsigned>(__builtin_ctzll(mask))
             : 0;
    outs() << "\t" << textOrEmpty(field.Name) << ": "
           << static_cast<unsigned long long>(bits) << "\n";
  }
}

// Looks the register up, reads it once and prints it with its fields. The bank may be null when
// the user named none, and is handed to the lookup as it is.
int printOneRegister(cl::Interpreter *interp, vorn_Object *obj,
                     const char *bank, const char *name) {
  const vorn_RegisterMetaData *desc =
      registers::lookupRegister(obj, bank, name);
  if (!desc)
    return vorn_raiseCmdError(interp, "No register with name '%s' found",
                              name);
  uint64_t value = 0;
  // The direct reader wins when a register has both; the transaction is tried only without one,
  // and it alone can report a refusal here.
  if (desc->Read)
    value = desc->Read(obj, desc->Index);
  else if (desc->ReadTransaction &&
           !registers::readByTransaction(obj, *desc, value))
    return vorn_raiseCmdError(interp, "Failed to read register %s", name);
  // Both calls use the one value read above, so the fields agree with the printed number and a
  // read with side effects on the device happens once.
  printRegisterValue(*desc, value, true);
  printFields(*desc, value);
  return 0;
}

// Prints each register as it is read, so an error raised at the end comes after the values that
// could be read. A null bankName selects all banks.
int printRegisters(cl::Interpreter *interp, vorn_Object *obj,
                   const char *bankName) {
  const vorn_RegisterIface *iface = registers::getRegisterIface(obj);
  if (!iface)
    return vorn_raiseCmdError(interp, "Could not find RegisterIface for %s",
                              objectNameOrEmpty(obj));
  // Without a getNumberOfBanks callback the object counts as having no banks: the listing is then
  // empty and succeeds, unless a bank was asked for by name.
  int32_t count = iface->getNumberOfBanks ? iface->getNumberOfBanks(obj) : 0;
  bool bankSeen = false;
  // Holds the name of the first register whose transaction failed. A refused read does not end the
  // walk; it is remembered here and turned into the command's error once the other registers are
  // printed.
  const char *unreadable = nullptr;
  for (int32_t b = 0; b < count && iface->getBankInfo; ++b) {
    const vorn_RegisterBankMetaData *bank =
        iface->getBankInfo(obj, static_cast<uint64_t>(b));
    if (!bank)
      continue;
    // A bank without a name is compared as an empty string, which keeps a null pointer away from
    // strcmp.
    if (bankName && std::strcmp(textOrEmpty(bank->Name), bankName) != 0)
      continue;
    bankSeen = true;
    for (int32_t r = 0; bank->Registers && r < bank->NumRegisters; ++r) {
      const vorn_RegisterMetaData &desc = bank->Registers[r];
      uint64_t value = 0;
      if (desc.Read) {
        printRegisterValue(desc, desc.Read(obj, desc.Index), true);
      } else if (desc.ReadTransaction) {
        if (registers::readByTransaction(obj, desc, value))
          printRegisterValue(desc, value, false);
        else if (!unreadable)
          unreadable = textOrEmpty(desc.Name);
      }
    }
    // The first bank with the requested name ends the walk, so a later bank of the same name would
    // not be printed.
    if (bankName)
      break;
  }
  // Set as soon as the name matches, bankSeen separates an unknown bank, which is an error, from a
  // known bank without registers, which succeeds and prints nothing.
  if (bankName && !bankSeen)
    return vorn_raiseCmdError(interp, "No register bank with name '%s' found",
                              bankName);
  if (unreadable)
    return vorn_raiseCmdError(interp, "Failed to read register %s",
                              unreadable);
  return 0;
}

// Tests single bits, with 2 taking precedence over 1: a kind of 3 gives "processor", 1 gives
// "memory mapped", and 0 or 4 gives "unknown".
const char *bankKind(uint64_t kind) {
  if (kind & 2)
    return "processor";
  if (kind & 1)
    return "memory mapped";
  return "unknown";
}

// Prints descriptions only: neither Read nor ReadTransaction of a register is called, unlike in
// pregs.
cl::Command pbanks(
    "pbanks",
    {cl::Option("obj", voCOK_Obj, true, "Object to print bank info about.", "",
                false)},
    [](cl::Interpreter *interp, const Named &named, const Positional &) {
      vorn_Object *obj = objectOption(named);
      const vorn_RegisterIface *iface = registers::getRegisterIface(obj);
      if (!iface)
        return vorn_raiseCmdError(interp, "Could not find RegisterIface for %s",
                                  objectNameOrEmpty(obj));
      int32_t count =
          iface->getNumberOfBanks ? iface->getNumberOfBanks(obj) : 0;
      OutStream &os = outs();
      // The getBankInfo test in the condition ends the loop before its first pass when the
      // callback is null, and a null bank record is skipped without ending the listing.
      for (int32_t b = 0; b < count && iface->getBankInfo; ++b) {
        const vorn_RegisterBankMetaData *bank =
            iface->getBankInfo(obj, static_cast<uint64_t>(b));
        if (!bank)
          continue;
        os << "Register Bank: " << textOrEmpty(bank->Name) << "\n";
        os << "\tDescription: " << textOrEmpty(bank->Doc) << "\n";
        os << "\tType: " << bankKind(bank->Kind) << "\n";
        os << "\tRegisters:\n";
        for (int32_t r = 0; bank->Registers && r < bank->NumRegisters; ++r)
          os << "\t\t" << textOrEmpty(bank->Registers[r].Name) << ": "
             << textOrEmpty(bank->Registers[r].Doc) << "\n";
      }
      return 0;
    },
    "Print info about all register banks.", {}, {});

cl::Command pregs(
    "pregs",
    {cl::Option("obj", voCOK_Obj, true, "Object to print registers for.", "",
                false),
     cl::Option("bank", voCOK_String, false,
                "Register bank, leave unset to print all of them.", "", false),
     cl::Option("reg", voCOK_String, false,
                "Register name to limit printout to just one register.", "",
                false)},
    [](cl::Interpreter *interp, const Named &named, const Positional &) {
      vorn_Object *obj = objectOption(named);
      const char *bank = textOption(named, "bank");
      // A register name picks the single-register path, which adds the fields; otherwise the whole
      // object or the one named bank is listed. The bank stays null when not given, and both paths
      // accept that.
      if (const char *reg = textOption(named, "reg"))
        return printOneRegister(interp, obj, bank, reg);
      return printRegisters(interp, obj, bank);
    },
    "Print register contents.", {}, {});

cl::Command regWrite(
    "reg-write",
    {cl::Option("obj", voCOK_Obj, true, "Object name", "", false),
     cl::Option("bank", voCOK_String, false, "Bank name", "", false),
     cl::Option("reg", voCOK_String, true, "Register name", "", false),
     cl::Option("value", voCOK_Int, true, "Value to write.", "", false)},
    [](cl::Interpreter *interp, const Named &named, const Positional &) {
      vorn_Object *obj = objectOption(named);
      const char *name = textOrEmpty(textOption(named, "reg"));
      const vorn_CmdArg *value = cl::findArg(named, "value");
      const vorn_RegisterMetaData *desc =
          registers::lookupRegister(obj, textOption(named, "bank"), name);
      // The order matters: desc and value are tested before they are dereferenced. An unknown
      // register, a missing value and a refused write share one message. The signed integer is
      // passed on as its 64-bit pattern, so -1 arrives as 0xffffffffffffffff.
      if (!desc || !value ||
          !registers::writeRegister(obj, *desc,
                                    static_cast<uint64_t>(value->Integer)))
        return vorn_raiseCmdError(interp, "Failed to write register %s", name);
      return 0;
    },
    "Write register value.", {"wreg"}, {});

// Pairs the spelling a user types with the enumerator that enableNotification takes.
struct KindName {
  const char *Text;
  registers::NotificationKind Kind;
};

// The same six spellings also appear in the option's help text and in the error message of
// reg-enable, so a new kind has to be added in all three places.
const KindName NotificationKinds[] = {
    {"pre-read", registers::NotificationKind::PreRead},
    {"post-read", registers::NotificationKind::PostRead},
    {"pre-write", registers::NotificationKind::PreWrite},
    {"post-write", registers::NotificationKind::PostWrite},
    {"pre-reset", registers::NotificationKind::PreReset},
    {"post-reset", registers::NotificationKind::PostReset},
};

cl::Command regEnable(
    "reg-enable",
    {cl::Option("obj", voCOK_Obj, true, "Object name", "", false),
     cl::Option("bank", voCOK_String, false, "Bank name", "", false),
     cl::Option("reg", voCOK_String, true, "Register name", "", false),
     cl::Option("notification", voCOK_String, true,
                "Notification name (pre-read, post-read, pre-write, "
                "post-write, pre-reset or post-reset).",
                "", false)},
    [](cl::Interpreter *interp, const Named &named, const Positional &) {
      vorn_Object *obj = objectOption(named);
      const char *name = textOrEmpty(textOption(named, "reg"));
      const char *text = textOrEmpty(textOption(named, "notification"));
      // Stays null unless a table entry matches exactly, case included. The kind is settled before
      // the register is looked up, so a misspelt notification is reported even if the register
      // name is wrong too.
      const KindName *kind = nullptr;
      for (const KindName &candidate : NotificationKinds)
        if (std::strcmp(candidate.Text, text) == 0)
          kind = &candidate;
      if (!kind)
        return vorn_raiseCmdError(
            interp,
            "Unknown notification '%s': expected pre-read, post-read, "
            "pre-write, post-write, pre-reset or post-reset",
            text);
      // Each result has its own case. NoStorage leaves the switch for the error below it, which
      // also gives the lambda a return on the path where no case returns.
      switch (registers::enableNotification(obj, textOption(named, "bank"),
                                            name, kind->Kind)) {
      case registers::EnableResult::Enabled:
        return 0;
      case registers::EnableResult::UnknownRegister:
        return vorn_raiseCmdError(interp, "No register with name '%s' found",
                                  name);
      case registers::EnableResult::NoStorage:
        break;
      }
      return vorn_raiseCmdError(
          interp, "Register %s has no storage record for notifications",
          name);
    },
    "Enable register notification.", {}, {});

} // namespace
