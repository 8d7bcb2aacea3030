//===- Console.cpp - The terminal end of a simulated serial line ----------===//
//
// Every byte the connected UART transmits is printed to the TTY log
// (standard output, standard error or a file appended to), optionally
// recorded as text lines, and answered with clear-to-send from the
// console's time source. The other way, "inject" feeds a string to the
// UART one byte per simulated millisecond and a write of "outByte" sends
// one byte.
//
// On standard output the bytes wait in the stream's own buffer, which the
// program's other output shares, so that both keep their order; the buffer
// goes out at the end of each line, when the console leaves standard
// output, and wherever the program flushes standard output (before it
// reads input, at the prompt, at exit). A file or standard error gets every
// byte at once, so that a log is complete at every instant.
//
// A destination that stops taking bytes (a closed pipe, a full disk) is
// reported once; the console then prints nothing more until a new
// destination is chosen. SIGPIPE is ignored, so a reader that goes away
// never ends the simulator.
//
//===----------------------------------------------------------------------===//

#include "SerialEnd.h"

#include "vorn/Commands.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/LineData.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/SerialIface.h"
#include "vorn/Snapshot.h"

#include <cerrno>
#include <csignal>
#include <signal.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

using namespace vorn::console;

namespace {

struct Console {
  vorn_Object Super;
  uint8_t OutByte;
  uint8_t LastByte;
  uint8_t CaretControl;
  uint8_t RecordTraffic;
  std::vector<std::string> *Lines;
  int64_t CtsEvent;
  int64_t InjectEvent;
  FILE *Out;
  char *OutFile;
  vorn_SerialIfaceRef Serial;
  uint8_t ReformatNonPrintable;
  char *InjectedString;
  uint32_t InjectedSize;
  uint32_t InjectedIndex;
  bool OutputFailed; ///< the destination refused a byte; printing stopped
  bool NoUartReported;
  bool NoClockReported;
};

Console *self(void *Obj) { return static_cast<Console *>(Obj); }

bool isStandard(FILE *F) { return F == stdout || F == stderr; }

void closeOutput(Console *C) {
  if (C->Out == stdout)
    std::fflush(stdout);
  else if (C->Out && !isStandard(C->Out))
    std::fclose(C->Out);
  C->Out = nullptr;
}

void setName(Console *C, const char *Name) {
  char *copy = strdup(Name);
  if (!copy)
    return;
  std::free(C->OutFile);
  C->OutFile = copy;
}

void useStream(Console *C, FILE *Stream, const char *Name) {
  closeOutput(C);
  C->Out = Stream;
  C->OutputFailed = false;
  setName(C, Name);
}

//===----------------------------------------------------------------------===//
// Byte output
//===----------------------------------------------------------------------===//

void print(Console *C, const char *Text, size_t Size) {
  if (!C->Out || C->OutputFailed)
    return;
  bool byLine = C->Out == stdout;
  if (std::fwrite(Text, 1, Size, C->Out) == Size &&
      ((byLine && !std::memchr(Text, '\n', Size)) ||
       std::fflush(C->Out) == 0))
    return;
  int err = errno;
  C->OutputFailed = true;
  std::clearerr(C->Out);
  vorn_logError(C, "could not write to %s: %s; output stopped",
                C->OutFile ? C->OutFile : "", std::strerror(err));
}

void printByte(Console *C, uint8_t B) {
  char c = char(B);
  print(C, &c, 1);
}

void printReformatted(Console *C, uint8_t B) {
  if (B == 0x09 || B == 0x0A || (B >= 0x20 && B <= 0x7E)) {
    printByte(C, B);
  } else if (B != 0x0D) {
    char text[8];
    int n = std::snprintf(text, sizeof text, "<%.2x>", unsigned(B));
    print(C, text, size_t(n));
  }
}

void record(Console *C, uint8_t B) {
  C->Lines->back().push_back(char(B));
  if (B == 0x0A)
    C->Lines->emplace_back();
}

void serialWrite(void *Obj, uint8_t B) {
  Console *c = self(Obj);
  if (c->CaretControl && c->LastByte == '^') {
    uint8_t decoded = B ^ 0x40;
    if (decoded >= 0x20 && decoded <= 0x7E)
      printByte(c, decoded);
  } else if (c->CaretControl && B == '^') {
    // The next byte says which control character this is.
  } else if (c->ReformatNonPrintable) {
    printReformatted(c, B);
  } else {
    printByte(c, B);
  }
  c->LastByte = B;
  if (c->RecordTraffic)
    record(c, B);
  postCts(c);
}

void serialCts(void *) {}

//===----------------------------------------------------------------------===//
// Injection
//===----------------------------------------------------------------------===//

void endInjection(Console *C) {
  std::free(C->InjectedString);
  C->InjectedString = nullptr;
  C->InjectedSize = 0;
  C->InjectedIndex = 0;
}

void injectEvent(vorn_Event *Ev) {
  Console *c = self(Ev->Obj);
  if (!c->InjectedString)
    return;
  // The three are properties, which a snapshot restores as they come: the
  // text's own length bounds the size.
  size_t length = std::strlen(c->InjectedString);
  if (c->InjectedSize > length)
    c->InjectedSize = uint32_t(length);
  if (c->InjectedIndex < c->InjectedSize)
    sendToUart(c, uint8_t(c->InjectedString[c->InjectedIndex++]));
  if (c->InjectedIndex < c->InjectedSize) {
    if (vorn_TimeSource *ts = timeSourceOf(c))
      vorn_eventPostSecs(ts, c->InjectEvent, 0.001, voSE_Cpu);
    return;
  }
  vorn_logTrace(c, "String injection of \"%s\" finished", c->InjectedString);
  endInjection(c);
}

int injectCmd(vorn_Object *Obj, void *Interp, int Argc,
              const vorn_CmdArg *Argv) {
  Console *c = self(Obj);
  const vorn_CmdArg *arg = vorn_classCmdGetOption(Argc, Argv, "string");
  std::string text = arg && arg->String ? arg->String : "";
  text.push_back('\n');
  char *copy = strdup(text.c_str());
  if (!copy) {
    vorn_raiseCmdError(Interp, "out of memory");
    return -1;
  }
  endInjection(c);
  c->InjectedString = copy;
  c->InjectedSize = uint32_t(text.size());
  if (vorn_eventIsScheduled(c->InjectEvent))
    vorn_eventDeschedule(c->InjectEvent);
  if (vorn_TimeSource *ts = timeSourceOf(c))
    vorn_eventPostSecs(ts, c->InjectEvent, 0.001, voSE_Cpu);
  return 0;
}

//===----------------------------------------------------------------------===//
// Properties
//===----------------------------------------------------------------------===//

void writeOutByte(void *Obj, vorn_Propval Val, int) {
  sendToUart(self(Obj), uint8_t(vorn_asUnsigned(Val)));
}

void writeOutFile(void *Obj, vorn_Propval Val, int) {
  Console *c = self(Obj);
  if (Val.Typ != voTY_String) {
    vorn_logError(c, "config.outFile takes a file name");
    return;
  }
  const char *name = Val.String;
  if (!name || !std::strcmp(name, "<stdout>") ||
      !std::strcmp(name, "<default>")) {
    useStream(c, stdout, "<stdout>");
    return;
  }
  if (!std::strcmp(name, "<stderr>")) {
    useStream(c, stderr, "<stderr>");
    return;
  }
  FILE *f = std::fopen(name, "a");
  if (!f) {
    vorn_logError(c, "could not open %s", name);
    return;
  }
  useStream(c, f, name);
}

vorn_Propval readOutFile(void *Obj, int) {
  vorn_Propval v = {};
  v.Typ = voTY_String;
  v.String = self(Obj)->OutFile;
  return v;
}

//===----------------------------------------------------------------------===//
// Recorded lines
//===----------------------------------------------------------------------===//

uint64_t vorn_consoleGetLineCount(void *Obj) { return self(Obj)->Lines->size(); }

const char *vorn_consoleGetLine(void *Obj, uint64_t Index) {
  const std::vector<std::string> &lines = *self(Obj)->Lines;
  return Index < lines.size() ? lines[Index].c_str() : nullptr;
}

vorn_SerialIface SerialIface = {serialWrite, serialCts};
vorn_LineDataLoggerIface LineDataIface = {vorn_consoleGetLineCount,
                                          vorn_consoleGetLine};

//===----------------------------------------------------------------------===//
// Class
//===----------------------------------------------------------------------===//

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  Console *c = static_cast<Console *>(std::calloc(1, sizeof(Console)));
  if (!c)
    return nullptr;
  c->Lines = new (std::nothrow) std::vector<std::string>(1);
  c->OutFile = strdup("<stdout>");
  if (!c->Lines || !c->OutFile) {
    delete c->Lines;
    std::free(c->OutFile);
    std::free(c);
    return nullptr;
  }
  c->CaretControl = 1;
  c->Out = stdout;
  c->CtsEvent = vorn_eventPublish("ctsEvent", c, ctsEvent<Console>);
  c->InjectEvent = vorn_eventPublish("injectEvent", c, injectEvent);
  return &c->Super;
}

