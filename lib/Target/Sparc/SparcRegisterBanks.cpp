//===- SparcRegisterBanks.cpp - The register banks of "RegisterIface" -----===//

#include "Target/Sparc/SparcRegisterAccess.h"

#include "Target/Sparc/SparcRegisterNames.h"
#include "Target/Sparc/SparcRegisters.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace vorn {
namespace sparc {

// --- Accessors: ids beyond a bank read as 0 and are not written.

uint64_t gprBankGet(vorn_Object *obj, uint32_t id) {
  // __emu_getgpr reads through gpr_map_win, so an id names a register of the window that is
  // current at the time of the call.
  return id < 32 ? __emu_getgpr(sparcCpu(obj), id) : 0;
}
void gprBankSet(vorn_Object *obj, uint32_t id, uint64_t value) {
  // Id 0 passes this check but still changes nothing, as __emu_setgpr skips register 0.
  if (id < 32)
    __emu_setgpr(sparcCpu(obj), id, uint32_t(value));
}
uint64_t fpr32BankGet(vorn_Object *obj, uint32_t id) {
  return getFpr32(obj, id);
}
void fpr32BankSet(vorn_Object *obj, uint32_t id, uint64_t value) {
  setFpr32(obj, id, uint32_t(value));
}
uint64_t fpr64BankGet(vorn_Object *obj, uint32_t id) {
  // The id is the number of the pair's first 32-bit cell, not the number in the %d name: %d3 is
  // read with id 6, from cells 6 and 7.
  return getFpr64(obj, id);
}
void fpr64BankSet(vorn_Object *obj, uint32_t id, uint64_t value) {
  setFpr64(obj, id, value);
}

uint64_t sprBankGet(vorn_Object *obj, uint32_t id) {
  cpu_t *cpu = sparcCpu(obj);
  switch (id) {
  // The psr field alone lacks the condition codes; getPsr merges them in from HostFlags.
  case 0: return getPsr(cpu);
  case 1: return cpu->wim;
  case 2: return cpu->tbr;
  case 3: return cpu->fsr;
  // The program counters are derived from i_pc and i_npc, since the pc and npc fields count only
  // in the rebind state.
  case 4: return currentPc(cpu);
  case 5: return nextPc(cpu);
  default: return 0;
  }
}

void sprBankSet(vorn_Object *obj, uint32_t id, uint64_t value) {
  uint32_t v = uint32_t(value);
  // Writes go through the setters, not to the fields, because a new PSR must also move the window
  // row and the condition codes, and a new pc must enter the rebind state.
  switch (id) {
  case 0: setPsrIface(obj, v); break;
  case 1: setWim(obj, v); break;
  case 2: setTbr(obj, v); break;
  case 3: setFsr(obj, v); break;
  case 4: setPc(obj, v); break;
  case 5: setNPc(obj, v); break;
  default: break;
  }
}

uint64_t asrBankGet(vorn_Object *obj, uint32_t id) {
  // Takes the stored word directly, so no handler set with setAsrReadHandler runs. Id 0 is %y,
  // which shares this array.
  return id < 32 ? sparcCpu(obj)->asr[id] : 0;
}
void asrBankSet(vorn_Object *obj, uint32_t id, uint64_t value) {
  if (id < 32)
    sparcCpu(obj)->asr[id] = uint32_t(value);
}

// --- Descriptors

namespace {

// The flags are separate bits that a descriptor combines: %sp carries 0x1000 | 0x8000 = 0x9000.
constexpr uint32_t ProcessorRegister = 0x1000;
constexpr uint32_t FloatContents = 0x100;
constexpr uint32_t ProgramCounter = 0x2000;
constexpr uint32_t NextProgramCounter = 0x4000;
constexpr uint32_t StackPointer = 0x8000;
constexpr uint32_t FramePointer = 0x10000;
constexpr uint64_t ProcessorBank = 2;

using Getter = uint64_t (*)(vorn_Object *, uint32_t);
using Setter = void (*)(vorn_Object *, uint32_t, uint64_t);

// A mask tells where a field lies, not that it can be written: emu__sparcWritePsr keeps the stored
// impl, ver, EC and upper two CWP bits whatever the value holds.
const vorn_FieldInfo PsrFields[] = {
    {"impl", "Implementation", 0xF0000000, 0, 0},
    {"ver", "Version", 0x0F000000, 0, 0},
    {"icc", "Integer Condition Codes", 0x00F00000, 0, 0},
    {"EC", "Enable Coprocessor", 0x2000, 0, 0},
    {"EF", "Enable Floating-Point", 0x1000, 0, 0},
    {"PIL", "Processor Interrupt Level", 0xF00, 0, 0},
    {"S", "Supervisor Mode", 0x80, 0, 0},
    {"PS", "Previous Supervisor Mode", 0x40, 0, 0},
    {"ET", "Enable Traps", 0x20, 0, 0},
    {"CWP", "Current Window Pointer", 0x1F, 0, 0}};
const vorn_FieldInfo TbrFields[] = {{"TBA", "Trap Base Address", 0xFFFFF000, 0, 0},
                                    {"tt", "Trap type", 0xFF0, 0, 0}};

/// The strings of one register descriptor, kept for the process's life.
struct Texts {
  // Descriptors hold bare pointers into these strings, so a Texts must be neither moved nor
  // changed once describe has run on it.
  std::string Name, Doc;
  std::vector<std::string> AliasTexts;
  std::vector<const char *> Aliases;
};

vorn_RegisterMetaData describe(Texts &t, uint32_t id, uint32_t size,
                               uint32_t flags, Getter get, Setter set) {
  // Name, Doc and AliasTexts must be complete before this call. Clearing first keeps a repeated
  // call from listing the aliases twice.
  t.Aliases.clear();
  for (const std::string &a : t.AliasTexts)
    t.Aliases.push_back(a.c_str());
  // Zeroes the members not set below, such as the masks and the field list, which BankTables fills
  // in afterwards for the registers that have them.
  vorn_RegisterMetaData r{};
  r.Name = t.Name.c_str();
  r.Doc = t.Doc.c_str();
  r.NumAliases = int32_t(t.Aliases.size());
  r.Aliases = t.Aliases.empty() ? nullptr : t.Aliases.data();
  r.Index = id;
  r.Size = size;
  r.Flags = flags;
  r.Read = get;
  r.Write = set;
  return r;
}

// Keeps the strings beside the descriptors that point into them. A copy would still point into the
// original's strings, so the one instance is built in place.
struct BankTables {
  std::array<Texts, 32> GprTexts, FprTexts, AsrTexts;
  std::array<Texts, 16> DprTexts;
  std::array<Texts, 6> SprTexts;
  std::array<vorn_RegisterMetaData, 32> Gpr, Fpr, Asr;
  std::array<vorn_RegisterMetaData, 16> Dpr;
  std::array<vorn_RegisterMetaData, 6> Spr;

