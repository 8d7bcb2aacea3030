//===- Logging.cpp - The logging engine, its clients and entry points -----===//
//
// The entry points test the two level fields before anything else and return
// at once when the message does not pass; only a passing message takes the
// delivery lock and is formatted by the installed client into that client's
// own fixed buffer.
//
// Replacing the client and switching colours take the same lock as delivery,
// so a thread in the middle of log() never finds its client destroyed under
// it. The level words are read and written atomically; a field setter uses a
// compare-and-swap loop so that two threads changing different fields do not
// lose one of the changes.
//
// A line is stamped with its object's time as the logging thread may read
// it: a device of one processor that logs on another processor's thread
// shows the time its processor published at its last quantum boundary.
//
// No exception leaves a plain entry point: a client that throws has its
// message dropped there (vorn_log, of the library's own linkage, lets it
// through to the caller).
//
//===----------------------------------------------------------------------===//

#include "vorn/Logging.h"
#include "Support/LoggingEngine.h"
#include "vorn/Support/ForgetLoggedObject.h"

#include "vorn/Assert.h"
#include "vorn/Configuration.h"
#include "vorn/Support/CommandLine/SupportOptions.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Support/Scheduler/Scheduler.h"
#include "vorn/Time.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vorn {

const char *const SeverityNames[6] = {"fatal", "error", "warning",
                                      "info",  "trace", "debug"};
const char *const g_CategoryNames[4] = {"", "sim", "target", "config"};
const int32_t g_SeverityColours[6] = {OutStream::Red,    OutStream::Red,
                                      OutStream::Yellow, OutStream::Green,
                                      OutStream::Blue,   OutStream::Blue};

ManagedStatic<LoggingEngine> Log;

vorn_TimeSource *getTimeSource(const vorn_Object *obj) {
  if (!obj)
    return nullptr;
  if (obj->IsTimeSource)
    return reinterpret_cast<vorn_TimeSource *>(const_cast<vorn_Object *>(obj));
  return obj->TimeSource;
}

bool usesStandardLoggingClient() { return Log->usesStandardClient(); }

namespace {

constexpr size_t BufferSize = 1024;
constexpr uint64_t AllFields = 0x1111111111111111ull;

const char *levelName(unsigned level) {
  // Levels above debug can pass a field set above 5; they have no name of
  // their own.
  return level < 6 ? SeverityNames[level] : "unknown";
}

OutStream::Color levelColour(unsigned level) {
  return OutStream::Color(level < 6 ? g_SeverityColours[level]
                                    : OutStream::Blue);
}

/// The texts every line-writing client composes.
struct LineParts {
  const char *Name = "";
  const char *Spacer = "";
  const char *Category = "";
  const char *Slash = "";
  const char *Level;
  vorn_TimeSource *TimeSource = nullptr;

  LineParts(unsigned level, const void *object, unsigned category)
      : Level(levelName(level)) {
    const vorn_Object *obj = static_cast<const vorn_Object *>(object);
    if (obj) {
      const char *name = vorn_nameForObject(obj);
      Name = name ? name : "";
      Spacer = " ";
      TimeSource = getTimeSource(obj);
    }
    if (category == 0)
      return;
    // Every other category shows its name and a slash; categories without
    // a name (4 to 7, a class category the class never named or that has
    // no object to name it, numbers above 15) show the slash alone.
    Slash = "/";
    if (category < 4) {
      Category = g_CategoryNames[category];
    } else if (category >= 8 && obj) {
      const char *name = vorn_getLoggingCategory(obj->Class, category);
      Category = name ? name : "";
    }
  }

