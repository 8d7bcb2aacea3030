//===- Shrinking.cpp - A diverging program made small ---------------------===//

#include "Shrinking.h"

namespace vorn {
namespace difftest {

Program shrink(Program program,
               const std::function<bool(const Program &)> &diverges,
               unsigned tries) {
  auto attempt = [&](Program candidate) {
    if (tries == 0)
      return false;
    --tries;
    if (!diverges(candidate))
      return false;
    program = std::move(candidate);
    return true;
  };
  for (bool progress = true; progress && tries;) {
    progress = false;
    for (size_t i = program.pieces.size(); i-- > 0;) {
      if (!program.pieces[i].removable)
        continue;
      Program c = program;
      c.pieces.erase(c.pieces.begin() + long(i));
      progress |= attempt(std::move(c));
    }
    for (size_t i = 0; i < program.pieces.size(); ++i)
      for (size_t j = program.pieces[i].items.size(); j-- > 0;) {
        const Item &item = program.pieces[i].items[j];
        if (item.shrink == Item::Keep ||
            (item.shrink == Item::MakeNop && item.bits == nopWord()))
          continue;
        Program c = program;
        std::vector<Item> &items = c.pieces[i].items;
        if (item.shrink == Item::Remove)
          items.erase(items.begin() + long(j));
        else
          items[j].bits = nopWord();
        progress |= attempt(std::move(c));
      }
  }
  return program;
}

} // namespace difftest
} // namespace vorn
