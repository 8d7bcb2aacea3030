//===- LogRepeats.cpp - Holding back messages that repeat unchanged -------===//

#include "Support/LogRepeats.h"

#include <utility>

namespace vorn {

namespace {

uint64_t hashOf(const void *obj, unsigned level, unsigned category,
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

} // namespace

LogRepeats::Verdict LogRepeats::note(const void *obj, unsigned level,
                                     unsigned category, const char *text) {
  uint64_t hash = hashOf(obj, level, category, text);
  Entry &slot = Slots[(hash ^ hash >> 32) % SlotCount];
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