  /// The time source's cycle count; there must be one.
  uint64_t cycles() const { return readableCycles(TimeSource); }
  /// Its seconds, NaN without a frequency (as vorn_getSecs gives them);
  /// NaN too without a time source.
  double secs() const {
    return TimeSource
               ? vorn_cyclesToSecs(cycles(),
                                   static_cast<uint64_t>(TimeSource->Frequency))
               : NAN;
  }
};

/// An OutStream over a string that is emptied for every line; it keeps its
/// capacity, so it stops allocating once it has seen the longest line.
class LineStream : public OutStream {
public:
  LineStream() : OutStream(false) { Text.reserve(2 * BufferSize); }
  void write(const char *data, size_t length) override {
    Text.append(data, length);
  }
  void flush() override {}
  void clear() { Text.clear(); }
  const char *c_str() const { return Text.c_str(); }
  size_t size() const { return Text.size(); }

private:
  std::string Text;
};

class StreamLoggingClient : public LoggingClient {
public:
  explicit StreamLoggingClient(bool colour) : Colour(colour) {}

  void log(vorn_LogLevel level, void *obj, unsigned category,
           const char *format, va_list args) override {
    vsnprintf(Buffer, BufferSize, format, args);
    LineParts parts(level, obj, category);
    OutStream &os = stream();
    // The line is made apart and written whole: the stream's one-shot
    // settings (width, fill, base, prefix) belong to its other writers, on
    // this thread or another, whose next item they are set for.
    Line.clear();
    Line.colorCapable = os.colorCapable;
    if (parts.TimeSource) {
      if (LogWithCycles.Value) {
        Line << static_cast<unsigned long long>(parts.cycles());
      } else {
        double secs = parts.secs();
        if (!std::isnan(secs))
          Line << secs;
      }
    }
    Line << ':';
    // With the colour flag clear nothing is written in place of the colour,
    // rather than an explicit black.
    if (Colour)
      Line.changeColor(levelColour(level), false);
    Line << parts.Category << parts.Slash << parts.Level;
    if (Colour)
      Line.changeStyle(OutStream::Reset);
    Line << ':' << parts.Spacer << parts.Name << parts.Spacer << ": "
         << Buffer << '\n';
    os.write(Line.c_str(), Line.size());
  }

  void setColor(bool enable) override { Colour = enable; }

  virtual OutStream &stream() = 0;

private:
  bool Colour;
  LineStream Line;
  char Buffer[BufferSize];
};

class StdoutLoggingClient : public StreamLoggingClient {
public:
  StdoutLoggingClient() : StreamLoggingClient(true) {}
  OutStream &stream() override { return outs(); }
};

class StderrLoggingClient : public StreamLoggingClient {
public:
  StderrLoggingClient() : StreamLoggingClient(true) {}
  OutStream &stream() override { return errs(); }
};

class FileLoggingClient : public StreamLoggingClient {
public:
  explicit FileLoggingClient(const char *name)
      : StreamLoggingClient(false), File(name) {}
  OutStream &stream() override { return File; }

private:
  FStream File;
};

class FilePointerLoggingClient : public LoggingClient {
public:
  explicit FilePointerLoggingClient(FILE *file) : File(file) {}

  void log(vorn_LogLevel level, void *obj, unsigned category,
           const char *format, va_list args) override {
    Line.clear();
    LineParts parts(level, obj, category);
    double secs = parts.secs();
    if (!std::isnan(secs))
      Line << secs;
    vsnprintf(Buffer, BufferSize, format, args);
    Line << ':' << parts.Category << parts.Slash << parts.Level << ':'
         << parts.Spacer << parts.Name << parts.Spacer << ": " << Buffer
         << '\n';
    fputs(Line.c_str(), File);
  }

  FILE *file() const { return File; }

private:
  FILE *File;
  LineStream Line;
  char Buffer[BufferSize];
};

class StrCallbackClient : public LoggingClient {
public:
  explicit StrCallbackClient(vorn_LogFunc func) : Func(func) {}