void dispose(void *Obj) {
  Console *c = self(Obj);
  closeOutput(c);
  std::free(c->OutFile);
  std::free(c->InjectedString);
  delete c->Lines;
  std::free(c);
}

/// A reader that went away must not end the simulator: writes to it fail
/// with EPIPE instead, which the console reports. A handler the program
/// installed is kept.
void ignoreSigpipe() {
  struct sigaction old = {};
  if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
    std::signal(SIGPIPE, SIG_IGN);
}

#define FIELD(Name) int(offsetof(Console, Name))

} // namespace

void vorn_pluginInit(void) {
  vorn_Class *cls = vorn_registerClass("Console", create, dispose);
  if (!cls)
    return;
  ignoreSigpipe();
  vorn_addProperty(cls, "config.caretControl", FIELD(CaretControl), voTY_U8, 1,
                   nullptr, nullptr, "");
  vorn_addProperty(cls, "config.recordTraffic", FIELD(RecordTraffic), voTY_U8,
                   1, nullptr, nullptr, "");
  vorn_addPseudoProperty(cls, "config.outFile", voTY_String, 1, writeOutFile,
                         readOutFile, writeOutFile, readOutFile,
                         "File name to write TTY log to.");
  vorn_snapshotKeepLive(cls, "config.outFile");
  vorn_addProperty(cls, "config.reformatNonPrintable",
                   FIELD(ReformatNonPrintable), voTY_U8, 1, nullptr, nullptr,
                   "");
  vorn_addProperty(cls, "lastByte", FIELD(LastByte), voTY_U8, 1, nullptr,
                   nullptr, "");
  vorn_addProperty(cls, "outByte", FIELD(OutByte), voTY_U8, 1, writeOutByte,
                   nullptr, "");
  vorn_addInterfaceReference(cls, "serial", FIELD(Serial), "SerialIface", 1, 0,
                             nullptr, nullptr, "Serial connection.");
  vorn_addInterface(cls, "SerialIface", "SerialIface", &SerialIface, 0, "");
  vorn_addInterface(cls, "LineDataLoggerIface", "LineDataLoggerIface",
                    &LineDataIface, 0, "");
  vorn_addPort(cls, "serial", "SerialIface", "serial port");
  void *inject = vorn_createClassCmd(cls, "inject", "Inject string", injectCmd);
  if (inject)
    vorn_classCmdAddParam(inject, "string", voCOK_String, 1,
                          "String to inject");
  vorn_addProperty(cls, "injectedString", FIELD(InjectedString), voTY_String,
                   1, nullptr, nullptr, "");
  vorn_addProperty(cls, "injectedIndex", FIELD(InjectedIndex), voTY_U32, 1,
                   nullptr, nullptr, "");
  vorn_addProperty(cls, "injectedSize", FIELD(InjectedSize), voTY_U32, 1,
                   nullptr, nullptr, "");
}
