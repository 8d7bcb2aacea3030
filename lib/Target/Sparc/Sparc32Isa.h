//===- Sparc32Isa.h - SPARC assembler and disassembler tables ---*- C++ -*-===//
//
// Registers and register classes, the instruction definitions built from the
// instruction forms of one variant, and the text assembler and disassembler
// that read them. Everything here is built once and only read afterwards, so
// any number of threads may assemble and disassemble at once.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SPARC32ISA_H
#define VORN_TARGET_SPARC_SPARC32ISA_H

#include "Target/Common/AssemblyLine.h"
#include "Target/Sparc/InstructionForms.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

struct vorn_Class;

namespace vorn {
namespace sparc {
namespace sparc32Isa {

struct Register {
  int32_t number;
  std::vector<const char *> names;  // names[0] is the canonical one
};

struct RegClass {
  const char *name;
  std::map<std::string, const Register *> byName;
  std::map<int32_t, const Register *> byNumber;
};

// "gpr", "fpr", "asr" and "cpr".
const RegClass &gpr();
const RegClass &fpr();
const RegClass &asr();
const RegClass &cpr();
const std::map<std::string, const RegClass *> &regClasses();

enum AsmItemKind : int32_t { AsmText = 0, AsmReg = 1, AsmImm = 2, AsmEnum = 3 };

using FieldPiece = std::pair<int32_t, uint64_t>;  // (shift, mask)

struct AsmTable {
  int32_t kind;
  std::vector<FieldPiece> field;
  const void *data;  // the text, or the RegClass
  bool isSigned;

  const char *text() const { return static_cast<const char *>(data); }
  const RegClass *regClass() const {
    return static_cast<const RegClass *>(data);
  }
};

struct InstDef {
  const char *name;
  uint32_t opcode;
  std::vector<AsmTable> syntax;
  const InstructionForm *form;
};

// The definitions of one variant, the mnemonic multimap and the decoder.
class InstructionSet {
public:
  explicit InstructionSet(Variant v);

  // The definitions, in byte order of their names.
  const std::vector<InstDef> &defs() const { return Defs; }
  const std::multimap<std::string, const InstDef *> &instDefs() const {
    return InstDefs;
  }
  // The definition that decodes the word, or null.
  const InstDef *lookup(uint32_t word) const;

  uint32_t assemble(const std::string &text) const;
  std::string disassemble(uint32_t word) const;

private:
  struct Candidate {
    uint32_t match, mask, exclMatch, exclMask;
    const InstDef *def;
  };
  static unsigned bucketOf(uint32_t word);

  std::vector<InstDef> Defs;
  std::multimap<std::string, const InstDef *> InstDefs;
  std::vector<std::vector<Candidate>> Buckets;
};

// The set of a variant; one of the Variant bits.
const InstructionSet &instructionSet(Variant v);

using asmline::decodeField;
using asmline::encodeField;

// The full set (LEON5). assemble prints "unknown asm mnemonic '...'" and
// gives 0, or prints "cound not assemble '...'" and throws int 0.
uint32_t assemble(const std::string &text);
std::string disassemble(uint32_t word);
const InstDef *asmLookup(uint32_t word);

} // namespace sparc32Isa

// Publishes the "AssemblerIface" of a processor class of the variant.
void registerAssemblerIface(vorn_Class *cls, Variant v);

} // namespace sparc
} // namespace vorn

#endif
