//===- MatcherModel.cpp - The SerialMatcher model -------------------------===//
//
// The matcher passes every byte on in both directions and collects the
// printable bytes arriving on "SerialIface" into a line. Only a completed
// line (ended by a line feed) is matched, whole, against the patterns
// joined with "|"; a match posts an event that stops the time source's
// processor after the current instruction.
//
// A pattern that does not compile is reported and left out of the list, so
// that it cannot make every later change fail as well.
//
//===----------------------------------------------------------------------===//

#include "SerialPassThrough.h"
#include "SerialPattern.h"

#include "vorn/Commands.h"
#include "vorn/CpuIface.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/SerialIface.h"
#include "vorn/StringBreakpointIface.h"
#include "vorn/Support/BuiltinModels.h"
#include "vorn/Support/OutStream.h"

#include <cstddef>
#include <new>
#include <regex>
#include <string>
#include <vector>

namespace {

using vorn::serial::passCts;
using vorn::serial::passOn;

struct MatcherState {
  std::string CurrentLine;
  std::string MatchedLine;
  std::regex Expression;
  std::vector<std::string> Patterns;
};

/// The object record; the C++ state lives apart so that the record keeps a
/// standard layout for its references.
struct SerialMatcher {
  vorn_Object Super;
  int64_t MatchedEvent;
  MatcherState *S;
  vorn_IfaceRef Out;
  vorn_IfaceRef In;
};

SerialMatcher *asMatcher(void *obj) { return static_cast<SerialMatcher *>(obj); }

/// Rebuilds the combined expression; the regular-expression error text when
/// the patterns do not compile (the expression in force is then kept).
std::string setRegexPattern(SerialMatcher *m) {
  std::string joined;
  for (size_t i = 0; i < m->S->Patterns.size(); ++i) {
    if (i)
      joined += '|';
    joined += m->S->Patterns[i];
  }
  return vorn::matchermodel::compilePattern(joined, &m->S->Expression);
}

/// Appends the pattern; the error text when it does not compile.
std::string addPattern(SerialMatcher *m, const char *regex) {
  if (!regex || !*regex)
    return std::string();
  m->S->Patterns.push_back(regex);
  std::string error = setRegexPattern(m);
  if (!error.empty())
    m->S->Patterns.pop_back();
  return error;
}

void matchLine(SerialMatcher *m, uint8_t byte) {
  if (byte == '\n') {
    if (!m->S->Patterns.empty() &&
        std::regex_match(m->S->CurrentLine, m->S->Expression)) {
      m->S->MatchedLine = m->S->CurrentLine;
      if (m->Super.TimeSource)
        vorn_eventPostStack(m->Super.TimeSource, m->MatchedEvent, voSE_Cpu);
    }
    m->S->CurrentLine.clear();
  } else if (byte >= 0x20 && byte <= 0x7E) {
    m->S->CurrentLine += char(byte);
  }
}

void matchedEvent(vorn_Event *event) {
  SerialMatcher *m = asMatcher(event->Obj);
  vorn_logInfo(m, "Breakpoint was hit: %s", m->S->MatchedLine.c_str());
  auto *ts = reinterpret_cast<vorn_Object *>(m->Super.TimeSource);
  if (!ts)
    return;
  auto *cpu = static_cast<vorn_CpuIface *>(vorn_getInterface(ts, "CpuIface", 0));
  if (cpu && cpu->forceSpecificExit)
    cpu->forceSpecificExit(ts, voCER_Break);
}

//===----------------------------------------------------------------------===//
// Interfaces
//===----------------------------------------------------------------------===//

void uartWrite(void *obj, uint8_t byte) { passOn(asMatcher(obj)->In, byte); }
void uartCts(void *obj) { passCts(asMatcher(obj)->In); }

void serialWrite(void *obj, uint8_t byte) {
  passOn(asMatcher(obj)->Out, byte);
  matchLine(asMatcher(obj), byte);
}
void matcherSerialCts(void *obj) { passCts(asMatcher(obj)->Out); }

vorn_SerialIface UartIfaceTable = {uartWrite, uartCts};
vorn_SerialIface SerialIfaceTable = {serialWrite, matcherSerialCts};

void listBreakpoints(vorn_Object *obj) {
  SerialMatcher *m = asMatcher(obj);
  if (m->S->Patterns.empty()) {
    vorn_logInfo(m, "Breakpoint list is empty.");
    return;
  }
  vorn::OutStream &os = vorn::outs();
  os << "Breakpoint list:\n";
  for (size_t i = 0; i < m->S->Patterns.size(); ++i)
    os << (unsigned long long)i << " : " << m->S->Patterns[i] << "\n";
}

void addBreakpoint(vorn_Object *obj, const char *regex) {
  std::string error = addPattern(asMatcher(obj), regex);
  if (!error.empty())
    vorn_logError(obj, "invalid pattern '%s': %s", regex, error.c_str());
}

void deleteBreakpoint(vorn_Object *obj, int index) {
  SerialMatcher *m = asMatcher(obj);
  if (m->S->Patterns.empty()) {
    vorn_logInfo(m, "Breakpoint list is empty.");
    return;
  }
  if (index < 0) {
    m->S->Patterns.clear();
    m->S->Expression = std::regex();
    return;
  }
  if (size_t(index) >= m->S->Patterns.size()) {
    vorn_logInfo(m, "Breakpoint index is out of bounds");
    return;
  }
  m->S->Patterns.erase(m->S->Patterns.begin() + index);
  setRegexPattern(m); // the remaining patterns compiled before
}

vorn_StringBreakpointIface BreakpointIfaceTable = {
    listBreakpoints, addBreakpoint, deleteBreakpoint};

//===----------------------------------------------------------------------===//
// Class
//===----------------------------------------------------------------------===//

int addPatternCmd(vorn_Object *obj, void *interp, int argc,
                  const vorn_CmdArg *argv) {
  const vorn_CmdArg *regex = vorn_classCmdGetOption(argc, argv, "regex");
  const char *text = regex && regex->String ? regex->String : "";
  std::string error = addPattern(asMatcher(obj), text);
  if (!error.empty()) {
    vorn_raiseCmdError(interp, "invalid pattern '%s': %s", text, error.c_str());
    return -1;
  }
  return 0;
}

int listCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  listBreakpoints(obj);
  return 0;
}

