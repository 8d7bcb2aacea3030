//===- Bimap.h - Two-way map of the registries -----------------*- C++ -*-===//
//
// The registries look their entries up both ways: by name and by the entry
// (the name of an object, the code of a type). A bimap keeps two ordered
// maps side by side. Each direction keeps the first entry made for its key,
// decided on its own, so inserting (a, b) after (a, c) still maps b back to
// a while a keeps mapping to c: the first registration of a name wins, and
// the first name of an entry stays its name.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_BIMAP_H
#define VORN_SUPPORT_BIMAP_H

#include <map>
#include <stdexcept>

namespace vorn {

template <class A, class B> class bimap {
public:
  using forward_map = std::map<A, B>;
  using reverse_map = std::map<B, A>;
  using const_iterator = typename forward_map::const_iterator;

  /// Adds a -> b unless a is a key already, and b -> a unless b is.
  void insert(const A &a, const B &b) {
    m_Forward.emplace(a, b);
    m_Reverse.emplace(b, a);
  }

  /// Removes the entry whose value is \p b from both directions. A value
  /// that is absent is an error of the caller and throws std::out_of_range.
  void erase(const B &b) {
    auto rev = m_Reverse.find(b);
    if (rev == m_Reverse.end())
      throw std::out_of_range("map::at:  key not found");
    auto fwd = m_Forward.find(rev->second);
    if (fwd != m_Forward.end())
      m_Forward.erase(fwd);
    m_Reverse.erase(rev);
  }

  /// The value of key \p a, or null.
  const B *findByKey(const A &a) const {
    auto it = m_Forward.find(a);
    return it == m_Forward.end() ? nullptr : &it->second;
  }
  /// The key of value \p b, or null.
  const A *findByValue(const B &b) const {
    auto it = m_Reverse.find(b);
    return it == m_Reverse.end() ? nullptr : &it->second;
  }
  bool containsKey(const A &a) const { return m_Forward.count(a) != 0; }
  bool containsValue(const B &b) const { return m_Reverse.count(b) != 0; }

  void clear() {
    m_Forward.clear();
    m_Reverse.clear();
  }
  bool empty() const { return m_Forward.empty(); }
  /// Number of keys in the forward direction.
  std::size_t size() const { return m_Forward.size(); }

  /// Iteration runs over the forward direction, in key order.
  const_iterator begin() const { return m_Forward.begin(); }
  const_iterator end() const { return m_Forward.end(); }

  const forward_map &forward() const { return m_Forward; }
  const reverse_map &reverse() const { return m_Reverse; }

private:
  forward_map m_Forward;
  reverse_map m_Reverse;
};

} // namespace vorn

#endif
