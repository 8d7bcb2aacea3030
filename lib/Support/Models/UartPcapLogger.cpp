//===- UartPcapLogger.cpp - The PcapLogger model --------------------------===//
//
// Each direction (MsgType 1 towards "in", 2 towards "out") keeps its own
// pending line. A byte ends the pending line of its own direction when it is
// a line feed or when the previous byte went the other way; only printable
// bytes are kept, so the line feed itself is never captured. The pending
// arrays keep their room between lines: capturing allocates only while a
// line is longer than any before it.
//
// While no file is open the first byte logs that no file is set; the rest
// pass silently until logging starts again, so a line at full speed does
// not flood the log. A write that fails (a full disk) stops the capture
// with one error, so that what was lost is not passed off as captured.
//
//===----------------------------------------------------------------------===//

#include "vorn/PcapLogger.h"

#include "SerialPassThrough.h"

#include "vorn/Assert.h"
#include "vorn/Commands.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Pcapng.h"
#include "vorn/Properties.h"
#include "vorn/SerialIface.h"
#include "vorn/Snapshot.h"
#include "vorn/Support/BuiltinModels.h"
#include "vorn/Support/FileSystem.h"
#include "vorn/Time.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using vorn::serial::passCts;
using vorn::serial::passOn;

enum MsgType : uint32_t { NoMsg = 0, ToIn = 1, ToOut = 2 };

constexpr size_t InitialLineRoom = 256;

/// A growable byte array that keeps its room when emptied.
struct ByteArray {
  uint8_t *Data;
  uint32_t Size;
  uint32_t Room;

  bool empty() const { return Size == 0; }
  void clear() { Size = 0; }
  void push_back(uint8_t byte) {
    if (Size == Room) {
      uint32_t room = Room ? Room * 2 : uint32_t(InitialLineRoom);
      auto *grown = static_cast<uint8_t *>(realloc(Data, room));
      if (!grown)
        return; // out of memory: the byte is left out of the capture
      Data = grown;
      Room = room;
    }
    Data[Size++] = byte;
  }
  void release() {
    free(Data);
    *this = ByteArray{};
  }
};

struct PcapLogger {
  vorn_Object Super;
  ByteArray PendingToIn;
  ByteArray PendingToOut;
  MsgType Previous;
  FILE *Stream;
  char *File;
  uint8_t LoggingIsActive;
  vorn_IfaceRef Out;
  vorn_IfaceRef In;
  bool NoFileReported;
};

PcapLogger *asLogger(void *obj) { return static_cast<PcapLogger *>(obj); }

void emptyPending(PcapLogger *logger) {
  logger->PendingToIn.clear();
  logger->PendingToOut.clear();
}

void setPath(PcapLogger *logger, const char *path) {
  char *copy = path ? strdup(path) : nullptr;
  free(logger->File);
  logger->File = copy;
}

void stopLog(void *obj);

/// After a write into the capture: a failed one is reported, once, and ends
/// the capture, so that a full disk does not pass for a complete capture.
bool checkWritten(PcapLogger *logger) {
  if (!ferror(logger->Stream))
    return true;
  vorn_logError(logger, "Writing the capture to %s failed: %s; capture stopped",
                logger->File ? logger->File : "", strerror(errno));
  stopLog(logger);
  return false;
}

bool startLogging(PcapLogger *logger) {
  const char *path = logger->File ? logger->File : "";
  FILE *stream = vorn::fs::openStreamForWriting(path, false);
  if (!stream) {
    vorn_logError(logger, "Can not open file %s for writing", path);
    return false;
  }
  logger->Stream = stream;
  logger->LoggingIsActive = 1;
  logger->NoFileReported = false;
  pcapng_shb_write(stream, "vorn");
  pcapng_idb_write(stream, 0, 0, logger->Super.Name ? logger->Super.Name : "",
                   9);
  fflush(stream);
  return checkWritten(logger);
}

uint64_t nowNanos(const PcapLogger *logger) {
  return logger->Super.TimeSource ? vorn_getNanos(logger->Super.TimeSource) : 0;
}

void capture(PcapLogger *logger, uint8_t byte, MsgType direction) {
  if (!logger->Stream) {
    if (!logger->NoFileReported)
      vorn_logError(logger, "File for pcan logging was not set");
    logger->NoFileReported = true;
    return;
  }
  bool record = byte == '\n' ||
                (logger->Previous != NoMsg && logger->Previous != direction);
  ByteArray &pending =
      direction == ToIn ? logger->PendingToIn : logger->PendingToOut;
  if (byte >= 0x20 && byte <= 0x7E)
    pending.push_back(byte);
  if (record && !pending.empty()) {
    pcapng_epb_write(logger->Stream, 0, nowNanos(logger), pending.Size,
                     pending.Size, pending.Data,
                     direction == ToIn ? voPCAP_Outbound : voPCAP_Inbound);
    pending.clear();
    if (!checkWritten(logger))
      return;
  }
  logger->Previous = direction;
}

//===----------------------------------------------------------------------===//
// Interfaces
//===----------------------------------------------------------------------===//

void serialWriteToUart(void *obj, uint8_t byte) {
  passOn(asLogger(obj)->In, byte);
  capture(asLogger(obj), byte, ToIn);
}

