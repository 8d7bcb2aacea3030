//===- VariableLocations.cpp - Where a variable lives at a pc -------------===//
//
// computeLoc evaluates the location of a parameter or local variable of the
// function at pc on a SPARC processor: the frame base first (under the
// call-frame rules of pc), then the variable's own expression. Only direct
// children of the function entry are searched.
//
//===----------------------------------------------------------------------===//

#include "DwarfPrinting.h"
#include "DwarfStreams.h"
#include "vorn/Support/Debugging/DWARF/BareMetalContext.h"
#include "vorn/Support/Debugging/DWARF/CallFrameInfo.h"
#include "vorn/Support/Debugging/DWARF/DebugInfo.h"
#include "vorn/Support/Debugging/DWARF/DwarfConstants.h"
#include "vorn/Support/Debugging/DWARF/DwarfExpr.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace vorn {
namespace dwarf {

namespace {

bool isLocListForm(uint64_t form) {
  return form == DW_FORM_data4 || form == DW_FORM_data8 ||
         form == DW_FORM_sec_offset;
}

/// The location list of \p attribute at \p pc; a unit without a base
/// address has no usable list.
std::vector<uint8_t> locListAt(const Attribute &attribute, uint64_t pc) {
  try {
    return attribute.getLocList(pc);
  } catch (int) {
    errs() << "location list in a unit without a base address\n";
    return {};
  }
}

} // namespace

std::vector<uint8_t> DebugInfo::getLocationListProg(uint64_t base,
                                                    uint64_t offset,
                                                    uint64_t pc) const {
  if (offset >= LocSec.size())
    return {};
  utils::MemoryBufferStream stream(LocSec);
  stream.swapBytes = true;
  stream.position = offset;
  for (;;) {
    uint32_t start, end;
    stream >> start >> end;
    if (start == 0 && end == 0)
      return {};
    if (start == 0xffffffffu)
      continue;
    uint16_t length;
    stream >> length;
    if (length > LocSec.size() - stream.position)
      throw std::runtime_error("invalid relative byte count");
    const uint8_t *bytes = LocSec.start + stream.position;
    if (base + start <= pc && pc < base + end)
      return std::vector<uint8_t>(bytes, bytes + length);
    stream.position += length;
  }
}

VariableLocation DebugInfo::computeLoc(void *processor, uint64_t pc,
                                       const char *name) {
  VariableLocation location;
  DebugInfoEntry *function = getFunctionDIEForAddress(pc);
  if (!function)
    return location;
  BareMetalContext context(processor);
  ExpressionVM vm(&context);
  CFI_Rules rules;
  if (!getCallFrameInfo()->eval(pc, rules)) {
    OutStream &os = errs();
    os << "could not compute CFI for ";
    writeHex(os, pc) << "\n";
    return location;
  }

  std::optional<uint64_t> frameBase;
  if (const Attribute *fb = function->findAttribute(DW_AT_frame_base)) {
    std::vector<uint8_t> bytes;
    bool known = true;
    // DWARF 2 and 3 write an expression frame base in a block form.
    if (isLocListForm(fb->Form)) {
      bytes = locListAt(*fb, pc);
    } else if (fb->Form == DW_FORM_exprloc) {
      bytes = fb->getExprLoc();
    } else if (isBlockForm(fb->Form)) {
      bytes = fb->getBlock();
    } else {
      errs() << "the fb form is not known (not exprloc nor sec offset nor "
                "data with loclist ptr) "
             << (unsigned long long)fb->Form << " \n";
      known = false;
    }
    if (known) {
      vm.runExpr(bytes, 0, bytes.size(), std::nullopt, rules, std::nullopt);
      Value r = vm.result();
      vm.reset();
      if (r.Kind == Value::VK_RegLoc)
        frameBase = context.getRegisterValue(r.S.i32()).scalar().u32();
      else if (r.Kind == Value::VK_MemLoc)
        frameBase = r.S.u64();
    }
  } else {
    errs() << "no frame base attribute\n";
  }

  auto evaluate = [&](const std::vector<uint8_t> &bytes) {
    vm.runExpr(bytes, 0, bytes.size(), std::nullopt, rules, frameBase);
    Value r = vm.result();
    vm.reset();
    if (r.Kind == Value::VK_RegLoc)
      location = {VariableLocation::LK_Register, r.regLoc().u64()};
    else if (r.Kind == Value::VK_MemLoc)
      location = {VariableLocation::LK_Memory, r.memLoc().u64()};
  };

  for (const auto &child : function->Children) {
    if (!child || !child->Abbrev)
      continue;
    uint64_t tag = child->getTag();
    if (tag != DW_TAG_formal_parameter && tag != DW_TAG_variable)
      continue;
    const char *childName = child->getDIEName();
    if (!childName || std::strcmp(childName, name) != 0)
      continue;
    const Attribute *loc = child->findAttribute(DW_AT_location);
    if (!loc)
      continue;
    // Parameters are evaluated like variables: at -O0 their locations are
    // expressions, at -O2 location lists.
    if (isBlockForm(loc->Form)) {
      if (tag == DW_TAG_variable)
        errs() << "block form in location\n";
      evaluate(loc->getBlock());
    } else if (isLocListForm(loc->Form)) {
      evaluate(locListAt(*loc, pc));
    } else if (loc->Form == DW_FORM_exprloc) {
      evaluate(loc->getExprLoc());
    } else if (tag == DW_TAG_formal_parameter) {
      std::fprintf(stderr, "formal param location in %snot handled\n",
                   FormNames[loc->Form].c_str());
    } else {
      errs() << "dwarf parser: can't handle variable locations of: "
             << FormNames[loc->Form] << "\n";
    }
  }
  return location;
}

} // namespace dwarf
} // namespace vorn
