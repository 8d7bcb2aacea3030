//===- ClassReference.cpp - Class reference documents, register pictures --===//
//
// The AsciiDoc reference of a class (properties, interfaces, ports, register
// banks, class commands) and the bytefield-svg pictures of its registers.
// Both only read the class's tables. A register picture has 32 columns and
// three rows (field names, access, warm-reset values); it is exact for
// fields added from the most significant bit down without overlaps.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/NewObjectSystem.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Support/Process.h"
#include "vorn/Support/RegisterBank.h"

#include <exception>
#include <string>

namespace vorn {

namespace {

unsigned lowBit(uint64_t mask32) {
  return mask32 ? unsigned(__builtin_ctzll(mask32)) : 32u;
}

std::string accessText(const Register &reg, uint64_t mask) {
  if (mask & reg.ReadMask & reg.WriteMask)
    return "rw";
  if (mask & reg.ReadMask)
    return "ro";
  if (mask & reg.WriteMask)
    return "wo";
  return "-";
}

std::string warmResetText(const Register &reg, uint64_t mask, unsigned b) {
  if (!(mask & reg.WarmResetMask))
    return "-";
  uint64_t value = mask & reg.WarmResetMask & reg.WarmResetValue;
  return std::to_string(b < 64 ? value >> b : 0);
}

void box(OutStream &out, const std::string &text, unsigned span) {
  out << "(draw-box \"" << text << "\" {:span " << span << "})\n";
}

enum class Row { Names, Access, WarmReset };

void boxRow(OutStream &out, const Register &reg, Row row) {
  unsigned p = 32, b = 32;
  for (const BitFieldType::BitField &field : reg.FieldType.m_Fields) {
    uint64_t m = field.m_Mask;
    uint64_t low = m & 0xffffffffull;
    unsigned w = unsigned(__builtin_popcountll(low));
    b = lowBit(low);
    if (p != b + w)
      box(out, "-", p - b - w);
    std::string text;
    switch (row) {
    case Row::Names:
      text = field.m_Name;
      break;
    case Row::Access:
      text = accessText(reg, m);
      break;
    case Row::WarmReset:
      text = warmResetText(reg, m, b);
      break;
    }
    box(out, text, w);
    p = b;
  }
  if (b != 0)
    box(out, "-", b);
}

void writeHex8(OutStream &out, uint64_t value) {
  out.base = OutStream::Hexadecimal;
  out.width = 8;
  out.fill = '0';
  out << static_cast<unsigned long long>(value);
}

std::string typeText(const Property &prop) {
  const Type *ty = prop.Type;
  if (!ty)
    return std::string();
  if (ty->getKind() == Type::TypeKind::BitField)
    return "uint" +
           std::to_string(static_cast<const BitFieldType *>(ty)->m_Bits) +
           "_t";
  if (ty->getKind() == Type::TypeKind::Array) {
    const auto *array = static_cast<const ArrayType *>(ty);
    if (array->m_ElemTy &&
        array->m_ElemTy->getKind() == Type::TypeKind::BitField)
      return "[uint" +
             std::to_string(
                 static_cast<const BitFieldType *>(array->m_ElemTy)->m_Bits) +
             "_t; " + std::to_string(array->m_Count) + "]";
  }
  return ty->getName();
}

const char *kindText(vorn_CmdOptionKind kind) {
  static const char *const names[] = {"string",   "path",     "object",
                                      "int",      "double",   "property",
                                      "interface", "register", "field",
                                      "class"};
  unsigned index = unsigned(kind);
  return index < sizeof names / sizeof names[0] ? names[index] : "";
}

void writeProperties(OutStream &out, const NativeClass &cls) {
  if (cls.Props.empty())
    return;
  out << "=== Properties\n\n|===\n| Name | Type | Description\n\n";
  for (const auto &entry : cls.Props) {
    const Property &prop = entry.second;
    out << "| " << prop.Name << " | " << typeText(prop);
    if (prop.getKind() == voTY_IfaceRef)
      out << "/ "
          << (prop.IfaceType ? prop.IfaceType->getName()
                             : std::string("<unknown>"));
    out << " | " << prop.Doc << "\n";
  }
  out << "|===\n\n";
}

void writeInterfaces(OutStream &out, const NativeClass &cls) {
  if (cls.Ifaces.empty())
    return;
  out << "=== Interfaces\n\n|===\n| Name | Type | Description\n\n";
  for (const auto &entry : cls.Ifaces) {
    const Interface &iface = entry.second;
    out << "| " << iface.Name << " | "
        << (iface.Type ? iface.Type->getName() : std::string()) << " | "
        << iface.Doc << "\n";
  }
  out << "|===\n\n";
}

void writePorts(OutStream &out, const NativeClass &cls) {
  if (cls.Ports.begin() == cls.Ports.end())
    return;
  out << "=== Ports\n\n|===\n| Prop | Iface | Description\n\n";
  for (const auto &port : cls.Ports) {
    auto doc = cls.PortDocs.find(port.first);
    out << "| " << (port.first ? port.first->Name : std::string()) << "| "
        << (port.second ? port.second->Name : std::string()) << "| "
        << (doc != cls.PortDocs.end() ? doc->second : std::string()) << "\n";
  }
  out << "|===\n\n";
}

void writeRegister(FStream &out, const NativeClass &cls,
                   const RegisterBank &bank, const Register &reg,
                   bool embed) {
  out << "===== Register " << reg.Name << "\n\n";
  out << "Description :: " << reg.Doc << "\n\n";
  out << "Reset value :: ";
  writeHex8(out, reg.ColdResetValue);
  out << "\n\nWarm reset mask :: ";
  writeHex8(out, reg.WarmResetMask);
  out << "\n\n";
  const auto &fields = reg.FieldType.m_Fields;
  if (!fields.empty()) {
    if (embed) {
      out << "[bytefield]\n----\n";
      emitRegisterBytediag(out, reg);
      out << "----\n\n";
    } else {
      out << "image::auto-" << cls.getName() << "-" << bank.Name << "-"
          << reg.Name << ".svg[]\n\n";
    }
  }
  out << "[%autowidth,align=center]\n|===\n"
         "| Field | Mask | Reset | Description\n\n";
  for (const BitFieldType::BitField &field : fields) {
    uint64_t mask = field.m_Mask;
    uint64_t reset =
        mask ? (reg.ColdResetValue & mask) >> __builtin_ctzll(mask) : 0;
    out << "| " << field.m_Name << "| `";
    writeHex8(out, mask);
    out << "` | `";
    out.base = OutStream::Hexadecimal;
    out << static_cast<unsigned long long>(reset);
    out << "` | " << field.m_Doc << "\n";
  }
  if (fields.empty())
    out << "| - | - | - | -\n";
  out << "|===\n\n\n";
}

void writeRegisters(FStream &out, const NativeClass &cls, bool embed) {
  const registers::BankMap *banks = registers::getRegisterBanks(&cls);
  if (!banks || banks->empty())
    return;
  out << "=== Registers\n\n"
         "WARNING: Register support is currently experimental!\n\n";
  for (const auto &bankEntry : *banks) {
    const RegisterBank &bank = bankEntry.second;
    out << "==== Register Bank " << bank.Name << "\n\n";
    for (const auto &regEntry : bank.Registers)
      writeRegister(out, cls, bank, regEntry.second, embed);
  }
}

void writeCommands(OutStream &out, const NativeClass &cls) {
  if (cls.Cmds.empty())
    return;
  out << "=== Commands\n\n|===\n| Name | Description\n\n";
  for (const auto &entry : cls.Cmds)
    out << "|" << entry.first << " | " << entry.second.Doc << "\n";
  out << "|===\n\n";
  for (const auto &entry : cls.Cmds) {
    const CommandMethod &cmd = entry.second;
    if (cmd.Args.empty())
      continue;
    out << "==== Command " << cmd.Name << " Arguments\n\n"
        << "[options=\"header\"]\n|===\n"
           "| Name | Type | Required | Description\n\n";
    for (const auto &arg : cmd.Args)
      out << "|" << arg.second.Name << " | " << kindText(arg.second.Kind)
          << " | " << (arg.second.Required ? "yes" : "no") << " | "
          << arg.second.Doc << "\n";
    out << "|===\n\n";
  }
}

} // namespace

void emitRegisterBytediag(FStream &out, const Register &reg) {
  if (reg.FieldType.m_Fields.empty())
    return;
  out << "(def row-header-fn nil)\n(def boxes-per-row 32)\n"
         "(def column-labels [";
  for (unsigned label = 0; label < 32; ++label) {
    if (label)
      out << ((label == 8 || label == 16 || label == 24) ? "," : ", ");
    out << "\"" << label << "\"";
  }
  out << "])\n(draw-column-headers {:labels (reverse column-labels)})\n";
  boxRow(out, reg, Row::Names);
  boxRow(out, reg, Row::Access);
  boxRow(out, reg, Row::WarmReset);
}

void NativeClass::generateDocs(const char *file, bool embed) const {
  if (!file)
    return;
  try {
    FStream out(file);
    if (!out.isOpen()) {
      errs() << "class reference of '" << getName() << "': could not write '"
             << file << "': " << out.failure() << "\n";
      return;
    }
    out << "== " << getName() << " Reference\n\n";
    writeProperties(out, *this);
    writeInterfaces(out, *this);
    writePorts(out, *this);
    writeRegisters(out, *this, embed);
    writeCommands(out, *this);
    out << "\n\n";
    if (!out.close())
      errs() << "class reference of '" << getName() << "': " << out.failure()
             << "\n";
  } catch (const std::exception &e) {
    errs() << "class reference of '" << getName() << "': " << e.what()
           << "\n";
  }
}

void NativeClass::generateRegImages(const char *dir) const {
  if (!dir)
    return;
  try {
    const registers::BankMap *banks = registers::getRegisterBanks(this);
    if (!banks)
      return;
    bool reportedMissing = false;
    for (const auto &bankEntry : *banks) {
      for (const auto &regEntry : bankEntry.second.Registers) {
        const Register &reg = regEntry.second;
        if (reg.FieldType.m_Fields.empty())
          continue;
        std::string base = std::string(dir) + "/auto-" + getName() + "-" +
                           bankEntry.first + "-" + reg.Name;
        std::string edn = base + ".edn", svg = base + ".svg";
        {
          FStream out(edn);
          if (!out.isOpen()) {
            errs() << "register pictures of '" << getName()
                   << "': could not write '" << edn << "'\n";
            return;
          }
          emitRegisterBytediag(out, reg);
        }
        const char *args[] = {"bytefield-svg", "-s", edn.c_str(), "-o",
                              svg.c_str(),     nullptr};
        int status = os::process::exec("bytefield-svg", args);
        bool missing = os::process::notStarted(status);
        if (missing && !reportedMissing) {
          errs() << "could not run 'bytefield-svg'; is it installed?\n";
          reportedMissing = true;
        }
      }
    }
  } catch (const std::exception &e) {
    errs() << "register pictures of '" << getName() << "': " << e.what()
           << "\n";
  }
}

} // namespace vorn