  void log(vorn_LogLevel level, void *obj, unsigned category,
           const char *format, va_list args) override {
    LineParts parts(level, obj, category);
    double secs = parts.secs();
    // The prefix and the message share 1,022 characters; the newline and
    // the terminator take the last two bytes of the buffer.
    constexpr size_t TextLimit = BufferSize - 2;
    int prefix;
    if (!std::isnan(secs))
      prefix = snprintf(Buffer, BufferSize - 1, "%.6f: %s%s%s:%s%s%s: ", secs,
                        parts.Category, parts.Slash, parts.Level, parts.Spacer,
                        parts.Name, parts.Spacer);
    else
      prefix = snprintf(Buffer, BufferSize - 1,
                        ":%s%s%s:%s%s%s: ", parts.Category, parts.Slash,
                        parts.Level, parts.Spacer, parts.Name, parts.Spacer);
    size_t length = prefix < 0 ? 0 : std::min(size_t(prefix), TextLimit);
    int message =
        vsnprintf(Buffer + length, TextLimit + 1 - length, format, args);
    if (message > 0)
      length = std::min(length + size_t(message), TextLimit);
    Buffer[length] = '\n';
    Buffer[length + 1] = '\0';
    Func(Buffer);
  }

private:
  vorn_LogFunc Func;
  char Buffer[BufferSize];
};

class AdvancedCallbackClient : public LoggingClient {
public:
  AdvancedCallbackClient(vorn_AdvancedLogFunc func, void *data)
      : Func(func), Data(data) {}

  void log(vorn_LogLevel level, void *obj, unsigned category,
           const char *format, va_list args) override {
    vsnprintf(Buffer, BufferSize - 1, format, args);
    Func(Data, static_cast<vorn_Object *>(obj), category, level, Buffer);
  }

private:
  vorn_AdvancedLogFunc Func;
  void *Data;
  char Buffer[BufferSize];
};

/// The entry points must not let an exception through their C linkage; a
/// client that throws loses its message.
void deliverQuietly(vorn_LogLevel level, void *obj, unsigned category,
                    const char *format, va_list args) VORN_PRINTF(4, 0);
void deliverQuietly(vorn_LogLevel level, void *obj, unsigned category,
                    const char *format, va_list args) {
  try {
    Log->deliver(level, obj, category, format, args);
  } catch (...) {
  }
}

[[noreturn]] void deliverFatal(void *obj, unsigned category, const char *format,
                               va_list args) VORN_PRINTF(3, 0);
[[noreturn]] void deliverFatal(void *obj, unsigned category, const char *format,
                               va_list args) {
  deliverQuietly(voLL_Fatal, obj, category, format, args);
  // What the client buffered would be lost with the abort.
  Log->flush();
  std::abort();
}

unsigned clampLevel(unsigned level) { return level > 15 ? 15 : level; }

} // namespace

//===----------------------------------------------------------------------===//
// Clients
//===----------------------------------------------------------------------===//

void LoggingClient::setColor(bool) {}

LoggingClient::~LoggingClient() = default;

void LoggingClient::flushOutput() {
  if (auto *streamClient = dynamic_cast<StreamLoggingClient *>(this))
    streamClient->stream().flush();
  else if (auto *fileClient = dynamic_cast<FilePointerLoggingClient *>(this))
    fflush(fileClient->file());
}

std::unique_ptr<LoggingClient> LoggingClient::createStdoutClient() {
  return std::make_unique<StdoutLoggingClient>();
}

std::unique_ptr<LoggingClient> LoggingClient::createStderrClient() {
  return std::make_unique<StderrLoggingClient>();
}

std::unique_ptr<LoggingClient>
LoggingClient::createFileClient(const char *name) {
  return std::make_unique<FileLoggingClient>(name);
}

std::unique_ptr<LoggingClient> LoggingClient::createFileClient(FILE *file) {
  return std::make_unique<FilePointerLoggingClient>(file);
}

std::unique_ptr<LoggingClient>
LoggingClient::createStrCallbackClient(vorn_LogFunc func) {
  return std::make_unique<StrCallbackClient>(func);
}

std::unique_ptr<LoggingClient>
LoggingClient::createAdvancedCallbackClient(vorn_AdvancedLogFunc func,
                                            void *data) {
  return std::make_unique<AdvancedCallbackClient>(func, data);
}

std::unique_ptr<LoggingClient>
LoggingClient::createSqlLiteClient(const char *) {
  return nullptr;
}

//===----------------------------------------------------------------------===//
// The engine
//===----------------------------------------------------------------------===//

