//===- CallFrameInfo.cpp - Reading .debug_frame and running its rules -----===//
//
// The instruction traces and listings go straight to the process's standard
// error, not through the console streams.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Debugging/DWARF/CallFrameInfo.h"

#include "DwarfStreams.h"
#include "vorn/Support/Debugging/DWARF/DebugInfo.h"
#include "vorn/Support/MemoryBufferStream.h"

#include <cinttypes>
#include <cstdio>
#include <stdexcept>

namespace vorn {
namespace dwarf {

namespace {

using Stream = utils::MemoryBufferStream;

/// Rules for more registers than this are refused rather than allocated.
constexpr uint64_t MaxRegister = 4096;

enum CfaOp : uint8_t {
  DW_CFA_nop = 0x00,
  DW_CFA_set_loc = 0x01,
  DW_CFA_advance_loc1 = 0x02,
  DW_CFA_advance_loc2 = 0x03,
  DW_CFA_advance_loc4 = 0x04,
  DW_CFA_offset_extended = 0x05,
  DW_CFA_restore_extended = 0x06,
  DW_CFA_undefined = 0x07,
  DW_CFA_same_value = 0x08,
  DW_CFA_register = 0x09,
  DW_CFA_remember_state = 0x0a,
  DW_CFA_restore_state = 0x0b,
  DW_CFA_def_cfa = 0x0c,
  DW_CFA_def_cfa_register = 0x0d,
  DW_CFA_def_cfa_offset = 0x0e,
  DW_CFA_def_cfa_expression = 0x0f,
  DW_CFA_expression = 0x10,
  DW_CFA_offset_extended_sf = 0x11,
  DW_CFA_def_cfa_sf = 0x12,
  DW_CFA_def_cfa_offset_sf = 0x13,
  DW_CFA_val_offset = 0x14,
  DW_CFA_val_offset_sf = 0x15,
  DW_CFA_val_expression = 0x16,
  DW_CFA_GNU_window_save = 0x2d,
};

void setRule(CFI_Rules &rules, uint64_t reg, CFI_RuleEntry rule) {
  if (reg >= MaxRegister)
    throw std::runtime_error("call frame register number out of range");
  if (reg >= rules.regs.size())
    rules.regs.resize(reg + 1);
  rules.regs[reg] = rule;
}

/// Skips a ULEB128-counted block and gives its position and length.
std::pair<uint64_t, uint64_t> skipBlock(Stream &stream) {
  uint64_t length = readULEB(stream);
  uint64_t position = stream.position;
  if (length > stream.buffer.size() - position)
    throw std::runtime_error("invalid relative byte count");
  stream.position += length;
  return {position, length};
}

} // namespace

void CFA_RuleEntry::print() const {
  switch (kind) {
  case CAR_RegOffset:
    std::fprintf(stderr, "reg_offset(%" PRIu64 ", %" PRId64 ")\n", reg,
                 offset);
    break;
  case CAR_Expr:
    std::fprintf(stderr, "expr\n");
    break;
  default:
    std::fprintf(stderr, "undefined\n");
  }
}

void CFI_RuleEntry::print() const {
  int64_t v = int64_t(value), x = int64_t(extra);
  switch (kind) {
  case CRR_SameValue:
    std::fprintf(stderr, "same_value");
    break;
  case CRR_Offset:
    std::fprintf(stderr, "offset(%" PRId64 ")", v);
    break;
  case CRR_ValOffset:
    std::fprintf(stderr, "val_offset(%" PRId64 ")", v);
    break;
  case CRR_Register:
    std::fprintf(stderr, "register(%" PRId64 ")", v);
    break;
  case CRR_Expr:
    std::fprintf(stderr, "expr(%" PRId64 ", %" PRId64 ")", v, x);
    break;
  case CRR_ValExpr:
    std::fprintf(stderr, "val_expr(%" PRId64 ", %" PRId64 ")", v, x);
    break;
  default:
    std::fprintf(stderr, "undefined");
  }
}

void CFI_Rules::print() const {
  std::fprintf(stderr, "cfa: ");
  cfa.print();
  std::fprintf(stderr, "\n");
  for (size_t i = 0; i < regs.size(); ++i) {
    std::fprintf(stderr, "reg %zu ", i);
    regs[i].print();
    std::fprintf(stderr, "\n");
  }
}

void CallFrameInfo::CIE::print() const { initial_rules.print(); }

CallFrameInfo::CallFrameInfo(DebugInfo *info) : Info(info) { read(); }

void CallFrameInfo::read() {
  const MemoryBuffer &section = Info->FrameSec;
  Stream stream(section);
  stream.swapBytes = true;
  uint64_t size = section.size();
  while (stream.position < size) {
    uint64_t recordOffset = stream.position;
    uint32_t word;
    stream >> word;
    uint64_t length = word;
    stream.dwarf64 = word == 0xffffffffu;
    if (stream.dwarf64) {
      unsigned long wide;
      stream >> Stream::Plain >> wide;
      length = wide;
    }
    if (length > size - stream.position)
      throw std::runtime_error("invalid relative byte count");
    uint64_t recordEnd = stream.position + length;
    if (length == 0)
      continue;
    unsigned long id;
    stream >> Stream::Offset >> id;
    bool isCIE = stream.dwarf64 ? id == ~0ul : id == 0xfffffffful;
    if (isCIE) {
      CIE cie;
      cie.length = length;
      stream >> cie.version >> cie.augmentation;
      if (cie.version >= 5) {
        std::fprintf(stderr, "CIE version > 4, cannot load, skipping\n");
        stream.position = recordEnd;
        continue;
      }
      if (cie.version == 4)
        stream >> cie.address_size >> cie.segment_size;
      cie.code_alignment_factor = readULEB(stream);
      cie.data_alignment_factor = readSLEB(stream);
      cie.return_address_register = readULEB(stream);
      if (stream.position > recordEnd)
        throw std::runtime_error("invalid relative byte count");
      MemoryBuffer code(section.start + stream.position,
                        section.start + recordEnd);
      eval(code, std::nullopt, cie.initial_rules, &cie);
      CIEs[recordOffset] = cie;
    } else {
      auto found = CIEs.find(id);
      if (found == CIEs.end())
        throw std::runtime_error("FDE refers to not previosuly defined CIE");
      FDE fde;
      fde.length = length;
      fde.cie = &found->second;
      if (fde.cie->version == 4) {
        uint8_t u8;
        uint16_t u16;
        uint32_t u32;
        unsigned long u64;
        switch (fde.cie->segment_size) {
        case 0:
          break;
        case 1:
          stream >> u8;
          fde.segment = u8;
          break;
        case 2:
          stream >> u16;
          fde.segment = u16;
          break;
        case 4:
          stream >> u32;
          fde.segment = u32;
          break;
        case 8:
          stream >> Stream::Plain >> u64;
          fde.segment = u64;
          break;
        default:
          throw std::runtime_error("unsupported segment size for FDE");
        }
      }
      unsigned long location, range;
      stream >> Stream::Offset >> location >> Stream::Offset >> range;
      if (stream.position > recordEnd)
        throw std::runtime_error("invalid relative byte count");
      fde.initial_location = location;
      fde.address_range = range;
      fde.instructions_offset = stream.position;
      fde.instructions_length = recordEnd - stream.position;
      FDEs[location] = fde;
    }
    stream.position = recordEnd;
  }
}

const CallFrameInfo::FDE *CallFrameInfo::findFDE(uint64_t pc) const {
  auto after = FDEs.upper_bound(pc);
  if (after == FDEs.begin())
    return nullptr;
  const FDE &fde = std::prev(after)->second;
  if (pc - fde.initial_location >= fde.address_range)
    return nullptr;
  return &fde;
}

bool CallFrameInfo::eval(uint64_t pc, CFI_Rules &rules) const {
  if (pc == 0) {
    std::fprintf(stderr, "did not find FDE\n");
    return false;
  }
  const FDE *fde = findFDE(pc);
  if (!fde)
    return false;
  const unsigned char *start = Info->FrameSec.start + fde->instructions_offset;
  MemoryBuffer code(start, start + fde->instructions_length);
  return eval(code, pc, rules, nullptr);
}

bool CallFrameInfo::eval(const MemoryBuffer &code, std::optional<uint64_t> pc,
                         CFI_Rules &rules, const CIE *cie) const {
  uint64_t location = 0;
  if (pc) {
    const FDE *fde = findFDE(*pc);
    if (!fde)
      return false;
    cie = fde->cie;
    rules = cie->initial_rules;
    location = fde->initial_location;
  }
  if (!cie)
    throw std::runtime_error("call frame instructions without a CIE");
  const uint64_t codeFactor = cie->code_alignment_factor;
  const int64_t dataFactor = cie->data_alignment_factor;
  auto initialRule = [cie](uint64_t reg) {
    return cie->initial_rules.rule(reg);
  };
  auto requireRegOffset = [&rules] {
    if (rules.cfa.kind != CFA_RuleEntry::CAR_RegOffset)
      throw std::runtime_error("cfa rule expected reg+offset already");
  };
  // Moves the location; false when it passes pc, which ends the evaluation.
  auto moveTo = [&location, &pc](uint64_t next) {
    if (pc && next > *pc)
      return false;
    location = next;
    return true;
  };
  std::vector<std::vector<CFI_RuleEntry>> remembered;
  Stream stream(code);
  stream.swapBytes = true;
  while (stream.position < code.size()) {
    uint8_t op;
    stream >> op;
    uint8_t low = op & 0x3f;
    switch (op >> 6) {
    case 1:
      std::fprintf(stderr, "DW_CFA_advance_loc\n");
      if (!moveTo(location + low * codeFactor))
        return true;
      continue;
    case 2: {
      std::fprintf(stderr, "DW_CFA_offset\n");
      uint64_t n = readULEB(stream);
      setRule(rules, low, {CFI_RuleEntry::CRR_Offset, n * uint64_t(dataFactor), 0});
      continue;
    }
    case 3:
      std::fprintf(stderr, "DW_CFA_restore\n");
      setRule(rules, low, initialRule(low));
      continue;
    default:
      break;
    }
    switch (op) {
    case DW_CFA_nop:
      break;
    case DW_CFA_set_loc: {
      uint32_t address;
      stream >> address;
      if (!moveTo(address))
        return true;
      break;
    }
    case DW_CFA_advance_loc1: {
      uint8_t delta;
      stream >> delta;
      if (!moveTo(location + delta * codeFactor))
        return true;
      break;
    }
    case DW_CFA_advance_loc2: {
      uint16_t delta;
      stream >> delta;
      if (!moveTo(location + delta * codeFactor))
        return true;
      break;
    }
    case DW_CFA_advance_loc4: {
      uint32_t delta;
      stream >> delta;
      if (!moveTo(location + delta * codeFactor))
        return true;
      break;
    }
    case DW_CFA_offset_extended: {
      uint64_t reg = readULEB(stream);
      uint64_t n = readULEB(stream);
      setRule(rules, reg, {CFI_RuleEntry::CRR_Offset, n * uint64_t(dataFactor), 0});
      break;
    }
    case DW_CFA_restore_extended: {
      uint64_t reg = readULEB(stream);
      setRule(rules, reg, initialRule(reg));
      break;
    }
    case DW_CFA_undefined:
      setRule(rules, readULEB(stream), {CFI_RuleEntry::CRR_Undefined, 0, 0});
      break;
    case DW_CFA_same_value:
      setRule(rules, readULEB(stream), {CFI_RuleEntry::CRR_SameValue, 0, 0});
      break;
    case DW_CFA_register: {
      uint64_t reg = readULEB(stream);
      uint64_t other = readULEB(stream);
      std::fprintf(stderr, "DW_CFA_register reg%" PRIu64 " reg%" PRIu64 "\n",
                   reg, other);
      setRule(rules, reg, {CFI_RuleEntry::CRR_Register, other, 0});
      break;
    }
    case DW_CFA_remember_state:
      remembered.push_back(rules.regs);
      break;
    case DW_CFA_restore_state:
      if (remembered.empty())
        throw std::runtime_error(
            "DW_CFA_restore_state without a remembered state");
      rules.regs = std::move(remembered.back());
      remembered.pop_back();
      break;
    case DW_CFA_def_cfa: {
      uint64_t reg = readULEB(stream);
      uint64_t n = readULEB(stream);
      rules.cfa = {CFA_RuleEntry::CAR_RegOffset, reg, int64_t(n)};
      break;
    }
    case DW_CFA_def_cfa_register:
      std::fprintf(stderr, "DW_CFA_def_cfa_register\n");
      requireRegOffset();
      rules.cfa.reg = readULEB(stream);
      break;
    case DW_CFA_def_cfa_offset:
      requireRegOffset();
      rules.cfa.offset = int64_t(readULEB(stream));
      break;
    case DW_CFA_def_cfa_expression: {
      auto block = skipBlock(stream);
      rules.cfa = {CFA_RuleEntry::CAR_Expr, block.first, int64_t(block.second)};
      break;
    }
    case DW_CFA_expression: {
      uint64_t reg = readULEB(stream);
      auto block = skipBlock(stream);
      setRule(rules, reg, {CFI_RuleEntry::CRR_Expr, block.first, block.second});
      break;
    }
    case DW_CFA_offset_extended_sf: {
      uint64_t reg = readULEB(stream);
      int64_t n = readSLEB(stream);
      setRule(rules, reg, {CFI_RuleEntry::CRR_Offset, uint64_t(n * dataFactor), 0});
      break;
    }
    case DW_CFA_def_cfa_sf: {
      uint64_t reg = readULEB(stream);
      int64_t n = readSLEB(stream);
      rules.cfa = {CFA_RuleEntry::CAR_RegOffset, reg, n * dataFactor};
      break;
    }
    case DW_CFA_def_cfa_offset_sf: {
      requireRegOffset();
      rules.cfa.offset = readSLEB(stream) * dataFactor;
      break;
    }
    case DW_CFA_val_offset: {
      uint64_t reg = readULEB(stream);
      uint64_t n = readULEB(stream);
      setRule(rules, reg, {CFI_RuleEntry::CRR_ValOffset, n * uint64_t(dataFactor), 0});
      break;
    }
    case DW_CFA_val_offset_sf: {
      uint64_t reg = readULEB(stream);
      int64_t n = readSLEB(stream);
      setRule(rules, reg, {CFI_RuleEntry::CRR_ValOffset, uint64_t(n * dataFactor), 0});
      break;
    }
    case DW_CFA_val_expression: {
      uint64_t reg = readULEB(stream);
      auto block = skipBlock(stream);
      setRule(rules, reg, {CFI_RuleEntry::CRR_ValExpr, block.first, block.second});
      break;
    }
    case DW_CFA_GNU_window_save:
      std::fprintf(stderr, "CFA window save\n");
      for (uint64_t reg = 8; reg < 16; ++reg)
        setRule(rules, reg, {CFI_RuleEntry::CRR_Register, reg + 16, 0});
      for (uint64_t reg = 16; reg < 32; ++reg)
        setRule(rules, reg, {CFI_RuleEntry::CRR_Offset, 4 * (reg - 16), 0});
      break;
    default:
      throw std::runtime_error("unknown call frame instruction");
    }
  }
  return true;
}

void CallFrameInfo::print() const {
  std::fprintf(stderr, ".debug_frame:\n\tsection size: %zu\n\tCIEs: %zu\n"
                       "\tFDEs: %zu\n",
               Info->FrameSec.size(), CIEs.size(), FDEs.size());
  for (const auto &entry : CIEs) {
    const CIE &cie = entry.second;
    std::fprintf(stderr,
                 "CIE: %" PRIx64 "\n\tlength: %" PRIu64 "\n\tversion: %u\n"
                 "\taugmentation: %s\n\taddress_size: %u\n"
                 "\tsegment_size: %u\n\tcode_alignment_factor: %" PRIu64 "\n"
                 "\tdata_alignment_factor: %" PRId64 "\n"
                 "\treturn_address_register: %" PRIu64 "\ninitial state:\n",
                 entry.first, cie.length, unsigned(cie.version),
                 cie.augmentation.c_str(), unsigned(cie.address_size),
                 unsigned(cie.segment_size), cie.code_alignment_factor,
                 cie.data_alignment_factor, cie.return_address_register);
    cie.print();
  }
  for (const auto &entry : FDEs) {
    const FDE &fde = entry.second;
    std::fprintf(stderr,
                 "FDE: %" PRIx64 "\n\tlength: %" PRIu64 "\n\tCIE_pointer: %p\n"
                 "\tinitial_location.segment: %" PRIu64 "\n"
                 "\tinitial_location.address: %" PRIx64 "\n"
                 "\taddress_range: %" PRIx64 "\n",
                 entry.first, fde.length, static_cast<const void *>(fde.cie),
                 fde.segment, fde.initial_location, fde.address_range);
  }
}

} // namespace dwarf
} // namespace vorn