void cts(void *obj) { passCts(asLogger(obj)->In); }

void serialWriteFromUart(void *obj, uint8_t byte) {
  passOn(asLogger(obj)->Out, byte);
  capture(asLogger(obj), byte, ToOut);
}

void loggerSerialCts(void *obj) { passCts(asLogger(obj)->Out); }

vorn_SerialIface SerialIfaceOut = {serialWriteToUart, cts};
vorn_SerialIface SerialIfaceIn = {serialWriteFromUart, loggerSerialCts};

void stopLog(void *obj) {
  PcapLogger *logger = asLogger(obj);
  logger->LoggingIsActive = 0;
  if (logger->Stream)
    fclose(logger->Stream);
  logger->Stream = nullptr;
  logger->NoFileReported = false;
  emptyPending(logger);
}

/// Warns and answers true when logging is active already; otherwise
/// empties both pending lines for the new start.
bool alreadyActive(PcapLogger *logger) {
  if (logger->LoggingIsActive) {
    vorn_logWarning(logger, "Logging to the file %s is already active.",
                    logger->File ? logger->File : "");
    return true;
  }
  emptyPending(logger);
  return false;
}

void startLogWithFile(void *obj, const char *path) {
  PcapLogger *logger = asLogger(obj);
  if (alreadyActive(logger))
    return;
  setPath(logger, path);
  startLogging(logger);
}

void startLog(void *obj) {
  PcapLogger *logger = asLogger(obj);
  if (alreadyActive(logger))
    return;
  if (!logger->File || !*logger->File) {
    vorn_logError(logger, "Logging file is not set!");
    return;
  }
  startLogging(logger);
}

vorn_PcapLoggerIface PcapLoggerIfaceTable = {stopLog, startLogWithFile,
                                             startLog};

//===----------------------------------------------------------------------===//
// Class
//===----------------------------------------------------------------------===//

int setLoggingCmd(vorn_Object *obj, void *interp, int argc,
                  const vorn_CmdArg *argv) {
  PcapLogger *logger = asLogger(obj);
  if (logger->LoggingIsActive) {
    vorn_logWarning(logger, "Logging is already active to the file %s",
                    logger->File ? logger->File : "");
    return 0;
  }
  const vorn_CmdArg *file = vorn_classCmdGetOption(argc, argv, "file");
  setPath(logger, file ? file->String : nullptr);
  if (!startLogging(logger)) {
    vorn_raiseCmdError(interp, "Could not open '%s' for writing",
                       logger->File ? logger->File : "");
    return -1;
  }
  return 0;
}

vorn_Object *createLogger(const char *, int32_t argc,
                          const vorn_CreateArg *args) {
  auto *logger = static_cast<PcapLogger *>(calloc(1, sizeof(PcapLogger)));
  if (!logger)
    return nullptr;
  for (int32_t i = 0; args && i < argc && args[i].Key; ++i)
    if (strcmp(args[i].Key, "file") == 0 && args[i].Val.Typ == voTY_String)
      setPath(logger, args[i].Val.String);
  return &logger->Super;
}

void disposeLogger(void *obj) {
  PcapLogger *logger = asLogger(obj);
  if (logger->Stream)
    fclose(logger->Stream);
  free(logger->File);
  logger->PendingToIn.release();
  logger->PendingToOut.release();
  free(logger);
}

} // namespace

void vorn::pcaplogger::registerUartPcapLogger() {
  vorn_Class *cls =
      vorn_registerClass("PcapLogger", createLogger, disposeLogger);
  if (!cls)
    return;
  // "new" belongs to the class object, whose class is the meta class.
  void *NewCmd = vorn_classGetCmd(cls, "new");
  if (!NewCmd)
    NewCmd = vorn_classGetCmd(cls->Super.Class, "new");
  VORN_ASSERT(NewCmd != nullptr, "");
  vorn_classCmdAddParam(NewCmd, "file", voCOK_String, 1, "logging file");
  void *setFile = vorn_createClassCmd(
      cls, "set-logging-file", "Set uart logging *.pcap file", setLoggingCmd);
  vorn_classCmdAddParam(setFile, "file", voCOK_Path, 1, "Log file name");
  vorn_addInterface(cls, "PcapLoggerIface", "PcapLoggerIface",
                    &PcapLoggerIfaceTable, 0,
                    "Connection used for writing uart data to buffers");
  vorn_addProperty(cls, "file", VORN_OFFSETOF(PcapLogger, File), voTY_String, 1,
                   nullptr, nullptr, "Result file");
  vorn_addProperty(cls, "loggingIsActive",
                   VORN_OFFSETOF(PcapLogger, LoggingIsActive), voTY_U8, 1,
                   nullptr, nullptr,
                   "Shows if logging is already active or not");
  // The capture goes on where it was started, or does not start.
  vorn_snapshotKeepLive(cls, "file");
  vorn_snapshotKeepLive(cls, "loggingIsActive");
  vorn::serial::addLineEnds(
      cls, {VORN_OFFSETOF(PcapLogger, Out), VORN_OFFSETOF(PcapLogger, In),
            &SerialIfaceOut, &SerialIfaceIn, "Transmit from serial connection."});
}
