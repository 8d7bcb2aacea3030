//===- ConsoleXTerm.cpp - A serial console shown in an xterm window -------===//
//
// xterm's "-S" mode takes the inherited descriptor as its own side of a
// terminal: it is handed the pseudo-terminal's master and emulates the
// terminal there, so the console keeps the other side, the slave, and
// closes its copy of the master. The slave is raw on input (keystrokes
// reach the UART unchanged, not echoed) and turns line feeds into carriage
// return and line feed on output, so that text shows as lines in the
// window.
//
// xterm's first output on the terminal is its window id, one line; create
// waits a bounded time for that line and discards it, and fails when xterm
// ends or stays silent. A ^C typed at the simulator's terminal does not
// reach xterm, which runs in its own session.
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
#include "vorn/SerialIface.h"
#include "vorn/Support/OutStream.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

using namespace vorn::console;

const char XtermPath[] = "/usr/bin/xterm";
/// How long xterm may take to open its window.
const int WindowWaitMs = 20000;
/// How long xterm may take to show the last output after a hang-up.
const int XtermHangupGraceMs = 1000;

struct ConsoleXTerm {
  vorn_Object Super;
  int TerminalFd;   ///< the slave side of xterm's terminal, non-blocking
  int32_t ChildPid; ///< 0 when no xterm runs
  int64_t CtsEvent;
  vorn_SerialIfaceRef Serial;
  bool Listening;
  bool WriteFailed;
  bool NoUartReported;
  bool NoClockReported;
};

ConsoleXTerm *self(void *Obj) { return static_cast<ConsoleXTerm *>(Obj); }

int64_t nowMs() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

//===----------------------------------------------------------------------===//
// Start
//
// Until create returns, the console is not registered: its messages are
// logged for no object.
//===----------------------------------------------------------------------===//

/// Opens a pseudo-terminal: the master for xterm (inheritable) and the
/// slave for the console. False, with both closed, when a step fails.
bool openTerminal(ConsoleXTerm *C, int &Master, std::string &SlaveName) {
  Master = posix_openpt(O_RDWR | O_NOCTTY);
  char name[128];
  if (Master < 0 || grantpt(Master) < 0 || unlockpt(Master) < 0 ||
      ptsname_r(Master, name, sizeof name) != 0) {
    vorn_logError(nullptr, "could not open a pseudo-terminal: %s",
                  std::strerror(errno));
    if (Master >= 0)
      close(Master);
    return false;
  }
  SlaveName = name;
  C->TerminalFd = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  struct termios mode;
  if (C->TerminalFd < 0 || tcgetattr(C->TerminalFd, &mode) < 0) {
    vorn_logError(nullptr, "could not open %s: %s", name, std::strerror(errno));
    close(Master);
    if (C->TerminalFd >= 0)
      close(C->TerminalFd);
    C->TerminalFd = -1;
    return false;
  }
  cfmakeraw(&mode);
  mode.c_oflag |= OPOST | ONLCR;
  tcsetattr(C->TerminalFd, TCSANOW, &mode);
  return true;
}

/// Waits for xterm's window id line and discards it.
bool awaitWindow(ConsoleXTerm *C) {
  int64_t deadline = nowMs() + WindowWaitMs;
  char buffer[1024];
  size_t used = 0;
  for (;;) {
    if (reapIfEnded(C->ChildPid)) {
      C->ChildPid = 0;
      vorn_logError(nullptr, "xterm ended before its window opened");
      return false;
    }
    int64_t left = deadline - nowMs();
    if (left <= 0) {
      vorn_logError(nullptr, "xterm did not open its window within %d s",
                    WindowWaitMs / 1000);
      return false;
    }
    struct pollfd p = {C->TerminalFd, POLLIN, 0};
    // Short slices, so that an xterm that ends is noticed at once.
    int ready = poll(&p, 1, int(left < 100 ? left : 100));
    if (ready <= 0 || !(p.revents & POLLIN))
      continue;
    ssize_t n = read(C->TerminalFd, buffer + used, sizeof buffer - used);
    if (n <= 0)
      continue;
    if (std::memchr(buffer + used, '\n', size_t(n)))
      return true;
    used += size_t(n);
    if (used == sizeof buffer)
      return true;
  }
}

//===----------------------------------------------------------------------===//
// Bytes
//===----------------------------------------------------------------------===//

void serialWrite(void *Obj, uint8_t B) {
  ConsoleXTerm *c = self(Obj);
  if (c->TerminalFd >= 0) {
    ssize_t n = writeByte(c->TerminalFd, B);
    if (n != 1 && !c->WriteFailed)
      vorn_logError(c, "write to pty failed: %s",
                    n < 0 ? std::strerror(errno) : "nothing written");
    c->WriteFailed = n != 1;
  }
  postCts(c);
}

