//===- Repl.cpp - The interactive prompt ----------------------------------===//
//
// The start-up scripts run before the prompt, each to its end whatever its
// commands return, so that a broken line in one does not cost the user the
// rest of their set-up or the prompt itself. The user's own init.vorn always
// runs; ./vorn-init.vorn only when the setting "prompt/working-dir-init" is
// true.
//
// The line reader loads the history when the global interpreter is made;
// the prompt writes it back when it ends, so that the next session can
// recall this one's commands; lines piped in were not typed and are not
// kept. A command that ends the process from inside the loop would skip
// the saving, so it is also armed at exit for as long as the prompt runs.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/CommandLine/Repl.h"

#include "vorn/Configuration.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/HistoryPath.h"
#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/CommandLine/LineReader.h"
#include "vorn/Support/FileSystem.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Support/Paths.h"

#include <cstdlib>
#include <string>

namespace vorn {
namespace cl {

namespace {

const char *const WorkingDirInitKey = "prompt/working-dir-init";

/// The reader of the prompt while it runs; null otherwise.
ReplxxLineReader *ActiveReader = nullptr;

void saveHistory() {
  ReplxxLineReader *reader = ActiveReader;
  ActiveReader = nullptr;
  if (!reader)
    return;
  std::string path = getReplxxHistoryFilePath();
  if (!path.empty() && !reader->getEditor().historySave(path))
    errs().warn() << "could not save the command history to '" << path << "'\n";
}

void saveHistoryAtExit() { saveHistory(); }

void runStartupFile(const std::string &path) {
  Interpreter file(path);
  if (file.good())
    file.readEvalLoop();
  else
    errs().info() << "No such file: '" << path << "'\n";
}

/// Without a settings file nothing asks for it, and a look-up would report
/// the missing file at every start of the prompt.
bool workingDirInitAsked() {
  return fs::isFile(Configuration::getDefaultPath()) &&
         vorn_configGetBool(WorkingDirInitKey, false);
}

} // namespace

void Repl(const char *) {
  Interpreter &interp = *Interp;
  std::string sysconfig = os::path::findResourceDir("sysconfig");
  if (!sysconfig.empty())
    Interpreter::appendPath(sysconfig);

  // Without a home directory there is no configuration directory, and a
  // bare "init.vorn" would pick up whatever file the working directory has.
  std::string confDir = os::path::getConfDir();
  if (!confDir.empty())
    runStartupFile(confDir + "init.vorn");
  // The working directory's script is anyone's who put a file there (an
  // unpacked archive, a shared checkout): it runs only when the user's own
  // settings ask for it.
  if (workingDirInitAsked())
    runStartupFile("./vorn-init.vorn");

  auto *reader = dynamic_cast<ReplxxLineReader *>(interp.Reader.get());
  if (reader)
    reader->setCompletionCallback(hook_completion);
  // Lines piped in were not typed: they stay out of the history.
  if (reader && reader->getEditor().isInteractive()) {
    static bool exitHookInstalled = false;
    if (!exitHookInstalled) {
      exitHookInstalled = true;
      std::atexit(saveHistoryAtExit);
    }
    ActiveReader = reader;
  }
  interp.readEvalLoop();
  saveHistory();
}

} // namespace cl
} // namespace vorn