  BankTables() {
    // The descriptions of the window groups g, o, l and i.
    const char *const groupDocs[] = {"Global Register ", "Out Register ",
                                     "Local Register ", "In Register "};
    for (uint32_t id = 0; id < 32; ++id) {
      Texts &t = GprTexts[id];
      // The first name in the map is the canonical one, so id 14 becomes "%sp" and id 9 "%o1".
      t.Name = gprIdNames().at(id).front();
      uint32_t flags = ProcessorRegister;
      if (const OwnRegisterName *own = ownGprName(id)) {
        t.Doc = own->doc;
        t.AliasTexts = {gprWindowName(id), gprNumberName(id)};
        // Works because OwnGprNames holds just "sp" and "fp"; a further entry there would be
        // flagged as a frame pointer here.
        flags |= std::strcmp(own->name, "sp") == 0 ? StackPointer : FramePointer;
      } else {
        // Eight registers make a group: id 17 gives group 2 and number 1, "Local Register 1".
        t.Doc = groupDocs[id / 8] + std::to_string(id % 8);
        t.AliasTexts = {gprNumberName(id)};
      }
      Gpr[id] = describe(t, id, 4, flags, gprBankGet, gprBankSet);
    }
    for (uint32_t id = 0; id < 32; ++id) {
      Texts &t = FprTexts[id];
      t.Name = fprIdNames().at(id).front();
      t.Doc = "Floating Point Register " + std::to_string(id);
      Fpr[id] = describe(t, id, 4, ProcessorRegister | FloatContents,
                         fpr32BankGet, fpr32BankSet);
    }
    for (uint32_t n = 0; n < 16; ++n) {
      Texts &t = DprTexts[n];
      t.Name = "%d" + std::to_string(n);
      t.Doc = "Double Precision Register " + std::to_string(n);
      // The index is the even cell that fpr64BankGet expects, so %d15 gets 30 and covers cells 30
      // and 31.
      Dpr[n] = describe(t, 2 * n, 8, ProcessorRegister | FloatContents,
                        fpr64BankGet, fpr64BankSet);
    }
    const char *const sprNames[] = {"%psr", "%wim", "%tbr",
                                    "%fsr", "%pc",  "%npc"};
    const char *const sprDocs[] = {"Processor State Register",
                                   "Window Invalidation Mask",
                                   "Trap Base Register",
                                   "Floating Point State Register",
                                   "Program Counter",
                                   "Next Program Counter"};
    // The position in sprNames is also the id handed to sprBankGet and sprBankSet, so the order
    // must match the cases of their switches.
    for (uint32_t id = 0; id < 6; ++id) {
      Texts &t = SprTexts[id];
      t.Name = sprNames[id];
      t.Doc = sprDocs[id];
      uint32_t flags = ProcessorRegister;
      if (id == 4)
        flags |= ProgramCounter;
      if (id == 5)
        flags |= NextProgramCounter;
      Spr[id] = describe(t, id, 4, flags, sprBankGet, sprBankSet);
    }
    // Must equal the number of entries in PsrFields.
    Spr[0].NumFields = 10;
    Spr[0].Fields = PsrFields;
    Spr[1].ReadMask = 0xFFFFFFFF;
    // One bit for each of the windows 0..7, the same bits that emu__sparcSetWim keeps.
    Spr[1].WriteMask = 0xFF;
    Spr[2].ReadMask = 0xFFFFFFFF;
    Spr[2].WriteMask = 0xFFFFFFFF;
    Spr[2].NumFields = 2;
    Spr[2].Fields = TbrFields;
    for (uint32_t id = 0; id < 32; ++id) {
      Texts &t = AsrTexts[id];
      const std::vector<std::string> &names = asrIdNames().at(id);
      t.Name = names.front();
      if (const OwnRegisterName *own = ownAsrName(id)) {
        t.Doc = own->doc;
        // Relies on makeAsrNames putting the number name second, right after the own name.
        t.AliasTexts = {names[1]};  // "%asr0"
      } else {
        t.Doc = "Application Specific Register " + std::to_string(id);
      }
      Asr[id] = describe(t, id, 4, ProcessorRegister, asrBankGet, asrBankSet);
    }
  }
};

const BankTables &tables() {
  // Never deleted, so the pointers handed out in descriptors stay valid even while the process
  // shuts down.
  static const BankTables *t = new BankTables();
  return *t;
}

} // namespace

// Filled during static initialisation. The call to tables() may run before the name maps' own file
// is initialised, which works because the tables use the name functions and not the map
// references.
const vorn_RegisterBankMetaData Banks[BankCount] = {
    {"gpr", "General Purpose Registers", ProcessorBank, 32, tables().Gpr.data()},
    {"fpr", "Floating Point Registers", ProcessorBank, 32, tables().Fpr.data()},
    {"dpr", "Double Precision Registers", ProcessorBank, 16,
     tables().Dpr.data()},
    {"spr", "Special Purpose Registers", ProcessorBank, 6, tables().Spr.data()},
    {"asr", "Application Specific Registers", ProcessorBank, 32,
     tables().Asr.data()}};

int32_t getNumberOfBanks(vorn_Object *) { return int32_t(BankCount); }

const vorn_RegisterBankMetaData *getBankInfo(vorn_Object *, uint64_t i) {
  // Index 4 gives the asr bank, 5 and above give null.
  return i < BankCount ? &Banks[i] : nullptr;
}

const vorn_RegisterIface &registerIface() {
  static const vorn_RegisterIface iface = {getNumberOfBanks, getBankInfo};
  return iface;
}

} // namespace sparc
} // namespace vorn
