//===- LogRepeats.h - Holding back messages that repeat unchanged -*- C++ -*-===//
//
// A message that one object with a time source logs again with the same
// level, category and text is written as it is the first 100 times; its
// repeats after that are counted and written as one line with the count
// after 10, then 100, 1000, 10 000 and from then on every 100 000 of them.
// A message pushed out of the table by another one, and every message at
// the end of a command, has its uncounted repeats written first, so that no
// repeat goes unreported. Messages of objects without a time source
// (configuration, commands) are all written. A message logged after a
// stamp that changes each time (a step count) is compared without it.
// Outside input (a guest polling an unmapped address, a descriptor list
// that loops) then cannot fill the host's disk through the log.
//
// The table is a fixed number of slots chosen by a hash of the object and
// the text; its texts keep their capacity, so that the common path formats
// into a fixed buffer and allocates nothing. The engine's lock guards it.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_LOGREPEATS_H
#define VORN_SUPPORT_LOGREPEATS_H

#include <stdint.h>
#include <string>

namespace vorn {

class LogRepeats {
public:
  /// A message and the repeats of it not yet written.
  struct Entry {
    const void *Obj = nullptr;
    unsigned Level = 0;
    unsigned Category = 0;
    uint64_t Hash = 0;
    uint64_t Written = 0;
    std::string Text;
    uint64_t Held = 0;
    uint64_t Interval = FirstInterval;
    bool Used = false;
  };

  enum Verdict {
    Write,      ///< a new message: write it as it is
    Hold,       ///< a repeat, counted
    WriteCount, ///< a repeat that completes an interval: write the count
  };

  /// Notes one message of \p obj. Before a Write of a new message,
  /// pushedOut() may hold one whose repeats must be written first.
  Verdict note(const void *obj, unsigned level, unsigned category,
               const char *text);

  /// The entry the last Write replaced while it has uncounted repeats; the
  /// caller writes them and clears Held.
  Entry *pushedOut() { return PushedOut.Held ? &PushedOut : nullptr; }

  /// The repeats a WriteCount completed.
  uint64_t lastCount() const { return LastCount; }

  /// Calls \p write(entry) for every entry with uncounted repeats and
  /// clears them; the messages stay known, so that their repeats go on
  /// being counted.
  template <typename Fn> void drain(Fn &&write) {
    for (Entry &entry : Slots)
      if (entry.Held) {
        write(static_cast<const Entry &>(entry));
        entry.Held = 0;
      }
  }

  /// Calls \p write(entry) for every entry of \p obj with uncounted
  /// repeats and forgets all its messages, so that an object made later at
  /// the same address starts with none.
  template <typename Fn> void forget(const void *obj, Fn &&write) {
    for (Entry &entry : Slots)
      if (entry.Used && entry.Obj == obj) {
        if (entry.Held)
          write(static_cast<const Entry &>(entry));
        entry.Held = 0;
        entry.Used = false;
      }
  }

  /// The slot of a message: two messages of one slot push each other out.
  static unsigned slotOf(const void *obj, unsigned level, unsigned category,
                         const char *text) {
    return slotOfHash(hashOf(obj, level, category, text));
  }

  static constexpr uint64_t WrittenAsIs = 100;
  static constexpr uint64_t FirstInterval = 10;
  static constexpr uint64_t LastInterval = 100000;
  static constexpr unsigned SlotCount = 256;

private:
  static uint64_t hashOf(const void *obj, unsigned level, unsigned category,
                         const char *text) {
    uint64_t hash = 0xcbf29ce484222325ull;
    auto mix = [&hash](uint64_t v) {
      hash ^= v;
      hash *= 0x100000001b3ull;
    };
    mix(reinterpret_cast<uintptr_t>(obj));
    mix(uint64_t(level) << 32 | category);
    for (const char *c = text; *c; ++c)
      mix(uint8_t(*c));
    return hash;
  }
  static unsigned slotOfHash(uint64_t hash) {
    return unsigned((hash ^ hash >> 32) % SlotCount);
  }

  Entry Slots[SlotCount];
  Entry PushedOut;
  uint64_t LastCount = 0;
};

} // namespace vorn

#endif