LoggingEngine::LoggingEngine()
    : LevelWord(voLL_Debug * AllFields), StandardClient(true) {
  // Nothing here may log: the engine is being made under the singleton
  // creation lock. The configuration store has a lock of its own.
  bool toStderr = vorn_configGetBool("logging/stderr", false) ||
                  std::getenv("VORN_LOG_STDERR") != nullptr ||
                  LogToStderr.Value;
  Clients.push_back(toStderr ? LoggingClient::createStderrClient()
                             : LoggingClient::createStdoutClient());
}

LoggingEngine::~LoggingEngine() {
  std::lock_guard<std::mutex> guard(Lock);
  while (!Clients.empty())
    Clients.pop_back();
}

void LoggingEngine::deliver(vorn_LogLevel level, void *obj, unsigned category,
                            const char *format, va_list args) {
  deliverStamped(level, obj, category, nullptr, format, args);
}

void LoggingEngine::deliverStamped(vorn_LogLevel level, void *obj,
                                   unsigned category, const char *stamp,
                                   const char *format, va_list args) {
  std::lock_guard<std::mutex> guard(Lock);
  bool counted =
      level != voLL_Fatal && getTimeSource(static_cast<vorn_Object *>(obj));
  if (counted || stamp) {
    va_list copy;
    va_copy(copy, args);
    vsnprintf(Text, sizeof Text, format, copy);
    va_end(copy);
  }
  if (counted) {
    LogRepeats::Verdict verdict = Repeats.note(obj, level, category, Text);
    if (verdict == LogRepeats::Hold)
      return;
    if (verdict == LogRepeats::WriteCount) {
      writeRepeats(obj, level, category, Text, Repeats.lastCount());
      return;
    }
    if (LogRepeats::Entry *out = Repeats.pushedOut()) {
      writeRepeats(out->Obj, out->Level, out->Category, out->Text.c_str(),
                   out->Held);
      out->Held = 0;
    }
  }
  if (stamp)
    toClientsFormatted(level, obj, category, "%s%s", stamp, Text);
  else
    toClients(level, obj, category, format, args);
}

void LoggingEngine::writeRepeats(const void *obj, unsigned level,
                                 unsigned category, const char *text,
                                 uint64_t count) {
  toClientsFormatted(vorn_LogLevel(level), const_cast<void *>(obj), category,
                     "%s (repeated %llu times)", text,
                     (unsigned long long)count);
}