void serialCts(void *) {}

void inputReady(void *Obj) {
  ConsoleXTerm *c = self(Obj);
  uint8_t b;
  ssize_t n = readByte(c->TerminalFd, b);
  if (n == 1) {
    sendToUart(c, b);
    return;
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
    return;
  int err = errno;
  vorn_logError(c, "read from pty failed");
  errno = n == 0 ? EIO : err;
  std::perror("pty");
  // The window was closed: the terminal stays readable at its end, so
  // listening on would report it again and again.
  vorn_asyncSocketRemove(c->TerminalFd, voASF_Read);
  c->Listening = false;
  if (c->ChildPid > 0 && reapIfEnded(c->ChildPid))
    c->ChildPid = 0;
}

void timeSourceSet(void *Obj) {
  ConsoleXTerm *c = self(Obj);
  if (!c->Super.TimeSource || c->TerminalFd < 0)
    return;
  if (c->Listening)
    vorn_asyncSocketRemove(c->TerminalFd, voASF_Read);
  c->Listening = false;
  if (vorn_asyncSocketAdd(c->Super.TimeSource, c->TerminalFd, voASF_Read,
                          inputReady, c) != c->TerminalFd) {
    vorn_logError(c, "cound not add async file listner");
    return;
  }
  c->Listening = true;
}

vorn_SerialIface SerialIface = {serialWrite, serialCts};
vorn_ObjectIface ObjectIface = {nullptr, nullptr, nullptr, timeSourceSet,
                                nullptr};

//===----------------------------------------------------------------------===//
// Class
//===----------------------------------------------------------------------===//

void release(ConsoleXTerm *C) {
  if (C->Listening)
    vorn_asyncSocketRemove(C->TerminalFd, voASF_Read);
  // Closing the slave hangs the terminal up: xterm shows what is still
  // queued on the master and ends by itself. One that does not is ended.
  if (C->TerminalFd >= 0)
    close(C->TerminalFd);
  if (C->ChildPid > 0 && !awaitEnd(C->ChildPid, XtermHangupGraceMs))
    endProgram(C->ChildPid, SIGTERM);
  std::free(C);
}

vorn_Object *create(const char *Name, int32_t, const vorn_CreateArg *) {
  ConsoleXTerm *c =
      static_cast<ConsoleXTerm *>(std::calloc(1, sizeof(ConsoleXTerm)));
  if (!c)
    return nullptr;
  c->TerminalFd = -1;
  int master;
  std::string slave;
  if (!openTerminal(c, master, slave)) {
    std::free(c);
    return nullptr;
  }
  std::string terminal =
      "-S" + slave.substr(slave.rfind('/') + 1) + "/" + std::to_string(master);
  std::string title = std::string("VORN: ") + (Name ? Name : "");
  char arg0[] = "xterm";
  char titleOption[] = "-title";
  char *argv[] = {arg0, &terminal[0], titleOption, &title[0], nullptr};
  FdPlacement keepMaster = {master, master};
  StartResult r = startProgram(XtermPath, argv, &keepMaster, 1, true);
  close(master);
  c->ChildPid = r.Pid;
  if (r.FailedStep != StartStep::None) {
    vorn_logError(nullptr, "could not exec xterm: %s", std::strerror(r.Error));
    release(c);
    return nullptr;
  }
  if (!awaitWindow(c)) {
    release(c);
    return nullptr;
  }
  c->CtsEvent =
      vorn_eventPublish("consoleui.ctsevent", c, ctsEvent<ConsoleXTerm>);
  return &c->Super;
}

void dispose(void *Obj) { release(self(Obj)); }

#define FIELD(Name) VORN_OFFSETOF(ConsoleXTerm, Name)

} // namespace

void vorn_pluginInit(void) {
  vorn::errs() << "WARNING: THE XTERM CONSOLE IS AN EXPERIMENTAL PLUGIN\n";
  vorn_Class *cls = vorn_registerClass("ConsoleXTerm", create, dispose);
  if (!cls)
    return;
  ignoreSigpipe();
  vorn_addInterfaceReference(cls, "serial", FIELD(Serial), "SerialIface", 1, 0,
                             nullptr, nullptr, "Connected serial device.");
  vorn_addInterface(cls, "SerialIface", "SerialIface", &SerialIface, 0, "");
  vorn_addInterface(cls, "ObjectIface", "ObjectIface", &ObjectIface, 0, "");
  vorn_addPort(cls, "serial", "SerialIface", "serial port");
}
