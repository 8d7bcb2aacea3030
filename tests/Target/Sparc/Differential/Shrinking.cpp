//===- Shrinking.cpp - A diverging program made small ---------------------===//
//
// Runs of units go at once, halves first, then quarters and so on down to
// single ones (as delta debugging does): the pieces, then the random
// instructions.
//
//===----------------------------------------------------------------------===//

#include "Shrinking.h"

#include <set>
#include <utility>

namespace vorn {
namespace difftest {

namespace {

/// A unit that shrinking may take out: a piece (item -1) or an item.
using Unit = std::pair<size_t, long>;

std::vector<Unit> units(const Program &p, bool pieces) {
  std::vector<Unit> u;
  for (size_t i = 0; i < p.pieces.size(); ++i) {
    if (pieces) {
      if (p.pieces[i].removable)
        u.push_back({i, -1});
      continue;
    }
    for (size_t j = 0; j < p.pieces[i].items.size(); ++j) {
      const Item &item = p.pieces[i].items[j];
      if (item.shrink == Item::Remove ||
          (item.shrink == Item::MakeNop && item.bits != nopWord()))
        u.push_back({i, long(j)});
    }
  }
  return u;
}

/// \p p without the units \p gone.
Program without(const Program &p, const std::set<Unit> &gone) {
  Program c = p;
  c.pieces.clear();
  for (size_t i = 0; i < p.pieces.size(); ++i) {
    if (gone.count({i, -1}))
      continue;
    Piece piece = p.pieces[i];
    piece.items.clear();
    for (size_t j = 0; j < p.pieces[i].items.size(); ++j) {
      Item item = p.pieces[i].items[j];
      if (gone.count({i, long(j)})) {
        if (item.shrink == Item::Remove)
          continue;
        item.bits = nopWord();
      }
      piece.items.push_back(item);
    }
    c.pieces.push_back(std::move(piece));
  }
  return c;
}

} // namespace

Program shrink(Program program,
               const std::function<bool(const Program &)> &diverges,
               unsigned tries) {
  for (bool pieces : {true, false}) {
    size_t chunk = units(program, pieces).size() / 2;
    for (; chunk >= 1 && tries; chunk /= 2) {
      for (size_t start = 0; tries;) {
        std::vector<Unit> u = units(program, pieces);
        if (start >= u.size())
          break;
        std::set<Unit> gone(u.begin() + long(start),
                            u.begin() + long(std::min(u.size(), start + chunk)));
        Program c = without(program, gone);
        --tries;
        if (diverges(c))
          program = std::move(c);
        else
          start += chunk;
      }
      if (chunk == 1)
        break;
    }
  }
  return program;
}

} // namespace difftest
} // namespace vorn
