//===- LogRepeats.cpp - Holding back messages that repeat unchanged -------===//

#include "Support/LogRepeats.h"

#include <utility>

namespace vorn {

LogRepeats::Verdict LogRepeats::note(const void *obj, unsigned level,
                                     unsigned category, const char *text) {
  uint64_t hash = hashOf(obj, level, category, text);
  Entry &slot = Slots[slotOfHash(hash)];
  if (slot.Used && slot.Hash == hash && slot.Obj == obj &&
      slot.Level == level && slot.Category == category && slot.Text == text) {
    if (slot.Written < WrittenAsIs) {
      ++slot.Written;
      return Write;
    }
    if (++slot.Held < slot.Interval)
      return Hold;
    LastCount = slot.Held;
    slot.Held = 0;
    if (slot.Interval < LastInterval)
      slot.Interval *= 10;
    return WriteCount;
  }
  // The replaced entry keeps its repeats for the caller to write; the two
  // exchange their text storage, so neither allocates once grown.
  std::swap(PushedOut, slot);
  slot.Obj = obj;
  slot.Level = level;
  slot.Category = category;
  slot.Hash = hash;
  slot.Written = 1;
  slot.Text.assign(text);
  slot.Held = 0;
  slot.Interval = FirstInterval;
  slot.Used = true;
  return Write;
}

} // namespace vorn
