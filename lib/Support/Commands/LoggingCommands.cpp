//===- LoggingCommands.cpp - Commands that show and steer the log ---------===//
//
// The global commands of the logging area: showing and setting levels,
// emitting messages, switching colours and moving the log to a file.
//
// log-set-file opens the file itself and owns it. When it moves the log, it
// first puts the standard-error client in place so that no client refers to
// the old file any more, and only then closes that file.
//
//===----------------------------------------------------------------------===//

#include "Support/LoggingEngine.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/OutStream.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace vorn;

namespace {

using Named = std::map<std::string, vorn_CmdArg>;
using Positional = std::vector<vorn_CmdArg>;

/// The level of a name, or -1.
int findLevel(const char *text) {
  for (int level = 0; level < 6; ++level)
    if (std::strcmp(text, SeverityNames[level]) == 0)
      return level;
  return -1;
}

int runLogLevel(const Named &named, const Positional &positional) {
  vorn_Object *obj = nullptr;
  if (auto it = named.find("obj"); it != named.end())
    obj = it->second.Obj;

  unsigned category = 0;
  bool isDefault = true;
  if (auto it = named.find("category");
      it != named.end() && it->second.String) {
    const char *text = it->second.String;
    if (std::strcmp(text, "sim") == 0 || std::strcmp(text, "target") == 0 ||
        std::strcmp(text, "config") == 0) {
      category = std::strcmp(text, "sim") == 0      ? 1
                 : std::strcmp(text, "target") == 0 ? 2
                                                    : 3;
      isDefault = false;
    } else if (obj && std::strcmp(text, "default") != 0) {
      for (unsigned c = 8; c < 16; ++c) {
        const char *name = vorn_getLoggingCategory(obj->Class, c);
        if (name && std::strcmp(name, text) == 0) {
          category = c;
          isDefault = false;
          break;
        }
      }
    }
  }

  const char *severity = nullptr;
  if (auto it = named.find("severity"); it != named.end()) {
    severity = it->second.String ? it->second.String : "";
    if (findLevel(severity) < 0)
      errs() << "invalid logging severity\n";
  }

  if (positional.empty() && !severity) {
    if (!obj) {
      unsigned level = Log->getLevelField(0);
      if (level < 6)
        outs() << "current log level: '" << SeverityNames[level] << "'\n";
      return 0;
    }
    const char *name = vorn_getLoggingCategory(obj->Class, category);
    unsigned level = vorn_objectGetLogLevel(obj, category);
    if (name && level < 6) {
      const char *objName = vorn_nameForObject(obj);
      outs() << "current log level object = " << (objName ? objName : "")
             << ", category = " << (isDefault ? "default" : name)
             << ", level = '" << SeverityNames[level] << "'\n";
    }
    return 0;
  }

  if (obj && severity) {
    int level = findLevel(severity);
    if (level < 0) {
      errs() << "unknown log level '" << severity << "'\n";
      return -1;
    }
    vorn_objectSetLogLevel(obj, category, vorn_LogLevel(level));
    return 0;
  }

  for (const vorn_CmdArg &arg : positional) {
    // Only words name levels; arguments of other kinds are skipped.
    if (arg.Type != voCOK_String || !arg.String)
      continue;
    int level = findLevel(arg.String);
    if (level < 0) {
      errs() << "unknown log-level must be one of "
             << "fatal, error, warning, info, trace or debug\n";
      continue;
    }
    vorn_logSetLevel(unsigned(level));
  }
  return 0;
}

cl::Command LogLevelCommand(
    "log-level",
    {cl::Option("obj", voCOK_Obj, false, "object to set log level for", "",
                false),
     cl::Option("category", voCOK_String, false, "logging category to modify",
                "", false),
     cl::Option("severity", voCOK_String, false,
                "severity to log (debug, info, warning, error or fatal)", "",
                false)},
    [](cl::Interpreter *, const Named &named, const Positional &positional) {
      return runLogLevel(named, positional);
    },
    "Show and set log level\n\tLog level is set by giving one of: fatal, "
    "error, warning, info, trace or debug\n\tas a positional argument",
    {}, {voCOK_String});

class LogSetFileCommand : public virtual cl::Command {
public:
  LogSetFileCommand()
      : cl::Command("log-set-file",
                    {cl::Option("file", voCOK_Path, true, "", "", false)},
                    "Set file for VORN log. Setting file to '<default>' will "
                    "restore default behaviour. The log file will be appended "
                    "to if it already exist.",
                    {}, {}) {}

  ~LogSetFileCommand() override {
    // When the engine is already gone, so is every client that could refer
    // to the file; otherwise the log is moved off it first.
    if (Log.isConstructed())
      vorn_logSetDefaultFile(nullptr);
    closeFile();
  }

  int run(cl::Interpreter *, const Named &named, const Positional &) override {
    auto it = named.find("file");
    const char *path =
        it != named.end() && it->second.String ? it->second.String : "";
    if (std::strcmp(path, "<default>") == 0) {
      vorn_logSetDefaultFile(nullptr);
      closeFile();
      return 0;
    }
    FILE *file = std::fopen(path, "a");
    if (!file) {
      std::perror("log-set-file");
      return -1;
    }
    vorn_logSetDefaultFile(nullptr);
    closeFile();
    File = file;
    vorn_logSetDefaultFile(File);
    return 0;
  }

private:
  void closeFile() {
    if (File)
      std::fclose(File);
    File = nullptr;
  }

  FILE *File = nullptr;
};

LogSetFileCommand SetLogFileCommand;

cl::Command LogEnableColoursCommand(
    "log-enable-colours", {},
    [](cl::Interpreter *, const Named &, const Positional &) {
      vorn_logSetColour(1);
      return 0;
    },
    "Enable logging with colors to stdout/stderr\n", {}, {});

cl::Command LogDisableColoursCommand(
    "log-disable-colours", {},
    [](cl::Interpreter *, const Named &, const Positional &) {
      vorn_logSetColour(0);
      return 0;
    },
    "Disable logging with colors to stdout/stderr\n", {}, {});

/// The body of a message command: the words, each followed by a blank,
/// logged through \p emit; nothing without words.
cl::CommandBody messageBody(void (*emit)(void *, const char *, ...)) {
  return
      [emit](cl::Interpreter *, const Named &, const Positional &positional) {
        if (positional.empty())
          return 0;
        std::string text;
        for (const vorn_CmdArg &arg : positional)
          if (arg.Type == voCOK_String && arg.String) {
            text += arg.String;
            text += ' ';
          }
        emit(nullptr, "%s", text.c_str());
        return 0;
      };
}

cl::Command LogDebugCommand(
    "log-debug", {}, messageBody(vorn_logDebugFunc),
    "Emit debug log message. Debug messages are only emitted in the asserts "
    "builds of VORN.",
    {}, {voCOK_String});

cl::Command LogTraceCommand("log-trace", {}, messageBody(vorn_logTrace),
                            "Emit trace log message", {}, {voCOK_String});

cl::Command LogInfoCommand("log-info", {}, messageBody(vorn_logInfo),
                           "Emit info log message", {}, {voCOK_String});

cl::Command LogWarnCommand("log-warn", {}, messageBody(vorn_logWarning),
                           "Emit warning log message", {}, {voCOK_String});

cl::Command LogErrorCommand("log-error", {}, messageBody(vorn_logError),
                            "Emit error log message", {}, {voCOK_String});

cl::Command LogFatalCommand("log-fatal", {}, messageBody(vorn_logFatal),
                            "Emit fatal log message", {}, {voCOK_String});

} // namespace
