//===- BreakString.cpp - Reading a breakpoint location as typed -----------===//
//
// "42" a line, "0x4000" an address, "-3" or "+3" a line relative to the
// current one, "file.c:12" a line of a file (the line in C notation, so a
// leading 0 is octal), anything else without a colon a function.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Debugging/DWARF/SourceRecords.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

vorn_DebugBreakLoc vorn_debugParseBreakStr(const char *Text) {
  vorn_DebugBreakLoc loc = {BK_Invalid, {0, 0, 0}};
  if (!Text)
    return loc;
  char *rest = nullptr;
  if (std::isdigit(static_cast<unsigned char>(Text[0]))) {
    if (Text[1] == 'x' || Text[1] == 'X') {
      loc.Words[0] = uint64_t(std::strtol(Text + 2, &rest, 16));
      loc.Kind = BK_Address;
    } else {
      loc.Words[0] = uint64_t(std::strtol(Text, &rest, 10));
      loc.Kind = BK_Line;
    }
    if (*rest)
      loc.Kind = BK_Invalid;
    return loc;
  }
  if (Text[0] == '-' || Text[0] == '+') {
    loc.Words[0] = uint64_t(std::strtol(Text, &rest, 10));
    loc.Kind = *rest ? BK_Invalid : BK_RelativeLine;
    return loc;
  }
  const char *colon = std::strchr(Text, ':');
  if (!colon) {
    loc.Kind = BK_Function;
    loc.Words[0] = uint64_t(reinterpret_cast<uintptr_t>(Text));
    return loc;
  }
  if (colon == Text || !colon[1])
    return loc;
  long line = std::strtol(colon + 1, &rest, 0);
  if (*rest || rest == colon + 1)
    return loc;
  loc.Kind = BK_FileLine;
  loc.Words[0] = uint64_t(reinterpret_cast<uintptr_t>(Text));
  loc.Words[1] = uint64_t(reinterpret_cast<uintptr_t>(colon - 1));
  loc.Words[2] = uint64_t(line);
  return loc;
}
