//===- ConsoleUI.cpp - A serial console shown by the ttyview program ------===//
//
// The UART's transmitted bytes go down the outgoing pipe to ttyview's
// standard input; what ttyview writes to its standard output comes back
// through the ingoing pipe, one byte per callback of the I/O thread, to the
// UART's receiver. Both directions carry raw bytes without framing.
//
// ttyview is looked up before fork and the child only places its pipe ends
// and executes it (see ChildProcess.h); a failed start is reported here and
// leaves a console without a program, which still keeps its TTY log and
// answers clear-to-send. The outgoing pipe does not block: a ttyview that
// stops reading loses bytes (reported once) rather than stopping the
// simulation. A ttyview that ends is reaped and no longer listened to.
//
//===----------------------------------------------------------------------===//

#include "ChildProcess.h"
#include "SerialEnd.h"

#include "vorn/AsyncIO.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/SerialIface.h"
#include "vorn/Support/Paths.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

using namespace vorn::console;

/// How long ttyview may take to show the rest of its input at the end.
const int TtyviewDrainMs = 1000;

struct ConsoleUI {
  vorn_Object Super;
  int OutgoingPipe[2]; ///< to ttyview's standard input
  int IngoingPipe[2];  ///< from ttyview's standard output
  int32_t ChildPid;    ///< 0 when no ttyview runs
  int64_t CtsEvent;
  uint8_t AppendOutFile;
  FILE *Log;
  char *OutFile;
  vorn_SerialIfaceRef Serial;
  bool Listening;   ///< the ingoing pipe is watched by the I/O thread
  bool WriteFailed; ///< the last byte could not be written to ttyview
  bool NoUartReported;
  bool NoClockReported;
};

ConsoleUI *self(void *Obj) { return static_cast<ConsoleUI *>(Obj); }

void closeFd(int &Fd) {
  if (Fd >= 0)
    close(Fd);
  Fd = -1;
}

//===----------------------------------------------------------------------===//
// The program
//===----------------------------------------------------------------------===//

/// Logged for no object: the console is not registered yet.
void reportStart(const StartResult &R, const std::string &Path) {
  switch (R.FailedStep) {
  case StartStep::None:
    return;
  case StartStep::StatusPipe:
  case StartStep::Fork:
    vorn_logError(nullptr, "ConsoleUI: could not start ttyview: %s",
                  std::strerror(R.Error));
    return;
  case StartStep::Place:
    vorn_logInfo(nullptr, R.PlacementIndex == 0 ? "dup stdin failed"
                                                : "dup stdout failed");
    return;
  case StartStep::Session:
  case StartStep::Exec:
    vorn_logError(nullptr, "could not exec ttyview (location '%s')",
                  Path.c_str());
    return;
  }
}

void startTtyview(ConsoleUI *C) {
  std::string path = vorn::os::path::findSupportTool("ttyview");
  if (path.empty()) {
    vorn_logError(nullptr, "could not exec ttyview (location '%s')",
                  "libexec/vorn/ttyview: not found");
    return;
  }
  char arg0[] = "ttyview";
  char *argv[] = {arg0, nullptr};
  FdPlacement placements[] = {{C->OutgoingPipe[0], STDIN_FILENO},
                              {C->IngoingPipe[1], STDOUT_FILENO}};
  StartResult r = startProgram(path.c_str(), argv, placements, 2, false);
  reportStart(r, path);
  C->ChildPid = r.Pid;
}

/// Stops listening and reaps ttyview once it has closed its output. A
/// process that ends closes its files before it can be reaped, so the
/// reap waits a moment for it; one still running is reaped at disposal.
void programEnded(ConsoleUI *C) {
  if (C->Listening)
    vorn_asyncSocketRemove(C->IngoingPipe[0], voASF_Read);
  C->Listening = false;
  if (C->ChildPid > 0 && awaitEnd(C->ChildPid, 200))
    C->ChildPid = 0;
}

//===----------------------------------------------------------------------===//
// Bytes
//===----------------------------------------------------------------------===//

void serialWrite(void *Obj, uint8_t B) {
  ConsoleUI *c = self(Obj);
  if (c->OutgoingPipe[1] >= 0) {
    ssize_t n = writeByte(c->OutgoingPipe[1], B);
    if (n != 1 && !c->WriteFailed)
      vorn_logError(c, "write to output pipe failed: %s",
                    n < 0 ? std::strerror(errno) : "nothing written");
    c->WriteFailed = n != 1;
  }
  if (c->Log) {
    std::fputc(B, c->Log);
    std::fflush(c->Log);
  }
  postCts(c);
}

void serialCts(void *) {}