void LoggingEngine::toClientsFormatted(vorn_LogLevel level, void *obj,
                                       unsigned category, const char *format,
                                       ...) {
  va_list args;
  va_start(args, format);
  try {
    toClients(level, obj, category, format, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
}

void LoggingEngine::toClients(vorn_LogLevel level, void *obj,
                              unsigned category, const char *format,
                              va_list args) {
  for (const std::unique_ptr<LoggingClient> &client : Clients) {
    va_list copy;
    va_copy(copy, args);
    try {
      client->log(level, obj, category, format, copy);
    } catch (...) {
      va_end(copy);
      throw;
    }
    va_end(copy);
  }
}

void LoggingEngine::install(std::unique_ptr<LoggingClient> client,
                            bool standard) {
  std::lock_guard<std::mutex> guard(Lock);
  while (!Clients.empty())
    Clients.pop_back();
  if (client)
    Clients.push_back(std::move(client));
  StandardClient.store(standard, std::memory_order_relaxed);
}

void LoggingEngine::setColour(bool enable) {
  std::lock_guard<std::mutex> guard(Lock);
  for (const std::unique_ptr<LoggingClient> &client : Clients)
    client->setColor(enable);
}

void LoggingEngine::writeHeldRepeats() {
  std::lock_guard<std::mutex> guard(Lock);
  writeHeldRepeatsLocked();
}

void LoggingEngine::forgetObject(const void *obj, bool writeHeld) {
  std::lock_guard<std::mutex> guard(Lock);
  Repeats.forget(obj, [this, writeHeld](const LogRepeats::Entry &entry) {
    if (writeHeld)
      writeRepeats(entry.Obj, entry.Level, entry.Category,
                   entry.Text.c_str(), entry.Held);
  });
}

void forgetLoggedObject(const void *obj, bool writeHeld) {
  // An engine not made yet has logged nothing; making it would read the
  // settings.
  if (Log.isConstructed())
    Log->forgetObject(obj, writeHeld);
}

void LoggingEngine::writeHeldRepeatsLocked() {
  Repeats.drain([this](const LogRepeats::Entry &entry) {
    writeRepeats(entry.Obj, entry.Level, entry.Category, entry.Text.c_str(),
                 entry.Held);
  });
}

void LoggingEngine::flush() {
  {
    std::lock_guard<std::mutex> guard(Lock);
    writeHeldRepeatsLocked();
    for (const std::unique_ptr<LoggingClient> &client : Clients)
      client->flushOutput();
  }
  outs().flush();
  errs().flush();
  fflush(nullptr);
}

void LoggingEngine::setLevelField(unsigned category, unsigned level) {
  unsigned shift = (category & 15u) * 4u;
  uint64_t mask = uint64_t(15) << shift;
  uint64_t field = uint64_t(clampLevel(level)) << shift;
  uint64_t word = LevelWord.load(std::memory_order_relaxed);
  while (!LevelWord.compare_exchange_weak(word, (word & ~mask) | field,
                                          std::memory_order_relaxed))
    ;
}

} // namespace vorn

using namespace vorn;

void vorn_log(vorn_LogLevel level, void *obj, const char *format,
              va_list args) {
  if (Log->passes(obj, 0, level))
    Log->deliver(level, obj, 0, format, args);
}

extern "C" {

#define VORN_LOG_ENTRY(NAME, CATEGORY, LEVEL)                                  \
  void NAME(void *obj, const char *format, ...) {                              \
    if (!Log->passes(obj, CATEGORY, LEVEL))                                    \
      return;                                                                  \
    va_list args;                                                              \
    va_start(args, format);                                                    \
    deliverQuietly(LEVEL, obj, CATEGORY, format, args);                        \
    va_end(args);                                                              \
  }

#define VORN_FATAL_ENTRY(NAME, CATEGORY)                                       \
  void NAME(void *obj, const char *format, ...) {                              \
    va_list args;                                                              \
    va_start(args, format);                                                    \
    deliverFatal(obj, CATEGORY, format, args);                                 \
  }

VORN_FATAL_ENTRY(vorn_logFatal, 0)
VORN_LOG_ENTRY(vorn_logError, 0, voLL_Error)
VORN_LOG_ENTRY(vorn_logWarning, 0, voLL_Warning)
VORN_LOG_ENTRY(vorn_logInfo, 0, voLL_Info)
VORN_LOG_ENTRY(vorn_logTrace, 0, voLL_Trace)
VORN_LOG_ENTRY(vorn_logDebugFunc, 0, voLL_Debug)

VORN_FATAL_ENTRY(vorn_logSimFatal, 1)
VORN_LOG_ENTRY(vorn_logSimError, 1, voLL_Error)
VORN_LOG_ENTRY(vorn_logSimWarning, 1, voLL_Warning)
VORN_LOG_ENTRY(vorn_logSimInfo, 1, voLL_Info)

VORN_FATAL_ENTRY(vorn_logTargetFatal, 2)
VORN_LOG_ENTRY(vorn_logTargetError, 2, voLL_Error)
VORN_LOG_ENTRY(vorn_logTargetWarning, 2, voLL_Warning)
VORN_LOG_ENTRY(vorn_logTargetInfo, 2, voLL_Info)

VORN_FATAL_ENTRY(vorn_logConfigFatal, 3)
VORN_LOG_ENTRY(vorn_logConfigError, 3, voLL_Error)
VORN_LOG_ENTRY(vorn_logConfigWarning, 3, voLL_Warning)
VORN_LOG_ENTRY(vorn_logConfigInfo, 3, voLL_Info)

#undef VORN_LOG_ENTRY
#undef VORN_FATAL_ENTRY

void vorn_logToCategoryVA(void *obj, unsigned category, vorn_LogLevel level,
                          const char *format, va_list args) {
  if (Log->passes(obj, category, level))
    deliverQuietly(level, obj, category, format, args);
}

void vorn_logToCategory(void *obj, unsigned category, vorn_LogLevel level,
                        const char *format, ...) {
  if (!Log->passes(obj, category, level))
    return;
  va_list args;
  va_start(args, format);
  deliverQuietly(level, obj, category, format, args);
  va_end(args);
}

void vorn_logStamped(void *obj, unsigned category, vorn_LogLevel level,
                     const char *stamp, const char *format, ...) {
  if (!Log->passes(obj, category, level))
    return;
  va_list args;
  va_start(args, format);
  try {
    Log->deliverStamped(level, obj, category, stamp ? stamp : "", format,
                        args);
  } catch (...) {
  }
  va_end(args);
}

void vorn_logSetLevel(unsigned level) {
  Log->setLevelWord(clampLevel(level) * AllFields);
}

void vorn_objectSetLogLevel(void *obj, unsigned category, vorn_LogLevel level) {
  VORN_ASSERT(obj != nullptr, "null object");
  uint64_t *flags = &static_cast<vorn_Object *>(obj)->LoggingFlags;
  unsigned shift = (category & 15u) * 4u;
  uint64_t mask = uint64_t(15) << shift;
  uint64_t field = uint64_t(clampLevel(level)) << shift;
  uint64_t word = __atomic_load_n(flags, __ATOMIC_RELAXED);
  while (!__atomic_compare_exchange_n(flags, &word, (word & ~mask) | field,
                                      true, __ATOMIC_RELAXED, __ATOMIC_RELAXED))
    ;
}

unsigned vorn_objectGetLogLevel(const void *obj, unsigned category) {
  VORN_ASSERT(obj != nullptr, "null object");
  uint64_t word = __atomic_load_n(
      &static_cast<const vorn_Object *>(obj)->LoggingFlags, __ATOMIC_RELAXED);
  return (word >> ((category & 15u) * 4u)) & 15u;
}

void vorn_logSetSeverity(void *obj, unsigned category, vorn_LogLevel level) {
  if (obj)
    vorn_objectSetLogLevel(obj, category, level);
  else
    Log->setLevelField(category, level);
}

void vorn_logSetFunc(vorn_LogFunc func) {
  if (func)
    Log->install(LoggingClient::createStrCallbackClient(func), false);
  else
    Log->install(LoggingClient::createStderrClient(), true);
}

void vorn_logSetAdvancedFunc(vorn_AdvancedLogFunc func, void *data) {
  if (func)
    Log->install(LoggingClient::createAdvancedCallbackClient(func, data),
                 false);
  else
    Log->install(LoggingClient::createStderrClient(), true);
}

void vorn_logSetDefaultFile(FILE *file) {
  if (!file || file == stderr)
    Log->install(LoggingClient::createStderrClient(), true);
  else if (file == stdout)
    Log->install(LoggingClient::createStdoutClient(), true);
  else
    Log->install(LoggingClient::createFileClient(file), false);
}

void vorn_logSetColour(int enable) { Log->setColour(enable != 0); }

int vorn_addLoggingCategory(void *cls, unsigned category, const char *name) {
  if (!cls || category < 8 || category > 15 || !name || !*name)
    return -1;
  for (const char *reserved : {"default", "sim", "target", "config"})
    if (std::strcmp(name, reserved) == 0)
      return -1;
  char *copy = strdup(name);
  if (!copy)
    return -1;
  // Slots 8 to 15 hold only copies made here (malloc'd), so an earlier name
  // can be freed. Classes are set up from one thread, before their objects
  // log.
  const char *&slot =
      static_cast<vorn_Class *>(cls)->LoggingCategories[category];
  free(const_cast<char *>(slot));
  slot = copy;
  return 0;
}

const char *vorn_getLoggingCategory(const void *cls, unsigned category) {
  if (!cls || category > 15)
    return nullptr;
  return static_cast<const vorn_Class *>(cls)->LoggingCategories[category];
}

} // extern "C"
