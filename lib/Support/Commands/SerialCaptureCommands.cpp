//===- SerialCaptureCommands.cpp - Capturing a UART's traffic to PCAPNG ---===//
//
// "serial-log-to-pcap" puts a PcapLogger on a UART's line (or finds the one
// already on it, wherever later insertions have put it) and starts it on a
// file; the capture then holds
// both directions of the line, time-stamped with the UART's time source.
// "serial-stop-logging-to-pcap" closes the file; the logger stays in place
// and a later start opens a new file.
//
// A file that cannot be opened fails the command; a logger inserted for it
// is taken off the line again, so the UART is left as it was.
//
//===----------------------------------------------------------------------===//

#include "../Models/SerialPassThrough.h"

#include "vorn/CmdArg.h"
#include "vorn/CmdError.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/PcapLogger.h"
#include "vorn/Properties.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/NamedArgs.h"

#include <map>
#include <string>
#include <vector>

namespace vorn {

namespace {

using Named = std::map<std::string, vorn_CmdArg>;
using Positional = std::vector<vorn_CmdArg>;

using serial::LoggerClass;

const vorn_PcapLoggerIface *loggerIfaceOf(vorn_Object *logger) {
  return static_cast<const vorn_PcapLoggerIface *>(
      vorn_getInterface(logger, "PcapLoggerIface", 0));
}

bool isLogging(vorn_Object *logger) {
  return vorn_getValueUnsigned(logger, "loggingIsActive", 0) != 0;
}

cl::Command log_uart(
    "serial-log-to-pcap",
    {cl::Option("uart", voCOK_Obj, true, "Uart to listen", "", false),
     cl::Option("file", voCOK_Path, true, "PCAP file for logging ", "",
                false)},
    [](cl::Interpreter *interp, const Named &named, const Positional &) {
      vorn_Object *uart = cl::objectArg(named, "uart");
      if (!serial::hasSerialOutput(uart))
        return vorn_raiseCmdError(interp, "'%s' has no serial output \"tx\"",
                                  serial::nameOf(uart));
      const char *text = cl::textArg(named, "file");
      std::string file = text ? text : "";

      if (vorn_Object *logger = serial::findOnLine(uart, LoggerClass)) {
        const vorn_PcapLoggerIface *iface = loggerIfaceOf(logger);
        if (iface && iface->startLogWithFile)
          iface->startLogWithFile(logger, file.c_str());
        if (!isLogging(logger))
          return vorn_raiseCmdError(interp, "Could not open '%s' for writing",
                                    file.c_str());
        return 0;
      }

      std::string name = std::string(serial::nameOf(uart)) + "_logger";
      vorn_CreateArg args[2] = {};
      args[0].Key = "file";
      args[0].Val.Typ = voTY_String;
      args[0].Val.String = file.c_str();
      serial::Insertion done;
      vorn_Object *logger =
          serial::insert(uart, LoggerClass, name, args, &done);
      if (!logger)
        return vorn_raiseCmdError(interp, "Cannot create object %s",
                                  name.c_str());
      const vorn_PcapLoggerIface *iface = loggerIfaceOf(logger);
      if (iface && iface->startLog)
        iface->startLog(logger);
      if (!isLogging(logger)) {
        serial::undo(uart, done);
        return vorn_raiseCmdError(interp, "Could not open '%s' for writing",
                                  file.c_str());
      }
      return 0;
    },
    "Start uart logging to pcap file", {"uart-log"}, {});

cl::Command stop_log_uart(
    "serial-stop-logging-to-pcap",
    {cl::Option("uart", voCOK_Obj, true, "Uart to stop pcap logging", "",
                false)},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      vorn_Object *uart = cl::objectArg(named, "uart");
      vorn_Object *logger = serial::findOnLine(uart, LoggerClass);
      if (!logger) {
        vorn_logWarning(uart, "PCAP logging was not set");
        return 0;
      }
      const vorn_PcapLoggerIface *iface = loggerIfaceOf(logger);
      if (iface && iface->stopLog)
        iface->stopLog(logger);
      return 0;
    },
    "Stop uart logging to the pcap file", {"stop-uart-log"}, {});

} // namespace

} // namespace vorn
