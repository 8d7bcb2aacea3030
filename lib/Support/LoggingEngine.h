//===- LoggingEngine.h - The logging engine and its clients -----*- C++ -*-===//
//
// The engine behind the entry points of vorn/Logging.h: the level word, the
// filter rule, the one installed client and the delivery lock. Only the
// logging implementation, its commands and their tests and benchmarks see
// it; everyone else logs through the entry points.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_LOGGINGENGINE_H
#define VORN_SUPPORT_LOGGINGENGINE_H

#include "Support/LogRepeats.h"
#include "vorn/Logging.h"
#include "vorn/Support/ManagedStatic.h"
#include "vorn/TimeSource.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <stdint.h>
#include <vector>

namespace vorn {

/// Where passing messages go. Each client formats into a fixed buffer of
/// its own; the engine's lock guarantees one message at a time.
class VORN_API LoggingClient {
public:
  virtual void log(vorn_LogLevel level, void *obj, unsigned category,
                   const char *format, va_list args) VORN_PRINTF(5, 0) = 0;
  /// Only the stream clients show colours.
  virtual void setColor(bool enable);
  virtual ~LoggingClient();

  /// Standard output and standard error, colours on.
  static std::unique_ptr<LoggingClient> createStdoutClient();
  static std::unique_ptr<LoggingClient> createStderrClient();
  /// Writes to a file of its own, opened for writing (truncated); no
  /// colours.
  static std::unique_ptr<LoggingClient> createFileClient(const char *name);
  /// One fputs per line on a FILE that stays the caller's; never flushed
  /// except before a fatal stop.
  static std::unique_ptr<LoggingClient> createFileClient(FILE *file);
  static std::unique_ptr<LoggingClient> createStrCallbackClient(vorn_LogFunc);
  static std::unique_ptr<LoggingClient>
  createAdvancedCallbackClient(vorn_AdvancedLogFunc, void *data);
  /// There is no database client: returns an empty owner and opens nothing.
  static std::unique_ptr<LoggingClient> createSqlLiteClient(const char *name);

  /// Pushes out what the client buffers (before a fatal stop).
  void flushOutput();
};

/// The engine behind the entry points (the singleton Log). Separate
/// instances serve tests and benchmarks.
class VORN_API LoggingEngine {
public:
  /// Every field at debug, and standard error when the configuration key
  /// "logging/stderr", VORN_LOG_STDERR or --log-stderr asks for it, else
  /// standard output.
  LoggingEngine();
  ~LoggingEngine();
  LoggingEngine(const LoggingEngine &) = delete;
  LoggingEngine &operator=(const LoggingEngine &) = delete;

  /// The filter rule, without a lock.
  bool passes(const void *obj, unsigned category, unsigned level) const {
    unsigned shift = (category & 15u) * 4u;
    if (obj) {
      uint64_t flags =
          __atomic_load_n(&static_cast<const vorn_Object *>(obj)->LoggingFlags,
                          __ATOMIC_RELAXED);
      if (level > ((flags >> shift) & 15u))
        return false;
    }
    return level <=
           ((LevelWord.load(std::memory_order_relaxed) >> shift) & 15u);
  }

  /// Hands the message to the client under the lock; a client's exception
  /// releases the lock and propagates. A message that repeats unchanged many
  /// times is held back and counted (see LogRepeats.h); fatal ones never
  /// are.
  void deliver(vorn_LogLevel level, void *obj, unsigned category,
               const char *format, va_list args) VORN_PRINTF(5, 0);
  /// The same for a message written after \p stamp (a step count, a time)
  /// that changes from one occurrence to the next: repeats are told by the
  /// rest of the message, and their counts are written without a stamp.
  void deliverStamped(vorn_LogLevel level, void *obj, unsigned category,
                      const char *stamp, const char *format, va_list args)
      VORN_PRINTF(6, 0);
  /// Replaces the client; waits for a delivery in progress, so no thread
  /// uses a client after it is destroyed.
  void install(std::unique_ptr<LoggingClient> client, bool standard);
  void setColour(bool enable);
  /// Writes the counts of held repeats, flushes the client and the
  /// standard streams.
  void flush();
  /// Writes the counts of held repeats (at the end of every command).
  void writeHeldRepeats();
  /// Forgets \p obj's messages, writing their held repeats first when
  /// \p writeHeld (the object must then still be whole); the object system
  /// calls it as it disposes of an object, so that one made later at the
  /// same address has its messages written.
  void forgetObject(const void *obj, bool writeHeld);

  uint64_t getLevelWord() const {
    return LevelWord.load(std::memory_order_relaxed);
  }
  void setLevelWord(uint64_t word) {
    LevelWord.store(word, std::memory_order_relaxed);
  }
  unsigned getLevelField(unsigned category) const {
    return (getLevelWord() >> ((category & 15u) * 4u)) & 15u;
  }
  void setLevelField(unsigned category, unsigned level);
  bool usesStandardClient() const {
    return StandardClient.load(std::memory_order_relaxed);
  }

private:
  void toClients(vorn_LogLevel level, void *obj, unsigned category,
                 const char *format, va_list args) VORN_PRINTF(5, 0);
  void writeHeldRepeatsLocked();
  void writeRepeats(const void *obj, unsigned level, unsigned category,
                    const char *text, uint64_t count);
  void toClientsFormatted(vorn_LogLevel level, void *obj, unsigned category,
                          const char *format, ...) VORN_PRINTF(5, 6);

  std::vector<std::unique_ptr<LoggingClient>> Clients;
  LogRepeats Repeats;
  char Text[1024];
  std::atomic<uint64_t> LevelWord;
  std::mutex Lock;
  std::atomic<bool> StandardClient;
};

/// The engine of the process, made on first use.
extern VORN_API ManagedStatic<LoggingEngine> Log;

/// True while the installed client writes to standard output or standard
/// error through the console streams.
VORN_API bool usesStandardLoggingClient();

/// The time source that stamps an object's lines: null for null, the object
/// itself when it is a time source, else its TimeSource.
VORN_API vorn_TimeSource *getTimeSource(const vorn_Object *obj);

/// The printed names of the levels and of the fixed categories.
extern VORN_API const char *const SeverityNames[6];
extern VORN_API const char *const g_CategoryNames[4];
/// The colour of each level on a colour-capable stream.
extern VORN_API const int32_t g_SeverityColours[6];

} // namespace vorn

#endif
