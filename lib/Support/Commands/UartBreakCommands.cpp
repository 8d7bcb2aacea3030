//===- UartBreakCommands.cpp - Breakpoints on a UART's output lines -------===//
//
// "break-uart" puts a SerialMatcher on a UART's line (or finds the one
// already on it, wherever later insertions have put it) and gives it a regular expression; a completed
// output line that matches stops the processor that is the UART's time
// source. "break-uart-list" and "break-uart-delete" show and remove the
// expressions of that matcher.
//
// The UART and the pattern are checked before anything is created, so a
// refused "break-uart" leaves no matcher behind.
//
//===----------------------------------------------------------------------===//

#include "../Models/SerialPassThrough.h"
#include "../Models/SerialPattern.h"

#include "vorn/CmdArg.h"
#include "vorn/CmdError.h"
#include "vorn/Interfaces.h"
#include "vorn/StringBreakpointIface.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/NamedArgs.h"

#include <map>
#include <string>
#include <vector>

namespace vorn {

namespace {

using Named = std::map<std::string, vorn_CmdArg>;
using Positional = std::vector<vorn_CmdArg>;

using serial::MatcherClass;

const vorn_StringBreakpointIface *breakpointsOf(vorn_Object *matcher) {
  return static_cast<const vorn_StringBreakpointIface *>(
      vorn_getInterface(matcher, "BreakpointIface", 0));
}

/// The matcher on the UART's line, or null after raising the error.
vorn_Object *existingMatcher(cl::Interpreter *interp, vorn_Object *uart) {
  vorn_Object *matcher = serial::findOnLine(uart, MatcherClass);
  if (!matcher)
    vorn_raiseCmdError(interp, "Uart doesn't have any breakpoints");
  return matcher;
}

cl::Command UartBreakPrintCmd(
    "break-uart-list",
    {cl::Option("uart", voCOK_Obj, true, "Break model object.", "", false)},
    [](cl::Interpreter *interp, const Named &named, const Positional &) {
      vorn_Object *matcher =
          existingMatcher(interp, cl::objectArg(named, "uart"));
      if (!matcher)
        return -1;
      const vorn_StringBreakpointIface *bp = breakpointsOf(matcher);
      if (bp && bp->listBreakpoints)
        bp->listBreakpoints(matcher);
      return 0;
    },
    "Print all breakpoints for an object", {"break-print"}, {});

cl::Command DeleteUartBreakCmd(
    "break-uart-delete",
    {cl::Option("uart", voCOK_Obj, true, "Uart to listen.", "", false),
     cl::Option("index", voCOK_Int, false, "Index of breakpoint to delete.", "",
                false)},
    [](cl::Interpreter *interp, const Named &named, const Positional &) {
      vorn_Object *matcher =
          existingMatcher(interp, cl::objectArg(named, "uart"));
      if (!matcher)
        return -1;
      int64_t index = -1;
      cl::intArg(named, "index", index);
      const vorn_StringBreakpointIface *bp = breakpointsOf(matcher);
      if (bp && bp->deleteBreakpoint)
        bp->deleteBreakpoint(matcher, static_cast<int>(static_cast<int32_t>(index)));
      return 0;
    },
    "Print all breakpoints for an object", {"break-delete"}, {});

cl::Command set_matcher(
    "break-uart",
    {cl::Option("uart", voCOK_Obj, true, "Uart to listen", "", false),
     cl::Option("regex", voCOK_String, true, "String to find in uart logging.",
                "", false)},
    [](cl::Interpreter *interp, const Named &named, const Positional &) {
      vorn_Object *uart = cl::objectArg(named, "uart");
      if (!serial::hasSerialOutput(uart))
        return vorn_raiseCmdError(interp, "'%s' has no serial output \"tx\"",
                                  serial::nameOf(uart));
      const char *regex = cl::textArg(named, "regex");
      std::string pattern = regex ? regex : "";
      if (pattern.empty())
        return vorn_raiseCmdError(interp, "invalid pattern '': it is empty");
      std::string error = matchermodel::compilePattern(pattern);
      if (!error.empty())
        return vorn_raiseCmdError(interp, "invalid pattern '%s': %s",
                                  pattern.c_str(), error.c_str());

      vorn_Object *matcher = serial::findOnLine(uart, MatcherClass);
      if (!matcher) {
        std::string name = std::string(serial::nameOf(uart)) + "_" +
                           serial::nameOf(serial::receiverOf(uart).Obj) + "0";
        matcher = serial::insert(uart, MatcherClass, name, nullptr);
        if (!matcher)
          return vorn_raiseCmdError(interp, "Cannot create object %s",
                                    name.c_str());
      }
      const vorn_StringBreakpointIface *bp = breakpointsOf(matcher);
      if (bp && bp->addBreakpoint)
        bp->addBreakpoint(matcher, pattern.c_str());
      return 0;
    },
    "Create breakpoint using uart logging", {"uart-break"}, {});

} // namespace

} // namespace vorn
