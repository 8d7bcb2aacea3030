//===- Collection.h - The one collection of the runtime ---------*- C++ -*-===//
//
// Items in order of addition, not owned. A name finds the first item that
// answers to it exactly; an index at or past the end throws
// std::out_of_range.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMPRUNTIME_COLLECTION_H
#define VORN_SMPRUNTIME_COLLECTION_H

#include "Smp/Export.h"
#include "Smp/ICollection.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorn {
namespace smp {

template <typename T> class SMP_EXPORT Collection : public Smp::ICollection<T> {
public:
  using const_iterator = typename Smp::ICollection<T>::const_iterator;

  explicit Collection(const char *name = "", Smp::IObject *parent = nullptr)
      : name(name), parent(parent) {}
  ~Collection() override = default;

  Smp::String8 GetName() const override { return name.c_str(); }
  Smp::String8 GetDescription() const override { return ""; }
  Smp::IObject *GetParent() const override { return parent; }

  T *at(Smp::String8 itemName) const override {
    if (!itemName)
      return nullptr;
    for (T *item : items) {
      const char *n = static_cast<const Smp::IObject *>(item)->GetName();
      if (n && std::strcmp(n, itemName) == 0)
        return item;
    }
    return nullptr;
  }
  T *at(size_t index) const override {
    if (index >= items.size())
      throw std::out_of_range("collection index out of range");
    return items[index];
  }
  size_t size() const override { return items.size(); }
  const_iterator begin() const override { return const_iterator(this, 0); }
  const_iterator end() const override {
    return const_iterator(this, items.size());
  }

  void push_back(T *item) { items.push_back(item); }

  std::string name;
  Smp::IObject *parent;
  std::vector<T *> items;
};

} // namespace smp
} // namespace vorn

#endif