int deleteBPCmd(vorn_Object *obj, void *, int argc, const vorn_CmdArg *argv) {
  const vorn_CmdArg *index = vorn_classCmdGetOption(argc, argv, "index");
  deleteBreakpoint(obj, index ? int32_t(index->Integer) : -1);
  return 0;
}

vorn_Object *createMatcher(const char *, int32_t, const vorn_CreateArg *) {
  auto *m = new (std::nothrow) SerialMatcher{};
  if (!m)
    return nullptr;
  m->S = new (std::nothrow) MatcherState();
  if (!m->S) {
    delete m;
    return nullptr;
  }
  m->MatchedEvent = vorn_eventPublish("vorn.matchedEvent", m, matchedEvent);
  return &m->Super;
}

void disposeMatcher(void *obj) {
  delete asMatcher(obj)->S;
  delete asMatcher(obj);
}

} // namespace

void vorn::matchermodel::registerMatcher() {
  vorn_Class *cls =
      vorn_registerClass("SerialMatcher", createMatcher, disposeMatcher);
  if (!cls)
    return;
  void *add = vorn_createClassCmd(cls, "add-breakpoint", "Add search log",
                                  addPatternCmd);
  vorn_classCmdAddParam(add, "regex", voCOK_String, 1,
                        "Matching string pattern");
  vorn::serial::addLineEnds(
      cls, {VORN_OFFSETOF(SerialMatcher, Out), VORN_OFFSETOF(SerialMatcher, In),
            &UartIfaceTable, &SerialIfaceTable, "Serial connection."});
  vorn_createClassCmd(cls, "list-breakpoints", "Add search log", listCmd);
  void *del =
      vorn_createClassCmd(cls, "delete-breakpoint", "Delete BP", deleteBPCmd);
  vorn_classCmdAddParam(del, "index", voCOK_Int, 0, "Breakpoint's index ");
  vorn_addInterface(cls, "BreakpointIface", "StringBreakpointIface",
                    &BreakpointIfaceTable, 0, "");
}