void inputReady(void *Obj) {
  ConsoleUI *c = self(Obj);
  uint8_t b;
  ssize_t n = readByte(c->IngoingPipe[0], b);
  if (n == 1) {
    sendToUart(c, b);
    return;
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
    return;
  vorn_logError(c, "read from input pipe failed: %s",
                n == 0 ? "ttyview has ended" : std::strerror(errno));
  programEnded(c);
}

void timeSourceSet(void *Obj) {
  ConsoleUI *c = self(Obj);
  if (!c->Super.TimeSource || c->IngoingPipe[0] < 0)
    return;
  if (c->Listening)
    vorn_asyncSocketRemove(c->IngoingPipe[0], voASF_Read);
  c->Listening = false;
  if (vorn_asyncSocketAdd(c->Super.TimeSource, c->IngoingPipe[0], voASF_Read,
                          inputReady, c) != c->IngoingPipe[0]) {
    vorn_logError(c, "cound not add async file listner");
    return;
  }
  c->Listening = true;
}

//===----------------------------------------------------------------------===//
// TTY log
//===----------------------------------------------------------------------===//

void closeLog(ConsoleUI *C) {
  if (C->Log)
    std::fclose(C->Log);
  C->Log = nullptr;
  std::free(C->OutFile);
  C->OutFile = nullptr;
}

void writeOutFile(void *Obj, vorn_Propval Val, int) {
  ConsoleUI *c = self(Obj);
  if (Val.Typ != voTY_String) {
    vorn_logError(c, "config.outFile takes a file name");
    return;
  }
  const char *name = Val.String;
  if (!name || !std::strcmp(name, "<null>")) {
    closeLog(c);
    return;
  }
  char *copy = strdup(name);
  if (!copy) {
    vorn_logError(c, "could not open %s", name);
    return;
  }
  FILE *f = std::fopen(name, c->AppendOutFile ? "a" : "w");
  if (!f) {
    vorn_logError(c, "could not open %s", name);
    std::free(copy);
    return;
  }
  closeLog(c);
  c->Log = f;
  c->OutFile = copy;
}

vorn_Propval readOutFile(void *Obj, int) {
  vorn_Propval v = {};
  v.Typ = voTY_String;
  v.String = self(Obj)->OutFile;
  return v;
}

vorn_SerialIface SerialIface = {serialWrite, serialCts};
vorn_ObjectIface ObjectIface = {nullptr, nullptr, nullptr, timeSourceSet,
                                nullptr};

//===----------------------------------------------------------------------===//
// Class
//===----------------------------------------------------------------------===//

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  ConsoleUI *c = static_cast<ConsoleUI *>(std::calloc(1, sizeof(ConsoleUI)));
  if (!c)
    return nullptr;
  c->AppendOutFile = 1;
  c->OutgoingPipe[0] = c->OutgoingPipe[1] = -1;
  c->IngoingPipe[0] = c->IngoingPipe[1] = -1;
  if (pipe2(c->OutgoingPipe, O_CLOEXEC) < 0) {
    vorn_logError(nullptr, "ConsoleUI: could not create outgoing pipe");
    std::free(c);
    return nullptr;
  }
  if (pipe2(c->IngoingPipe, O_CLOEXEC) < 0) {
    vorn_logError(nullptr, "ConsoleUI: could not create ingoing pipe");
    closeFd(c->OutgoingPipe[0]);
    closeFd(c->OutgoingPipe[1]);
    std::free(c);
    return nullptr;
  }
  startTtyview(c);
  // ttyview holds its own ends; without ttyview the pipes carry nothing.
  closeFd(c->OutgoingPipe[0]);
  closeFd(c->IngoingPipe[1]);
  if (c->ChildPid <= 0) {
    closeFd(c->OutgoingPipe[1]);
    closeFd(c->IngoingPipe[0]);
  } else {
    fcntl(c->OutgoingPipe[1], F_SETFL,
          fcntl(c->OutgoingPipe[1], F_GETFL) | O_NONBLOCK);
    fcntl(c->IngoingPipe[0], F_SETFL,
          fcntl(c->IngoingPipe[0], F_GETFL) | O_NONBLOCK);
  }
  c->CtsEvent = vorn_eventPublish("consoleui.ctsevent", c, ctsEvent<ConsoleUI>);
  return &c->Super;
}

void dispose(void *Obj) {
  ConsoleUI *c = self(Obj);
  if (c->Listening)
    vorn_asyncSocketRemove(c->IngoingPipe[0], voASF_Read);
  c->Listening = false;
  for (int &fd : c->OutgoingPipe)
    closeFd(fd);
  for (int &fd : c->IngoingPipe)
    closeFd(fd);
  // With its input closed ttyview shows what is still in the pipe and ends
  // by itself. One that does not is hung up.
  if (c->ChildPid > 0 && !awaitEnd(c->ChildPid, TtyviewDrainMs))
    endProgram(c->ChildPid, SIGHUP);
  closeLog(c);
  std::free(c);
}

#define FIELD(Name) VORN_OFFSETOF(ConsoleUI, Name)

} // namespace

void vorn_pluginInit(void) {
  vorn_Class *cls = vorn_registerClass("ConsoleUI", create, dispose);
  if (!cls)
    return;
  ignoreSigpipe();
  vorn_addInterfaceReference(cls, "serial", FIELD(Serial), "SerialIface", 1, 0,
                             nullptr, nullptr, "Serial connection.");
  vorn_addInterface(cls, "SerialIface", "SerialIface", &SerialIface, 0, "");
  vorn_addInterface(cls, "ObjectIface", "ObjectIface", &ObjectIface, 0, "");
  vorn_addProperty(cls, "config.appendOutFile", FIELD(AppendOutFile), voTY_U8,
                   1, nullptr, nullptr, "");
  vorn_addPseudoProperty(cls, "config.outFile", voTY_String, 1, writeOutFile,
                         readOutFile, writeOutFile, readOutFile,
                         "File name to write TTY log to.");
  vorn_addPort(cls, "serial", "SerialIface", "serial port");
}
