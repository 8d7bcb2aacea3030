//===- ICollection.h - Objects by name and index ----------------*- C++ -*-===//

#ifndef SMPECSS_SMP_ICOLLECTION_H
#define SMPECSS_SMP_ICOLLECTION_H

#include "Smp/Export.h"
#include "Smp/IObject.h"

#include <cstddef>

namespace Smp {

/// Items are found by name (the first that answers to it) and by position;
/// an iterator is the pair (collection, index).
template <typename T> class SMP_EXPORT ICollection : public virtual IObject {
public:
  class SMP_EXPORT const_iterator {
  public:
    const_iterator(const ICollection *collection, size_t index)
        : collection(collection), index(index) {}
    T *operator*() const { return collection->at(index); }
    T *operator->() const { return collection->at(index); }
    const_iterator &operator++() {
      ++index;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++index;
      return before;
    }
    bool operator==(const const_iterator &other) const {
      return collection == other.collection && index == other.index;
    }
    bool operator!=(const const_iterator &other) const {
      return !(*this == other);
    }
    size_t getIndex() const { return index; }

  private:
    const ICollection *collection;
    size_t index;
  };

  virtual T *at(String8 name) const = 0;
  virtual T *at(size_t index) const = 0;
  virtual size_t size() const = 0;
  virtual const_iterator begin() const = 0;
  virtual const_iterator end() const = 0;
};

} // namespace Smp

#endif
