//===- AtcCommand.cpp - "print-atc": both address-translation cache sets --===//

#include "Target/Sparc/Commands/SparcCommands.h"
#include "Target/Sparc/SparcCpu.h"

#include "vorn/Support/OutStream.h"

#include <string>

namespace vorn {
namespace sparc {

namespace {

// Lists the address translation cache of a processor as text, first the user set and then the
// supervisor set, each with its fetch, read and write entries. Only fetch entries show the IR
// pointer, so their lines have one column more.
void printPart(std::string &text, const char *title,
               const vorn_AtcEntry *entries, bool withIR) {
  text += title;
  for (unsigned i = 0; i < AtcEntries; ++i) {
    const vorn_AtcEntry &e = entries[i];
    text += "\t\t" + hex(e.Tag, 8) + " " + hex(e.Pa, 9) + " " +
            std::to_string(e.Cycles);
    if (withIR)
      text += " " + hex(uintptr_t(e.IR), 16);
    text += " " + hex(uintptr_t(e.PageData), 16);
    // An empty entry is still printed in full, so each part has AtcEntries lines.
    if (e.Tag & AtcEmptyTag)
      text += " (invalid)";
    text += "\n";
  }
}

} // namespace

int printAtcCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  const cpu_t *cpu = sparcCpu(obj);
  const char *const levels[2] = {"User Level:\n", "Supervisor Level:\n"};
  std::string text;
  for (unsigned level = 0; level < 2; ++level) {
    const vorn_ATC &set = cpu->atc[level];
    text += levels[level];
    printPart(text, "\tFetch:\n", set.fetchEntries, true);
    printPart(text, "\tRead:\n", set.readEntries, false);
    printPart(text, "\tWrite:\n", set.writeEntries, false);
  }
  // The listing is collected first and written in one operation.
  outs() << text;
  return 0;
}

} // namespace sparc
} // namespace vorn
